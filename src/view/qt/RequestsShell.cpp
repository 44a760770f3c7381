#include "RequestsShell.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "MyRequestsWindow.h"
#include "ViewText.h"
#include "platform/ClassRegistry.h"
#include "runtime/MessageCenter.h"
#include "runtime/TrovaneINI.h"

namespace znp::view {

namespace {

// One notice: the report, the job, the outcome, a button per output still there.
void PopUp(QWidget& parent, std::shared_ptr<MessageCenter> center, const protocol::NoticeRow& notice,
           const std::string& codePage) {
    auto* box = new QMessageBox(notice.Status == "Done" ? QMessageBox::Information : QMessageBox::Warning,
                                QObject::tr("Message center"), ToQt(NoticeText(notice), codePage), QMessageBox::Close, &parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    for (const std::string& output : notice.Outputs) {
        const QString path = QString::fromStdString(output);
        if (!QFileInfo::exists(path)) continue;
        QPushButton* open = box->addButton(QFileInfo(path).fileName(), QMessageBox::ActionRole);
        // An action button would close the box: it opens the output and the box stays.
        open->disconnect();
        QObject::connect(open, &QPushButton::clicked, box, [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
    }
    const std::int64_t id = notice.Id;
    QObject::connect(box, &QMessageBox::finished, box, [center, id] { center->Seen(id); });
    box->show();
}

}  // namespace

void AttachRequests(QWidget& window, Variant server, const std::string& user, const std::string& codePage) {
    auto* entry = new QAction(QObject::tr("My requests"), &window);
    entry->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+J")));
    entry->setShortcutContext(Qt::WindowShortcut);
    window.addAction(entry);
    QObject::connect(entry, &QAction::triggered, &window, [&window, server, user, codePage] {
        auto* requests = new MyRequestsWindow(server, user, codePage, &window);
        requests->setAttribute(Qt::WA_DeleteOnClose);
        requests->show();
    });

    TTrovaneIniC settings;
    NoticeSource source;
    source.Fetch = [server, user] {
        return protocol::RowsFromVariant<protocol::NoticeRow>(OleCall(server, "NewNotices", {Variant(user)}));
    };
    source.MarkRead = [server](std::int64_t id) {
        return VarToStr(OleCall(server, "MarkNoticeRead", {Variant(std::to_string(id))}));
    };
    auto center = std::make_shared<MessageCenter>(MessageCenterSettings::From(settings), source);
    for (const auto& notice : center->Start()) PopUp(window, center, notice, codePage);
    auto* timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, &window, [&window, center, codePage] {
        for (const auto& notice : center->Tick()) PopUp(window, center, notice, codePage);
    });
    timer->start(10000);
}

}  // namespace znp::view
