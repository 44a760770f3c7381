/*
 * Builds a dialog listing one user's report jobs from the report server object and acts on the
 * selected one. The constructor lays out the job table, a row of named buttons, a message line and
 * a history table, then loads the list. Each action calls the server through OleCall and puts the
 * outcome, whether refusal, exception or confirmation, in the message line. The selected job is
 * always read through SelectedJob, which maps the current table row onto rows_, the last list
 * fetched; Refresh replaces both together so they stay index-aligned.
 */
#include "MyRequestsWindow.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "ViewText.h"
#include "platform/ClassRegistry.h"

namespace znp::view {

namespace {

constexpr int kPageRows = 200;

// Mode numbers 1 to 3 have their own words; any other value, 0 included, reads as the job queue.
QString ModeText(int mode, const ViewWords& w) {
    switch (mode) {
    case 1: return w.Say(u"立即生成", u"立即生成", "at once");
    case 2: return w.Say(u"定时生成", u"定時生成", "at a set time");
    case 3: return w.Say(u"周期性", u"週期性", "periodic");
    default: return w.Say(u"工作队列", u"工作佇列", "job queue");
    }
}

}  // namespace

// Looks the word up in a fixed table of eight statuses and returns the wording for the interface's
// language; matching is exact and case-sensitive, so "done" or an unknown word comes back
// unchanged.
QString JobStatusText(const std::string& status, const ViewWords& w) {
    struct Word {
        const char* Status;
        const char16_t *Simplified, *Traditional;
        const char* English;
    };
    static const Word words[] = {
        {"Queued", u"排队中", u"排隊中", "queued"},          {"Running", u"执行中", u"執行中", "running"},
        {"Scheduled", u"等待下次执行", u"等待下次執行", "scheduled"}, {"Done", u"已完成", u"已完成", "done"},
        {"Failed", u"失败", u"失敗", "failed"},              {"Cancelled", u"已取消", u"已取消", "cancelled"},
        {"Paused", u"已暂停", u"已暫停", "paused"},          {"Registered", u"由客户端执行", u"由客戶端執行", "run by the client"},
    };
    for (const Word& word : words)
        if (status == word.Status) return w.Say(word.Simplified, word.Traditional, word.English);
    return QString::fromStdString(status);
}

// Members are built in declaration order, so words_ is made from codePage_ after the move into it;
// every Say call below depends on words_.
MyRequestsWindow::MyRequestsWindow(Variant server, std::string user, std::string codePage, QWidget* parent, bool english)
    : QDialog(parent), server_(std::move(server)), user_(std::move(user)), codePage_(std::move(codePage)),
      words_(codePage_, english) {
    setObjectName("MyRequests");
    setWindowTitle(Say(u"我的请求", u"我的請求", "My requests"));
    auto* layout = new QVBoxLayout(this);
    jobs_ = new QTableWidget(this);
    jobs_->setObjectName("jobs");
    jobs_->setColumnCount(9);
    jobs_->setHorizontalHeaderLabels({Say(u"工作编号", u"工作編號", "Job"), Say(u"报表", u"報表", "Report"),
                                      Say(u"提交时间", u"提交時間", "Submitted"), Say(u"生成方式", u"生成方式", "Mode"),
                                      Say(u"状态", u"狀態", "Status"), Say(u"下次执行", u"下次執行", "Next run"),
                                      Say(u"周期", u"週期", "Schedule"), Say(u"上次结果", u"上次結果", "Last result"),
                                      Say(u"输出", u"輸出", "Outputs")});
    jobs_->setSelectionBehavior(QAbstractItemView::SelectRows);
    jobs_->setSelectionMode(QAbstractItemView::SingleSelection);
    jobs_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    jobs_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(jobs_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button("open", Say(u"打开输出", u"開啟輸出", "Open output")));
    buttons->addWidget(Button("cancel", Say(u"取消工作", u"取消工作", "Cancel")));
    buttons->addWidget(Button("rerun", Say(u"重新执行", u"重新執行", "Run again")));
    buttons->addWidget(Button("pause", Say(u"暂停", u"暫停", "Pause")));
    buttons->addWidget(Button("resume", Say(u"恢复", u"恢復", "Resume")));
    buttons->addWidget(Button("history", Say(u"执行记录", u"執行記錄", "History")));
    buttons->addWidget(Button("refresh", Say(u"刷新", u"重新整理", "Refresh")));
    layout->addLayout(buttons);
    message_ = new QLabel(this);
    message_->setObjectName("message");
    layout->addWidget(message_);
    history_ = new QTableWidget(this);
    history_->setObjectName("history");
    history_->setColumnCount(4);
    history_->setHorizontalHeaderLabels({Say(u"时间", u"時間", "When"), Say(u"状态", u"狀態", "Status"), Say(u"次数", u"次數", "Run"), Say(u"说明", u"說明", "Detail")});
    history_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    history_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(history_);
    // The buttons are found again by object name, so each name given to Button must match the one
    // looked up here; findChild finds them because Button parents them to the dialog.
    connect(findChild<QPushButton*>("open"), &QPushButton::clicked, this, [this] { OpenOutput(); });
    connect(findChild<QPushButton*>("cancel"), &QPushButton::clicked, this, [this] { Change("CancelJob"); });
    connect(findChild<QPushButton*>("rerun"), &QPushButton::clicked, this, [this] { Change("RerunJob"); });
    connect(findChild<QPushButton*>("pause"), &QPushButton::clicked, this, [this] { Change("PauseJob"); });
    connect(findChild<QPushButton*>("resume"), &QPushButton::clicked, this, [this] { Change("ResumeJob"); });
    connect(findChild<QPushButton*>("history"), &QPushButton::clicked, this, [this] { ShowHistory(); });
    connect(findChild<QPushButton*>("refresh"), &QPushButton::clicked, this, [this] { Refresh(); });
    resize(960, 560);
    // Runs last, once jobs_ and message_ exist, since Refresh writes into both.
    Refresh();
}

QPushButton* MyRequestsWindow::Button(const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    return button;
}

void MyRequestsWindow::Tell(const QString& text) { message_->setText(text); }

void MyRequestsWindow::Refresh() {
    // The selection is held by job number, not row, so the same job is selected again wherever it
    // lands in the new list.
    const std::string selected = SelectedJob();
    try {
        // rows_ is replaced only when the call and the conversion both succeed; on failure the old
        // rows and table stay and only the message line changes.
        rows_ = protocol::RowsFromVariant<protocol::JobListRow>(
            OleCall(server_, "ListJobs", {Variant(user_), Variant(kPageRows), Variant(0)}));
    } catch (const std::exception& e) {
        Tell(Say(u"报表服务器无法列出请求: %1", u"報表伺服器無法列出請求: %1", "The report server cannot list the requests: %1").arg(ToQt(e.what(), protocol::kDbCodePage)));
        return;
    }
    jobs_->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const auto& row = rows_[r];
        // A negative LastOk leaves the cell empty; otherwise, say LastOk 1 with LastResult "ok",
        // the cell reads "done: ok". Server texts are decoded with the database code page.
        QString result = row.LastOk < 0 ? QString() : (row.LastOk ? Say(u"完成", u"完成", "done") : Say(u"失败", u"失敗", "failed")) + ": " + ToQt(row.LastResult, protocol::kDbCodePage);
        QStringList outputs;
        // Only the file name is listed, so an output at /out/r1.pdf shows as r1.pdf; the full
        // paths stay in rows_ for OpenOutput.
        for (const std::string& o : row.Outputs) outputs << QString::fromStdString(std::filesystem::path(o).filename().string());
        const QString cells[] = {QString::fromStdString(row.Number), ToQt(row.Program, protocol::kDbCodePage),
                                 QString::fromStdString(row.Submitted), ModeText(row.Mode, words_), JobStatusText(row.Status, words_),
                                 QString::fromStdString(row.NextRun), ToQt(row.Schedule, protocol::kDbCodePage), result,
                                 outputs.join(", ")};
        // The nine cells follow the nine headers set in the constructor; setRowCount above has
        // already trimmed or grown the table to the new list.
        for (int c = 0; c < 9; ++c) jobs_->setItem(r, c, new QTableWidgetItem(cells[c]));
        if (row.Number == selected) jobs_->selectRow(r);
    }
    // Moments and numbers whole; the outputs take the rest.
    jobs_->resizeColumnsToContents();
}

