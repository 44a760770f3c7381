// kvtr42-jobs: the report server's jobs of an installation (ZNP_INSTALL).
//
//   kvtr42-jobs list [N]        the newest N jobs (20): number, status, program, user, runs,
//                               next run, last result
//   kvtr42-jobs show NUMBER     one job with its history, outputs and notifications
//   kvtr42-jobs cancel NUMBER   no further run (a running run is stopped)
//   kvtr42-jobs rerun NUMBER    run it again now
//   kvtr42-jobs outputs [NUMBER] the report files of the job's last run (the newest job when no
//                               number is given), one per line; exit code 1 when that run failed
// Texts are stored in the database code page (936); they are printed in the terminal's encoding
// (the locale's character set: UTF-8, GBK or Big5; any other shows ASCII), a character it cannot
// show as "?". In the list, a last result of
// several lines shows its first line followed by " ...", so every job stays one row of the table.
// Exit code 0, 1 for a refused command or an installation that is none (ZNP_INSTALL not set,
// missing, or a folder without settings and registry: no database is made there), 2 for a command
// line that is not one of the above.
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "CommandLine.h"
#include "InstallationDb.h"
#include "JobSchedule.h"
#include "JobStore.h"
#include "Kvtr42C/Protocol.h"
#include "Kvtr42C/Variant.h"
#include "platform/SysUtils.h"
#include "RunnerWake.h"
#include "ServerDatabase.h"

namespace {

using namespace znp::report;

// The terminal's encoding (the locale's character set) as a code page of the platform's
// converter: UTF-8, GBK or Big5; none for any other, which is shown as ASCII.
std::optional<std::string> TerminalCodePage() {
    const char* set = nl_langinfo(CODESET);
    const std::string codeset = znp::UpperCase(set ? set : "");
    if (codeset == "UTF-8" || codeset == "UTF8") return "65001";
    if (codeset == "GBK" || codeset == "GB2312" || codeset == "GB18030") return "936";
    if (codeset.rfind("BIG5", 0) == 0) return "950";
    return std::nullopt;
}

// A stored text (code page 936) in the terminal's encoding; a character it cannot show, or a
// broken byte, as "?".
std::string Shown(const std::string& text) {
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (ascii) return text;
    static const std::optional<std::string> terminal = TerminalCodePage();
    const std::u16string wide = znp::BytesToWide(text, znp::protocol::kDbCodePage);
    if (terminal) return znp::WideToBytes(wide, *terminal);
    std::string out;
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t c = wide[i];
        out += c < 0x80 ? static_cast<char>(c) : '?';
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) ++i;  // a surrogate pair is one character
    }
    return out;
}

// The first line of a text of several, marked as cut, so that a table row stays one line.
std::string FirstLine(const std::string& text) {
    const size_t end = text.find_first_of("\r\n");
    if (end == std::string::npos) return text;
    return text.substr(0, end) + " ...";
}

// A text of several lines with its later lines indented under the first one's start.
std::string Indented(const std::string& text, int column) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') continue;
        out += text[i];
        if (text[i] == '\n' && i + 1 < text.size()) out += std::string(static_cast<size_t>(column), ' ');
    }
    return out;
}

std::string Moment(const std::optional<double>& epoch) { return epoch ? LocalMomentText(*epoch) : "-"; }

// A number as typed: leading zeros may be left out.
std::string JobNumber(const std::string& text) {
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789") != std::string::npos) return text;
    return std::string(8 - text.size(), '0') + text;
}

