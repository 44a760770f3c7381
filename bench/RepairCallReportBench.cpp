// repaircall_report_bench [--orders N[,N...]] [--folder DIR] [--full] [--xlsx] [--viewer-seconds S]
//
// For each order count: generates the orders (seed 42) into DIR/bench-N.db unless it is there,
// then measures
//   - the report without details written as CSV (the rows streamed through the same query and
//     writer as the server module) against `sqlite3 -csv` running the same SELECT into a file;
//   - with --full, the report with all three outputs (PDF, HTML, CSV);
//   - with --xlsx, the report as the Excel workbook alone (its sheets and size);
//   - the peak resident memory of each report run (the peak is reset before it);
// and finally the web viewer: requests per second for a cached report page on loopback.
#include <httplib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CommandLine.h"
#include "DemoData.h"
#include "RepairCallReport.h"
#include "RepairCallTables.h"
#include "ReportQuery.h"
#include "ReportViewer.h"

namespace fs = std::filesystem;
using namespace znp;

namespace {

// A monotonic clock, in seconds. Seconds(start) gives the time passed since that value.
double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
double Seconds(double start) { return Now() - start; }

// On Linux, writing "5" to clear_refs resets the process's peak resident size (VmHWM), so the next
// reading covers only what follows.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Reads the VmHWM line of /proc/self/status; atol skips the spaces after the label and stops at "
// kB". The result is -1 when no such line exists.
long PeakMemoryKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Fills slots 1 to 10 of the array, with slots 1, 2, 3 and 5 sharing one three-element entry, and
// hands the array to ReadConditions together with the layout.
repaircalls::ReportConditions AllOrders(const std::string& layout) {
    Variant v = Variant::Array(1, 10);
    const std::string range(1, '\x04');
    for (int i : {1, 2, 3, 5}) v[i] = Variant::ArrayOf({range, "", ""});
    v[4] = Variant::ArrayOf({1, ""});
    v[6] = Variant::ArrayOf({std::string(1, '\x05')});
    v[7] = Variant::ArrayOf({4, ""});
    v[8] = Variant::ArrayOf({9, ""});
    v[9] = Variant::ArrayOf({9, ""});
    v[10] = "N";
    return repaircalls::ReadConditions(v, layout);
}

void Report(const std::string& dbPath, long orders, const fs::path& folder, bool full, bool xlsx) {
    storage::Database db(dbPath);
    repaircalls::ReportRun run;
    // Layout "B" is also the layout whose query is rebuilt for sqlite3 below.
    run.Conditions = AllOrders("B");
    run.Folder = (folder / "out").string();
    // A fixed day, so every run reports against the same date.
    run.Today = "20261213";
    run.BaseName = "bench-" + std::to_string(orders);
    // Only the third output, CSV, is on here; the printed line labels it "report CSV".
    run.Outputs = repaircalls::ReportOutputs{false, false, true, false};

    // The peak is reset right before the run and read right after it, so the figure belongs to
    // this report alone. The sqlite3 run that follows is a separate process and does not count.
    ResetPeakMemory();
    double start = Now();
    auto result = repaircalls::RunReport(db, run);
    const double ours = Seconds(start);
    const long peak = PeakMemoryKb();

    // The same SQL the report runs, so the comparison sets the report's CSV writing against
    // sqlite3's own output of the same rows.
    const std::string sql = repaircalls::BuildOrderQuery(run.Conditions).Sql;
    const std::string cliOut = (folder / "out" / ("sqlite3-" + std::to_string(orders) + ".csv")).string();
    const std::string command = "sqlite3 -csv '" + dbPath + "' \"" + sql + "\" > '" + cliOut + "'";
    start = Now();
    // A nonzero return code only adds " (FAILED)" to the line; the ratio is still printed. For
    // example, 1.2 s against 0.8 s prints ratio 1.50.
    const int rc = std::system(command.c_str());
    const double cli = Seconds(start);
    std::printf("orders %8ld  report CSV %.3f s (%ld rows, peak RSS %ld kB)  sqlite3 -csv %.3f s%s  ratio %.2f  sizes %ju / %ju bytes\n",
                orders, ours, result.Orders, peak, cli, rc ? " (FAILED)" : "", ours / cli,
                static_cast<std::uintmax_t>(fs::file_size(result.Csv)), static_cast<std::uintmax_t>(fs::file_size(cliOut)));
    // With --full, the report is run with PDF alone, then HTML alone, then with the default
    // ReportOutputs. The line printed for that last run labels it PDF+HTML+CSV.
    if (full) {
        for (const auto& [name, outputs] : {std::pair{"PDF", repaircalls::ReportOutputs{true, false, false, false}},
                                           std::pair{"HTML", repaircalls::ReportOutputs{false, true, false, false}}}) {
            run.Outputs = outputs;
            // Each run gets its own base name, such as "bench-100000-PDF", so the runs do not
            // overwrite each other's files.
            run.BaseName = "bench-" + std::to_string(orders) + "-" + name;
            ResetPeakMemory();
            start = Now();
            repaircalls::RunReport(db, run);
            std::printf("orders %8ld  report %s only %.3f s (peak RSS %ld kB)\n", orders, name, Seconds(start), PeakMemoryKb());
        }
        run.BaseName = "bench-" + std::to_string(orders);
        run.Outputs = repaircalls::ReportOutputs{};
        // The name is reset first and then suffixed, giving, for example, "bench-100000-full"
        // rather than "bench-100000-HTML-full".
        run.BaseName += "-full";
        ResetPeakMemory();
        start = Now();
        result = repaircalls::RunReport(db, run);
        std::printf("orders %8ld  report PDF+HTML+CSV %.3f s (peak RSS %ld kB; PDF %ju bytes, HTML %ju bytes)\n", orders,
                    Seconds(start), PeakMemoryKb(), static_cast<std::uintmax_t>(fs::file_size(result.Pdf)),
                    static_cast<std::uintmax_t>(fs::file_size(result.Html)));
    }
    if (xlsx) {
        // Only the fifth flag is on; the printed line calls this output XLSX.
        run.Outputs = repaircalls::ReportOutputs{false, false, false, false, true};
        run.BaseName = "bench-" + std::to_string(orders) + "-XLSX";
        ResetPeakMemory();
        start = Now();
        result = repaircalls::RunReport(db, run);
        std::printf("orders %8ld  report XLSX only %.3f s (peak RSS %ld kB; %ju bytes)\n", orders, Seconds(start), PeakMemoryKb(),
                    static_cast<std::uintmax_t>(fs::file_size(result.Xlsx)));
    }
    // Flushes after each order count, so its lines appear before the next, longer count starts,
    // even when the output is piped.
    std::fflush(stdout);
}

// Writes one 200-row page and serves its folder. Four keep-alive clients then fetch that page for
// the given number of seconds.
void Viewer(const fs::path& folder, double seconds) {
    fs::create_directories(folder / "web");
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><table>";
    for (int i = 0; i < 200; ++i) page += "<tr><td>RM01-20260105" + std::to_string(100 + i) + "</td><td>row</td></tr>";
    page += "</table></body></html>";
    // The file name equals the MainTable value of the request path below, so each request asks for
    // this page.
    std::ofstream(folder / "web" / "KVTR4200000001000000010001B.html") << page;
    webviewer::ReportViewer viewer((folder / "web").string());
    // Bound to port 0; the returned port is the one the clients connect to.
    const int port = viewer.Bind("127.0.0.1", 0);
    std::thread server([&] { viewer.Listen(); });
    while (!viewer.Running()) usleep(5000);
    const std::string path =
        "/Server/ReportView.aspx?UserID=U01&CompanyID=C01&DbName=DEMO&Culture=zh-CHS&ReportID=KVTR42&ExtName=B"
        "&MainTable=KVTR4200000001000000010001B&IsPageBreak='N'&SendKey=20261213101010";
    std::atomic<long> done{0}, failed{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    const int threads = 4;
    const double start = Now();
    for (int t = 0; t < threads; ++t)
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            while (!stop) {
                auto answer = client.Get(path.c_str());
                // A request counts as done only with status 200 and a body exactly the length of
                // the page; anything else counts as failed.
                if (answer && answer->status == 200 && answer->body.size() == page.size())
                    ++done;
                else
                    ++failed;
            }
        });
    // The stop flag is only checked between requests, so requests in flight finish. The elapsed
    // time is taken after the joins and includes them.
    usleep(static_cast<useconds_t>(seconds * 1e6));
    stop = true;
    for (auto& c : clients) c.join();
    const double elapsed = Seconds(start);
    // The server thread is joined only after Stop.
    viewer.Stop();
    server.join();
    // For example, 60,000 requests in 3.00 s print 20000 requests/s.
    std::printf("web viewer: %ld requests in %.2f s with %d keep-alive clients = %.0f requests/s (%ld failed, page %zu bytes)\n",
                done.load(), elapsed, threads, done / elapsed, failed.load(), page.size());
}

}  // namespace

