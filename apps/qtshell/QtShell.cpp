// kvtr42-gui: the graphical host shell. Loads the plug-in as the host shell does (dlopen,
// GetController), opens the condition form, shows it in a Qt window that follows the model, and
// after OK shows the result: the job number and, when the report server's job names one, the
// report file.
//
//   kvtr42-gui [--plugin FILE] [--screenshots DIR [--captions FILE]] [USER COMPANY DATABASE [WINDOW [CONTEXT]]]
//
// --screenshots renders the form's option pages, the periodic page and the box that reports a
// submitted job to PNG files in DIR and ends (run it with QT_QPA_PLATFORM=offscreen where there
// is no display). --captions sets captions by component name ("name=caption" lines, UTF-8)
// through the model after the form is shown, as a language pack does.
#include <dlfcn.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Kvtr42C/DLLBaseCtrller.h"
#include "Kvtr42C/Protocol.h"
#include "platform/Application.h"
#include "platform/ClassRegistry.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/SystemInfo.h"
#include "runtime/TrovaneINI.h"
#include "view/qt/FormView.h"
#include "view/qt/FormWindows.h"
#include "view/qt/PopupMenus.h"
#include "view/qt/QtDialogs.h"
#include "view/qt/RequestsShell.h"
#include "view/qt/ViewText.h"

namespace {

using znp::Variant;

struct Options {
    std::string plugin = "Kvtr42C.so";
    std::string screenshots;
    std::string captions;
    std::vector<std::string> hostArgs;
};

int Usage() {
    std::cerr << "usage: kvtr42-gui [--plugin FILE] [--screenshots DIR [--captions FILE]] "
                 "[USER COMPANY DATABASE [WINDOW [CONTEXT]]]\n";
    return 2;
}

// Captions by component name, through the model.
void ApplyCaptions(znp::TCustomForm& form, const std::string& file, const std::string& codePage) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        auto* control = dynamic_cast<znp::TControl*>(form.FindComponent(line.substr(0, eq)));
        if (control) control->SetCaption(znp::view::FromQt(QString::fromStdString(line.substr(eq + 1)), codePage));
    }
}

// What the report server knows of the job, and the report file when one was written.
QString JobSummary(const Variant& jobNo, const std::string& codePage) {
    QString text = QObject::tr("Job number: %1").arg(znp::view::ToQt(znp::VarToStr(jobNo), codePage));
    try {
        const Variant server = znp::CreateOleObject("ReportCounterS.dmReportCounter");
        const Variant job = znp::OleCall(server, "GetJob", {jobNo});
        if (!job.IsEmpty()) {
            const auto record = znp::protocol::JobRecord::FromVariant(job);
            text += QObject::tr("\nKind: %1  Status: %2")
                        .arg(QString::fromStdString(record.Kind), znp::view::ToQt(record.Status, codePage));
        }
    } catch (const std::exception&) {
    }
    // The server module writes its reports under the installation's "Reports" folder, named
    // after the report number.
    const char* install = std::getenv("ZNP_INSTALL");
    if (install) {
        const std::string number = znp::protocol::ReportNumberOf(znp::VarToStr(jobNo));
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(std::string(install) + "/Reports", ec))
            if (entry.path().filename().string().find(number) != std::string::npos)
                text += QObject::tr("\nReport: %1").arg(QString::fromStdString(entry.path().string()));
    }
    text += QObject::tr("\nYou will be told when it is ready (the message center); find it and open its report under "
                        "\"My requests\" (Ctrl+Shift+J) or in the web report viewer.");
    return text;
}

