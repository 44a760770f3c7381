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
// (the locale's character set), a character it cannot show as "?". In the list, a last result of
// several lines shows its first line followed by " ...", so every job stays one row of the table.
// Exit code 0, 1 for a refused command or an installation that is none (ZNP_INSTALL not set,
// missing, or a folder without settings and registry: no database is made there), 2 for a command
// line that is not one of the above.
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CommandLine.h"
#include "InstallationDb.h"
#include "JobSchedule.h"
#include "JobStore.h"
#include "RunnerWake.h"
#include "ServerDatabase.h"

namespace {

using namespace znp::report;

// A stored text (code page 936) in the terminal's encoding.
std::string Shown(const std::string& text) {
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (ascii) return text;
    static const std::string codeset = [] {
        const char* set = nl_langinfo(CODESET);
        return std::string(set && *set ? set : "UTF-8");
    }();
    iconv_t cd = iconv_open(codeset.c_str(), "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return text;
    std::string out;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, o - buffer);
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // A character the terminal cannot show, or a broken byte: one "?" for it.
            out += '?';
            const bool pair = static_cast<unsigned char>(*in) >= 0x81 && inLeft >= 2 && errno == EILSEQ &&
                              static_cast<unsigned char>(in[1]) >= 0x40;
            in += pair ? 2 : 1;
            inLeft -= pair ? 2 : 1;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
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

int Usage(const std::string& why = "") {
    if (!why.empty()) std::fprintf(stderr, "kvtr42-jobs: %s\n", why.c_str());
    std::fprintf(stderr, "usage: kvtr42-jobs list [N] | show NUMBER | cancel NUMBER | rerun NUMBER | outputs [NUMBER]\n");
    return znp::cmdline::kUsageExit;
}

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
    if (argc < 2) return Usage();
    // The terminal's encoding comes from the locale.
    std::setlocale(LC_CTYPE, "");
    const std::string command = argv[1];
    // The command line is checked whole before the installation is opened.
    int limit = 20;
    if (command == "list") {
        if (argc > 3) return Usage("list takes at most one count");
        if (argc == 3) {
            const auto n = znp::cmdline::ParseInteger(argv[2], 1, 100000);
            if (!n) return Usage(std::string("list takes a count of jobs from 1 to 100000, not \"") + argv[2] + "\"");
            limit = static_cast<int>(*n);
        }
    } else if (command == "outputs") {
        if (argc > 3) return Usage("outputs takes at most one job number");
    } else if (command == "show" || command == "cancel" || command == "rerun") {
        if (argc != 3) return Usage(command + " takes one job number");
    } else {
        return Usage("unknown command \"" + command + "\"");
    }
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
            if (argc == 3) job = store.Get(JobNumber(argv[2]));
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
        const std::string number = JobNumber(argv[2]);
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
        } else {
            return Usage();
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
