/*
 * Drives one base form for a host: Open builds the form from the class in frmBaseGeneClass, and
 * later calls reuse it. HookForm chains this controller's show, hide and destroy handlers in front
 * of the form's own handlers. Run, Execute and Perform pass work on, and these calls report
 * failure to the host as -1. DoFormDestroy copies the form's outcome and clears Form, so every
 * method that needs Form checks it first. InitDLLRPCtrllerUnit must run before DLLControllerClass
 * can make a controller.
 */
#include "module/DLLRPCtrller.h"

#include "forms/base/BaseGene.h"
#include "platform/ModuleInfo.h"

namespace znp {

// Null until InitDLLRPCtrllerUnit stores the factory that makes a TDLLRPCtrller.
TDLLControllerClass DLLControllerClass = nullptr;
// Must be set before the first Open; while it is null, Open raises instead of creating a form.
const ClassInfo* frmBaseGeneClass = nullptr;

namespace {

// A function-local static, made on first use; an empty path means no override is set.
std::string& ModuleFileOverride() {
    static std::string path;
    return path;
}

}  // namespace

std::string ModuleFileName() {
    if (!ModuleFileOverride().empty()) return ModuleFileOverride();
    // The address of a function in this unit finds the file of the module that holds this code.
    return ModuleFileOf(reinterpret_cast<const void*>(&InitDLLRPCtrllerUnit));
}

void SetModuleFileNameOverride(const std::string& path) { ModuleFileOverride() = path; }

void InitDLLRPCtrllerUnit() {
    DLLControllerClass = []() -> TDLLBaseController* { return new TDLLRPCtrller(); };
}

TDLLRPCtrller::~TDLLRPCtrller() {
    if (Form) CloseForm();
}

std::u16string TDLLRPCtrller::GetVersion() {
    return Form ? Variant(Form->Program.VersionStamp).AsWide() : std::u16string();
}

// Returns LongTrue or 0, never any other true value.
LongBool TDLLRPCtrller::GetVisible() { return Form && Form->Visible() ? LongTrue : 0; }

void TDLLRPCtrller::SetVisible(WordBool value) {
    if (!Form) return;
    Form->SetVisible(value != 0);
    // Showing also restores a minimised form and brings it to the front; hiding leaves the window
    // state as it is.
    if (value) {
        if (Form->WindowState == TWindowState::wsMinimized) Form->WindowState = TWindowState::wsNormal;
        Form->BringToFront();
    }
}

std::uintptr_t TDLLRPCtrller::GetHandle() { return Form ? Form->Handle() : 0; }

// Returns 0 only when Setup succeeds; a failed creation raises rather than returning -1. Each
// later Open runs Setup again, with the new parameters, on the same form.
std::int32_t TDLLRPCtrller::Open(const Variant& params) {
    const Variant copy = params;
    std::int32_t result = -1;
    if (!Form) {
        if (!frmBaseGeneClass) throw Exception("ZNP DLL Internal Error :\rNot Assign \"frmBaseGeneClass\" varible");
        TComponent* created = frmBaseGeneClass->Create(nullptr);
        Form = dynamic_cast<TfrmBaseGene*>(created);
        // A class that makes something other than a TfrmBaseGene: the object is freed and the same
        // error is raised, so Form is never left holding it.
        if (!Form) {
            TObject::Free(created);
            throw Exception("ZNP DLL Internal Error :\rNot Assign \"frmBaseGeneClass\" varible");
        }
        // The module path and the manager are given to the form before DoFormCreate sees it.
        Form->SetModulePath(ModuleFileName());
        Form->Host.Manager = Manager;
        DoFormCreate(Form);
    }
    HookForm();
    if (Form->Setup(copy)) result = 0;
    return result;
}

void TDLLRPCtrller::HookForm() {
    // A repeated Open finds the form already hooked: its handlers are then this controller's own
    // and must not become their own predecessors.
    auto hook = [this](TNotifyEvent& formEvent, TNotifyEvent& saved, TNotifyEvent mine) {
        // Nothing is stored when the form's handler already equals this controller's, so the saved
        // predecessor from the first Open is kept.
        if (formEvent == mine) return;
        saved = formEvent;
        formEvent = std::move(mine);
    };
    hook(Form->OnShow, SavedOnShow, TNotifyEvent(this, "DoFormShow", [this](TObject* s) { DoFormShow(s); }));
    hook(Form->OnHide, SavedOnHide, TNotifyEvent(this, "DoFormHide", [this](TObject* s) { DoFormHide(s); }));
    hook(Form->OnDestroy, SavedOnDestroy, TNotifyEvent(this, "DoFormDestroy", [this](TObject* s) { DoFormDestroy(s); }));
}

// Run does not check Form itself; Execute and Perform check it before calling. Any exception from
// the form's run becomes -1.
std::int32_t TDLLRPCtrller::Run(const Variant& p) {
    try {
        Form->RunWithParams(p);
        return 0;
    } catch (...) {
        // A host-driven run never raises to the host.
        return -1;
    }
}

// Passes [true, element] to Run. For a command with bounds 0..2 that element is command[1]; an
// array with a single element gives -1.
std::int32_t TDLLRPCtrller::Execute(const Variant& command) {
    if (!Form || !command.IsArray() || command.DimCount() != 1) return -1;
    try {
        // Element 1 counted from the low bound; in 64 bits, so that a low bound at the end of the
        // int range finds no element instead of overflowing.
        const std::int64_t index = static_cast<std::int64_t>(command.LowBound()) + 1;
        if (index > command.HighBound()) return -1;
        return Run(Variant::ArrayOf({Variant(true), command[static_cast<int>(index)]}));
    } catch (...) {
        return -1;
    }
}

std::int32_t TDLLRPCtrller::Perform(std::int32_t code, const Variant& data) {
    // Only the codes 5 and 9 reach the form, as [false, data]; every other code gives -1.
    if (!Form || (code != 5 && code != 9)) return -1;
    return Run(Variant::ArrayOf({Variant(false), data}));
}

Variant TDLLRPCtrller::ShowModal() {
    // Without a form the host gets mrCancel, as if the dialog had been cancelled.
    if (!Form) return Variant(mrCancel);
    return Variant(static_cast<int>(Form->ShowModal()));
}

void TDLLRPCtrller::CloseForm() {
    // Form is not cleared here; DoFormDestroy clears it when the form's OnDestroy reaches this
    // controller.
    if (!Form || Form->IsDestroying()) return;
    TObject::Free(Form);
}

std::int32_t TDLLRPCtrller::GetInfo(Variant& info) {
    if (!Form) return -1;
    info = Variant::ArrayOf({Variant(Form->Session.UserId), Variant(Form->Session.CompanyId), Variant(Form->Program.ProgramId),
                             Variant(Form->Program.ProgramName)});
    return 0;
}

bool TDLLRPCtrller::IsFormFreed() { return Form == nullptr; }

void TDLLRPCtrller::DoFormShow(TObject* sender) {
    // The form's own handler runs first, then the base controller's.
    if (SavedOnShow) SavedOnShow(sender);
    TDLLBaseController::DoFormShow(sender);
}

void TDLLRPCtrller::DoFormHide(TObject* sender) {
    if (SavedOnHide) SavedOnHide(sender);
    TDLLBaseController::DoFormHide(sender);
}

// The outcome is copied while the form still exists. The saved handler and ncFormDestroyed run
// only while Form is set, but Form is cleared in any case.
void TDLLRPCtrller::DoFormDestroy(TObject* sender) {
    if (Form) {
        ResultCode = Form->Outcome.ResultCode;
        ResultValue = Form->Outcome.ResultValue;
        if (SavedOnDestroy) SavedOnDestroy(sender);
        FireNotify(ncFormDestroyed);
    }
    Form = nullptr;
}

}  // namespace znp