std::string MyRequestsWindow::SelectedJob() const {
    const int r = jobs_->currentRow();
    // A current row alone is not enough, since Qt keeps a current index after the selection is
    // cleared, so the first cell must also be selected; the range check guards a table and rows_
    // out of step.
    if (r < 0 || r >= static_cast<int>(rows_.size()) || !jobs_->item(r, 0) || !jobs_->item(r, 0)->isSelected()) return "";
    return rows_[r].Number;
}

void MyRequestsWindow::Change(const char* call) {
    const std::string job = SelectedJob();
    if (job.empty()) return Tell(Say(u"请先选择一个请求。", u"請先選擇一個請求。", "Choose a request first."));
    try {
        // Call is CancelJob, RerunJob, PauseJob or ResumeJob; an empty answer clears the message,
        // any other text is the server's refusal and is shown.
        const std::string refused = VarToStr(OleCall(server_, call, {Variant(job)}));
        Tell(refused.empty() ? QString() : ToQt(refused, protocol::kDbCodePage));
    } catch (const std::exception& e) {
        Tell(ToQt(e.what(), protocol::kDbCodePage));
    }
    // The list is reloaded after acceptance, refusal or exception alike; only the no-selection
    // case returns without it.
    Refresh();
}

void MyRequestsWindow::ShowHistory() {
    const std::string job = SelectedJob();
    if (job.empty()) return Tell(Say(u"请先选择一个请求。", u"請先選擇一個請求。", "Choose a request first."));
    try {
        const auto runs = protocol::RowsFromVariant<protocol::JobRunRow>(OleCall(server_, "JobHistory", {Variant(job)}));
        // Rows are resized only after the server answered, so a failing call leaves the previous
        // history in place.
        history_->setRowCount(static_cast<int>(runs.size()));
        for (int r = 0; r < static_cast<int>(runs.size()); ++r) {
            history_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(runs[r].At)));
            history_->setItem(r, 1, new QTableWidgetItem(JobStatusText(runs[r].Status, words_)));
            history_->setItem(r, 2, new QTableWidgetItem(QString::number(runs[r].Run)));
            history_->setItem(r, 3, new QTableWidgetItem(ToQt(runs[r].Detail, protocol::kDbCodePage)));
        }
        Tell(QString());
    } catch (const std::exception& e) {
        Tell(ToQt(e.what(), protocol::kDbCodePage));
    }
}

