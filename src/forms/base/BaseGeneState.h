// The state of the base condition form, grouped by the concern that writes it. Each group names
// the source file that owns it: the file that sets it up and keeps its rules; other files and
// levels only read it, or set it through that file's operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kvtr42C/Protocol.h"
#include "Kvtr42C/Variant.h"
#include "platform/Events.h"
#include "platform/Strings.h"

namespace znp {

class TControl;

// Who runs the form, from the host's parameter array. Owned by BaseGene.cpp (Setup).
struct TSessionState {
    std::string UserId;     // host element 0
    std::string CompanyId;  // host element 1; empty until Setup has run, which refuses a second run
    std::string DbName;     // host element 2
    std::intptr_t HostWindow = 0;
    Variant HostContext;    // kept, not interpreted
};

// Which program the form is. Owned by BaseGene.cpp (FormCreate, InitFormParams, the title
// lookup); VersionText comes with the host objects (BaseGeneServer.cpp).
struct TProgramState {
    std::string ModulePath;  // the module's file, given by the controller before Setup
    std::string ProgramId;   // upper case, derived from ModulePath
    std::string ServerClassName;
    std::string ProgramTitle;  // the caption's title
    std::string ProgramName;   // the copy the controller reads
    std::string VersionText;
    std::string VersionStamp;
    std::string ProgramKind;
};

// The shape of the request package. Owned by BaseGeneConditions.cpp; the counts are set by each
// level's InitFormParams (ConditionCount through SetConditionCount).
struct TConditionState {
    int EnvCount = 0;
    int ConditionCount = 0;
    int ReservedCount = 1;  // the framework levels' entries at the end; the print date to start with
    Variant ConditionPackage;
    // GetConditionTexts has run since the last request; a server-module run asks for the texts once.
    bool TextsCollected = false;
};

// The host's objects and the application server. Owned by BaseGeneServer.cpp; created in Setup,
// dropped in FormDestroy.
struct THostObjects {
    Variant Manager, Counter, Validator, F2Window, ServerObject;
    int ProductCode = 3;     // the manager's product, 3 when it does not say
    std::uint8_t F2Flags = 0;  // bit 4: create the F2 window object
    bool LocalServer = false;  // the server object lives in this process
    std::unique_ptr<TStringList> SysParamCache;
};

// A run driven by the host (RunWithParams in BaseGene.cpp, the values by name in
// BaseGeneHostRun.cpp).
struct THostRunState {
    Variant PassedParams = Variant::Null();
    bool PassedByName = true;
    bool AutoRunReady = false;
    bool InteractiveRun = true;
};

// What the form's work came to. ResultCode and ResultValue are set by the submitting levels and
// read by the controller when the form goes; ServerModuleRaised belongs to RunServerModule
// (BaseGeneServerModule.cpp).
struct TOutcomeState {
    int ResultCode = 0;  // 0 none, 1 submitted, 2 cancelled
    Variant ResultValue;  // the job number text
    // The last RunServerModule ran the module and the run raised (as opposed to finding no
    // module to run).
    bool ServerModuleRaised = false;
};

// The lists the field checks work from and their verdict. Owned by BaseGeneChecks.cpp (date
// fields) and BaseGeneRequired.cpp (required fields).
struct TFieldCheckState {
    std::string DateFields;      // comma-separated; replaced through SetDateFields
    std::string RequiredFields;  // set through SetRequiredFields
    // Set by a failed field check; blocks page changes and scheme saving.
    bool CheckFailed = false;
};

// Where the user is. Owned by BaseGeneNavigation.cpp.
struct TNavigationState {
    TControl* PreviousControl = nullptr;  // had the focus before the last change; the form at first
    bool PageChanging = false;            // a page change runs its exit checks
    bool SystemPageArranged = false;
    // Controls after which Enter moves to the next page; derived levels add to it.
    std::vector<TControl*> PageLastControls;
};

// The scheme value text's inputs. Owned by BaseGeneSchemeText.cpp; SchemeKeys is set by the
// option level.
struct TSchemeState {
    std::string SchemeKeys;  // ";"-separated component.property keys
    std::unique_ptr<TStringList> DateEnvironment;
};

// The user's rights on the program. Owned by BaseGeneServer.cpp (ReadRightsRecord); they travel
// with every lookup and query.
struct TRightsState {
    bool RightsFlag7 = false;
    bool RightsFlag8 = false;
    std::u16string LimitsText;
    // The whole record; the module uses only the two flags and the limits.
    protocol::RightsRecord RightsRecord;
};

// What the field checks take from the controls so that it can be given back. Owned by
// BaseGeneColours.cpp (the colours), BaseGeneChecks.cpp and BaseGeneRequired.cpp (the handlers).
struct TSavedState {
    std::unique_ptr<TStringList> SavedColours, SavedFieldHandlers, SavedButtonHandlers;
    // The handlers the date fields and submitting buttons had before the wrapping, keyed by
    // control name + "." + event name; the first entry of a key is the one that counts.
    std::vector<std::pair<std::string, TNotifyEvent>> SavedHandlerEvents;
};

}  // namespace znp
