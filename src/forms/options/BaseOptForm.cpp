// The publication of the scheduling level's class and the registration of its stored form
// (BaseOpt.form).
#include "controls/BitCheckBox.h"
#include "controls/ZnRadio.h"
#include "controls/ZnSpinEdit.h"
#include "platform/SysUtils.h"
#include "forms/options/BaseOpt.h"
#include "forms/options/GeneConditionCF.h"
#include "forms/options/ZnNotify.h"

#include "controls/F2Button.h"
#include "platform/Buttons.h"
#include "platform/ComboBox.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/FormReader.h"
#include "platform/Mask.h"
#include "platform/Menus.h"
#include "platform/Spin.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"

// Publishes TfrmBaseOpt's class and registers its stored form. StaticClass names the class, chains
// it to TfrmBaseGene's class info and lists two kinds of entries by name: the components the
// stored form refers to, each bound to the field that holds it, and the published event handlers.
// Controls that sit inside the Period, Dynamic and Dynamic.Editor structs are published under
// their own control names through accessors that reach into those structs. RegisterBaseOptClasses
// registers the class, the stored form's text and the classes of the condition and notification
// forms.
KV_STORED_FORM(BaseOpt)

namespace znp {

// The class info is built once, by the lambda that initialises a function-local static, so every
// call returns the same object.
const ClassInfo& TfrmBaseOpt::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmBaseOpt", &TfrmBaseGene::StaticClass());
        c.Creatable<TfrmBaseOpt>();
        // The stored form's components, reached through fields of the same names.
        using Self = TfrmBaseOpt;
        // The form's own controls are published through ZNP_PUBLISH_CONTROL. The macros below
        // publish the controls held in sub-structs: each accessor returns a reference into the
        // holder. For example, the stored name "seDay_B1" reaches Dynamic.Editor.Begin.N, and
        // "pnWeek" reaches Period.pnWeek.
        KV_BASEOPT_CONTROLS(ZNP_PUBLISH_CONTROL)
#define KV_PUBLISH_HELD(holder, name) c.ComponentSlot<Self>(#name, [](Self& f) -> auto& { return f.holder; });
#define KV_PUBLISH_PERIOD(Type, name) KV_PUBLISH_HELD(Period.name, name)
#define KV_PUBLISH_DYNAMIC(Type, name) KV_PUBLISH_HELD(Dynamic.name, name)
#define KV_PUBLISH_EDITOR(name, slot) KV_PUBLISH_HELD(Dynamic.Editor.slot, name)
        KV_BASEOPT_PERIOD_CONTROLS(KV_PUBLISH_PERIOD)
        KV_BASEOPT_DYNAMIC_CONTROLS(KV_PUBLISH_DYNAMIC)
        KV_BASEOPT_EDITOR_CONTROLS(KV_PUBLISH_EDITOR)
#undef KV_PUBLISH_EDITOR
#undef KV_PUBLISH_DYNAMIC
#undef KV_PUBLISH_PERIOD
#undef KV_PUBLISH_HELD
        c.Method("FormCreate", &TfrmBaseOpt::FormCreate);
        // Each handler is listed under the same text as its method name, which is the name the
        // stored form's events refer to.
        c.Method("FormShow", &TfrmBaseOpt::FormShow);
        c.Method("rdoQueueClick", &TfrmBaseOpt::rdoQueueClick);
        c.Method("rdoExceptTimeClick", &TfrmBaseOpt::rdoExceptTimeClick);
        c.Method("btnOkClick", &TfrmBaseOpt::btnOkClick);
        c.Method("btnSpdClick", &TfrmBaseOpt::btnSpdClick);
        c.Method("miOKExitClick", &TfrmBaseOpt::miOKExitClick);
        c.Method("miOKNoExitClick", &TfrmBaseOpt::miOKNoExitClick);
        c.Method("btnCancelClick", &TfrmBaseOpt::btnCancelClick);
        c.Method("btnPeriodClick", &TfrmBaseOpt::btnPeriodClick);
        c.Method("chkNotifyClick", &TfrmBaseOpt::chkNotifyClick);
        c.Method("btnNotifyClick", &TfrmBaseOpt::btnNotifyClick);
        c.Method("btnInsertClick", &TfrmBaseOpt::btnInsertClick);
        c.Method("pgOptionChange", &TfrmBaseOpt::pgOptionChange);
        c.Method("tsPeriodOptionShow", &TfrmBaseOpt::tsPeriodOptionShow);
        c.Method("rdoEverydayClick", &TfrmBaseOpt::rdoEverydayClick);
        c.Method("rdoEveryWeekClick", &TfrmBaseOpt::rdoEveryWeekClick);
        c.Method("rdoEveryMonthClick", &TfrmBaseOpt::rdoEveryMonthClick);
        c.Method("rbEveryHourClick", &TfrmBaseOpt::rbEveryHourClick);
        c.Method("rdomonth_1Click", &TfrmBaseOpt::rdomonth_1Click);
        c.Method("rdomonth_2Click", &TfrmBaseOpt::rdomonth_2Click);
        c.Method("rbCycleRang_1Click", &TfrmBaseOpt::rbCycleRang_1Click);
        c.Method("rbCycleRang_2Click", &TfrmBaseOpt::rbCycleRang_2Click);
        c.Method("rbCycleRang_3Click", &TfrmBaseOpt::rbCycleRang_3Click);
        c.Method("meCycleRang_2Change", &TfrmBaseOpt::meCycleRang_2Change);
        c.Method("meEndDateChange", &TfrmBaseOpt::meEndDateChange);
        c.Method("meEndDateExit", &TfrmBaseOpt::meEndDateExit);
        c.Method("meDayExit", &TfrmBaseOpt::meDayExit);
        c.Method("meMonth_DExit", &TfrmBaseOpt::meMonth_DExit);
        c.Method("sePeriodHourExit", &TfrmBaseOpt::sePeriodHourExit);
        c.Method("edEveryHourExit", &TfrmBaseOpt::edEveryHourExit);
        c.Method("edEveryHourKeyPress", &TfrmBaseOpt::edEveryHourKeyPress);
        c.Method("cboconditionChange", &TfrmBaseOpt::cboconditionChange);
        c.Method("edChangeDateClick", &TfrmBaseOpt::edChangeDateClick);
        // The range editor's forwarding handlers are registered under their own names, so the
        // begin and end rows can bind them even though they only call the single-row handlers.
        c.Method("spChangeDate_BClick", &TfrmBaseOpt::spChangeDate_BClick);
        c.Method("spChangeDate_EClick", &TfrmBaseOpt::spChangeDate_EClick);
        c.Method("cboDay2Change", &TfrmBaseOpt::cboDay2Change);
        c.Method("cboDay_B2Change", &TfrmBaseOpt::cboDay_B2Change);
        c.Method("cboDay_E2Change", &TfrmBaseOpt::cboDay_E2Change);
        c.Method("seDay1Change", &TfrmBaseOpt::seDay1Change);
        c.Method("seDay_B1Change", &TfrmBaseOpt::seDay_B1Change);
        c.Method("seDay1Enter", &TfrmBaseOpt::seDay1Enter);
        c.Method("seDay_B1Enter", &TfrmBaseOpt::seDay_B1Enter);
        c.Method("seDay_B1Exit", &TfrmBaseOpt::seDay_B1Exit);
        return c;
    }();
    return info;
}

void RegisterBaseOptClasses() {
    RegisterClass(TfrmBaseOpt::StaticClass());
    // The stored form's text is registered under "TfrmBaseOpt", the same name the class info
    // carries.
    RegisterFormResource("TfrmBaseOpt", std::string(storedforms::BaseOpt()));
    // The condition and notification forms' classes are registered together with this level.
    RegisterGeneConditionClasses();
    RegisterZnNotifyClasses();
}

}  // namespace znp
