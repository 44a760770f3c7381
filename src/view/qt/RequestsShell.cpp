#include "RequestsShell.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <memory>

#include "MyRequestsWindow.h"
#include "ViewText.h"
#include "ViewWords.h"
#include "platform/ClassRegistry.h"
#include "runtime/MessageCenter.h"
#include "runtime/TrovaneINI.h"

namespace znp::view {

namespace {

constexpr const char* kServerClass = "ReportCounterS.dmReportCounter";

// Keeps the "My requests" button at the window's top right corner, where the form has no control.
class CornerKeeper : public QObject {
public:
    CornerKeeper(QWidget& window, QToolButton& button) : QObject(&button), window_(window), button_(button) {
        window.installEventFilter(this);
        Place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) Place();
        return false;
    }

private:
    QWidget& window_;
    QToolButton& button_;
    void Place() {
        button_.adjustSize();
        button_.move(window_.width() - button_.width() - 4, 2);
        button_.raise();
    }
};

// The message center of one window: its pop-ups, its timer and the server's word.
class RequestsCenter : public QObject {
public:
    RequestsCenter(QWidget& window, Variant server, const std::string& user, ViewWords words, const RequestsOptions& options)
        : QObject(&window), server_(server), user_(user), words_(std::move(words)) {
        TTrovaneIniC settings;
        NoticeSource source;
        source.Fetch = [server, user] {
            return protocol::RowsFromVariant<protocol::NoticeRow>(OleCall(server, "NewNotices", {Variant(user)}));
        };
        source.MarkRead = [server](std::int64_t id) {
            return VarToStr(OleCall(server, "MarkNoticeRead", {Variant(std::to_string(id))}));
        };
        center_ = std::make_shared<MessageCenter>(MessageCenterSettings::From(settings), source);
        PopUpAll(center_->Start());
        // The person asked for their requests: what is unread is shown now, not at the next timer.
        if (options.CheckAtStart && !center_->Settings().LoginCheck) PopUpAll(center_->CheckNow());
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { PopUpAll(center_->Tick()); });
        timer->start(10000);
        if (!center_->ListensToServer()) return;
        Variant waiting;
        try {
            waiting = options.NewServer ? options.NewServer() : CreateOleObject(kServerClass);
        } catch (const std::exception&) {
            return;  // no connection of its own: the timer still checks
        }
        // Called on the push thread; the check and the pop-ups happen on the window's thread.
        push_ = std::make_unique<NoticePush>(
            [waiting, user](std::int64_t afterId, double seconds) {
                return protocol::RowsFromVariant<protocol::NoticeRow>(
                    OleCall(waiting, "WaitNotices", {Variant(user), Variant(static_cast<double>(afterId)), Variant(seconds)}));
            },
            [this] { QMetaObject::invokeMethod(this, [this] { PopUpAll(center_->ServerSaid()); }, Qt::QueuedConnection); },
            options.PushWaitSeconds, options.PushBackoffSeconds);
    }
    ~RequestsCenter() override { push_.reset(); }

private:
    Variant server_;
    std::string user_;
    ViewWords words_;
    std::shared_ptr<MessageCenter> center_;
    std::unique_ptr<NoticePush> push_;

