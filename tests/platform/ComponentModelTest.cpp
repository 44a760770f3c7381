/*
 * Tests the component model: class descriptions, reading stored form text into components, focus
 * moves, closing and releasing forms, modal showing through scripted dialogs, and ownership and
 * free notifications. TProbe and TfrmProbe publish their fields and handlers through ClassInfo, so
 * the form reader can find properties, child objects, references and event handlers by name. SetUp
 * registers TProbe and two form resources before any test calls Construct, which reads the parent
 * resource and then the inherited one. The global g_log points at the fixture's log only while a
 * ComponentModel test runs, so probe focus and load events are recorded there. TearDown clears the
 * pointer and drops queued application messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/FakeDesktop.h"
#include "platform/Application.h"
#include "platform/ClassInfo.h"
#include "platform/FormReader.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

using namespace znp;

namespace {

// Null outside a ComponentModel test, so TProbe objects record nothing unless a fixture has set
// it.
std::vector<std::string>* g_log = nullptr;

// A small windowed control that records its focus events.
class TProbe : public TWinControl {
public:
    ZNP_DECLARE_CLASS()
    using TWinControl::TWinControl;
    void DoEnter() override {
        if (g_log) g_log->push_back("enter " + Name());
        TWinControl::DoEnter();
    }
    void DoExit() override {
        if (g_log) g_log->push_back("exit " + Name());
        TWinControl::DoExit();
    }
    // The "loaded" entry is written only after the base Loaded has finished.
    void Loaded() override {
        TWinControl::Loaded();
        if (g_log) g_log->push_back("loaded " + Name());
    }
    std::string Label;
    // Registered as an Object property, so the reader fills "Items.Strings" into this list, which
    // the probe owns for its whole life.
    TStringList* Items() const { return items_.get(); }
    TProbe* Buddy = nullptr;

private:
    std::unique_ptr<TStringList> items_ = std::make_unique<TStringList>();
};

// The description is built once, on the first call, in a function-local static. It names
// TWinControl's description as its parent, so inherited properties such as TabStop, Font and Align
// are found through it. Label is a plain field, Items a sub-object and Buddy a reference to
// another component that is resolved by name.
const ClassInfo& TProbe::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TProbe", &TWinControl::StaticClass());
        c.Creatable<TProbe>();
        c.Field("Label", &TProbe::Label);
        c.Object("Items", &TProbe::Items);
        c.Reference("Buddy", &TProbe::Buddy);
        return c;
    }();
    return info;
}

class TfrmProbe : public TForm {
public:
    ZNP_DECLARE_CLASS()
    using TForm::TForm;
    // Registered through Method, so OnCreate = FormCreate and OnClick = ProbeClick in the stored
    // text can bind to these two handlers by name.
    void FormCreate(TObject*) { created = true; }
    void ProbeClick(TObject* sender) { clicks.push_back(static_cast<TComponent*>(sender)->Name()); }
    bool created = false;
    std::vector<std::string> clicks;
};

const ClassInfo& TfrmProbe::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmProbe", &TForm::StaticClass());
        c.Creatable<TfrmProbe>();
        c.Method("FormCreate", &TfrmProbe::FormCreate);
        c.Method("ProbeClick", &TfrmProbe::ProbeClick);
        return c;
    }();
    return info;
}

// Adds no members; its own description names TfrmProbe's as parent, so the inherited resource
// still finds FormCreate and ProbeClick.
class TfrmProbeChild : public TfrmProbe {
public:
    ZNP_DECLARE_CLASS()
    using TfrmProbe::TfrmProbe;
};

const ClassInfo& TfrmProbeChild::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmProbeChild", &TfrmProbe::StaticClass());
        c.Creatable<TfrmProbeChild>();
        return c;
    }();
    return info;
}

class ComponentModel : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterClass(TProbe::StaticClass());
        // #39 is the quote character joined to the quoted parts, which gives the caption "Probe
        // 'form'". inner1 and inner2 are children of outer. inner1 names inner2 as its Buddy
        // before inner2 has been read. Items.Strings and Font.Name set properties of sub-objects.
        RegisterFormResource("TfrmProbe", R"(object frmProbe: TfrmProbe
  Caption = 'Probe '#39'form'#39
  KeyPreview = True
  OnCreate = FormCreate
  object outer: TProbe
    Label = 'outer'
    object inner1: TProbe
      TabStop = True
      OnClick = ProbeClick
      Buddy = inner2
    end
    object inner2: TProbe
      TabStop = True
      Items.Strings = (
        'a'
        'b')
    end
  end
  object other: TProbe
    TabStop = True
    Font.Name = 'Tahoma'
  end
end)");
        // "inherited" entries change components that the parent resource already made, here the
        // form and outer, while "object" adds a new component, extra.
        RegisterFormResource("TfrmProbeChild", R"(inherited frmProbeChild: TfrmProbeChild
  Caption = 'Child'
  inherited outer: TProbe
    Label = 'changed'
  end
  object extra: TProbe
  end
end)");
        g_log = &log;
    }
    void TearDown() override {
        g_log = nullptr;
        // Drops messages a test left queued, such as posted closes, so they cannot reach the next
        // test.
        Application().ClearMessages();
    }
    std::vector<std::string> log;
};

TEST_F(ComponentModel, StoredFormCreatesComponentsInOrderAndBindsEventsByName) {
    auto* form = Construct<TfrmProbe>(nullptr);
    EXPECT_TRUE(form->created);
    EXPECT_EQ(form->Name(), "frmProbe");
    EXPECT_EQ(form->Caption(), "Probe 'form'");
    EXPECT_TRUE(form->KeyPreview);
    // The form owns all four probes, even those whose parent is outer, in reading order: outer,
    // inner1, inner2, other.
    ASSERT_EQ(form->ComponentCount(), 4);
    EXPECT_EQ(form->Components(0)->Name(), "outer");
    EXPECT_EQ(form->Components(3)->Name(), "other");
    // Looking up "INNER1" shows that FindComponent ignores case.
    auto* inner1 = static_cast<TProbe*>(form->FindComponent("INNER1"));
    auto* inner2 = static_cast<TProbe*>(form->FindComponent("inner2"));
    EXPECT_EQ(inner1->Parent(), form->FindComponent("outer"));
    EXPECT_EQ(inner1->Buddy, inner2);  // forward reference resolved after the level was read
    EXPECT_EQ(inner2->Items()->Count(), 2);
    EXPECT_EQ(static_cast<TProbe*>(form->FindComponent("other"))->Font()->Name(), "Tahoma");
    inner1->Click();
    EXPECT_EQ(form->clicks, std::vector<std::string>{"inner1"});
    // Once construction returns, loading is over for the children as well.
    EXPECT_FALSE(inner1->IsLoading());
    TObject::Free(form);
}

TEST_F(ComponentModel, InheritedLevelModifiesComponentsByName) {
    auto* form = Construct<TfrmProbeChild>(nullptr);
    EXPECT_EQ(form->Caption(), "Child");
    EXPECT_EQ(static_cast<TProbe*>(form->FindComponent("outer"))->Label, "changed");
    ASSERT_NE(form->FindComponent("extra"), nullptr);
    EXPECT_TRUE(form->created);
    TObject::Free(form);
}

TEST_F(ComponentModel, FormFileErrorsNameTheLine) {
    TForm form(nullptr);
    // Each text throws: an unknown property, an unknown class, a handler that is not a published
    // method, and a string that is never closed.
    EXPECT_THROW(ReadForm(form, "object f: TForm\n  Nothing = 1\nend"), Exception);
    EXPECT_THROW(ReadForm(form, "object f: TForm\n  object x: TNoSuchClass\n  end\nend"), Exception);
    EXPECT_THROW(ReadForm(form, "object f: TForm\n  OnShow = NoSuchHandler\nend"), Exception);
    EXPECT_THROW(ReadForm(form, "object f: TForm\n  Caption = 'open\nend"), Exception);
    try {
        ReadForm(form, "object f: TForm\n\n  WindowState = wsHuge\nend");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
    }
}

TEST_F(ComponentModel, PublishedPropertiesAreFoundWithoutRegardToCase) {
    TProbe probe(nullptr);
    const PropInfo* prop = probe.ClassType().FindProperty("label");
    ASSERT_NE(prop, nullptr);
    prop->Set(probe, Variant("x"));
    EXPECT_EQ(probe.Label, "x");
    const PropInfo* align = probe.ClassType().FindProperty("ALIGN");
    ASSERT_NE(align, nullptr);
    EXPECT_EQ(align->Kind, TypeKind::Enumeration);
    // ValueOrdinal maps a value name to its position in the enumeration.
    EXPECT_EQ(align->ValueOrdinal("alClient"), 5);
    EXPECT_EQ(probe.ClassType().FindProperty("Visible")->ValueNames, (std::vector<std::string>{"False", "True"}));
    // InheritsFrom takes a class name and also ignores case.
    EXPECT_TRUE(probe.InheritsFrom("twincontrol"));
    EXPECT_FALSE(probe.InheritsFrom("TCustomForm"));
}

// Names compare with ASCII letters folded and every other byte as it is (the bytes of a GBK
// name are never folded: 0xC4 and 0xE4 are different lead bytes).
TEST(SameText, FoldsAsciiLettersOnly) {
    struct Case {
        std::string_view a, b;
        bool same;
    } cases[] = {
        {"btnOK", "BTNok", true},        {"btnOK", "btnOK", true},      {"", "", true},
        {"btnOK", "btnOK1", false},      {"btnOK", "btnOL", false},     {"a_1", "A_1", true},
        {"@", "`", false},               {"[", "{", false},             {"Z", "z", true},
        {"\xC4\xE3" "a", "\xC4\xE3" "A", true}, {"\xC4\xE3", "\xE4\xE3", false}, {"x\xC4", "X\xC5", false},
    };
    // Each pair is checked both ways round. "@"/"`" and "["/"{" differ by 0x20 like an upper and
    // lower letter, but they are not letters, so they stay unequal.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(c.same, SameText(c.a, c.b));
        EXPECT_EQ(c.same, SameText(c.b, c.a));
    }
}

TEST_F(ComponentModel, FocusMovesRaiseExitsUpToTheCommonParentThenEnters) {
    auto* form = Construct<TfrmProbe>(nullptr);
    auto* inner1 = static_cast<TWinControl*>(form->FindComponent("inner1"));
    auto* inner2 = static_cast<TWinControl*>(form->FindComponent("inner2"));
    auto* other = static_cast<TWinControl*>(form->FindComponent("other"));
    form->Show();
    log.clear();
    inner1->SetFocus();
    // A first focus enters the parent outer before the child inner1.
    EXPECT_EQ(log, (std::vector<std::string>{"enter outer", "enter inner1"}));
    log.clear();
    inner2->SetFocus();
    // Moving between two children of outer exits only inner1; outer stays entered.
    EXPECT_EQ(log, (std::vector<std::string>{"exit inner1", "enter inner2"}));
    log.clear();
    other->SetFocus();
    // inner2 and other share only the form as parent, so the exits run inner2 and then outer
    // before other is entered.
    EXPECT_EQ(log, (std::vector<std::string>{"exit inner2", "exit outer", "enter other"}));
    EXPECT_TRUE(other->Focused());
    TObject::Free(form);
}

TEST_F(ComponentModel, ExitHandlersSeeWhereTheFocusIsGoing) {
    auto* form = Construct<TfrmProbe>(nullptr);
    auto* inner1 = static_cast<TWinControl*>(form->FindComponent("inner1"));
    auto* other = static_cast<TWinControl*>(form->FindComponent("other"));
    form->Show();
    inner1->SetFocus();
    TWinControl* seen = nullptr;
    // The handler reads ActiveControl while inner1 is being left and finds other, so the active
    // control changes before the exit events run.
    inner1->OnExit = TNotifyEvent(nullptr, "look", [&](TObject*) { seen = form->ActiveControl(); });
    other->SetFocus();
    EXPECT_EQ(seen, other);
    TObject::Free(form);
}

TEST_F(ComponentModel, AnExitHandlerThatMovesTheFocusWins) {
    auto* form = Construct<TfrmProbe>(nullptr);
    auto* inner1 = static_cast<TWinControl*>(form->FindComponent("inner1"));
    auto* other = static_cast<TWinControl*>(form->FindComponent("other"));
    form->Show();
    inner1->SetFocus();
    // A failed check sends the focus back to the control being left.
    inner1->OnExit = TNotifyEvent(nullptr, "back", [inner1](TObject*) { inner1->SetFocus(); });
    other->SetFocus();
    // The SetFocus inside the exit handler has the last word over the move that caused the exit.
    EXPECT_EQ(form->ActiveControl(), inner1);
    TObject::Free(form);
}

TEST_F(ComponentModel, HiddenControlsCannotTakeTheFocusAndTabSkipsThem) {
    auto* form = Construct<TfrmProbe>(nullptr);
    auto* inner1 = static_cast<TWinControl*>(form->FindComponent("inner1"));
    auto* inner2 = static_cast<TWinControl*>(form->FindComponent("inner2"));
    EXPECT_THROW(inner1->SetFocus(), Exception);  // the form is not shown yet
    form->Show();
    // With inner2 disabled, Tab from inner1 goes to other, and Shift+Tab from other goes back to
    // inner1.
    inner2->SetEnabled(false);
    inner1->SetFocus();
    form->PressKey(VK_TAB);
    EXPECT_EQ(form->ActiveControl()->Name(), "other");
    form->PressKey(VK_TAB, ssShift);
    EXPECT_EQ(form->ActiveControl()->Name(), "inner1");
    TObject::Free(form);
}

TEST_F(ComponentModel, CloseActionFreeReleasesTheFormWhenMessagesAreProcessed) {
    auto* form = Construct<TfrmProbe>(nullptr);
    bool destroyed = false;
    form->OnDestroy = TNotifyEvent(nullptr, "d", [&](TObject*) { destroyed = true; });
    form->OnClose = TCloseEvent(nullptr, "c", [](TObject*, TCloseAction& a) { a = TCloseAction::caFree; });
    // The handle is kept because the form pointer may not be used once the form is freed; IsWindow
    // on the handle checks that the window is gone.
    HWND handle = form->Handle();
    form->Show();
    form->Close();
    // caFree does not free the form during Close; the release waits for ProcessMessages.
    EXPECT_FALSE(destroyed);
    Application().ProcessMessages();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(Application().IsWindow(handle));
}

// A close request processed while the form runs an operation of its own (a modal loop, a
// host-driven run that processes messages) frees the form only after the outermost one ended.
TEST_F(ComponentModel, AReleaseWaitsForTheFormsOwnOperations) {
    auto dialogs = std::make_shared<ScriptedDialogs>();
    Application().SetDesktop(std::make_shared<TDesktop>(dialogs));
    auto* form = Construct<TfrmProbe>(nullptr);
    bool destroyed = false;
    form->OnDestroy = TNotifyEvent(nullptr, "d", [&](TObject*) { destroyed = true; });
    form->OnClose = TCloseEvent(nullptr, "c", [](TObject*, TCloseAction& a) { a = TCloseAction::caFree; });
    const HWND handle = form->Handle();
    // The close is processed at the first ProcessMessages inside the inner TFormBusy, and the
    // release is held back. It is still held after inner ends, because outer is still active, and
    // during the ShowModal loop. When outer ends the release is posted again, and the form is
    // freed at the next ProcessMessages.
    Application().PostMessage(handle, WM_CLOSE);
    {
        const TFormBusy outer(*form);
        {
            const TFormBusy inner(*form);
            Application().ProcessMessages();
            EXPECT_FALSE(destroyed) << "freed inside its own operation";
        }
        Application().ProcessMessages();
        EXPECT_FALSE(destroyed) << "freed before the outermost operation ended";
        // A modal loop processes messages too.
        dialogs->OnNextModal([](TCustomForm& f) { f.ModalResult = mrOk; });
        EXPECT_EQ(form->ShowModal(), mrOk);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_FALSE(destroyed) << "the release is posted again, not carried out at once";
    Application().ProcessMessages();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(Application().IsWindow(handle));
    // Resetting the desktop keeps the scripted dialogs from reaching later tests.
    Application().SetDesktop(nullptr);
}

TEST_F(ComponentModel, ModalShowingReturnsTheScriptedResultAndHides) {
    auto dialogs = std::make_shared<ScriptedDialogs>();
    Application().SetDesktop(std::make_shared<TDesktop>(dialogs));
    auto* form = Construct<TfrmProbe>(nullptr);
    dialogs->OnNextModal([](TCustomForm& f) {
        EXPECT_TRUE(f.Visible());
        f.ModalResult = mrOk;
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(form->ShowModal(), mrCancel);  // nothing scripted: the user closes the window
    // Each ShowModal call leaves one record, whether or not a result was scripted.
    ASSERT_EQ(dialogs->Records().size(), 2u);
    EXPECT_EQ(dialogs->Records()[0].FormClass, "TfrmProbe");
    TObject::Free(form);
    Application().SetDesktop(nullptr);
}

// A window layer hears of forms shown modelessly only; modal ones go through the dialog service.
TEST_F(ComponentModel, AWindowLayerHearsOfFormsShownModelessly) {
    auto dialogs = std::make_shared<ScriptedDialogs>();
    Application().SetDesktop(std::make_shared<TDesktop>(dialogs));
    auto* form = Construct<TfrmProbe>(nullptr);
    {
        // The fake window layer lists forms shown modelessly in Shown and lives only for this
        // block.
        test::FakeDesktop desktop;
        dialogs->OnNextModal([](TCustomForm& f) { f.ModalResult = mrOk; });
        EXPECT_EQ(form->ShowModal(), mrOk) << "the dialogs of the desktop behind it";
        EXPECT_TRUE(desktop.Shown.empty());
        form->Show();
        EXPECT_EQ(desktop.Shown, std::vector<TCustomForm*>{form});
    }
    TObject::Free(form);
    Application().SetDesktop(nullptr);
}

// With no one to ask, a lookup takes the first row (every row of a multiple pick) and the date
// picker its start date.
TEST_F(ComponentModel, HeadlessPicksAnswerWithoutAsking) {
    ScriptedDialogs dialogs;
    struct Case {
        size_t rows;
        bool multi;
        std::vector<int> picked;
    };
    // Three rows with a single pick give the first row, and with a multiple pick all three rows;
    // no rows give nothing either way.
    const Case cases[] = {{3, false, {0}}, {3, true, {0, 1, 2}}, {0, false, {}}, {0, true, {}}};
    for (const Case& c : cases) {
        LookupRequest request;
        request.MultiRow = c.multi;
        request.Rows.assign(c.rows, {"x"});
        EXPECT_EQ(dialogs.ChooseRows(request), c.picked) << c.rows << " " << c.multi;
    }
    // With no one to ask, PickDate returns the start date it was given.
    EXPECT_EQ(dialogs.PickDate("20240105"), "20240105");
}

TEST_F(ComponentModel, FreeingAComponentFreesWhatItOwnsAndLeavesItsOwner) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    a->SetName("a");
    auto* b = new TComponent(a);
    b->SetName("b");
    // "A" clashes with the name "a", so SetName throws, but the new component stays owned,
    // unnamed, which is why the count is 2. Freeing a also frees b, which a owns, and leaves the
    // count at 1.
    EXPECT_THROW((new TComponent(&owner))->SetName("A"), Exception);  // names are unique without regard to case
    EXPECT_EQ(owner.ComponentCount(), 2);
    TObject::Free(a);
    EXPECT_EQ(owner.ComponentCount(), 1);
    // A name such as "1x", which starts with a digit, is refused.
    EXPECT_THROW(owner.Components(0)->SetName("1x"), Exception);
}

}  // namespace

namespace {

// Counts the removals it is told of.
class TListener : public TComponent {
public:
    using TComponent::TComponent;
    // The base runs first so the component's own handling of the removal still happens; only
    // opRemove calls are recorded.
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation == TOperation::opRemove) removed.push_back(component);
    }
    std::vector<TComponent*> removed;
};

TEST(FreeNotification, TellsTheOtherSideAndIsForgottenOnBothSides) {
    TListener listener(nullptr);
    auto* watched = new TComponent(nullptr);
    // Once linked, freeing watched tells the listener through Notification with opRemove.
    listener.FreeNotification(watched);
    TObject::Free(watched);
    EXPECT_EQ(listener.removed, std::vector<TComponent*>{watched});

    auto* other = new TComponent(nullptr);
    listener.FreeNotification(other);
    listener.RemoveFreeNotification(other);
    TObject::Free(other);  // nobody is told any more, and other no longer points at the listener
    EXPECT_EQ(listener.removed.size(), 1u);

    auto* watcher = new TListener(nullptr);
    auto* target = new TComponent(nullptr);
    watcher->FreeNotification(target);
    TObject::Free(watcher);  // the watcher goes first: the target must not tell it later
    // After the watcher has gone, freeing the target must not reach it.
    TObject::Free(target);
}

}  // namespace
