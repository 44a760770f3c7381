// TfrmBaseOpt: the level of the condition form that decides when a request is produced, binds the
// form to the report server, loads the user's rights and submits the request.
//
// Its state lives in small structs by concern: the generation time and the submission
// (Generation), the periodic schedule (Schedule), the dynamic date fields (Dynamic) and the
// completion notification (Notify). The handlers are split the same way: BaseOptGeneration.cpp
// (generation mode, required-field merge, environment 10-12), BaseOptSubmit.cpp (OK, Cancel, the
// exit menu), BaseOptSetup.cpp (parameters, set-up, rights, connection, layout, F2),
// BaseOptSchedule.cpp (the periodic button, cycle modes and ranges, the first run, the schedule's
// part of the request), BaseOptScheduleInput.cpp (the edits' input rules, the end-date check),
// BaseOptDynamicDates.cpp (the dynamic date fields), BaseOptSchemeKeys.cpp (the scheme key list).
#pragma once

#include <string>
#include <vector>

#include "forms/base/BaseGene.h"
#include "forms/options/DateRuleEditor.h"

namespace znp {

class TGroupBox;
class TZnRadioButton;
class TBitCheckBox;
class TZnSpinEdit;
class TSpinEdit;
class TSpeedButton;
class TComboBox;
class TEdit;
class TLabel;

// The controls of the "周期性设置" page that its rules read and change (published by TfrmBaseOpt
// under their own names, like its fields).
#define KV_BASEOPT_PERIOD_CONTROLS(X)                                                              \
    X(TZnRadioButton, rdoEveryday) X(TZnRadioButton, rdoEveryWeek) X(TZnRadioButton, rdoEveryMonth) \
    X(TZnRadioButton, rbEveryHour)                                                                 \
    X(TPanel, pnDay) X(TPanel, pnWeek) X(TPanel, pnMonth) X(TPanel, pnEveryHour)                   \
    X(TSpinEdit, meDay) X(TSpinEdit, meWeek) X(TSpinEdit, meMonth_M1) X(TSpinEdit, meMonth_D)      \
    X(TSpinEdit, meMonth_M2)                                                                       \
    X(TComboBox, cboDayofWeek) X(TComboBox, cbo1Month_M2) X(TComboBox, cbo2Month_M2)               \
    X(TZnRadioButton, rdomonth_1) X(TZnRadioButton, rdomonth_2)                                    \
    X(TEdit, edEveryHour)                                                                          \
    X(TZnRadioButton, rbCycleRang_1) X(TZnRadioButton, rbCycleRang_2) X(TZnRadioButton, rbCycleRang_3) \
    X(TSpinEdit, meCycleRang_2)                                                                    \
    X(TLabel, lblPeriod11)
struct TSchedulePage {
    KV_BASEOPT_PERIOD_CONTROLS(ZNP_DECLARE_CONTROL)
};

// When the request is produced and what the form does after submitting it.
struct TGenerationState {
    // Close the form after a successful submission (the exit menu chooses).
    bool ExitAfterProcessing = true;
    // The generation time's part of the required fields: "" or "edDate".
    std::string GenTimeRequired;
    // True only while a scheduling handler sets the required fields (selects the merge rule).
    bool SchedulingChange = false;
};

// The periodic schedule's state.
struct TScheduleState {
    std::string CycleRequired;   // required fields of the checked cycle mode
    std::string RangeRequired;   // required field of the checked cycle range
    std::string BaseRequired;    // the form's required fields at the first periodic press
    bool PeriodicInitPending = false;
    Variant CycleMode;           // [mode, parameters], built by GetCycleMode
    std::string FirstRunDate;    // yyyymmdd, computed at submission
};

// The dynamic date fields of a periodic request.
struct TDynamicFieldState {
    std::vector<std::string> DynamicFields;  // one entry per item of cbocondition
#define KV_BASEOPT_DYNAMIC_CONTROLS(X) X(TGroupBox, gbDynamicFields) X(TComboBox, cbocondition)
    KV_BASEOPT_DYNAMIC_CONTROLS(ZNP_DECLARE_CONTROL)
    // The single and range editors with their rules (EditorEntered among them); its controls are
    // listed in KV_BASEOPT_EDITOR_CONTROLS.
    TDateRuleEditor Editor;
};

// The controls of the dynamic date fields' editor, as (control name, editor slot).
#define KV_BASEOPT_EDITOR_CONTROLS(X)                                                              \
    X(pnEdit, SinglePanel) X(pnSp, RangePanel)                                                     \
    X(edChangeDate, Single.Moves) X(seDay1, Single.N) X(cboDay1, Single.Unit)                      \
    X(cboDay2, Single.Anchor) X(seDay2, Single.M)                                                  \
    X(spChangeDate_B, Begin.Moves) X(seDay_B1, Begin.N) X(cboDay_B1, Begin.Unit)                   \
    X(cboDay_B2, Begin.Anchor) X(seDay_B2, Begin.M)                                                \
    X(spChangeDate_E, End.Moves) X(seDay_E1, End.N) X(cboDay_E1, End.Unit)                         \
    X(cboDay_E2, End.Anchor) X(seDay_E2, End.M)

// The completion notification.
struct TNotifyState {
    std::string NotifyRecipients;  // recipient list XML, "N" for an explicitly empty list
    std::string PortalStartup;
    std::string PortalAddress;
};

class TfrmBaseOpt : public TfrmBaseGene {
public:
    ZNP_DECLARE_CLASS()
    using TfrmBaseGene::TfrmBaseGene;

