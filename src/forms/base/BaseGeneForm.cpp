// The publication of the base condition form's class and the registration of its stored form
// (BaseGene.form).
#include "forms/base/BaseGene.h"

#include "controls/DBLabel.h"
#include "controls/ExtPageControl.h"
#include "controls/F2Button.h"
#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/DBClient.h"
#include "platform/ExtCtrls.h"
#include "platform/FormReader.h"
#include "platform/ImgList.h"
#include "platform/ListView.h"
#include "platform/Mask.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

KV_STORED_FORM(BaseGene)

namespace znp {

// The lambda runs once, on the first call (a function-local static, initialised once under C++11
// rules), and every later call returns that same ClassInfo.
const ClassInfo& TfrmBaseGene::StaticClass() {
    static const ClassInfo info = [] {
        // The description is chained to TZNForm's, so TZNForm is named as this class's base.
        ClassInfo c("TfrmBaseGene", &TZNForm::StaticClass());
        c.Creatable<TfrmBaseGene>();
        // The three field-check handlers are published read-only, unlike WantLog below, which is
        // published as a field.
        c.EventReadOnly("OnDateFieldEnter", &TfrmBaseGene::OnDateFieldEnter);
        c.EventReadOnly("OnDateFieldExit", &TfrmBaseGene::OnDateFieldExit);
        c.EventReadOnly("OnRequiredExit", &TfrmBaseGene::OnRequiredExit);
        c.Field("WantLog", &TfrmBaseGene::WantLog);
        // The stored form's components, reached through fields of the same names.
        using Self = TfrmBaseGene;
        // Expands the control-list macro once per control, publishing each one through
        // ZNP_PUBLISH_CONTROL; the Self alias just above is there for that expansion, so it must
        // stay before it.
        KV_BASEGENE_CONTROLS(ZNP_PUBLISH_CONTROL)
        c.Method("FormCreate", &TfrmBaseGene::FormCreate);
        c.Method("FormShow", &TfrmBaseGene::FormShow);
        c.Method("FormClose", &TfrmBaseGene::FormClose);
        c.Method("FormDestroy", &TfrmBaseGene::FormDestroy);
        c.Method("FormKeyDown", &TfrmBaseGene::FormKeyDown);
        c.Method("FormKeyPress", &TfrmBaseGene::FormKeyPress);
        c.Method("FormResize", &TfrmBaseGene::FormResize);
        c.Method("btnOkClick", &TfrmBaseGene::btnOkClick);
        c.Method("btnCancelClick", &TfrmBaseGene::btnCancelClick);
        c.Method("btnInsertClick", &TfrmBaseGene::btnInsertClick);
        c.Method("btnOpenClick", &TfrmBaseGene::btnOpenClick);
        c.Method("btnDeleteClick", &TfrmBaseGene::btnDeleteClick);
        c.Method("ToolButton1Click", &TfrmBaseGene::ToolButton1Click);
        c.Method("lstConditionEdited", &TfrmBaseGene::lstConditionEdited);
        c.Method("lstConditionKeyDown", &TfrmBaseGene::lstConditionKeyDown);
        c.Method("pgOptionChange", &TfrmBaseGene::pgOptionChange);
        c.Method("pgOptionChanging", &TfrmBaseGene::pgOptionChanging);
        c.Method("tsOption2Show", &TfrmBaseGene::tsOption2Show);
        c.Method("ViewIconExecute", &TfrmBaseGene::ViewIconExecute);
        c.Method("ViewSmallIconExecute", &TfrmBaseGene::ViewSmallIconExecute);
        c.Method("ViewListExecute", &TfrmBaseGene::ViewListExecute);
        c.Method("ViewReportExecute", &TfrmBaseGene::ViewReportExecute);
        return c;
    }();
    return info;
}

// The class and its stored form are both registered under the name TfrmBaseGene; the form text is
// handed over as a std::string built from what storedforms::BaseGene() returns.
void RegisterBaseGeneClasses() {
    RegisterClass(TfrmBaseGene::StaticClass());
    RegisterFormResource("TfrmBaseGene", std::string(storedforms::BaseGene()));
}

}  // namespace znp