void Show(JobStore& store, const JobInfo& job) {
    std::printf("job        %s (%s)\n", job.Number.c_str(), job.Kind == "Q" ? "queued" : "registered");
    std::printf("program    %s  user %s  company %s%s%s\n", job.ProgramId.c_str(), Shown(job.UserId).c_str(),
                Shown(job.CompanyId).c_str(), job.Machine.empty() ? "" : "  machine ", Shown(job.Machine).c_str());
    std::printf("status     %s since %s\n", job.Status.c_str(), LocalMomentText(job.StatusAt).c_str());
    std::printf("start      %s%s\n", LocalMomentText(job.StartAt).c_str(), job.Periodic ? "  (periodic)" : "");
    std::printf("runs       %d  next %s\n", job.RunCount, Moment(job.Status == status::kRunning ? std::nullopt : job.DueAt).c_str());
    if (!job.LastResult.empty() || job.LastOk)
        std::printf("last       %s: %s\n", job.LastOk.value_or(false) ? "ok" : "failed",
                    Shown(Indented(job.LastResult, 11)).c_str());
    for (const std::string& file : job.Outputs) std::printf("output     %s\n", file.c_str());
    std::printf("history\n");
    for (const JobEvent& e : store.History(job.Number)) {
        std::string detail = e.Detail;
        if (e.Status == status::kScheduled && !detail.empty()) detail = "next run " + LocalMomentText(std::atof(detail.c_str()));
        std::printf("  %s  %-10s run %d  %s\n", LocalMomentText(e.At).c_str(), e.Status.c_str(), e.Run,
                    Shown(Indented(detail, 42)).c_str());
        for (const std::string& file : e.Outputs) std::printf("      %s\n", file.c_str());
    }
    const auto notices = store.Outbox(job.Number);
    if (!notices.empty()) std::printf("notifications\n");
    for (const OutboxRecord& r : notices)
        std::printf("  run %d  %s %s <%s>  %s%s%s\n", r.Run, Shown(r.To.Id).c_str(), Shown(r.To.Name).c_str(),
                    Shown(r.To.Mail).c_str(), r.State.c_str(), r.LastError.empty() ? "" : "  ",
                    Shown(FirstLine(r.LastError)).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // The command line is checked whole before the installation is opened.
    std::vector<std::string> words;
    znp::cmdline::Options options("kvtr42-jobs", "list [N] | show NUMBER | cancel NUMBER | rerun NUMBER | outputs [NUMBER]");
    options.Arguments("COMMAND", words, 2);
    if (!options.Parse(argc, argv)) return options.Refuse();
    if (words.empty()) return options.Refuse("no command");
    const std::string command = words[0];
    const std::string argument = words.size() > 1 ? words[1] : "";
    int limit = 20;
    if (command == "list") {
        if (words.size() > 1) {
            const auto n = znp::cmdline::ParseInteger(argument, 1, 100000);
            if (!n) return options.Refuse("list takes a count of jobs from 1 to 100000, not " + znp::cmdline::Quoted(argument));
            limit = static_cast<int>(*n);
        }
    } else if (command == "show" || command == "cancel" || command == "rerun") {
        if (words.size() != 2) return options.Refuse(command + " takes one job number");
    } else if (command != "outputs") {
        return options.Refuse("unknown command " + znp::cmdline::Quoted(command));
    }
    // The terminal's encoding comes from the locale.
    std::setlocale(LC_CTYPE, "");
    try {
        const znp::storage::DatabaseLocation where = znp::storage::ProgramDatabase();
        JobStore store(where.Location, where.Channel);
        if (command == "list") {
            std::printf("%-8s  %-10s  %-8s  %-8s  %4s  %-19s  %s\n", "job", "status", "program", "user", "runs",
                        "next run", "last result");
            for (const JobInfo& job : store.List(limit))
                std::printf("%-8s  %-10s  %-8s  %-8s  %4d  %-19s  %s\n", job.Number.c_str(), job.Status.c_str(),
                            job.ProgramId.c_str(), Shown(job.UserId).c_str(), job.RunCount,
                            Moment(job.Status == status::kRunning ? std::nullopt : job.DueAt).c_str(),
                            Shown(FirstLine(job.LastResult)).c_str());
            return 0;
        }
        if (command == "outputs") {
            std::optional<JobInfo> job;
            if (words.size() > 1) job = store.Get(JobNumber(argument));
            else if (auto newest = store.List(1); !newest.empty()) job = newest[0];
            if (!job) {
                std::fprintf(stderr, "kvtr42-jobs: no such job\n");
                return 1;
            }
            if (job->LastOk == false) {
                std::fprintf(stderr, "kvtr42-jobs: job %s failed: %s\n", job->Number.c_str(),
                             Shown(job->LastResult).c_str());
                return 1;
            }
            if (!job->LastOk) {
                std::printf("job %s is %s, not run yet (due %s)\n", job->Number.c_str(), job->Status.c_str(),
                            Moment(job->DueAt).c_str());
                return 0;
            }
            for (const std::string& file : job->Outputs) std::printf("%s\n", file.c_str());
            return 0;
        }
        const std::string number = JobNumber(argument);
        if (command == "show") {
            const auto job = store.Get(number);
            if (!job) {
                std::fprintf(stderr, "kvtr42-jobs: no job %s\n", number.c_str());
                return 1;
            }
            Show(store, *job);
            return 0;
        }
        std::string refused;
        if (command == "cancel") {
            refused = store.Cancel(number, EpochNow());
        } else if (command == "rerun") {
            refused = store.Rerun(number, EpochNow());
            if (refused.empty()) WakeRunners(WakeFolderOf(store.Path()));
        }
        if (!refused.empty()) {
            std::fprintf(stderr, "kvtr42-jobs: %s\n", Shown(refused).c_str());
            return 1;
        }
        std::printf("job %s %s\n", number.c_str(), command == "cancel" ? "cancelled" : "queued to run again");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvtr42-jobs: %s\n", Shown(e.what()).c_str());
        return 1;
    }
}