    // --- Controls added on "系统选项" ------------------------------------------------------------
#define KV_BASEOPT_CONTROLS(X)                                                                     \
    X(TGroupBox, grpGenTime)                                                                       \
    X(TZnRadioButton, rdoRealTime)                                                                 \
    X(TZnRadioButton, rdoQueue)                                                                    \
    X(TZnRadioButton, rdoExceptTime)                                                               \
    X(TPanel, pnlTime)                                                                             \
    X(TMaskEdit, edDate)                                                                           \
    X(TF2Button, btnDate)                                                                          \
    X(TZnSpinEdit, edHour)                                                                         \
    X(TZnSpinEdit, edMin)                                                                          \
    X(TZnSpinEdit, edSec)                                                                          \
    X(TBitCheckBox, chkNotify)                                                                     \
    X(TSpeedButton, btnNotify)                                                                     \
    X(TGroupBox, grpAlarm)                                                                         \
    /* The bottom panel */                                                                         \
    X(TSpeedButton, btnSpd)                                                                        \
    X(TPopupMenu, pmOKExit)                                                                        \
    X(TMenuItem, miOKExit)                                                                         \
    X(TMenuItem, miOKNoExit)                                                                       \
    X(TBitBtn, btnOK01)              /* holds the picture for staying open */                      \
    X(TBitBtn, btnOK02)              /* holds the picture for closing after processing */          \
    X(TSpeedButton, btnPeriod)                                                                     \
    /* The periodic page (its schedule controls are in Period) */                                  \
    X(TTabSheet, tsPeriodOption)                                                                   \
    X(TZnSpinEdit, sePeriodHour)                                                                   \
    X(TZnSpinEdit, sePeriodMin)                                                                    \
    X(TMaskEdit, meStartDate)                                                                      \
    X(TMaskEdit, meEndDate)
    KV_BASEOPT_CONTROLS(ZNP_DECLARE_CONTROL)
    TSchedulePage Period;

    // --- State ----------------------------------------------------------------------------------
    TGenerationState Generation;
    TScheduleState Schedule;
    TDynamicFieldState Dynamic;
    TNotifyState Notify;

    // --- Overrides of the base protocol ---------------------------------------------------------
    void ArrangeSystemPage() override;
    void InitFormParams() override;
    void SetRequiredFields(const std::string& fields) override;
    bool Setup(const Variant& hostParams) override;
    bool CollectConditions() override;
    bool GetEnvironment(Variant& env, int count) override;
    void AfterRightsLoaded() override;
    void BeforeConnect(TSocketConnection* connection) override;
    void QuickPick(std::uint16_t key, TControl* control) override;
    // A host-driven value for the periodic button presses or releases it as the user does, so
    // the periodic page is prepared before the values that follow it are put in; values for the
    // dynamic date fields' condition list and editors load and edit entries as the user does.
    void PutPassedValue(TComponent* component, const Variant& value) override;

    // --- The five operations this level adds, in slot order --------------------------------------
    // Asks the report server for the user's rights on the program and reads them.
    virtual void LoadRights();
    // Builds the dynamic date fields' entries (on the first periodic press after set-up).
    virtual void InitDynamicFields();
    // Rebuilds Schedule.CycleMode from the schedule's controls.
    virtual void GetCycleMode();
    // Writes the dynamic-field editor back into the selected entry.
    virtual void StoreDynamicField();
    // Appends the keys of the form's scheme controls to SchemeKeys.
    virtual void BuildSchemeKeys();

