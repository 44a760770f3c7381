/*
 * Runs one repair-call report. It checks the file name, the tables and the folder, builds the
 * header from the run's conditions, and feeds each order from OrderQuery, plus its lines when
 * details are asked for, to every chosen writer in turn. Writers write to ".part" files held by
 * PendingFiles, which are renamed only after every writer's End has returned; otherwise they are
 * removed. A print-only run still writes the PDF, hands it to lp or a spool folder, and then
 * deletes it.
 */
#include "RepairCallReport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "RepairCallTables.h"
#include "ReportQuery.h"
#include "ReportText.h"
#include "ReportWriters.h"

extern char** environ;

namespace znp::repaircalls {

namespace fs = std::filesystem;

namespace {

// The outputs of one run: written as "<name>.part" and renamed when the run succeeded; removed
// when it did not.
class PendingFiles {
public:
    // After Commit the list is empty and nothing is removed. Otherwise every part file is removed
    // and errors are ignored, since this runs while an exception unwinds.
    ~PendingFiles() {
        for (const auto& [part, final] : files_) {
            std::error_code ignored;
            fs::remove(part, ignored);
        }
    }
    std::string Add(const std::string& final) {
        files_.emplace_back(final + ".part", final);
        return files_.back().first;
    }
    void Commit() {
        // If a rename throws, the list is not cleared and the destructor removes the part files
        // that are left.
        for (const auto& [part, final] : files_) fs::rename(part, final);
        files_.clear();
    }

private:
    std::vector<std::pair<std::string, std::string>> files_;
};

// Splits PATH on ':' and skips empty entries: "/usr/bin::/bin" checks /usr/bin and /bin. Returns
// true at the first directory holding an executable with that name.
bool OnPath(const std::string& program) {
    const char* path = getenv("PATH");
    if (!path) return false;
    std::string all = path;
    std::size_t start = 0;
    // The loop also runs when start equals the length, so a trailing ':' yields one last, empty
    // entry, which is skipped.
    while (start <= all.size()) {
        const std::size_t end = all.find(':', start);
        const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

// Keeps the first 80 bytes and turns everything but ASCII letters, digits, '-' and '_' into '_'.
// "a b.pdf" gives "a_b_pdf", and each byte of a multibyte character becomes its own '_'.
std::string SafeFileName(const std::string& text) {
    std::string name;
    for (char c : text.substr(0, 80))
        name += (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) || c == '-' || c == '_' ? c : '_';
    return name;
}

std::string PrintFile(const std::string& pdf, const std::string& spoolFolder) {
    if (OnPath("lp")) {
        // "--" ends lp's options, so a file name starting with '-' is read as a file.
        std::vector<char*> argv = {const_cast<char*>("lp"), const_cast<char*>("--"), const_cast<char*>(pdf.c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "lp", nullptr, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            // Waiting is retried when a signal interrupts it. Only an exit status of 0 counts as
            // printed; anything else falls through to the spool copy.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "已送打印 (lp)";
        }
    }
    std::error_code error;
    fs::create_directories(spoolFolder, error);
    const fs::path target = fs::path(spoolFolder) / fs::path(pdf).filename();
    // A file of the same name already in the spool folder is overwritten. Failures come back as
    // message text, not as exceptions.
    if (!error) fs::copy_file(pdf, target, fs::copy_options::overwrite_existing, error);
    if (error) return "无法打印: " + error.message();
    return "已放入打印队列目录 " + target.string();
}

ReportResult RunReport(storage::Database& db, const ReportRun& run) {
    // The name must be non-empty and unchanged by SafeFileName, so it holds only ASCII letters,
    // digits, '-' and '_', at most 80 of them.
    if (run.BaseName.empty() || SafeFileName(run.BaseName) != run.BaseName)
        throw EBadCondition("报表文件名 \"" + SafeFileName(run.BaseName) + "\" 无效");
    if (!HasTables(db)) throw storage::EStorageError("数据库 " + db.Path() + " 中没有叫修单资料表 (RMATA 等)");
    std::error_code error;
    fs::create_directories(run.Folder, error);
    // create_directories succeeds on a folder that already exists, so write access is checked on
    // its own.
    if (error || access(run.Folder.c_str(), W_OK) != 0)
        throw std::runtime_error("无法写入报表目录 " + run.Folder + (error ? ": " + error.message() : std::string()));

    const ReportConditions& c = run.Conditions;
    ReportHeader header;
    header.Language = run.Language;
    header.Title = run.Title.empty() ? std::string(header.Labels().Title) : run.Title;
    header.Company = run.Company;
    header.User = run.User;
    header.PrintDate = FormatDate(c.PrintDate.empty() ? run.Today : c.PrintDate, c.DateType);
    header.Conditions = DescribeConditions(c, run.Language);
    header.Details = c.Details;
    header.DateType = c.DateType;
    header.Footer = c.Footer;
    header.SignOff = c.SignOff;

    ReportResult result;
    PendingFiles pending;
    std::vector<std::unique_ptr<ReportSink>> sinks;
    const std::string base = (fs::path(run.Folder) / run.BaseName).string();
    // Printing sends the PDF, so the PDF writer is also created for a print-only run.
    if (run.Outputs.Pdf || run.Outputs.Print) {
        result.Pdf = base + ".pdf";
        sinks.push_back(MakePdfWriter(pending.Add(result.Pdf)));
    }
    if (run.Outputs.Html) {
        result.Html = base + ".html";
        sinks.push_back(MakeHtmlWriter(pending.Add(result.Html)));
    }
    if (run.Outputs.Csv) {
        result.Csv = base + ".csv";
        sinks.push_back(MakeCsvWriter(pending.Add(result.Csv)));
    }
    if (run.Outputs.Xlsx) {
        result.Xlsx = base + ".xlsx";
        sinks.push_back(MakeXlsxWriter(pending.Add(result.Xlsx)));
    }

    OrderQuery query(db, c);
    // All reads happen inside one deferred transaction, so the orders and their lines come from a
    // single state of the database.
    storage::Transaction snapshot(db, storage::Transaction::Kind::Deferred);
    for (auto& sink : sinks) sink->Begin(header);
    ReportTotals totals;
    OrderRow order;
    std::vector<LineRow> lines;
    while (query.Next(order)) {
        ++totals.Orders;
        for (auto& sink : sinks) sink->Order(order);
        // Without details, no lines are queried and the line, quantity and amount totals stay
        // zero.
        if (!c.Details) continue;
        query.Lines(order, lines);
        for (const LineRow& line : lines) {
            ++totals.Lines;
            totals.Qty += line.Qty;
            totals.Amount += line.Price * static_cast<double>(line.Qty);
            for (auto& sink : sinks) sink->Line(order, line);
        }
    }
    for (auto& sink : sinks) sink->End(totals);
    // The writers are destroyed before the rename, which releases the PDF writer's cairo objects
    // before the files take their final names.
    sinks.clear();
    pending.Commit();
    result.Orders = totals.Orders;
    result.Lines = totals.Lines;
    if (run.Outputs.Print) {
        result.Printed = PrintFile(result.Pdf, (fs::path(run.Folder) / "Spool").string());
        if (!run.Outputs.Pdf) {
            // The removal error is left in error and not reported; the printed result already
            // holds the outcome.
            fs::remove(result.Pdf, error);
            result.Pdf.clear();
        }
    }
    return result;
}

// Zero orders gives the "no orders" text. The line count is added only when positive, and each
// file line only for a path still set, so a print-only run lists no PDF.
std::string ReportResult::StatusText(ReportLanguage language) const {
    const ReportLabels& l = LabelsFor(language);
    const std::string sep = l.Separator;
    std::string text = l.Title + sep + (Orders == 0 ? std::string(l.NoOrders)
                                                    : l.Listed + std::to_string(Orders) + l.ListedAfter);
    if (Lines > 0) text += " (" + std::to_string(Lines) + l.LinesListed + ")";
    if (!Pdf.empty()) text += "\n" + std::string(l.ReportFile) + sep + Pdf;
    if (!Html.empty()) text += "\n" + std::string(l.WebPage) + sep + Html;
    if (!Csv.empty()) text += "\nCSV" + sep + Csv;
    if (!Xlsx.empty()) text += "\nXLSX" + sep + Xlsx;
    if (!Printed.empty()) text += "\n" + std::string(l.Printed) + sep + Printed;
    return text;
}

}  // namespace znp::repaircalls
