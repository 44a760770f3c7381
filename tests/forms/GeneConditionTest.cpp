// Saving a condition scheme through the scheme dialog, driven as a user would: the dialog's items
// and date environment, the name checks and the replace question, the dates the scheme keeps, and
// a save and open of the whole report form.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Kvtr42C/Protocol.h"
#include "controls/BitCheckBox.h"
#include "controls/SelectPnl.h"
#include "controls/ZnRadio.h"
#include "fixture/FormFixture.h"
#include "forms/options/BaseOpt.h"
#include "forms/options/GeneConditionCF.h"
#include "forms/report/Kvtr42CF.h"
#include "platform/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/ComCtrls.h"
#include "platform/ComboBox.h"
#include "platform/ExtCtrls.h"
#include "platform/FormReader.h"
#include "platform/ListView.h"
#include "platform/Mask.h"
#include "platform/Spin.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "runtime/LibStrs.h"

using namespace znp;
using namespace znp::test;

namespace {

// A one-character separator, byte 3, that joins the fields of date-environment entries and of
// range values in a scheme.
const std::string F(1, '\x03');

std::vector<std::string> Texts(const TStringList& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i) texts.push_back(list[i]);
    return texts;
}

// Joins the fields with F, with none before the first: {"1","edDue"} gives "1", F, "edDue".
std::string Entry(const std::vector<std::string>& fields) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? F : "") + fields[i];
    return text;
}

// A program level with a date range panel and a date edit that are conditions, three date edits
// that are none (one named by an attached label, one a labelled edit with its own caption, one
// with neither) and a plain text condition.
class TfrmSchemeOpt : public TfrmBaseOpt {
public:
    ZNP_DECLARE_CLASS()
    using TfrmBaseOpt::TfrmBaseOpt;

    // Five controls are date fields, but GetConditionTexts names only sp02 and edDue, so the other
    // three date edits are not conditions.
    void InitFormParams() override {
        TfrmBaseOpt::InitFormParams();
        SetDateFields("sp02,edDue,edLabelled,edCaptioned,edBare");
        SetConditionCount(4);
    }
    // Base texts come first and their failure is passed on. FailConditionTexts throws only after
    // the base has succeeded, so the dialog meets the failure while building its items.
    bool GetConditionTexts(Variant& texts, int count) override {
        if (!TfrmBaseOpt::GetConditionTexts(texts, count)) return false;
        if (FailConditionTexts) throw Exception("condition texts unavailable");
        texts[1] = Variant::ArrayOf({Variant("单据日期"), Variant("sp02")});
        texts[2] = Variant::ArrayOf({Variant("到期日"), Variant("edDue")});
        // edNote is a plain text condition, so it is kept in the scheme but never offered as a
        // date.
        texts[3] = Variant::ArrayOf({Variant("备注"), Variant("edNote")});
        return true;
    }
    bool FailConditionTexts = false;
};

const ClassInfo& TfrmSchemeOpt::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmSchemeOpt", &TfrmBaseOpt::StaticClass());
        c.Creatable<TfrmSchemeOpt>();
        return c;
    }();
    return info;
}

// lblLabelled names edLabelled through FocusControl, edCaptioned has its own Caption, and edBare
// has neither, so each way of naming a loose date edit is covered.
constexpr const char* kSchemeOptForm = R"(inherited frmKVTR42Scheme: TfrmSchemeOpt
  Caption = '叫修单列表'
  inherited pgOption: TExtPageControl
    inherited tsOption1: TTabSheet
      object sp02: TSelectPanel
        Left = 8
        Top = 8
        Width = 300
        Height = 60
        Caption = '单据日期'
        TabOrder = 0
      end
      object edDue: TMaskEdit
        Left = 8
        Top = 80
        Width = 100
        Height = 21
        TabOrder = 1
      end
      object lblLabelled: TDBLabel
        Left = 120
        Top = 110
        Caption = '结案日期'
        FocusControl = edLabelled
      end
      object edLabelled: TMaskEdit
        Left = 200
        Top = 110
        Width = 100
        Height = 21
        TabOrder = 2
      end
      object edCaptioned: TZnEdit
        Left = 200
        Top = 140
        Width = 100
        Height = 21
        Caption = '回访日期'
        TabOrder = 3
      end
      object edBare: TMaskEdit
        Left = 200
        Top = 170
        Width = 100
        Height = 21
        TabOrder = 4
      end
      object edNote: TEdit
        Left = 8
        Top = 200
        Width = 100
        Height = 21
        TabOrder = 5
      end
    end
  end
