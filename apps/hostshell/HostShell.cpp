// The host shell: loads the plug-in exactly as the ERP client does (dlopen, GetController),
// creates the manager object, opens the condition form with the host parameter array from the
// command line, shows what the controller reports, optionally hands it a command array, and
// closes it.
//
//   hostshell [--plugin FILE] [--show] [--execute MODE [--value NAME=VALUE]...] [--click NAME]...
//             [--scheme-name NAME] [--open-scheme NAME]... [--schemes] [--job] [--captions]
//             [USER COMPANY DATABASE [WINDOW [CONTEXT]]]
//
// --execute, --click, --open-scheme and --schemes act in the order given.
// --execute hands the controller the command [0, [MODE, [true, [[NAME, VALUE], ...]]]]: the
// condition values by component name, then the run of the mode (0 only hands them over). A value
// "true" or "false" is handed over as a Boolean (a check box's tick, the periodic button's
// state), any other as text.
// --click presses a button of the form by its name as a user would (an enabled, visible button
// only), for instance "btnWebDesign" for the web report or "btnDesign" for report design.
// --scheme-name gives the scheme dialog its name and confirms it (a question whether to replace an
// existing scheme is answered with its default button, OK), so "--click btnInsert" saves the
// form's conditions as a scheme of that name.
// --open-scheme selects the scheme of that name in the scheme list and opens it ("开启(&O)").
// --schemes prints the scheme list.
// --job prints the request that the report server keeps under the job number the form reported.
// --captions shows the form (the language packs of the installation's interface code page are
// applied on showing) and prints its caption and the caption or text of each of its controls.
#include <dlfcn.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ConsoleDialogs.h"
#include "Kvtr42C/DLLBaseCtrller.h"
#include "platform/Application.h"
#include "platform/ClassRegistry.h"
#include "platform/Controls.h"
#include "platform/ListView.h"

namespace {

using znp::Variant;

std::string Show(const Variant& v) {
    if (v.IsEmpty()) return "(unassigned)";
    if (v.IsNull()) return "(null)";
    if (v.IsArray()) {
        std::string s = "[";
        for (int i = v.LowBound(); i <= v.HighBound(); ++i) s += (i > v.LowBound() ? ", " : "") + Show(v[i]);
        return s + "]";
    }
    if (v.IsObject()) return "(object)";
    return "\"" + ToTerminal(v.AsString()) + "\"";
}

const char* NotificationName(int code) {
    switch (code) {
        case znp::ncFormCreated: return "form created";
        case znp::ncFormShown: return "form shown";
        case znp::ncFormHidden: return "form hidden";
        case znp::ncFormDestroyed: return "form destroyed";
        default: return "extra";
    }
}

// The form's caption, then every owned control's caption (or text, for edits and combo boxes)
// that is not empty, in the order of ownership.
void PrintCaptions(znp::TComponent& form) {
    std::cout << "Captions (interface code page " << InterfaceCodePage() << "):" << std::endl;
    auto print = [](const znp::TComponent& c) {
        for (const char* property : {"Caption", "Text"}) {
            const znp::PropInfo* prop = c.ClassType().FindProperty(property);
            if (!prop || !prop->Get || prop->Kind != znp::TypeKind::String) continue;
            const std::string value = prop->Get(c).AsString();
            if (value.empty()) continue;
            std::cout << "  " << (c.Name().empty() ? c.ClassName() : c.Name()) << "." << property << " = "
                      << ToTerminal(value) << std::endl;
            return;
        }
    };
    print(form);
    for (const znp::TComponent* c : form.OwnedComponents()) print(*c);
}

struct Action {
    enum Kind { Execute, Click, OpenScheme, ListSchemes } What;
    std::string Name;
    int Mode = 0;
};

void PrintSchemes(znp::TComponent& form) {
    auto* list = dynamic_cast<znp::TListView*>(form.FindComponent("lstCondition"));
    if (!list) {
        std::cout << "Schemes -> no scheme list" << std::endl;
        return;
    }
    std::cout << "Schemes -> " << list->ItemCount() << std::endl;
    for (int i = 0; i < list->ItemCount(); ++i) {
        const znp::TListItem* item = list->Items(i);
        const std::string created = item->SubItems()->Count() > 0 ? (*item->SubItems())[0] : std::string();
        std::cout << "  " << ToTerminal(item->Caption()) << "  " << ToTerminal(created) << std::endl;
    }
}

void OpenScheme(znp::TComponent& form, const std::string& name) {
    auto* list = dynamic_cast<znp::TListView*>(form.FindComponent("lstCondition"));
    auto* open = dynamic_cast<znp::TControl*>(form.FindComponent("btnOpen"));
    znp::TListItem* item = list ? list->FindCaption(0, FromTerminal(name)) : nullptr;
    if (!item || !open) {
        std::cout << "OpenScheme(" << name << ") -> no such scheme" << std::endl;
        return;
    }
    list->SetSelected(item);
    std::cout << "OpenScheme(" << name << ")" << std::endl;
    open->Click();
}

}  // namespace