// Defaults: 100,000 and 1,000,000 orders, the folder kvtr42-bench in the temporary directory, and
// 3 s of viewer load.
int main(int argc, char** argv) {
    std::vector<long> counts = {100000, 1000000};
    fs::path folder = fs::temp_directory_path() / "kvtr42-bench";
    bool full = false, xlsx = false;
    double viewerSeconds = 3;
    std::string folderText = folder.string();
    znp::cmdline::Options options("repaircall_report_bench",
                                  "[--orders N[,N...]] [--folder DIR] [--full] [--xlsx] [--viewer-seconds S]");
    // Clears the defaults and then takes each comma-separated item in the range 1 to 50,000,000.
    // For example, "1000,20000" gives {1000, 20000}. One bad item refuses the whole option, and an
    // empty list is refused too.
    options.Value("--orders", "order counts from 1 to 50000000, separated by commas",
                  [&counts](const std::string& text) {
                      counts.clear();
                      std::stringstream list(text);
                      for (std::string n; std::getline(list, n, ',');) {
                          const auto count = znp::cmdline::ParseInteger(n, 1, 50'000'000);
                          if (!count) return false;
                          counts.push_back(static_cast<long>(*count));
                      }
                      return !counts.empty();
                  })
        .Text("--folder", folderText)
        .Flag("--full", full)
        .Flag("--xlsx", xlsx)
        .Value("--viewer-seconds", "a number of seconds up to 3600 (0: no viewer run)",
               [&viewerSeconds](const std::string& text) {
                   // "0" is taken directly and turns the viewer run off; any other text goes
                   // through ParseSeconds with a 3600 s cap.
                   const auto seconds = text == "0" ? std::optional<double>(0) : znp::cmdline::ParseSeconds(text, 3600);
                   if (seconds) viewerSeconds = *seconds;
                   return seconds.has_value();
               });
    if (!options.Parse(argc, argv)) return options.Refuse();
    // The parsed text replaces the default folder only after Parse has succeeded.
    folder = folderText;
    fs::create_directories(folder);
    for (long n : counts) {
        const std::string db = (folder / ("bench-" + std::to_string(n) + ".db")).string();
        // A database already present is reused, so generation happens once per count and never
        // enters the report times. The data is generated with seed 42.
        if (!fs::exists(db)) {
            const double start = Now();
            storage::Database generate(db);
            repaircalls::GenerateDemoData(generate, {n, 42});
            std::printf("generated %ld orders in %.1f s\n", n, Seconds(start));
        }
        Report(db, n, folder, full, xlsx);
    }
    // The viewer runs once, after every order count, and is skipped when the seconds are 0.
    if (viewerSeconds > 0) Viewer(folder, viewerSeconds);
    return 0;
}
