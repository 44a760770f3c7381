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
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Kvtr42C/DLLBaseCtrller.h"
#include "Kvtr42C/Protocol.h"
#include "platform/Application.h"
#include "platform/ClassRegistry.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/Messages.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/SystemInfo.h"
#include "runtime/TrovaneINI.h"
#include "view/qt/FormView.h"
#include "view/qt/FormWindows.h"
#include "view/qt/MyRequestsWindow.h"
#include "view/qt/PopupMenus.h"
#include "view/qt/QtDesktop.h"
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

// The shell's own texts in the interface's language: simplified Chinese, traditional Chinese
// (a Big5 interface) or English (language type "ENG").
struct Language {
    std::string CodePage;
    bool English = false;
    QString Say(const char16_t* simplified, const char16_t* traditional, const char* english) const {
        if (English) return QString::fromUtf8(english);
        return QString::fromUtf16(CodePage == "950" ? traditional : simplified);
    }
};

// What the report server knows of the job and where its report is (or will be) written.
QString JobSummary(const Variant& jobNo, const Language& lang) {
    const std::string job = znp::VarToStr(jobNo);
    QString text = lang.Say(u"作业编号: %1", u"作業編號: %1", "Job number: %1").arg(znp::view::ToQt(job, lang.CodePage));
    try {
        const Variant server = znp::CreateOleObject("ReportCounterS.dmReportCounter");
        const Variant record = znp::OleCall(server, "GetJob", {jobNo});
        if (!record.IsEmpty()) {
            const auto r = znp::protocol::JobRecord::FromVariant(record);
            text += lang.Say(u"\n种类: %1  状态: %2", u"\n種類: %1  狀態: %2", "\nKind: %1  Status: %2")
                        .arg(QString::fromStdString(r.Kind),
                             znp::view::JobStatusText(r.Status, znp::view::ViewWords(lang.CodePage, lang.English)));
        }
    } catch (const std::exception&) {
    }
    // The server module writes its reports under the installation's "Reports" folder, named after
    // the program, the job and the report number.
    const char* install = std::getenv("ZNP_INSTALL");
    const std::filesystem::path folder = std::filesystem::path(install ? install : ".") / "Reports";
    const std::string number = znp::protocol::ReportNumberOf(job);
    bool written = false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().find(job + number) != std::string::npos) {
            text += lang.Say(u"\n报表: %1", u"\n報表: %1", "\nReport: %1").arg(QString::fromStdString(entry.path().string()));
            written = true;
        }
    if (!written)
        text += lang.Say(u"\n报表完成后写在: %1", u"\n報表完成後寫在: %1", "\nThe report will be written to: %1")
                    .arg(QString::fromStdString((folder / ("KVTR42" + job + number + "*")).string()));
    text += lang.Say(u"\n报表完成时消息中心会通知您; 按 \"我的请求\" (Ctrl+Shift+J) 或在网页报表中可以找到并打开它。",
                     u"\n報表完成時訊息中心會通知您; 按 \"我的請求\" (Ctrl+Shift+J) 或在網頁報表中可以找到並開啟它。",
                     "\nYou will be told when it is ready (message center); find and open it under \"My requests\" "
                     "(Ctrl+Shift+J) or in the web report viewer.");
    return text;
}

bool SaveShot(QWidget& widget, const std::string& dir, const std::string& name) {
    const std::string path = dir + "/" + name + ".png";
    const bool saved = widget.grab().save(QString::fromStdString(path));
    std::cout << (saved ? "wrote " : "could not write ") << path << std::endl;
    return saved;
}