    // The first run date (yyyymmdd) of Schedule.CycleMode from a start date; "" when none.
    std::string ComputeFirstRunDate(const std::string& startDate);
    // The schedule array of a periodic request (package element 3); raises when a part of it
    // cannot be read.
    Variant BuildScheduleArray();
    // The dynamic-date-field list as sent (package element 4): every entry followed by the index
    // of its condition in Texts (the condition-text array of the package).
    Variant BuildDynamicFieldList(const Variant& texts) const;
    // The condition values of the first run; an empty text when an entry cannot be applied.
    static Variant ApplyDynamicFields(const Variant& values, const Variant& schedule, const Variant& dynamicFields,
                                      const std::string& firstRunDate);
    // Whether the periodic button is down.
    bool PeriodicMode() const;

    // --- Published event handlers ---------------------------------------------------------------
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void rdoQueueClick(TObject* sender);
    void rdoExceptTimeClick(TObject* sender);
    void btnOkClick(TObject* sender);
    void btnSpdClick(TObject* sender);
    void miOKExitClick(TObject* sender);
    void miOKNoExitClick(TObject* sender);
    void btnCancelClick(TObject* sender);
    void btnPeriodClick(TObject* sender);
    void chkNotifyClick(TObject* sender);
    void btnNotifyClick(TObject* sender);
    // "保存(&S)": the scheme dialog, then the save (BaseOptSchemeSave.cpp).
    void btnInsertClick(TObject* sender);
    void pgOptionChange(TObject* sender);
    // The schedule (BaseOptSchedule.cpp, BaseOptScheduleInput.cpp).
    void tsPeriodOptionShow(TObject* sender);
    void rdoEverydayClick(TObject* sender);
    void rdoEveryWeekClick(TObject* sender);
    void rdoEveryMonthClick(TObject* sender);
    void rbEveryHourClick(TObject* sender);
    void rdomonth_1Click(TObject* sender);
    void rdomonth_2Click(TObject* sender);
    void rbCycleRang_1Click(TObject* sender);
    void rbCycleRang_2Click(TObject* sender);
    void rbCycleRang_3Click(TObject* sender);
    void meCycleRang_2Change(TObject* sender);
    void meEndDateChange(TObject* sender);
    void meEndDateExit(TObject* sender);
    void meDayExit(TObject* sender);
    void meMonth_DExit(TObject* sender);
    void sePeriodHourExit(TObject* sender);
    void edEveryHourExit(TObject* sender);
    void edEveryHourKeyPress(TObject* sender, char& key);
    // The dynamic date fields (BaseOptDynamicDates.cpp).
    void cboconditionChange(TObject* sender);
    void edChangeDateClick(TObject* sender);
    void cboDay2Change(TObject* sender);
    void seDay1Change(TObject* sender);
    void seDay1Enter(TObject* sender);
    void seDay_B1Exit(TObject* sender);
    // The range editor's handlers: the same rules on their own rows.
    void spChangeDate_BClick(TObject* sender) { edChangeDateClick(sender); }
    void spChangeDate_EClick(TObject* sender) { edChangeDateClick(sender); }
    void cboDay_B2Change(TObject* sender) { cboDay2Change(sender); }
    void cboDay_E2Change(TObject* sender) { cboDay2Change(sender); }
    void seDay_B1Change(TObject* sender) { seDay1Change(sender); }
    void seDay_B1Enter(TObject* sender) { seDay1Enter(sender); }

protected:
    // The comma-joined list of the non-empty items.
    static std::string JoinRequired(const std::vector<std::string>& items);
    // The start moment of generation mode 2 (environment element 11); raises when it cannot be
    // computed.
    double ScheduledStart();
    // The schedule's part of InitDynamicFields: the controls reset on the first press, the start
    // date and the checked mode's panel and required fields on every press.
    void PrepareSchedule(bool firstPress);
    // Required fields with the scheduling part replaced: BaseRequired, CycleRequired,
    // RangeRequired and GenTimeRequired.
    void UpdateScheduleRequired();
    // The checked cycle mode's panel shown at the place of the day panel, the other three hidden.
    void ShowCyclePanel(TPanel* panel);
    // The leaving rules of the schedule's edits applied to what they hold now.
    void NormaliseScheduleEdits();
    // The end date is before the start date while the end-date range is checked: message
    // "E;100082;" and true (FocusEndDate: the focus goes back to the end date first).
    bool EndDateBeforeStart(bool focusEndDate = false);
    // Builds cbocondition and DynamicFields from the form's movable date conditions.
    void BuildDynamicEntries();
    // One portal setting from the host's "SimpleSQL" counter; kept when no row comes back.
    void ReadPortalSetting(const char* query, std::string& setting);
};

void RegisterBaseOptClasses();

}  // namespace znp
