// The scheme-save flow of the scheduling level: the exit check of the control being left, the
// scheme dialog (GeneConditionCF) for the name, the date environment and the permission to
// replace, the save, and the list reloaded whatever became of the save.
#include "forms/options/BaseOpt.h"
#include "forms/options/GeneConditionCF.h"

namespace znp {

namespace {

// The base forms' own date edits end the date-field list and take no date environment.
constexpr int kOwnDateEdits = 4;

}  // namespace

void TfrmBaseOpt::btnInsertClick(TObject* sender) {
    TfrmBaseGene::btnInsertClick(sender);
    if (Checks.CheckFailed) return;
    const Variant answer = ShowSchemeDialog(Checks.DateFields, this, kOwnDateEdits);
    const std::string name = VarToStr(answer[0]);
    if (!name.empty()) SaveScheme(Scheme.SchemeKeys, name, answer[2].AsBoolean());
    SchemePane.Reload();
}

}  // namespace znp