int main(int argc, char** argv) {
    std::string plugin = "Kvtr42C.so";
    bool show = false;
    std::vector<Action> actions;
    std::optional<std::string> schemeName;
    bool printJob = false;
    bool captions = false;
    std::vector<std::string> hostArgs;
    std::vector<Variant> values;
    // --execute, --click, --open-scheme and --schemes are kept in the order given.
    znp::cmdline::Options options("hostshell",
                                  "[--plugin FILE] [--show] [--execute MODE [--value NAME=VALUE]...] [--click NAME]... "
                                  "[--scheme-name NAME] [--open-scheme NAME]... [--schemes] [--job] [--captions] "
                                  "[USER COMPANY DATABASE [WINDOW [CONTEXT]]]");
    options.Text("--plugin", plugin)
        .Flag("--show", show)
        .Flag("--job", printJob)
        .Action("--schemes", [&] { actions.push_back({Action::ListSchemes, ""}); })
        .Value("--execute", "a whole number (the mode)",
               [&](const std::string& text) {
                   const auto read = znp::cmdline::ParseInteger(text, -2147483648LL, 2147483647LL);
                   if (read) actions.push_back({Action::Execute, "", static_cast<int>(*read)});
                   return read.has_value();
               })
        .Value("--click", "a button's name", [&](const std::string& text) {
            actions.push_back({Action::Click, text});
            return true;
        })
        .Value("--open-scheme", "a scheme's name", [&](const std::string& text) {
            actions.push_back({Action::OpenScheme, text});
            return true;
        })
        .Value("--scheme-name", "a name", [&](const std::string& text) {
            schemeName = text;
            return true;
        })
        .Action("--captions", [&] { show = captions = true; })
        .Value("--value", "NAME=VALUE", [&](const std::string& pair) {
            const auto eq = pair.find('=');
            if (eq == std::string::npos || eq == 0) return false;
            const std::string value = pair.substr(eq + 1);
            const Variant passed = value == "true" ? Variant(true) : value == "false" ? Variant(false) : Variant(FromTerminal(value));
            values.push_back(Variant::ArrayOf({Variant(pair.substr(0, eq)), passed}));
            return true;
        })
        .Arguments("USER COMPANY DATABASE [WINDOW [CONTEXT]]", hostArgs, 5);
    if (!options.Parse(argc, argv)) return options.Refuse();
    if (const std::string wrong = znp::cmdline::HostParametersError(hostArgs); !wrong.empty()) return options.Refuse(wrong);
    if (hostArgs.empty()) hostArgs = {"U01", "C01", "DEMO", "0", "host"};

    auto dialogs = std::make_shared<ConsoleDialogs>();
    dialogs->SchemeName = schemeName;
    znp::Application().SetDesktop(std::make_shared<ConsoleDesktop>(dialogs));

    void* library = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::cerr << "cannot load " << plugin << ": " << dlerror() << "\n";
        return 1;
    }
    auto getController = reinterpret_cast<GetControllerFn>(dlsym(library, "GetController"));
    if (!getController) {
        std::cerr << plugin << " exports no GetController\n";
        return 1;
    }

    int exitCode = 0;
    try {
        std::unique_ptr<znp::TDLLBaseController> controller(getController());
        controller->OnNotify = [](std::int32_t code, znp::TDLLBaseController*) {
            std::cout << "notification " << code << " (" << NotificationName(code) << ")" << std::endl;
        };
        try {
            controller->Manager = znp::CreateOleObject("OstrelWorkCenter.Manager");
        } catch (const std::exception& e) {
            std::cout << "no manager object: " << e.what() << std::endl;
        }

        std::vector<Variant> params;
        for (size_t i = 0; i < hostArgs.size(); ++i)
            params.push_back(i == 3 ? Variant(std::atoi(hostArgs[i].c_str())) : Variant(hostArgs[i]));
        const int opened = controller->Open(Variant::ArrayOf(params));
        std::cout << "Open -> " << opened << std::endl;
        znp::Application().ProcessMessages();

        Variant info;
        const int got = controller->GetInfo(info);
        std::cout << "GetInfo -> " << got << " " << Show(info) << std::endl;
        std::cout << "GetVersion -> " << Show(Variant(controller->GetVersion())) << std::endl;

        if (show && !controller->IsFormFreed()) {
            controller->SetVisible(-1);
            std::cout << "GetVisible -> " << controller->GetVisible() << std::endl;
        }
        if (captions && !controller->IsFormFreed()) {
            if (auto* form = znp::Application().FindControl(static_cast<znp::HWND>(controller->GetHandle())))
                PrintCaptions(*form);
        }
        for (const Action& action : actions) {
            if (controller->IsFormFreed()) break;
            if (action.What == Action::Execute) {
                Variant command = Variant::ArrayOf(
                    {Variant(0), Variant::ArrayOf({Variant(action.Mode),
                                                   Variant::ArrayOf({Variant(true), Variant::ArrayOf(values)})})});
                std::cout << "Execute(" << action.Mode << ") -> " << controller->Execute(command) << std::endl;
                znp::Application().ProcessMessages();
                continue;
            }
            auto* form = znp::Application().FindControl(static_cast<znp::HWND>(controller->GetHandle()));
            if (!form) break;
            if (action.What == Action::ListSchemes) {
                PrintSchemes(*form);
                continue;
            }
            if (action.What == Action::OpenScheme) {
                OpenScheme(*form, action.Name);
                znp::Application().ProcessMessages();
                continue;
            }
            auto* button = dynamic_cast<znp::TControl*>(form->FindComponent(action.Name));
            if (!button || !button->Enabled() || !button->Visible()) {
                std::cout << "Click(" << action.Name << ") -> not offered" << std::endl;
                continue;
            }
            std::cout << "Click(" << action.Name << ")" << std::endl;
            button->Click();
            znp::Application().ProcessMessages();
        }
        controller->CloseForm();
        znp::Application().ProcessMessages();
        std::cout << "IsFormFreed -> " << (controller->IsFormFreed() ? "true" : "false") << std::endl;
        std::cout << "ResultCode -> " << controller->ResultCode << ", ResultValue -> " << Show(controller->ResultValue)
                  << std::endl;
        if (printJob && controller->ResultValue.IsText()) {
            try {
                const Variant server = znp::CreateOleObject("ReportCounterS.dmReportCounter");
                std::cout << "Job -> " << Show(znp::OleCall(server, "GetJob", {controller->ResultValue})) << std::endl;
            } catch (const std::exception& e) {
                std::cout << "no job: " << ToTerminal(e.what()) << std::endl;
            }
        }
        exitCode = opened == 0 ? 0 : 3;
    } catch (const std::exception& e) {
        std::cerr << "the plug-in raised: " << ToTerminal(e.what()) << "\n";
        exitCode = 1;
    }
    // The plug-in stays loaded until the process ends: objects it made may still be referenced.
    return exitCode;
}
