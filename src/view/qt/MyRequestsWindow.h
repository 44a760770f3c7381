// "My requests": the person's jobs, newest first, through the report server object (local or
// remote): open an output, cancel, run again, pause and resume a periodic job, and a job's
// history of runs below the list. What the server refuses is shown in the window's message line.
#pragma once

#include <QDialog>
#include <string>

#include "Kvtr42C/JobList.h"
#include "Kvtr42C/Variant.h"
#include "ViewWords.h"

class QLabel;
class QTableWidget;
class QPushButton;

namespace znp::view {

// A job store status word ("Queued", "Done" ...) as the person reads it; an unknown word as it is.
QString JobStatusText(const std::string& status, const ViewWords& words);

class MyRequestsWindow : public QDialog {
public:
    // Server: a "ReportCounterS.dmReportCounter" object; User: whose jobs.
    // English: an English interface whatever the code page (language type "ENG").
    MyRequestsWindow(Variant server, std::string user, std::string codePage, QWidget* parent = nullptr,
                     bool english = false);

    void Refresh();
    // The job number of the selected row, "" for none.
    std::string SelectedJob() const;
    QTableWidget* Jobs() const { return jobs_; }
    QTableWidget* History() const { return history_; }
    QLabel* Message() const { return message_; }

private:
    Variant server_;
    std::string user_, codePage_;
    ViewWords words_;
    std::vector<protocol::JobListRow> rows_;
    QTableWidget* jobs_ = nullptr;
    QTableWidget* history_ = nullptr;
    QLabel* message_ = nullptr;

    QPushButton* Button(const char* name, const QString& caption);
    QString Say(const char16_t* simplified, const char16_t* traditional, const char* english) const {
        return words_.Say(simplified, traditional, english);
    }
    void Change(const char* call);
    void ShowHistory();
    void OpenOutput();
    void Tell(const QString& text);
};

}  // namespace znp::view
