// The server module of the program "TESTJ" as the job-runner tests load it: condition 1 says what
// the run does ("ok", "raise", "crash", "pause:MS" waits MS milliseconds first, "sleep-once:MARKER"
// sleeps 30 s unless MARKER exists, creating it first). A run that gets through writes every condition value, one line each, to
// "<ZNP_INSTALL>/Reports/TESTJ-<report number>.txt", appends "<job> <report number>" to
// "<ZNP_INSTALL>/runs.log" and names the report in its status text.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "Kvtr42C/SvrController.h"

namespace {

std::string Text(const znp::Variant& value) {
    if (!value.IsArray()) return znp::VarToStr(value);
    std::string text;
    for (int i = value.LowBound(); i <= value.HighBound(); ++i) text += (i > value.LowBound() ? "|" : "") + Text(value[i]);
    return text;
}

class TestController : public znp::TSvrController {
public:
    void Run(const znp::Variant& params) override {
        const znp::Variant& values = params[5];
        const std::string mode = znp::VarToStr(values[values.LowBound()]);
        const std::string install = getenv("ZNP_INSTALL") ? getenv("ZNP_INSTALL") : "/tmp";
        if (mode == "raise") {
            status_ = u"module status before failing";
            throw znp::Exception("TESTJ: no rows for these conditions");
        }
        if (mode == "crash") {
            // A crash as a module without a handler of its own meets it, also under a sanitizer
            // that would otherwise catch the signal and exit with a report.
            std::signal(SIGSEGV, SIG_DFL);
            std::raise(SIGSEGV);
        }
        if (mode.rfind("pause:", 0) == 0) usleep(static_cast<useconds_t>(std::stoi(mode.substr(6)) * 1000));
        if (mode.rfind("sleep-once:", 0) == 0) {
            const std::string marker = mode.substr(11);
            if (!std::filesystem::exists(marker)) {
                std::ofstream(marker) << "slept\n";
                sleep(30);
            }
        }
        const std::string job = znp::VarToStr(params[0]);
        const std::string report = znp::VarToStr(params[8]);
        std::filesystem::create_directories(install + "/Reports");
        const std::string path = install + "/Reports/TESTJ-" + report + ".txt";
        std::ofstream out(path);
        for (int i = values.LowBound(); i <= values.HighBound(); ++i) out << Text(values[i]) << "\n";
        out.close();
        const std::string line = job + " " + report + "\n";
        const int fd = open((install + "/runs.log").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (fd >= 0) {
            (void)!write(fd, line.data(), line.size());
            close(fd);
        }
        status_ = znp::Variant(std::string("报表已产生: ") + path).AsWide();
    }
    std::u16string MessageText() override { return status_; }
    void Free() override { delete this; }

private:
    ~TestController() override = default;
    std::u16string status_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) znp::TSvrController* GetSvrController() { return new TestController; }