end
)";

class SchemeSave : public FormTest {
protected:
    SchemeSave() : clock_(45413.5) {  // Wednesday 1 May 2024, noon
        RegisterClass(TfrmSchemeOpt::StaticClass());
        RegisterFormResource("TfrmSchemeOpt", kSchemeOptForm);
        // The validator finds a scheme of the name as the report server holds it.
        fakes_.Validator().SetQuery("GENES", "01", [this](const Variant& params, Variant& data) {
            for (const protocol::SchemeRecord& s : fakes_.ReportServer().Schemes)
                if (s.Name == VarToStr(params[0]) && s.Creator == VarToStr(params[1]) &&
                    s.Programme == VarToStr(params[2])) {
                    data = Variant::ArrayOf({Variant(s.Name)});
                    return true;
                }
            return false;
        });
    }

    // The default type serves the small scheme form; the last test passes TfrmKvtr42 to use the
    // same set-up.
    template <class T = TfrmSchemeOpt>
    T* SetUpForm() {
        auto* form = CreateForm<T>();
        EXPECT_TRUE(form->Setup(HostParams()));
        form->Show();
        dialogs_->Clear();
        fakes_.Log().Clear();
        return form;
    }
    // Presses "保存(&S)" with Script acting in the dialog.
    void Save(TfrmBaseOpt* form, std::function<void(TfrmGeneCondition&)> script) {
        // The script runs while the dialog is modal; the cast to a reference throws std::bad_cast
        // if the modal form shown is not a TfrmGeneCondition.
        dialogs_->OnNextModal([script](TCustomForm& shown) { script(dynamic_cast<TfrmGeneCondition&>(shown)); });
        form->btnInsert->Click();
    }
    // The dialog's control of that name.
    template <class T>
    static T* Get(TfrmGeneCondition& dialog, const std::string& name) {
        // Null when no component has that name or it is not of type T.
        return dynamic_cast<T*>(dialog.FindComponent(name));
    }
    // Sets one row of the dialog's editor as a user does. Row "" is the single row, "_B" and
    // "_E" the range rows.
    static void SetRow(TfrmGeneCondition& dialog, const std::string& row, const std::string& n, int unit, int anchor,
                       const std::string& m = "0") {
        // Row "" uses the box edSetDate, row "_B" spDate_B, and so on; it is clicked only when
        // unticked, so the row always ends ticked.
        auto* moves = Get<TBitCheckBox>(dialog, row.empty() ? "edSetDate" : "spDate" + row);
        if (!moves->Checked()) moves->Click();
        // The controls are named by row and position: row "_E" uses seSetDay_E1, cboSetDay_E1,
        // cboSetDay_E2 and seSetDay_E2. unit and anchor are item indexes of the two combos.
        auto* nEdit = Get<TSpinEdit>(dialog, "seSetDay" + row + "1");
        nEdit->SetFocus();
        nEdit->SetText(n);
        Get<TComboBox>(dialog, "cboSetDay" + row + "1")->SelectItem(unit);
        Get<TComboBox>(dialog, "cboSetDay" + row + "2")->SelectItem(anchor);
        auto* mEdit = Get<TSpinEdit>(dialog, "seSetDay" + row + "2");
        // The second spin is set only when enabled, since the anchor chosen can disable it.
        if (mEdit->Enabled()) {
            mEdit->SetFocus();
            mEdit->SetText(m);
        }
    }
    static void Name(TfrmGeneCondition& dialog, const std::string& name) { dialog.edConName->SetText(name); }

