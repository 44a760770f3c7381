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

QString ModeText(int mode) {
    switch (mode) {
    case 1: return QObject::tr("at once");
    case 2: return QObject::tr("at a set time");
    case 3: return QObject::tr("periodic");
    default: return QObject::tr("job queue");
    }
}

}  // namespace

MyRequestsWindow::MyRequestsWindow(Variant server, std::string user, std::string codePage, QWidget* parent)
    : QDialog(parent), server_(std::move(server)), user_(std::move(user)), codePage_(std::move(codePage)) {
    setObjectName("MyRequests");
    setWindowTitle(tr("My requests"));
    auto* layout = new QVBoxLayout(this);
    jobs_ = new QTableWidget(this);
    jobs_->setObjectName("jobs");
    jobs_->setColumnCount(9);
    jobs_->setHorizontalHeaderLabels({tr("Job"), tr("Report"), tr("Submitted"), tr("Mode"), tr("Status"),
                                      tr("Next run"), tr("Schedule"), tr("Last result"), tr("Outputs")});
    jobs_->setSelectionBehavior(QAbstractItemView::SelectRows);
    jobs_->setSelectionMode(QAbstractItemView::SingleSelection);
    jobs_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    jobs_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(jobs_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button("open", tr("Open output")));
    buttons->addWidget(Button("cancel", tr("Cancel")));
    buttons->addWidget(Button("rerun", tr("Run again")));
    buttons->addWidget(Button("pause", tr("Pause")));
    buttons->addWidget(Button("resume", tr("Resume")));
    buttons->addWidget(Button("history", tr("History")));
    buttons->addWidget(Button("refresh", tr("Refresh")));
    layout->addLayout(buttons);
    message_ = new QLabel(this);
    message_->setObjectName("message");
    layout->addWidget(message_);
    history_ = new QTableWidget(this);
    history_->setObjectName("history");
    history_->setColumnCount(4);
    history_->setHorizontalHeaderLabels({tr("When"), tr("Status"), tr("Run"), tr("Detail")});
    history_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    history_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(history_);
    connect(findChild<QPushButton*>("open"), &QPushButton::clicked, this, [this] { OpenOutput(); });
    connect(findChild<QPushButton*>("cancel"), &QPushButton::clicked, this, [this] { Change("CancelJob"); });
    connect(findChild<QPushButton*>("rerun"), &QPushButton::clicked, this, [this] { Change("RerunJob"); });
    connect(findChild<QPushButton*>("pause"), &QPushButton::clicked, this, [this] { Change("PauseJob"); });
    connect(findChild<QPushButton*>("resume"), &QPushButton::clicked, this, [this] { Change("ResumeJob"); });
    connect(findChild<QPushButton*>("history"), &QPushButton::clicked, this, [this] { ShowHistory(); });
    connect(findChild<QPushButton*>("refresh"), &QPushButton::clicked, this, [this] { Refresh(); });
    resize(960, 560);
    Refresh();
}

QPushButton* MyRequestsWindow::Button(const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    return button;
}

void MyRequestsWindow::Say(const QString& text) { message_->setText(text); }

void MyRequestsWindow::Refresh() {
    const std::string selected = SelectedJob();
    try {
        rows_ = protocol::RowsFromVariant<protocol::JobListRow>(
            OleCall(server_, "ListJobs", {Variant(user_), Variant(kPageRows), Variant(0)}));
    } catch (const std::exception& e) {
        Say(tr("The report server cannot list the requests: %1").arg(ToQt(e.what(), codePage_)));
        return;
    }
    jobs_->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const auto& row = rows_[r];
        QString result = row.LastOk < 0 ? QString() : (row.LastOk ? tr("done") : tr("failed")) + ": " + ToQt(row.LastResult, codePage_);
        QStringList outputs;
        for (const std::string& o : row.Outputs) outputs << QString::fromStdString(std::filesystem::path(o).filename().string());
        const QString cells[] = {QString::fromStdString(row.Number), ToQt(row.Program, codePage_),
                                 QString::fromStdString(row.Submitted), ModeText(row.Mode), QString::fromStdString(row.Status),
                                 QString::fromStdString(row.NextRun), ToQt(row.Schedule, codePage_), result,
                                 outputs.join(", ")};
        for (int c = 0; c < 9; ++c) jobs_->setItem(r, c, new QTableWidgetItem(cells[c]));
        if (row.Number == selected) jobs_->selectRow(r);
    }
}

std::string MyRequestsWindow::SelectedJob() const {
    const int r = jobs_->currentRow();
    if (r < 0 || r >= static_cast<int>(rows_.size()) || !jobs_->item(r, 0) || !jobs_->item(r, 0)->isSelected()) return "";
    return rows_[r].Number;
}

void MyRequestsWindow::Change(const char* call) {
    const std::string job = SelectedJob();
    if (job.empty()) return Say(tr("Choose a request first."));
    try {
        const std::string refused = VarToStr(OleCall(server_, call, {Variant(job)}));
        Say(refused.empty() ? QString() : ToQt(refused, codePage_));
    } catch (const std::exception& e) {
        Say(ToQt(e.what(), codePage_));
    }
    Refresh();
}

void MyRequestsWindow::ShowHistory() {
    const std::string job = SelectedJob();
    if (job.empty()) return Say(tr("Choose a request first."));
    try {
        const auto runs = protocol::RowsFromVariant<protocol::JobRunRow>(OleCall(server_, "JobHistory", {Variant(job)}));
        history_->setRowCount(static_cast<int>(runs.size()));
        for (int r = 0; r < static_cast<int>(runs.size()); ++r) {
            history_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(runs[r].At)));
            history_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(runs[r].Status)));
            history_->setItem(r, 2, new QTableWidgetItem(QString::number(runs[r].Run)));
            history_->setItem(r, 3, new QTableWidgetItem(ToQt(runs[r].Detail, codePage_)));
        }
        Say(QString());
    } catch (const std::exception& e) {
        Say(ToQt(e.what(), codePage_));
    }
}

void MyRequestsWindow::OpenOutput() {
    const std::string job = SelectedJob();
    if (job.empty()) return Say(tr("Choose a request first."));
    const auto& row = *std::find_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r.Number == job; });
    if (row.Outputs.empty()) return Say(tr("Job %1 has no output yet.").arg(QString::fromStdString(job)));
    // The first output still there, in the desktop's program for its kind (PDF viewer, browser,
    // spreadsheet); an output that is gone is said, not opened.
    for (const std::string& output : row.Outputs) {
        std::error_code error;
        if (!std::filesystem::exists(output, error)) continue;
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(output)));
        return Say(tr("Opened %1").arg(QString::fromStdString(output)));
    }
    Say(tr("The outputs of job %1 are gone: %2").arg(QString::fromStdString(job), QString::fromStdString(row.Outputs.front())));
}

}  // namespace znp::view
