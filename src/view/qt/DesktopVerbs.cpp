/*
 * Carries out the shell verbs "open" and "properties" for a path with Qt's desktop services, in
 * the language the dialogs object picks. Every form view is flushed first, so the model's pending
 * changes are on screen before a box or another program appears. A failure is reported in a
 * critical box over the active window and returns false; any other verb returns false without a
 * box.
 */
#include "view/qt/DesktopVerbs.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "view/qt/FormView.h"
#include "view/qt/QtDialogs.h"

namespace znp::view {

namespace {

QUrl UrlOf(const QString& path) {
    const QUrl url(path);
    // A scheme of one character is taken as a drive letter: "C:\file.txt" parses with scheme "c",
    // so it becomes a local file URL like any path without a scheme. Longer schemes are kept as
    // addresses.
    return url.scheme().size() > 1 ? url : QUrl::fromLocalFile(path);
}

}  // namespace

bool PerformShellVerb(const QtDialogs& dialogs, const std::string& verb, const std::string& path) {
    FormView::FlushAll();
    // Paths and addresses handed to the shell are plain ASCII or the interface's bytes.
    const QString target = QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
    // With no active window this is null, and the boxes open without a parent.
    QWidget* over = QApplication::activeWindow();
    if (verb == "open") {
        if (QDesktopServices::openUrl(UrlOf(target))) return true;
        QMessageBox::critical(over, dialogs.Say(u"开启失败", u"開啟失敗", "Cannot open"),
                              dialogs.Say(u"这台电脑没有程序能开启:\n%1", u"這台電腦沒有程式能開啟:\n%1",
                                           "Nothing on this computer can open:\n%1")
                                  .arg(target));
        return false;
    }
    if (verb == "properties") {
        const QFileInfo info(target);
        if (!info.exists()) {
            QMessageBox::critical(over, dialogs.Say(u"内容", u"內容", "Properties"),
                                  dialogs.Say(u"找不到文件:\n%1", u"找不到檔案:\n%1", "No such file:\n%1").arg(target));
            return false;
        }
        QMessageBox::information(
            over, dialogs.Say(u"内容", u"內容", "Properties"),
            dialogs.Say(u"%1\n大小: %2 字节\n修改时间: %3", u"%1\n大小: %2 位元組\n修改時間: %3", "%1\nSize: %2 bytes\nModified: %3")
                .arg(info.absoluteFilePath())
                .arg(info.size())
                .arg(info.lastModified().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))));
        return true;
    }
    return false;
}

}  // namespace znp::view