    // The last scheme sent, and its value lines by key.
    protocol::SchemeInsert Inserted() {
        const RecordedCall* call = fakes_.Log().Last("ReportServer", "InsertConTable");
        if (!call) return {};
        return protocol::SchemeInsert::FromVariant(call->Args[0]);
    }
    std::map<std::string, std::string> Lines() {
        const protocol::SchemeInsert sent = Inserted();
        std::map<std::string, std::string> lines;
        // Keys are split on ";" and values on CRLF, paired in order, and only keys are trimmed:
        // keys "edNote.text;" with value "old\r\n" give edNote.text -> "old".
        std::string keys = sent.Record.Keys, values = sent.Record.Value;
        while (!keys.empty()) {
            const std::string key = Trim(SplitFirst(keys, ";"));
            lines[key] = SplitFirst(values, "\r\n");
        }
        return lines;
    }
    // The texts of the boxes shown, without the blanks a GB system's boxes get at their end.
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts = Boxes();
        // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole text is erased.
        for (std::string& t : texts) t.erase(t.find_last_not_of(' ') + 1);
        return texts;
    }
    int Inserts() { return fakes_.Log().Count("ReportServer", "InsertConTable"); }
    int Reloads() { return fakes_.Log().Count("ReportServer", "LoadTable"); }
    // Counts modal records, so a test can tell whether the dialog was opened at all.
    int Modals() const {
        int count = 0;
        for (const DialogRecord& r : dialogs_->Records()) count += r.RecordKind == DialogRecord::Modal;
        return count;
    }

    FixedClock clock_;
};

TEST_F(SchemeSave, TheDialogOffersEveryDateConditionWithAnUntickedRule) {
    auto* form = SetUpForm();
    std::vector<std::string> items;
    bool groupEnabled = false, rangeShown = false;
    std::string caption;
    int maxLength = 0;
    Save(form, [&](TfrmGeneCondition& dialog) {
        for (int i = 0; i < dialog.cbodatecondition->Items()->Count(); ++i)
            items.push_back((*dialog.cbodatecondition->Items())[i]);
        groupEnabled = dialog.gbDateFields->Enabled();
        // sp02, the first item, is a range, so the range panel shows and the single-date panel is
        // hidden.
        rangeShown = dialog.pnSp->Visible() && !dialog.pnEdit->Visible();
        caption = dialog.Caption();
        maxLength = dialog.edConName->MaxLength;
        // Leaving by Cancel saves nothing.
        dialog.btnCancel->Click();
    });
    // A condition by its caption, a loose date edit by its own caption, by its attached label, or by
    // its name; the base forms' own date edits are not offered.
    EXPECT_EQ(items, (std::vector<std::string>{"单据日期", "到期日", "结案日期", "回访日期", "edBare"}));
    // One entry per item in the same order: kind 0 for the range with two unticked rule halves
    // ("N" and four zeros), kind 1 for single dates with one, each ending in "D".
    EXPECT_EQ(Texts(*form->Scheme.DateEnvironment),
              (std::vector<std::string>{Entry({"0", "sp02", "N", "0", "0", "0", "0", "N", "0", "0", "0", "0", "D"}),
                                        Entry({"1", "edDue", "N", "0", "0", "0", "0", "D"}),
                                        Entry({"1", "edLabelled", "N", "0", "0", "0", "0", "D"}),
                                        Entry({"1", "edCaptioned", "N", "0", "0", "0", "0", "D"}),
                                        Entry({"1", "edBare", "N", "0", "0", "0", "0", "D"})}));
    EXPECT_TRUE(groupEnabled);
    EXPECT_TRUE(rangeShown);
    EXPECT_EQ(caption, form->Caption());
    // rfind at position 0 checks that the dialog's caption starts with the form's caption.
    EXPECT_EQ(caption.rfind("叫修单列表", 0), 0u) << caption;
    EXPECT_EQ(maxLength, 20);
    EXPECT_EQ(Inserts(), 0);
    EXPECT_EQ(Reloads(), 1) << "the list is reloaded after a cancelled dialog too";
}