void MyRequestsWindow::OpenOutput() {
    const std::string job = SelectedJob();
    if (job.empty()) return Tell(Say(u"请先选择一个请求。", u"請先選擇一個請求。", "Choose a request first."));
    // The lookup cannot miss: SelectedJob returns a number taken from rows_ itself.
    const auto& row = *std::find_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r.Number == job; });
    if (row.Outputs.empty()) return Tell(Say(u"工作 %1 还没有输出。", u"工作 %1 還沒有輸出。", "Job %1 has no output yet.").arg(QString::fromStdString(job)));
    // The first output still there, in the desktop's program for its kind (PDF viewer, browser,
    // spreadsheet); an output that is gone is said, not opened.
    for (const std::string& output : row.Outputs) {
        std::error_code error;
        // Given an error_code, exists reports an unreadable path as missing instead of throwing.
        if (!std::filesystem::exists(output, error)) continue;
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(output))))
            return Tell(Say(u"没有可以打开 %1 的程序", u"沒有可以開啟 %1 的程式", "No program on this desktop opens %1")
                            .arg(QString::fromStdString(output)));
        return Tell(Say(u"已打开 %1", u"已開啟 %1", "Opened %1").arg(QString::fromStdString(output)));
    }
    // Reached only when every listed output is missing; the first path is named in the message.
    Tell(Say(u"工作 %1 的输出已不在: %2", u"工作 %1 的輸出已不在: %2", "The outputs of job %1 are gone: %2").arg(QString::fromStdString(job), QString::fromStdString(row.Outputs.front())));
}

}  // namespace znp::view