// Every page of the form and every window it opens, as PNG files in Dir: the option pages, the
// periodic page in its modes, the scheme (date environment) dialog, the recipient dialog, a
// lookup, the date picker, the box that reports a submitted job and the summary after it.
// Answers the number of pictures that could not be taken.
int RenderScreenshots(znp::TCustomForm& form, znp::view::FormView& view, znp::TDLLBaseController& controller,
                      znp::view::QtDialogs& dialogs, const std::string& dir, const Language& language,
                      const std::string& user) {
    QDir().mkpath(QString::fromStdString(dir));
    int failures = 0;
    int number = 0;
    auto save = [&](QWidget& widget, const std::string& name) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d-", ++number);
        if (!SaveShot(widget, dir, prefix + name)) ++failures;
    };
    auto control = [&](const char* name) { return dynamic_cast<znp::TControl*>(form.FindComponent(name)); };
    auto* pages = dynamic_cast<znp::TPageControl*>(form.FindComponent("pgOption"));
    if (!pages) {
        std::cout << "the form has no page control pgOption" << std::endl;
        return 1;
    }
    auto page = [&](const char* sheetName, const std::string& file) {
        auto* sheet = dynamic_cast<znp::TTabSheet*>(form.FindComponent(sheetName));
        if (!sheet) {
            std::cout << "no page " << sheetName << std::endl;
            ++failures;
            return;
        }
        view.Dispatch([&] { pages->ChangePageByUser(sheet); });
        QCoreApplication::processEvents();
        save(*view.Window(), file);
    };
    // A window the action opens (a box, a dialog, a lookup) is taken and closed as Cancel would.
    auto opened = [&](const std::string& file, const std::function<void()>& action) {
        bool taken = false;
        dialogs.OnShown = [&](QWidget& window) {
            if (!taken) {
                QCoreApplication::processEvents();
                save(window, file);
                taken = true;
            }
            window.close();
            if (auto* dialog = qobject_cast<QDialog*>(&window)) dialog->reject();
        };
        action();
        dialogs.OnShown = nullptr;
        view.Flush();
        if (!taken) {
            std::cout << "no window was shown for " << file << std::endl;
            ++failures;
        }
    };
    page("tsOption1", "options-1");
    page("tsOption2", "options-2");
    page("TabSheet1", "advanced");

    // F2 in the customer range: the host's lookup; F2 in the print date: the date picker.
    if (auto* sp05 = dynamic_cast<znp::TWinControl*>(control("sp05"))) {
        view.Dispatch([&] { pages->ChangePageByUser(dynamic_cast<znp::TTabSheet*>(form.FindComponent("tsOption1"))); });
        std::function<znp::TCustomEdit*(znp::TWinControl&)> firstEdit = [&](znp::TWinControl& parent) -> znp::TCustomEdit* {
            for (znp::TControl* child : parent.ChildControls()) {
                if (!child->Visible()) continue;
                if (auto* edit = dynamic_cast<znp::TCustomEdit*>(child)) return edit;
                if (auto* inner = dynamic_cast<znp::TWinControl*>(child))
                    if (znp::TCustomEdit* edit = firstEdit(*inner)) return edit;
            }
            return nullptr;
        };
        if (znp::TCustomEdit* edit = firstEdit(*sp05)) view.UserFocus(*edit);
        opened("lookup", [&] { view.UserKeystroke(znp::VK_F2, 0, 0); });
    }
    if (auto* date = control("edPrintDate")) {
        view.Dispatch([&] { pages->ChangePageByUser(dynamic_cast<znp::TTabSheet*>(form.FindComponent("tsOption2"))); });
        view.UserFocus(*date);
        opened("date-picker", [&] { view.UserKeystroke(znp::VK_F2, 0, 0); });
    }
    // The scheme dialog with its date environment ("保存").
    if (auto* save = control("btnInsert")) opened("scheme-dialog", [&] { view.UserClick(*save); });
    // The recipients of the completion notice ("完成后通知", then its button).
    if (auto* notify = control("chkNotify")) {
        view.Dispatch([&] { pages->ChangePageByUser(dynamic_cast<znp::TTabSheet*>(form.FindComponent("tsOption2"))); });
        view.UserClick(*notify);
        if (auto* recipients = control("btnNotify")) opened("recipient-dialog", [&] { view.UserClick(*recipients); });
        view.UserClick(*notify);
    }
    // The periodic page in each of its cycle modes.
    if (auto* period = control("btnPeriod")) {
        view.UserClick(*period);
        QCoreApplication::processEvents();
        save(*view.Window(), "periodic-daily");
        for (const auto& [radio, file] : {std::pair{"rdoEveryWeek", "periodic-weekly"}, std::pair{"rdoEveryMonth", "periodic-monthly"},
                                          std::pair{"rbEveryHour", "periodic-hourly"}}) {
            if (auto* r = control(radio)) {
                view.UserClick(*r);
                QCoreApplication::processEvents();
                save(*view.Window(), file);
            }
        }
        if (auto* daily = control("rdoEveryday")) view.UserClick(*daily);
        view.UserClick(*period);
    }
    // The box that tells the user the job was submitted: the request goes out as "后台处理"
    // sends it, with the conditions a user would fill in; then the summary the shell shows.
    const Variant values = Variant::ArrayOf({Variant::ArrayOf({Variant("rg04"), Variant("1")}),
                                             Variant::ArrayOf({Variant("cbo08"), Variant("6")})});
    controller.Execute(Variant::ArrayOf({Variant(0), Variant::ArrayOf({Variant(0), Variant::ArrayOf({Variant(true), values})})}));
    view.Flush();
    if (auto* ok = control("btnOk")) opened("job-box", [&] { view.UserClick(*ok); });
    if (controller.ResultCode == 1 && !controller.ResultValue.IsEmpty()) {
        try {
            const Variant server = znp::CreateOleObject("ReportCounterS.dmReportCounter");
            std::unique_ptr<QMessageBox> summary(znp::view::SubmittedBox(JobSummary(controller.ResultValue, language), server,
                                                                         user, language.CodePage, language.English));
            summary->show();
            QCoreApplication::processEvents();
            save(*summary, "summary");
            // "My requests", as the summary's button opens it.
            summary->findChild<QPushButton*>("myRequests")->click();
            QCoreApplication::processEvents();
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->objectName() == "MyRequests") {
                    save(*window, "my-requests");
                    window->close();
                }
        } catch (const std::exception& e) {
            std::cout << "no report server for \"My requests\": " << e.what() << std::endl;
            ++failures;
        }
    } else {
        std::cout << "the request was not submitted" << std::endl;
        ++failures;
    }
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    znp::cmdline::Options args("kvtr42-gui", "[--plugin FILE] [--screenshots DIR [--captions FILE]] "
                                             "[USER COMPANY DATABASE [WINDOW [CONTEXT]]]");
    args.Text("--plugin", options.plugin)
        .Text("--screenshots", options.screenshots)
        .Text("--captions", options.captions)
        .Arguments("USER COMPANY DATABASE [WINDOW [CONTEXT]]", options.hostArgs, 5);
    if (!args.Parse(argc, argv)) return args.Refuse();
    if (const std::string wrong = znp::cmdline::HostParametersError(options.hostArgs); !wrong.empty()) return args.Refuse(wrong);
    if (options.hostArgs.empty()) options.hostArgs = {"U01", "C01", "DEMO", "0", "host"};

    // The machine's code page is read from the locale before Qt may switch the process to a
    // UTF-8 locale of its own.
    znp::AnsiCodePage();
    // Qt reads options of its own from the command line ("-plugin" among them): it gets none.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // The interface's code page decides how the model's byte texts read.
    znp::TTrovaneIniC settings;
    const std::string codePage = settings.UICodePage().empty() ? std::string("936") : settings.UICodePage();
    const Language language{codePage, znp::UpperCase(settings.LangType()) == "ENG"};
    auto dialogs = std::make_shared<znp::view::QtDialogs>(codePage, language.English);
    znp::Application().SetDesktop(std::make_shared<znp::view::QtDesktop>(dialogs, codePage));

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
        znp::view::RequestsOptions requests;
        requests.English = language.English;
        znp::view::AttachRequests(*view->Window(), znp::CreateOleObject("ReportCounterS.dmReportCounter"),
                                  options.hostArgs[0], codePage, requests);
    } catch (const std::exception& e) {
        std::cerr << "no report server for \"My requests\": " << e.what() << "\n";
    }

    // Messages the model posts outside user actions (releases, quick picks) are delivered here.
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, &app, [&] {
        if (!view) return;
        if (!view->Dispatching()) {
            znp::Application().ProcessMessages();
            view->Flush();
        }
        if (controller->IsFormFreed() || !form->Visible()) app.quit();
    });
    pump.start(30);

    if (!options.screenshots.empty()) {
        const int failures = RenderScreenshots(*form, *view, *controller, *dialogs, options.screenshots, language,
                                                   options.hostArgs[0]);
        if (!controller->IsFormFreed()) controller->CloseForm();
        znp::Application().ProcessMessages();
        return failures == 0 ? 0 : 4;
    }

    app.exec();
    // The pump works on the view: it stops before the view goes, or the summary box's own event
    // loop would run it on a view that is no more.
    pump.stop();
    QObject::disconnect(&pump, nullptr, nullptr, nullptr);
    if (!controller->IsFormFreed()) controller->CloseForm();
    znp::Application().ProcessMessages();
    view.reset();
    if (controller->ResultCode == 1 && !controller->ResultValue.IsEmpty()) {
        const QString summary = JobSummary(controller->ResultValue, language);
        std::cout << summary.toStdString() << std::endl;
        try {
            std::unique_ptr<QMessageBox> box(znp::view::SubmittedBox(summary, znp::CreateOleObject("ReportCounterS.dmReportCounter"),
                                                                     options.hostArgs[0], codePage, language.English));
            box->exec();
            // "My requests" was chosen: it stays with the message center until the person closes it.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->objectName() == "MyRequests") {
                    app.exec();
                    break;
                }
        } catch (const std::exception& e) {
            std::cerr << "no report server: " << e.what() << "\n";
        }
    } else {
        std::cout << "ResultCode -> " << controller->ResultCode << std::endl;
    }
    return 0;
}