TEST_F(SchemeSave, WithoutDateConditionsTheGroupIsDisabled) {
    auto* form = SetUpForm();
    // Only the base forms' own date edits remain as date fields; none is offered, so the group is
    // disabled, yet the scheme is still saved.
    form->Checks.DateFields = "edDate,meStartDate,meEndDate,edPrintDate";
    bool groupEnabled = true;
    int items = -1;
    Save(form, [&](TfrmGeneCondition& dialog) {
        groupEnabled = dialog.gbDateFields->Enabled();
        items = dialog.cbodatecondition->Items()->Count();
        Name(dialog, "无日期");
        dialog.btnOk->Click();
    });
    EXPECT_FALSE(groupEnabled);
    EXPECT_EQ(items, 0);
    EXPECT_EQ(Inserted().Record.Name, "无日期");
}

TEST_F(SchemeSave, AFailureWhileBuildingTheItemsLeavesAUsableDialog) {
    auto* form = SetUpForm();
    // GetConditionTexts throws while the dialog builds its items; the dialog still opens, with no
    // items, and the save goes on.
    form->FailConditionTexts = true;
    int items = -1;
    Save(form, [&](TfrmGeneCondition& dialog) {
        items = dialog.cbodatecondition->Items()->Count();
        Name(dialog, "周报");
        dialog.btnOk->Click();
    });
    EXPECT_EQ(items, 0);
    EXPECT_EQ(Inserted().Record.Name, "周报") << "the save goes on without a date environment";
}