bool SaveShot(QWidget& widget, const std::string& dir, const std::string& name) {
    const std::string path = dir + "/" + name + ".png";
    const bool saved = widget.grab().save(QString::fromStdString(path));
    std::cout << (saved ? "wrote " : "could not write ") << path << std::endl;
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--plugin" && i + 1 < argc) options.plugin = argv[++i];
        else if (arg == "--screenshots" && i + 1 < argc) options.screenshots = argv[++i];
        else if (arg == "--captions" && i + 1 < argc) options.captions = argv[++i];
        else if (arg.rfind("--", 0) == 0) return Usage();
        else options.hostArgs.push_back(arg);
    }
    if (options.hostArgs.empty()) options.hostArgs = {"U01", "C01", "DEMO", "0", "host"};

    // The machine's code page is read from the locale before Qt may switch the process to a
    // UTF-8 locale of its own.
    znp::AnsiCodePage();
    // Qt reads options of its own from the command line ("-plugin" among them): it gets none.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // The interface's code page decides how the model's byte texts read.
    znp::TTrovaneIniC settings;
    const std::string codePage = settings.UICodePage().empty() ? std::string("936") : settings.DisplayCodePage();
    auto dialogs = std::make_shared<znp::view::QtDialogs>(codePage);
    znp::Application().SetDialogs(dialogs);
    znp::view::InstallPopupMenus();
    znp::view::InstallFormWindows(codePage);

    void* library = dlopen(options.plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::cerr << "cannot load " << options.plugin << ": " << dlerror() << "\n";
        return 1;
    }
    auto getController = reinterpret_cast<GetControllerFn>(dlsym(library, "GetController"));
    if (!getController) {
        std::cerr << options.plugin << " exports no GetController\n";
        return 1;
    }

    std::unique_ptr<znp::TDLLBaseController> controller(getController());
    try {
        controller->Manager = znp::CreateOleObject("OstrelWorkCenter.Manager");
    } catch (const std::exception& e) {
        std::cerr << "no manager object: " << e.what() << "\n";
    }
    std::vector<Variant> params;
    for (size_t i = 0; i < options.hostArgs.size(); ++i)
        params.push_back(i == 3 ? Variant(std::atoi(options.hostArgs[i].c_str())) : Variant(options.hostArgs[i]));

    QElapsedTimer clock;
    clock.start();
    const int opened = controller->Open(Variant::ArrayOf(params));
    const qint64 openMs = clock.elapsed();
    znp::Application().ProcessMessages();
    auto* form = controller->IsFormFreed()
                     ? nullptr
                     : dynamic_cast<znp::TCustomForm*>(znp::Application().FindControl(static_cast<znp::HWND>(controller->GetHandle())));
    if (opened != 0 || !form) {
        std::cerr << "the form did not open (Open -> " << opened << ")\n";
        return 3;
    }
    QElapsedTimer windowClock;
    windowClock.start();
    auto view = std::make_unique<znp::view::FormView>(*form, znp::view::ViewOptions{codePage});
    controller->SetVisible(-1);
    app.processEvents();
    std::cout << "form opened by the plug-in in " << openMs << " ms, window built and shown in " << windowClock.elapsed()
              << " ms" << std::endl;
    if (!view->Placeholders().empty()) std::cout << view->Placeholders().size() << " controls drawn as placeholders" << std::endl;
    if (!options.captions.empty()) ApplyCaptions(*form, options.captions, codePage);
    try {
        znp::view::AttachRequests(*view->Window(), znp::CreateOleObject("ReportCounterS.dmReportCounter"),
                                  options.hostArgs[0], codePage);
    } catch (const std::exception& e) {
        std::cerr << "no report server for \"My requests\": " << e.what() << "\n";
    }

    // Messages the model posts outside user actions (releases, quick picks) are delivered here.
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, &app, [&] {
        if (!view->Dispatching()) {
            znp::Application().ProcessMessages();
            view->Flush();
        }
        if (controller->IsFormFreed() || !form->Visible()) app.quit();
    });
    pump.start(30);

    if (!options.screenshots.empty()) {
        QDir().mkpath(QString::fromStdString(options.screenshots));
        QWidget* window = view->Window();
        auto* pages = dynamic_cast<znp::TPageControl*>(form->FindComponent("pgOption"));
        int failures = 0;
        const std::pair<const char*, const char*> shots[] = {
            {"tsOption1", "options-1"}, {"tsOption2", "options-2"}, {"tsPeriodOption", "periodic"}};
        for (const auto& [sheetName, file] : shots) {
            auto* sheet = dynamic_cast<znp::TTabSheet*>(form->FindComponent(sheetName));
            if (!pages || !sheet) {
                std::cout << "no page " << sheetName << std::endl;
                ++failures;
                continue;
            }
            view->Dispatch([&] { pages->SetActivePage(sheet); });
            app.processEvents();
            failures += SaveShot(*window, options.screenshots, file) ? 0 : 1;
        }
        // The box that tells the user the job was submitted: the request goes out as "后台处理"
        // sends it, with the conditions a user would fill in.
        bool boxShot = false;
        dialogs->OnShown = [&](QWidget& box) {
            if (!boxShot) boxShot = SaveShot(box, options.screenshots, "notification");
            box.close();
        };
        const Variant values = Variant::ArrayOf({Variant::ArrayOf({Variant("rg04"), Variant("1")}),
                                                 Variant::ArrayOf({Variant("cbo08"), Variant("6")})});
        controller->Execute(Variant::ArrayOf(
            {Variant(0), Variant::ArrayOf({Variant(0), Variant::ArrayOf({Variant(true), values})})}));
        view->Flush();
        if (auto* ok = dynamic_cast<znp::TControl*>(form->FindComponent("btnOk"))) view->UserClick(*ok);
        if (!boxShot) {
            std::cout << "no box was shown for the submission" << std::endl;
            ++failures;
        }
        if (!controller->IsFormFreed()) controller->CloseForm();
        znp::Application().ProcessMessages();
        return failures == 0 ? 0 : 4;
    }

    app.exec();
    if (!controller->IsFormFreed()) controller->CloseForm();
    znp::Application().ProcessMessages();
    view.reset();
    if (controller->ResultCode == 1 && !controller->ResultValue.IsEmpty()) {
        const QString summary = JobSummary(controller->ResultValue, codePage);
        std::cout << summary.toStdString() << std::endl;
        QMessageBox::information(nullptr, QStringLiteral("Kvtr42C"), summary);
    } else {
        std::cout << "ResultCode -> " << controller->ResultCode << std::endl;
    }
    return 0;
}
