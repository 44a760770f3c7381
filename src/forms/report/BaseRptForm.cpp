// The publication of the report level's class and the registration of its stored form
// (BaseRpt.form).
#include "controls/F2Button.h"
#include "controls/BitCheckBox.h"
#include "controls/ZnRadio.h"
#include "platform/SysUtils.h"
#include "forms/report/BaseRpt.h"
#include "forms/report/RunningWinCF.h"
#include "platform/Buttons.h"
#include "platform/ComboBox.h"
#include "platform/FormReader.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"

KV_STORED_FORM(BaseRpt)

namespace znp {

// Built once on the first call and chained to TfrmBaseOpt's class info. Each handler is published
// under the same name as its method.
const ClassInfo& TfrmBaseRpt::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmBaseRpt", &TfrmBaseOpt::StaticClass());
        c.Creatable<TfrmBaseRpt>();
        // The stored form's components, reached through fields of the same names.
        using Self = TfrmBaseRpt;
        // Expands the same control list the header uses to declare fields, so a control added to
        // KV_BASERPT_CONTROLS is both declared and published.
        KV_BASERPT_CONTROLS(ZNP_PUBLISH_CONTROL)
        c.Method("FormCreate", &TfrmBaseRpt::FormCreate);
        c.Method("FormShow", &TfrmBaseRpt::FormShow);
        c.Method("chkViewClick", &TfrmBaseRpt::chkViewClick);
        c.Method("edNoteIDEnter", &TfrmBaseRpt::edNoteIDEnter);
        c.Method("edNoteIDExit", &TfrmBaseRpt::edNoteIDExit);
        c.Method("edSignInIDExit", &TfrmBaseRpt::edSignInIDExit);
        c.Method("btnPeriodClick", &TfrmBaseRpt::btnPeriodClick);
        c.Method("btnQueryClick", &TfrmBaseRpt::btnQueryClick);
        c.Method("btnDesignClick", &TfrmBaseRpt::btnDesignClick);
        c.Method("btnWebDesignClick", &TfrmBaseRpt::btnWebDesignClick);
        return c;
    }();
    return info;
}

// The waiting window's classes are registered here as well, because ShowRunningWin creates
// TfrmRunningWinC through its class info.
void RegisterBaseRptClasses() {
    RegisterClass(TfrmBaseRpt::StaticClass());
    RegisterFormResource("TfrmBaseRpt", std::string(storedforms::BaseRpt()));
    RegisterRunningWinClasses();
}

}  // namespace znp