TEST_F(SchemeSave, TheSchemeKeepsTheDatesAsShownOrMovedByTheirTickedRules) {
    auto* form = SetUpForm();
    // edCaptioned stays empty, so only the other four date controls carry a date.
    auto* sp02 = dynamic_cast<TSelectPanel*>(form->FindComponent("sp02"));
    sp02->BeginEdit->SetText("2024/03/15");
    sp02->FinalEdit->SetText("2024/03/20");
    dynamic_cast<TControl*>(form->FindComponent("edDue"))->SetText("2024/03/15");
    dynamic_cast<TControl*>(form->FindComponent("edLabelled"))->SetText("2024/03/15");
    dynamic_cast<TControl*>(form->FindComponent("edBare"))->SetText("2024/03/15");

    struct Case {
        const char* name;
        std::function<void(TfrmGeneCondition&)> edit;
        std::string range, due, labelled;
    };
    // The range is kept as its style tag and both dates as YYYYMMDD, joined by F.
    const std::string shownRange = "sp_Range" + F + "20240315" + F + "20240320";
    // Item 1 is edDue. N = -1 with unit index 1 (month) and anchor 1 (first day) takes 20240315 to
    // 20240201.
    const Case cases[] = {
        {"every row unticked: the dates as shown", [](TfrmGeneCondition&) {}, shownRange, "20240315", "20240315"},
        {"N = -1, month, first day: the first of the month before",
         [](TfrmGeneCondition& d) {
             d.cbodatecondition->SelectItem(1);
             SetRow(d, "", "-1", 1, 1);
         },
         shownRange, "20240201", "20240315"},
        {"the range's rows: first and last day of the month before",
         [](TfrmGeneCondition& d) {
             // The begin row gives the first day and the end row (anchor 2) the last day of the
             // month before: 20240201 and 20240229, a leap February.
             SetRow(d, "_B", "-1", 1, 1);
             SetRow(d, "_E", "-1", 1, 2);
         },
         "sp_Range" + F + "20240201" + F + "20240229", "20240315", "20240315"},
        {"a ticked row that moves nothing keeps the date",
         [](TfrmGeneCondition& d) {
             d.cbodatecondition->SelectItem(1);
             SetRow(d, "", "0", 1, 0, "0");
         },
         shownRange, "20240315", "20240315"},
        {"the label-named edit: one week on, plus two days",
         [](TfrmGeneCondition& d) {
             // Item 2 is edLabelled. N = 1 with unit index 0 (week) adds 7 days, then M adds 2: 15
             // + 7 + 2 gives 20240324.
             d.cbodatecondition->SelectItem(2);
             SetRow(d, "", "1", 0, 0, "2");
         },
         shownRange, "20240315", "20240324"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's schemes are emptied each round, so reusing the name "月报" never raises the
        // replace question.
        fakes_.ReportServer().Schemes.clear();
        Save(form, [&](TfrmGeneCondition& dialog) {
            c.edit(dialog);
            Name(dialog, "月报");
            dialog.btnOk->Click();
        });
        std::map<std::string, std::string> lines = Lines();
        EXPECT_EQ(lines["sp02.style"], c.range);
        EXPECT_EQ(lines["edDue.text"], c.due);
        EXPECT_EQ(lines["edLabelled.text"], c.labelled);
        // edBare is never selected in the dialog, so it always keeps the date shown.
        EXPECT_EQ(lines["edBare.text"], "20240315");
        // The controls keep showing what they showed.
        EXPECT_EQ(dynamic_cast<TControl*>(form->FindComponent("edDue"))->Text(), "2024/03/15");
    }
}

TEST_F(SchemeSave, TheNameIsCheckedBeforeTheServerIsAsked) {
    auto* form = SetUpForm();
    // Each of these ten characters takes two bytes in a double-byte code page, so this name is
    // exactly the limit and one more letter exceeds it.
    const std::string ten = "一二三四五六七八九十";  // 20 bytes
    struct Case {
        const char* name;
        std::string typed;
        std::string box;  // "" when the name is taken
    };
    // "\xD4" at the end is a lead byte with no trail byte, which makes the name invalid. An empty
    // box means the name is accepted and sent as typed, leading blanks included.
    const Case cases[] = {
        {"blanks only", "   ", "方案名不可空白!"},
        {"21 bytes", ten + "x", "方案名长度不可大于20!"},
        {"a broken double-byte character", "ab\xD4", "方案名含有无效字符!"},
        {"20 bytes", ten, ""},
        {"leading blanks are kept", "  周报", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->Clear();
        fakes_.Log().Clear();
        bool stayedOpen = false;
        TWinControl* focused = nullptr;
        std::string kept;
        Save(form, [&](TfrmGeneCondition& dialog) {
            Name(dialog, c.typed);
            dialog.btnOk->Click();
            // ModalResult still mrNone means the OK click did not close the dialog.
            stayedOpen = dialog.ModalResult == mrNone;
            focused = dialog.ActiveControl() == dialog.edConName ? dialog.edConName : nullptr;
            kept = dialog.edConName->Text();
        });
        if (c.box.empty()) {
            EXPECT_TRUE(Shown().empty());
            EXPECT_EQ(Inserted().Record.Name, c.typed);
        } else {
            EXPECT_EQ(Shown(), std::vector<std::string>{c.box});
            EXPECT_TRUE(stayedOpen);
            EXPECT_NE(focused, nullptr) << "the focus is back on the name";
            EXPECT_EQ(kept, c.typed);
            EXPECT_EQ(Inserts(), 0);
            EXPECT_EQ(fakes_.Log().Count("Validator", "CheckValue"), 0);
        }
        // Each save, refused by a name check or not, reloads the list exactly once.
        EXPECT_EQ(Reloads(), 1);
    }
}

TEST_F(SchemeSave, AnExistingNameIsReplacedOnlyWhenTheUserAgrees) {
    // The record's fields are name, creator, programme, keys, value and date; U01 and KVTR42 are
    // what the name check sends next to the name.
    fakes_.ReportServer().Schemes.push_back({"月报", "U01", "KVTR42", "edNote.text;", "old\r\n", "20240101"});
    auto* form = SetUpForm();
    dynamic_cast<TControl*>(form->FindComponent("edNote"))->SetText("new");

    // Cancel in the question: the dialog stays open with the name; leaving it saves nothing.
    bool stayedOpen = false;
    std::string kept;
    bool focusOnName = false;
    // The answer is given to the replace question that the OK click raises.
    dialogs_->AnswerNextBox(mrCancel);
    Save(form, [&](TfrmGeneCondition& dialog) {
        Name(dialog, "月报");
        dialog.btnOk->Click();
        stayedOpen = dialog.ModalResult == mrNone;
        kept = dialog.edConName->Text();
        focusOnName = dialog.ActiveControl() == dialog.edConName;
        dialog.btnCancel->Click();
    });
    EXPECT_EQ(Shown(), std::vector<std::string>{"此方案名已存在！是否将原来的方案替换为此方案?"});
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(kept, "月报");
    EXPECT_TRUE(focusOnName);
    EXPECT_EQ(Inserts(), 0);
    EXPECT_EQ(fakes_.ReportServer().Schemes[0].Value, "old\r\n");
    const RecordedCall* check = fakes_.Log().Last("Validator", "CheckValue");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->Args[0], Variant("GENES"));
    EXPECT_EQ(check->Args[1], Variant("01"));
    EXPECT_EQ(check->Args[3], Variant::ArrayOf({Variant("月报"), Variant("U01"), Variant("KVTR42")}));

    // OK in the question replaces the scheme.
    dialogs_->AnswerNextBox(mrOk);
    Save(form, [&](TfrmGeneCondition& dialog) {
        Name(dialog, "月报");
        dialog.btnOk->Click();
    });
    EXPECT_TRUE(Inserted().Overwrite);
    // The record was replaced, not added: one scheme remains and it holds the new value.
    ASSERT_EQ(fakes_.ReportServer().Schemes.size(), 1u);
    EXPECT_EQ(Lines()["edNote.text"], "new");
    EXPECT_EQ(fakes_.ReportServer().Schemes[0].Value, Inserted().Record.Value);

    // A new name asks nothing and does not overwrite.
    dialogs_->Clear();
    Save(form, [&](TfrmGeneCondition& dialog) {
        Name(dialog, "周报");
        dialog.btnOk->Click();
    });
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(Inserted().Overwrite);
    EXPECT_EQ(fakes_.ReportServer().Schemes.size(), 2u);
}

TEST_F(SchemeSave, ARefusedOrFailedSaveIsSilentAndTheListIsReloaded) {
    auto* form = SetUpForm();
    // A refusal and an exception from InsertConTable end the same way: one insert tried, no box,
    // one reload and an empty list.
    for (bool raises : {false, true}) {
        SCOPED_TRACE(raises);
        dialogs_->Clear();
        fakes_.Log().Clear();
        if (raises)
            fakes_.ReportServer().FailOn("InsertConTable", "connection lost");
        else
            fakes_.ReportServer().InsertRefusal = "no rights";
        Save(form, [&](TfrmGeneCondition& dialog) {
            Name(dialog, "月报");
            dialog.btnOk->Click();
        });
        EXPECT_EQ(Inserts(), 1);
        EXPECT_TRUE(Shown().empty());
        EXPECT_EQ(Reloads(), 1);
        EXPECT_EQ(form->lstCondition->ItemCount(), 0);
    }
}

TEST_F(SchemeSave, AFailedExitCheckEndsTheSaveBeforeTheDialog) {
    // Message E/000005 is registered for the date check that edDue's exit raises.
    fakes_.Manager().SetMessage("E", "000005", "日期错误%s");
    auto* form = SetUpForm();
    auto* due = dynamic_cast<TWinControl*>(form->FindComponent("edDue"));
    due->SetFocus();
    due->SetText("2024/13/45");
    // The invalid date is still in the focused edit, so the exit check runs first, fails, and
    // stops the save before any dialog; the focus stays on edDue.
    form->btnInsert->Click();
    EXPECT_EQ(Modals(), 0);
    EXPECT_EQ(Inserts(), 0);
    EXPECT_EQ(form->ActiveControl(), due);

    // A failure left from an earlier check does not stop a later save.
    due->SetText("2024/03/15");
    form->Checks.CheckFailed = true;
    // With a valid date and the focus moved away, the CheckFailed flag left from before does not
    // keep the dialog from opening.
    form->lstCondition->SetFocus();
    Save(form, [&](TfrmGeneCondition& dialog) { dialog.btnCancel->Click(); });
    EXPECT_EQ(Modals(), 1);
}

TEST_F(SchemeSave, EnterMovesOnAndEscCancels) {
    auto* form = SetUpForm();
    TWinControl* afterEnter = nullptr;
    TWinControl* next = nullptr;
    TModalResult afterEsc = mrNone;
    Save(form, [&](TfrmGeneCondition& dialog) {
        dialog.edConName->SetFocus();
        next = dialog.cbodatecondition;
        // Enter in the name moves the focus on to cbodatecondition, and Esc closes the dialog with
        // mrCancel, saving nothing.
        dialog.TypeChar('\r');
        afterEnter = dialog.ActiveControl();
        dialog.PressKey(VK_ESCAPE);
        afterEsc = dialog.ModalResult;
    });
    EXPECT_EQ(afterEnter, next);
    EXPECT_EQ(afterEsc, mrCancel);
    EXPECT_EQ(Inserts(), 0);
}

// The whole report form: a scheme saved with every kind of condition control opens into a form
// whose controls were changed since, and brings each one back.
TEST_F(SchemeSave, TheReportFormRestoresWhatItSaved) {
    auto* form = SetUpForm<TfrmKvtr42>();
    // TfrmKvtr42 must have scheme keys, or nothing would be saved and the restore checks would
    // pass without meaning.
    ASSERT_FALSE(Trim(form->Scheme.SchemeKeys).empty());
    auto* sp02 = dynamic_cast<TSelectPanel*>(form->FindComponent("sp02"));
    auto* rg04 = dynamic_cast<TZnRadioGroup*>(form->FindComponent("rg04"));
    auto* cbo08 = dynamic_cast<TComboBox*>(form->FindComponent("cbo08"));
    auto* chk10 = dynamic_cast<TBitCheckBox*>(form->FindComponent("chk10"));
    auto* sp01 = dynamic_cast<TSelectPanel*>(form->FindComponent("sp01"));
    ASSERT_TRUE(sp02 && rg04 && cbo08 && chk10 && sp01);
    sp01->BeginEdit->SetText("KV01-20240101001");
    // The number is read back, as the edit may format what it is given, so the restore is compared
    // with what the edit itself held.
    const std::string order = sp01->BeginEdit->Text();
    sp02->BeginEdit->SetText("2024/03/15");
    sp02->FinalEdit->SetText("2024/03/20");
    rg04->SetItemIndex(1);
    cbo08->SetItemIndex(3);
    // The box is toggled from whatever it starts as, so the saved state differs from its default
    // and the later check proves a restore.
    chk10->SetChecked(!chk10->Checked());
    const bool ticked = chk10->Checked();
    form->edNote1->SetText("页脚一");

    Save(form, [&](TfrmGeneCondition& dialog) {
        Name(dialog, "全部条件");
        dialog.btnOk->Click();
    });
    ASSERT_EQ(Inserts(), 1);
    // The reload after the save puts the new scheme in the list, which is where the open below
    // selects it.
    ASSERT_NE(form->lstCondition->FindCaption(0, "全部条件"), nullptr);

    sp01->BeginEdit->SetText("");
    sp02->BeginEdit->SetText("");
    sp02->FinalEdit->SetText("");
    rg04->SetItemIndex(0);
    cbo08->SetItemIndex(0);
    chk10->SetChecked(!ticked);
    form->edNote1->SetText("");

    form->lstCondition->SetSelected(form->lstCondition->FindCaption(0, "全部条件"));
    dialogs_->Clear();
    // The open is called directly with the scheme selected, and must restore every changed control
    // without any box.
    form->btnOpenClick(form);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(sp01->BeginEdit->Text(), order);
    EXPECT_EQ(sp02->BeginEdit->Text(), "2024/03/15");
    EXPECT_EQ(sp02->FinalEdit->Text(), "2024/03/20");
    EXPECT_EQ(rg04->ItemIndex(), 1);
    EXPECT_EQ(cbo08->ItemIndex(), 3);
    EXPECT_EQ(chk10->Checked(), ticked);
    EXPECT_EQ(form->edNote1->Text(), "页脚一");
}

}  // namespace
