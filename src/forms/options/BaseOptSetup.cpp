// The scheduling level's parameters and set-up: its date fields and counts, the binding to the
// report server, the user's rights, the layout of its controls on "系统选项" and F2 on its dates.
#include "controls/F2Button.h"
#include "controls/BitCheckBox.h"
#include "controls/ZnRadio.h"
#include "controls/ZnSpinEdit.h"
#include "platform/SysUtils.h"
#include "forms/options/BaseOpt.h"
#include "platform/Buttons.h"
#include "platform/ClassRegistry.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Mask.h"
#include "platform/Spin.h"
#include "platform/StdButtons.h"
#include "runtime/LibStrs.h"

namespace znp {

void TfrmBaseOpt::InitFormParams() {
    TfrmBaseGene::InitFormParams();
    SetDateFields("edDate,meStartDate,meEndDate");
    Conditions.EnvCount = 12;
    Host.F2Flags = 4;
}

void TfrmBaseOpt::BeforeConnect(TSocketConnection* connection) {
    TfrmBaseGene::BeforeConnect(connection);
    connection->ServerName = "ReportCounterS.dmReportCounter";
}

bool TfrmBaseOpt::Setup(const Variant& hostParams) {
    const bool result = TfrmBaseGene::Setup(hostParams);
    if (result) {
        edDate->SetText("");
        LoadRights();
        // The host shows a library's form; only the stand-alone test program shows itself.
        if (!RunsAsLibrary()) Show();
        tsPeriodOption->SetTabVisible(PeriodicMode());
        Schedule.PeriodicInitPending = true;
    }
    Notify.NotifyRecipients.clear();
    return result;
}

// A report server that is missing or refuses gives no rights, but the form stays usable: the
// rights are read from nothing and the scheme keys are still built.
void TfrmBaseOpt::LoadRights() {
    Variant record;
    try {
        record = OleCall(Host.ServerObject, "GetPower",
                         {Variant::ArrayOf({Variant(Session.DbName), Variant(Session.UserId), Variant(Program.ProgramId),
                                            Variant(std::string())})});
    } catch (const std::exception& e) {
        RecordError(e.what());
        record = Variant();
    }
    ReadRightsRecord(record);
}

void TfrmBaseOpt::AfterRightsLoaded() {
    TfrmBaseGene::AfterRightsLoaded();
    BuildSchemeKeys();
    if (Trim(Scheme.SchemeKeys).empty()) pnlCondition->SetVisible(false);
}

bool TfrmBaseOpt::PeriodicMode() const { return btnPeriod->Down(); }

void TfrmBaseOpt::ArrangeSystemPage() {
    TfrmBaseGene::ArrangeSystemPage();
    if (Height() < 275) SetHeight(275);
    if (Width() < 340) SetWidth(340);
    grpGenTime->SetBounds(8, 31, 225, 118);
    rdoRealTime->SetBounds(10, 18, 150, 17);
    rdoQueue->SetBounds(10, 38, 150, 17);
    rdoExceptTime->SetBounds(10, 58, 160, 17);
    pnlTime->SetBounds(8, 78, 212, 34);
    edDate->SetBounds(2, 5, 85, 21);
    btnDate->AlignToControl();
    edHour->SetBounds(110, 5, 20, 21);
    edMin->SetBounds(148, 5, 20, 21);
    edSec->SetBounds(186, 5, 20, 21);
    chkNotify->SetBounds(241, 120, 100, 17);
    btnNotify->SetBounds(350, 116, 23, 22);
}

void TfrmBaseOpt::QuickPick(std::uint16_t key, TControl* control) {
    TfrmBaseGene::QuickPick(key, control);
    if (!control) return;
    for (TMaskEdit* date : {edDate, meStartDate, meEndDate})
        if (date && control == date) date->SetText(DateQuickPick(date->Text()));
}

}  // namespace znp
