// The life cycle of the base condition form: creation, set-up from the host's parameters, the
// program identity, the first show, the host-driven run and closing.
#include "forms/base/BaseGene.h"

#include <algorithm>
#include <cctype>

#include "platform/Application.h"
#include "platform/ClassRegistry.h"
#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/ImgList.h"
#include "platform/ListView.h"
#include "platform/Mask.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "controls/ExtPageControl.h"
#include "controls/DBLabel.h"
#include "controls/F2Button.h"
#include "runtime/LibStrs.h"
#include "platform/SysUtils.h"

namespace znp {

namespace {

// The platform's shared-library extension plays the part of ".Dll".
constexpr const char* kLibraryExtension = ".so";

// The development harness's host parameters when the module runs stand-alone.
constexpr const char* kHarnessUser = "796";
// SetModulePath passes the user value, then this company value twice, as the host array.
constexpr const char* kHarnessCompany = "ZNTEST";

}  // namespace

TfrmBaseGene::TfrmBaseGene(TComponent* owner) : TZNForm(owner) {}

TfrmBaseGene::~TfrmBaseGene() = default;

namespace {

// Only '/' counts as a separator, so a path written with backslashes is taken whole.
std::string FileNameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsLibraryPath(const std::string& modulePath) {
    std::string fileName = FileNameOf(modulePath);
    auto dot = fileName.find_last_of('.');
    // Compares the last extension without regard to case: "libabc.SO" counts as a library, and a
    // name without a dot does not.
    return dot != std::string::npos && SameText(fileName.substr(dot), kLibraryExtension);
}

std::string ProgramIdOf(const std::string& modulePath) {
    std::string fileName = FileNameOf(modulePath);
    auto dot = fileName.find_last_of('.');
    int extensionLength = dot == std::string::npos ? 0 : static_cast<int>(fileName.size() - dot);
    // For "ABC123X.so" the length is 10 - 3 - 1 = 6, giving "ABC123"; for "ABC1234Y.exe" it is 12
    // - 4 - 2 = 6. At least six characters are always taken, so for "ab.so" the whole name,
    // extension included, becomes "AB.SO".
    int length = static_cast<int>(fileName.size()) - extensionLength - (IsLibraryPath(modulePath) ? 1 : 2);
    return UpperCase(fileName.substr(0, static_cast<size_t>(std::max(length, 6))));
}

bool TfrmBaseGene::RunsAsLibrary() const { return IsLibraryPath(Program.ModulePath); }

void TfrmBaseGene::SetModulePath(const std::string& path) {
    Program.ModulePath = path;
    // Outside a library, set-up runs at once with the harness's values.
    if (!RunsAsLibrary())
        Setup(Variant::ArrayOf({Variant(kHarnessUser), Variant(kHarnessCompany), Variant(kHarnessCompany)}));
}

// --- Creation --------------------------------------------------------------------------------

void TfrmBaseGene::FormCreate(TObject* sender) {
    // The base handler runs first: it clears ImeName, sets fonts and adds the disabled images.
    TZNForm::FormCreate(sender);
    Application().HintHidePause = 500000;
    Program.VersionStamp = "870401-0.00.00";
    Session.CompanyId.clear();
    // Setup tests for an empty company id, and set-up sets the program id again later.
    Program.ProgramId.clear();
    Program.ProgramName.clear();
    Checks.RequiredFields.clear();
    Checks.DateFields.clear();
    onDateFieldEnter_ = TNotifyEvent::Bind(this, "DateFieldEnter", &TfrmBaseGene::DateFieldEnter);
    onDateFieldExit_ = TNotifyEvent::Bind(this, "DateFieldExit", &TfrmBaseGene::DateFieldExit);
    onRequiredExit_ = TNotifyEvent::Bind(this, "RequiredExit", &TfrmBaseGene::RequiredExit);
    Checks.CheckFailed = false;
    Navigation.SystemPageArranged = false;
    Navigation.PreviousControl = this;
    Navigation.PageChanging = false;
    HostRun.InteractiveRun = true;
    TranslateDataSets();
    SchemePane.FillImages();
    // Created here and released in FormDestroy.
    Scheme.DateEnvironment = std::make_unique<TStringList>();
    for (TComponent* component : OwnedComponents()) {
        // Only components whose ImeName has a setter are changed.
        if (const PropInfo* ime = component->ClassType().FindProperty("ImeName"); ime && ime->Set)
            ime->Set(*component, Variant(std::string()));
        if (auto* f2 = dynamic_cast<TF2Button*>(component)) f2->Flat = true;
    }
}

// --- Set-up ----------------------------------------------------------------------------------

bool TfrmBaseGene::Setup(const Variant& hostParams) {
    // A company id is set only by an earlier set-up, so set-up runs once. A set-up that throws
    // after the company id is set also blocks any further attempt.
    if (!Session.CompanyId.empty()) return false;
    try {
        Host.SysParamCache = std::make_unique<TStringList>();
        Navigation.PageLastControls.clear();
        saved_.SavedColours = std::make_unique<TStringList>();
        saved_.SavedFieldHandlers = std::make_unique<TStringList>();
        saved_.SavedButtonHandlers = std::make_unique<TStringList>();
        Host.F2Window = Variant();
        Host.Validator = Variant();
        Host.Counter = Variant();
        Conditions.ReservedCount = 1;
        Messages.Clear();
        edPrintDate->SetText("");
        HostRun.PassedParams = Variant::Null();
        HostRun.PassedByName = true;
        HostRun.AutoRunReady = false;

        // A host array without its context is reported, and set-up goes on to find out what
        // else is missing.
        if (protocol::ElementCount(hostParams) < 5) {
            ShowMessageId("E;000038");
            Application().PostMessage(Handle(), WM_CLOSE);
        }
        Hide();
        const protocol::HostParams host = protocol::HostParams::FromVariant(hostParams);
        Session.HostWindow = host.HostWindow;
        // A host array without the context keeps the one already held.
        if (host.HasHostContext) Session.HostContext = host.HostContext;
        Session.UserId = host.UserId;
        Session.CompanyId = host.CompanyId;
        Session.DbName = host.DbName;

        // This sets Program.ProgramId from the module path, which the name check below needs.
        InitEnvironment();

        // Compares the fourth to sixth characters of the form's name with the first three of the
        // program id, without regard to case: "frmABC" matches the id "ABC123".
        if (!SameText(Name().substr(std::min<size_t>(3, Name().size()), 3), Program.ProgramId.substr(0, 3))) {
            ShowMessageId("E;000036");
            Application().PostMessage(Handle(), WM_CLOSE);
            return true;
        }

        MainMidas->Close();
        // A server object is fetched only when the connection is configured and a server name is
        // set; otherwise the check below reports the missing object and closes the form.
        if (ConfigureConnection()) {
            BeforeConnect(MainMidas);
            if (!MainMidas->ServerName.empty()) ObtainServerObject();
        }
        if (!Host.ServerObject.IsObject()) {
            ShowMessageId("E;000006");
            Application().PostMessage(Handle(), WM_CLOSE);
            return false;
        }
        return true;
    } catch (const Exception& e) {
        RecordError(e.what());
        return false;
    }
}

// The colours are saved before the host objects are made. An exception from VersionType goes on to
// Setup's handler.
void TfrmBaseGene::InitEnvironment() {
    SaveColours();
    CreateHostObjects();
    // Asked only to prove the manager answers: without one, set-up cannot go on.
    OleCall(Host.Manager, "VersionType");
    try {
        Host.ProductCode = OleCall(Host.Manager, "ProductID").AsInteger();
    } catch (const Exception&) {
        // A manager that cannot give its product code is counted as product 3. FormShow adds the
        // edition text only for product 5.
        Host.ProductCode = 3;
    }
    InitFormParams();
    CreateF2Window();
}

void TfrmBaseGene::InitFormParams() {
    SetDateFields("edPrintDate");
    Program.ProgramKind = "R";
    Conditions.EnvCount = 9;
    Program.ProgramId = ProgramIdOf(Program.ModulePath);
    // For the program id "ABC123" this gives "ABC123S.Class1".
    Program.ServerClassName = Program.ProgramId + "S.Class1";
    LookupTitle();
    Host.F2Flags = 0;
    // Called after Setup has set ReservedCount to 1: a count of 0 or 1 then becomes 1.
    SetConditionCount(0);
}

void TfrmBaseGene::LookupTitle() {
    Variant row;
    try {
        if (QueryServer("ADMMB", "01", true, row, Variant::ArrayOf({Variant(Program.ProgramId)})) && !row.IsEmpty() &&
            !row.IsNull()) {
            // A row without the program master's layout (up to the log flag, element 4) counts as
            // a failed lookup: its element 0 is not taken for a title.
            const protocol::ProgramRow program = protocol::ProgramRow::FromVariant(row);
            Program.ProgramTitle = program.Name;
            // The log flag is taken only from a row with the full layout.
            WantLog = program.WantLog;
            if (program.HasEnglishName && UICodePage() == "437") Program.ProgramTitle = program.EnglishName;
        }
    } catch (const std::exception&) {
        Program.ProgramTitle = Program.ProgramId;
        // A lookup that throws leaves the program id as the title, with no log.
        WantLog = false;
    }
    Program.ProgramName = Program.ProgramTitle;
}

void TfrmBaseGene::SetConditionCount(int n) {
    // Until the count has grown beyond the entries the framework levels reserve, N counts only the
    // program's own conditions; after that it is the new total.
    Conditions.ConditionCount = n + (Conditions.ReservedCount < Conditions.ConditionCount ? 0 : Conditions.ReservedCount);
}

// --- Show, host-driven run, closing -----------------------------------------------------------

void TfrmBaseGene::FormShow(TObject* sender) {
    // The base handler applies the language packs before ConvertUI below, while the form still
    // holds program texts.
    TZNForm::FormShow(sender);
    std::string caption = Program.ProgramTitle;
    if (Host.ProductCode == 5) {
        std::string edition;
        GetLangText("TfrmBaseGene", "sPublicVer", edition, true, "(公开版)");
        caption += edition;
    }
    // English puts a blank between a word and a bracket.
    SetCaption(caption + (UICodePage() == "437" ? " [" : "[") + Program.VersionText + "]");
    if (pgOption->PageCount() > 0) {
        pgOption->SetActivePageIndex(0);
        // The change handler is called directly, so the first page is set up as if the user had
        // chosen it.
        pgOptionChange(pgOption);
    }
    ConvertUI();
    SchemePane.BuildColumns();
    SchemePane.Reload();
}

void TfrmBaseGene::RunWithParams(const Variant& p) {
    // A close request posted before (a failed set-up) or during the run frees the form only after
    // the run: the run processes messages while it still reads the form.
    const TFormBusy busy(*this);
    // Element 1 holds [mode, [by name, values]]: modes 0 and 1 run interactively, and a value
    // check is made only when the values are an array.
    const Variant x = p[1];
    HostRun.PassedParams = x;
    bool checked = false;
    int mode = 0;
    if (x.IsArray()) {
        mode = x[0].AsInteger();
        HostRun.InteractiveRun = mode == 0 || mode == 1;
        HostRun.AutoRunReady = false;
        const Variant& data = x[1];
        if (data.IsArray()) {
            HostRun.PassedByName = data[0].AsBoolean();
            if (data[1].IsArray()) {
                checked = HostRun.PassedByName ? CheckPassedByName(data[1]) : CheckPassedValues(data[1]);
                // Mode 0 never runs on its own, even when the values pass the check.
                HostRun.AutoRunReady = checked && mode != 0;
            }
        }
    }
    ConvertUI();
    if (SystemCodePage() == "950") {
        // After the conversion, the title is turned from GB to Big5 and the caption is rebuilt
        // with it.
        Program.ProgramTitle = GBToBig5Text(Program.ProgramTitle);
        std::string suffix;
        if (!RunsAsLibrary()) GetLangText("TfrmBaseGene", "sExeVer", suffix, true, "[您现在运行的是Exe版本!]");
        SetCaption(Program.ProgramTitle + suffix + (UICodePage() == "437" ? " [" : "[") + Program.VersionText + "]");
    }
    // With checked values, mode 3 or above goes to AutoExecute(mode), while mode 1 or 2 clicks OK;
    // mode 0 does neither.
    if (mode > 2 && checked)
        AutoExecute(mode);
    else if (HostRun.AutoRunReady)
        btnOk->Click();
}

// caFree makes closing also free the form, which runs FormDestroy.
void TfrmBaseGene::FormClose(TObject*, TCloseAction& action) { action = TCloseAction::caFree; }

void TfrmBaseGene::FormDestroy(TObject*) {
    Host.SysParamCache.reset();
    saved_.SavedColours.reset();
    saved_.SavedFieldHandlers.reset();
    saved_.SavedButtonHandlers.reset();
    Host.F2Window = Variant();
    Host.Validator = Variant();
    Host.Counter = Variant();
    // A local server's connection is left open.
    if (!Host.LocalServer) MainMidas->Close();
    Host.ServerObject = Variant();
    Host.Manager = Variant();
    Scheme.DateEnvironment.reset();
}

void TfrmBaseGene::btnCancelClick(TObject*) { Close(); }

void TfrmBaseGene::WndProc(TMessage& message) {
    switch (message.Msg) {
        case WM_QUICKPICK:
            // LParam carries the control to pick for, handled as an F2 press.
            QuickPick(VK_F2, reinterpret_cast<TControl*>(message.LParam));
            return;
        case WM_MOVE:
            // A move is handled as a resize and is not passed on to the base handler.
            FormResize(this);
            return;
        default:
            TZNForm::WndProc(message);
    }
}

}  // namespace znp