    void PopUpAll(const std::vector<protocol::NoticeRow>& notices) {
        for (const auto& notice : notices) PopUp(notice);
        // A run ended: the open lists of requests show its new status.
        if (!notices.empty())
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* requests = dynamic_cast<MyRequestsWindow*>(w); requests && requests->isVisible()) requests->Refresh();
    }
    // One notice: the outcome, a button per output still there, and one for "My requests".
    void PopUp(const protocol::NoticeRow& notice) {
        // A window of its own: the notice outlives the form it came over (the form closes after
        // "后台处理" while the run may already be over).
        const QString text = ToQt(NoticeText(notice, words_.English ? "437" : words_.CodePage), protocol::kDbCodePage);
        auto* box = new QMessageBox(notice.Status == "Done" ? QMessageBox::Information : QMessageBox::Warning,
                                    words_.Say(u"消息中心", u"訊息中心", "Message center"), text, QMessageBox::NoButton);
        box->setObjectName(QStringLiteral("notice"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        // It comes while the person may be typing or answering a box: it does not take the keys.
        box->setAttribute(Qt::WA_ShowWithoutActivating);
        for (const std::string& output : notice.Outputs) {
            const QString path = QString::fromStdString(output);
            if (!QFileInfo::exists(path)) continue;
            // Named by its kind ("打开 PDF"), the file in its hint: the names are long and alike.
            QPushButton* open = box->addButton(
                words_.Say(u"打开 %1", u"開啟 %1", "Open %1").arg(QFileInfo(path).suffix().toUpper()), QMessageBox::ActionRole);
            open->setObjectName(QStringLiteral("output"));
            open->setToolTip(path);
            // An action button would close the box: it opens the output and the box stays.
            open->disconnect();
            const ViewWords words = words_;
            connect(open, &QPushButton::clicked, box, [box, path, words] {
                // A desktop without a program for the kind says nothing by itself: the box does.
                if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
                    box->setInformativeText(words.Say(u"没有可以打开 %1 的程序", u"沒有可以開啟 %1 的程式",
                                                      "No program on this desktop opens %1").arg(path));
            });
        }
        QPushButton* requests = box->addButton(words_.Say(u"我的请求", u"我的請求", "My requests"), QMessageBox::ActionRole);
        requests->setObjectName(QStringLiteral("myRequests"));
        requests->disconnect();
        const Variant server = server_;
        const std::string user = user_;
        const ViewWords words = words_;
        connect(requests, &QPushButton::clicked, box,
                [server, user, words] { OpenMyRequests(nullptr, server, user, words.CodePage, words.English); });
        box->addButton(words_.Say(u"关闭", u"關閉", "Close"), QMessageBox::RejectRole);
        const std::int64_t id = notice.Id;
        const std::shared_ptr<MessageCenter> center = center_;
        connect(box, &QMessageBox::finished, box, [center, id] { center->Seen(id); });
        box->show();
    }
};

}  // namespace

MyRequestsWindow* OpenMyRequests(QWidget* parent, Variant server, const std::string& user, const std::string& codePage,
                                 bool english) {
    auto* requests = new MyRequestsWindow(std::move(server), user, codePage, parent, english);
    requests->setAttribute(Qt::WA_DeleteOnClose);
    requests->show();
    requests->raise();
    requests->activateWindow();
    return requests;
}

QMessageBox* SubmittedBox(const QString& summary, Variant server, const std::string& user, const std::string& codePage,
                          bool english) {
    const ViewWords words(codePage, english);
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Kvtr42C"), summary, QMessageBox::NoButton);
    box->setObjectName(QStringLiteral("summary"));
    QPushButton* requests = box->addButton(words.Say(u"我的请求", u"我的請求", "My requests"), QMessageBox::ActionRole);
    requests->setObjectName(QStringLiteral("myRequests"));
    box->setDefaultButton(box->addButton(words.Say(u"确定", u"確定", "OK"), QMessageBox::AcceptRole));
    QObject::connect(requests, &QPushButton::clicked, box, [server, user, codePage, words] {
        MyRequestsWindow* window = OpenMyRequests(nullptr, server, user, codePage, words.English);
        RequestsOptions options;
        options.English = words.English;
        options.Button = false;
        options.CheckAtStart = true;
        AttachRequests(*window, server, user, codePage, options);
    });
    return box;
}

QAction* AttachRequests(QWidget& window, Variant server, const std::string& user, const std::string& codePage,
                        RequestsOptions options) {
    const ViewWords words(codePage, options.English);
    auto* entry = new QAction(words.Say(u"我的请求", u"我的請求", "My requests"), &window);
    entry->setObjectName(QStringLiteral("myRequests"));
    entry->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+J")));
    entry->setShortcutContext(Qt::WindowShortcut);
    entry->setToolTip(words.Say(u"我的请求 (Ctrl+Shift+J): 您的报表工作与它们的结果",
                                u"我的請求 (Ctrl+Shift+J): 您的報表工作與它們的結果",
                                "My requests (Ctrl+Shift+J): your report jobs and their results"));
    window.addAction(entry);
    QObject::connect(entry, &QAction::triggered, &window, [&window, server, user, codePage, words] {
        OpenMyRequests(&window, server, user, codePage, words.English);
    });
    if (options.Button) {
        auto* button = new QToolButton(&window);
        button->setObjectName(QStringLiteral("myRequestsButton"));
        button->setDefaultAction(entry);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        new CornerKeeper(window, *button);
        button->show();
    }
    new RequestsCenter(window, std::move(server), user, words, options);
    return entry;
}

}  // namespace znp::view
