/*
 * Registers a test form class and its form resource so that the check tests can build a form with
 * a date panel, masked and plain edits, a memo, a list-mode panel, a grid, a radio group, a
 * periodic tab sheet and a periodic toggle button. Three handler names in the resource are bound
 * to methods that only count calls. A test can then see whether a wrapping check still reached the
 * field's own handler. InitFormParams names the level's date fields after the base level has run.
 * Shown creates, sets up and shows a form and drops the dialogs raised on the way.
 */
#include "forms/BaseGeneChecksFixture.h"

#include "platform/Application.h"
#include "platform/ClassRegistry.h"
#include "platform/FormReader.h"

namespace znp::test {

namespace {

// Read through the registered resource under the class name. It inherits the test level's page
// control, first tab sheet and Panel1, and adds tsPeriodOption with edHour. The OnExit and OnClick
// values name the methods registered in StaticClass. The TabOrder values set which control Tab
// reaches next. lblNote is the one control here that cannot be edited.
constexpr const char* kCheckForm = R"(inherited frmKVTR42Check: TfrmCheckTest
  inherited pgOption: TExtPageControl
    inherited tsOption1: TTabSheet
      object sp05: TSelectPanel
        Left = 8
        Top = 8
        Width = 300
        Height = 45
        Caption = '单据日期'
        Style = sp_Range
        TabOrder = 0
        OnExit = sp05Exit
      end
      object edDate: TMaskEdit
        Left = 8
        Top = 60
        Width = 85
        Height = 21
        TabOrder = 1
        OnExit = edDateExit
      end
      object edPlain: TEdit
        Left = 100
        Top = 60
        TabOrder = 2
      end
      object meNote: TMemo
        Left = 8
        Top = 90
        TabOrder = 3
      end
      object edName: TEdit
        Left = 100
        Top = 90
        TabOrder = 4
      end
      object sp06: TSelectPanel
        Left = 8
        Top = 130
        Width = 300
        Height = 105
        Style = sp_UserChoice
        UserChoice = False
        TabOrder = 5
      end
      object grdList: TStringGrid
        Left = 8
        Top = 240
        ColCount = 3
        RowCount = 2
        TabOrder = 6
      end
      object rgKind: TRadioGroup
        Left = 200
        Top = 240
        TabOrder = 7
        Items.Strings = (
          'A'
          'B')
      end
      object lblNote: TLabel
        Left = 200
        Top = 60
        Caption = 'Note'
      end
    end
    object tsPeriodOption: TTabSheet
      Caption = '周期性设置'
      object edHour: TEdit
        Left = 8
        Top = 8
        TabOrder = 0
      end
    end
  end
  inherited Panel1: TPanel
    object btnPeriod: TSpeedButton
      Left = 8
      Top = 10
      GroupIndex = 1
      AllowAllUp = True
      OnClick = btnPeriodClick
    end
  end
end
)";

}  // namespace

// Static, so it has to be set before the form is created: InitFormParams reads it, and the fixture
// constructor sets it back to false for every test.
bool TfrmCheckTest::WantF2Window = false;

const ClassInfo& TfrmCheckTest::StaticClass() {
    // Built once, on the first call. Naming the parent class and the three handler methods lets
    // the form reader create this class by name and attach the OnExit and OnClick entries of
    // kCheckForm.
    static const ClassInfo info = [] {
        ClassInfo c("TfrmCheckTest", &TfrmTestGene::StaticClass());
        c.Creatable<TfrmCheckTest>();
        c.Method("edDateExit", &TfrmCheckTest::edDateExit);
        c.Method("sp05Exit", &TfrmCheckTest::sp05Exit);
        c.Method("btnPeriodClick", &TfrmCheckTest::btnPeriodClick);
        return c;
    }();
    return info;
}

void TfrmCheckTest::InitFormParams() {
    TfrmTestGene::InitFormParams();
    // Runs after the base level's parameters. The tests expect this list merged ahead of the base
    // level's edPrintDate.
    SetDateFields("sp05,edDate,edPlain");
    // Only when a test switched WantF2Window on before creating the form.
    if (WantF2Window) Host.F2Flags = 4;
}

// Each handler only counts. A test can therefore tell whether a date or required-field check let
// the field's own handler run, and how many times.
void TfrmCheckTest::edDateExit(TObject*) { ++DateExits; }
void TfrmCheckTest::sp05Exit(TObject*) { ++PanelExits; }
void TfrmCheckTest::btnPeriodClick(TObject*) { ++PeriodClicks; }

// The class and its resource must be registered before any CreateForm<TfrmCheckTest>. Resetting
// the static switch keeps one test's choice out of the next test.
CheckForm::CheckForm() {
    RegisterClass(TfrmCheckTest::StaticClass());
    RegisterFormResource("TfrmCheckTest", kCheckForm);
    TfrmCheckTest::WantF2Window = false;
}

CheckForm::~CheckForm() = default;

TfrmCheckTest* CheckForm::Shown() {
    auto* form = CreateForm<TfrmCheckTest>();
    EXPECT_TRUE(form->Setup(HostParams()));
    form->Show();
    // Dialogs raised during setup or showing are dropped, so Boxes() in a test holds only what
    // that test caused.
    dialogs_->Clear();
    return form;
}

void CheckForm::Type(TfrmCheckTest* form, const std::string& text) {
    // Feeds the characters to TypeChar one by one, in order.
    for (char c : text) form->TypeChar(c);
}

}  // namespace znp::test
