// The programs' command lines: the shared option reading, and the programs started the way a
// person mistypes them (bad ports, a missing or foreign installation, a users file that is none).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "InstallationDb.h"
#include "PortalService.h"
#include "fixture/TestPaths.h"

using namespace znp;
namespace fs = std::filesystem;

namespace {

// ParsePort takes the whole text as decimal digits from 0 to 65535: leading zeros pass ("08080"
// gives 8080), while signs, spaces, hex, trailing letters, the empty string and values beyond
// 65535 are all refused.
TEST(CommandLine, PortsAreReadWholeOrRefused) {
    struct Case {
        const char* text;
        std::optional<int> port;
    } cases[] = {
        {"0", 0},           {"80", 80},          {"65535", 65535},         {"08080", 8080},
        {"65536", {}},      {"99999", {}},       {"abc", {}},              {"8080x", {}},
        {" 80", {}},        {"80 ", {}},         {"+80", {}},              {"-1", {}},
        {"", {}},           {"0x50", {}},        {"99999999999999999999", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(cmdline::ParsePort(c.text), c.port) << c.text;
    // With the second argument false, "0" is refused, so the "any free port" meaning of 0 is off.
    EXPECT_EQ(cmdline::ParsePort("0", false), std::nullopt) << "a port that must be named";
}

// Bounds are inclusive. 9223372036854775807 (the largest 64-bit value) passes with that high
// bound, while one more is refused instead of wrapping to a negative number; the smallest 64-bit
// value passes with a low bound equal to it. A lone sign, an exponent and a fraction are refused.
TEST(CommandLine, IntegersStayInTheirRangeWithoutWrapping) {
    struct Case {
        const char* text;
        long long low, high;
        std::optional<long long> value;
    } cases[] = {
        {"42", 0, 100, 42},
        {"-5", -10, 10, -5},
        {"101", 0, 100, {}},
        {"9223372036854775807", 0, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL},
        {"9223372036854775808", 0, 0x7fffffffffffffffLL, {}},
        {"-9223372036854775808", -0x7fffffffffffffffLL - 1, 0, -0x7fffffffffffffffLL - 1},
        {"-", -10, 10, {}},
        {"1e3", 0, 10000, {}},
        {"4.5", 0, 10, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(cmdline::ParseInteger(c.text, c.low, c.high), c.value) << c.text;
}

// Each case builds fresh Options and fresh variables, with port and count starting at 1, so no
// case sees another's values.
TEST(CommandLine, OptionsTakeTheirValuesOrSayWhatIsWrong) {
    struct Case {
        std::vector<const char*> args;
        const char* error;  // empty: accepted
    } cases[] = {
        {{"--port", "8081", "--once", "--name", "x", "a", "b"}, ""},
        {{"--port", "99999"}, "--port takes a port number from 0 (any free port) to 65535, not \"99999\""},
        {{"--port", "abc"}, "--port takes a port number from 0 (any free port) to 65535, not \"abc\""},
        {{"--port"}, "--port takes a port number"},
        {{"--count", "0"}, "--count takes a whole number from 1 to 9, not \"0\""},
        {{"--colour", "red"}, "unknown option \"--colour\""},
        {{"a", "b", "c"}, "unexpected argument \"c\""},
        {{"-x"}, "unknown option \"-x\""},
        {{"a", "-7", "-8"}, "unexpected argument \"-8\""},
        {{"--name", "\x1b[2J"}, ""},
    };
    for (const Case& c : cases) {
        int port = 1, count = 1;
        bool once = false;
        std::string name;
        std::vector<std::string> files;
        cmdline::Options options("prog", "[options]");
        options.Port("--port", port).Flag("--once", once).Text("--name", name).Integer("--count", 1, 9, count);
        // At most two positional arguments: with "a b c", "c" is the unexpected one. In "a -7 -8"
        // the "-7" is taken as the second argument, so a dash followed by digits is not read as an
        // option, and "-8" is then the surplus third argument.
        options.Arguments("FILE", files, 2);
        std::vector<const char*> argv{"prog"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const bool ok = options.Parse(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(ok, std::string(c.error).empty()) << c.args[0];
        // The error must begin with the expected text; for accepted cases the expected text is
        // empty, and find("") returns 0 whatever Error() holds.
        EXPECT_EQ(options.Error().find(c.error), 0u) << options.Error();
        // Only the first case both starts with "--port" and is accepted, so only it checks every
        // parsed value.
        if (std::string(c.args[0]) == "--port" && ok) {
            EXPECT_EQ(port, 8081);
            EXPECT_TRUE(once);
            EXPECT_EQ(name, "x");
            EXPECT_EQ(files, (std::vector<std::string>{"a", "b"}));
        }
        if (!ok) {
            // A refused parse leaves the target untouched: "--port 99999" keeps port at 1.
            EXPECT_EQ(port, 1) << "a refused value is not taken";
        }
    }
}

// ParseSeconds with a limit of 86400 accepts decimals above 0 up to the limit: ".5" and "2." pass,
// "86400" passes and "86400.5" is refused, as are signs, exponents, inf, nan, hex and surrounding
// spaces.
TEST(CommandLine, SecondsAreDecimalAboveZeroWhateverTheLocale) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"30", 30},     {"0.5", 0.5},   {".5", 0.5},    {"2.", 2},      {"86400", 86400},
        {"86400.5", {}}, {"0", {}},     {"0.0", {}},    {"-1", {}},     {"+1", {}},
        {"1e3", {}},    {"inf", {}},    {"nan", {}},    {"0x10", {}},   {" 5", {}},
        {"5 ", {}},     {"1.2.3", {}},  {".", {}},      {"", {}},       {"1,5", {}},
    };
    // A locale with a decimal comma must not change how "0.5" reads (nor make "1,5" a number).
    const std::string before = setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null when de_DE.UTF-8 is not installed; the cases then run in the current
    // locale and the trace leaves out "(de_DE)".
    const bool comma = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    for (const Case& c : cases) EXPECT_EQ(cmdline::ParseSeconds(c.text, 86400), c.seconds) << c.text << (comma ? " (de_DE)" : "");
    // The saved name is restored so later tests read numbers in the original locale; it was copied
    // into a string because the pointer setlocale returns may be overwritten by the next call.
    setlocale(LC_NUMERIC, before.c_str());
}

TEST(CommandLine, OptionsOfTheirOwnKindAreTakenInTheOrderGiven) {
    std::vector<std::string> taken;
    cmdline::Options options("prog", "[options]");
    // Value takes a description and a callback; a callback returning false refuses the text, and
    // the description is quoted in the error message.
    options.Value("--click", "a name without spaces",
                  [&](const std::string& text) {
                      if (text.find(' ') != std::string::npos) return false;
                      taken.push_back("click " + text);
                      return true;
                  })
        .Action("--list", [&] { taken.push_back("list"); });
    const char* good[] = {"prog", "--click", "a", "--list", "--click", "b"};
    ASSERT_TRUE(options.Parse(6, good)) << options.Error();
    // Callbacks run in command-line order, interleaved across the two kinds of option: click a,
    // list, click b.
    EXPECT_EQ(taken, (std::vector<std::string>{"click a", "list", "click b"}));

    const char* bad[] = {"prog", "--click", "a b"};
    // The same Options object is parsed a second time; the error concerns only this parse.
    EXPECT_FALSE(options.Parse(3, bad));
    EXPECT_EQ(options.Error(), "--click takes a name without spaces, not \"a b\"");
}

// HostParametersError accepts no arguments at all, or user, company and database together, with an
// optional whole-number window and one further argument; "-7" is a valid window, while "1x" and
// 2147483648 (one past the largest 32-bit int) are refused.
TEST(CommandLine, TheHostParameterArrayComesWholeWithAWholeWindowNumber) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{}, ""},
        {{"U01", "C01", "DEMO"}, ""},
        {{"U01", "C01", "DEMO", "-7", "ctx"}, ""},
        {{"U01"}, "USER, COMPANY and DATABASE are given together"},
        {{"U01", "C01"}, "USER, COMPANY and DATABASE are given together"},
        {{"U01", "C01", "DEMO", "1x"}, "WINDOW takes a whole number, not \"1x\""},
        {{"U01", "C01", "DEMO", "2147483648"}, "WINDOW takes a whole number, not \"2147483648\""},
    };
    // An empty string from HostParametersError means the arguments are accepted.
    for (const Case& c : cases) EXPECT_EQ(cmdline::HostParametersError(c.args), c.error) << c.args.size();
}

// --- The programs ----------------------------------------------------------------------------

struct Outcome {
    int code = -1;  // -1: killed after the time limit (the program went on running)
    std::string output;
};

// Runs Args with the environment changed by Env (an empty value unsets), standard output and
// error captured together, for at most Seconds.
Outcome RunProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                   double seconds = 10) {
    // A single pipe carries both output streams, so the captured text keeps their interleaving.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        // The child closes its copies of the pipe ends, so fds 1 and 2 are its only hold on the
        // write end.
        close(pipeFds[1]);
        for (const auto& [name, value] : env) {
            // An empty value unsets the variable: Env("") runs a program without ZNP_INSTALL.
            if (value.empty()) unsetenv(name.c_str());
            else setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so args[0] must be a path to the program; if exec fails the
        // child exits with 127.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent closes its write end so that read returns 0 once every writer is gone; otherwise
    // the loop would never end.
    close(pipeFds[1]);
    Outcome outcome;
    auto milliseconds = [] {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    // The deadline is a monotonic time in milliseconds, so with the default 10 seconds it is now
    // plus 10000 ms.
    const long long deadline = milliseconds() + static_cast<long long>(seconds * 1000);
    bool killed = false;
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        const int left = static_cast<int>(deadline - milliseconds());
        // After the deadline the child is killed once; the loop still reads until the pipe closes,
        // so output written before the kill is kept.
        if (left <= 0 && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
        // poll always waits at least 50 ms, so the loop does not spin once left has dropped to
        // zero or below; a timeout or an interrupted poll simply goes round again.
        if (poll(&p, 1, std::max(left, 50)) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        outcome.output.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Killed children and children ended by a signal both report -1; otherwise the exit status is
    // returned.
    outcome.code = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

class Programs : public ::testing::Test {
protected:
    // Each test gets its own folder: an empty foreign folder, an installation folder holding only
    // TrovaneS.ini, and a users file containing just a comment line.
    Programs() : root_(test::MakeTempFolder("kvcmdline")) {
        fs::create_directories(root_ / "foreign");  // a folder like /etc: no settings, no registry
        fs::create_directories(root_ / "installation");
        std::ofstream(root_ / "installation" / "TrovaneS.ini") << "[ProductVersion]\nVersion=1\n";
        std::ofstream(root_ / "empty-users.txt") << "; nobody\n";
    }
    ~Programs() override { fs::remove_all(root_); }

    // Every program runs without the caller's registry and installation.
    std::map<std::string, std::string> Env(const std::string& install) const {
        // ZNP_REGISTRY names a file the fixture never creates, and HOME points into the test
        // folder, so nothing from the caller's home is read.
        return {{"ZNP_INSTALL", install},
                {"ZNP_REGISTRY", (root_ / "no-registry.ini").string()},
                {"HOME", root_.string()}};
    }
    std::string Path(const char* name) const { return (root_ / name).string(); }

    fs::path root_;
};

TEST_F(Programs, ANonInstallationGetsNoDatabaseAndAClearRefusal) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* folder;  // below the test's folder; null: ZNP_INSTALL not set
        const char* says;
    } cases[] = {
        {"jobs, missing installation", {KV_JOBS_TOOL, "list"}, "missing", "missing does not exist"},
        {"jobs, foreign folder", {KV_JOBS_TOOL, "list"}, "foreign", "is no installation folder"},
        {"jobs, no ZNP_INSTALL", {KV_JOBS_TOOL, "list"}, nullptr, "ZNP_INSTALL does not name"},
        {"runner, missing installation", {KV_REPORTD, "--once"}, "missing", "does not exist"},
        {"runner, foreign folder", {KV_REPORTD, "--once"}, "foreign", "is no installation folder"},
        {"demo data, foreign folder", {KV_DEMO_DATA, "--orders", "1"}, "foreign", "is no installation folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null folder becomes an empty value, which RunProgram turns into an unset ZNP_INSTALL.
        const Outcome run = RunProgram(c.args, Env(c.folder ? Path(c.folder) : std::string()));
        EXPECT_EQ(run.code, 1) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        // These checks run after every case, so any program that creates the missing folder or
        // writes into the foreign one fails the case that did it.
        EXPECT_FALSE(fs::exists(root_ / "missing")) << "the missing installation was made";
        EXPECT_TRUE(fs::is_empty(root_ / "foreign")) << "something was made in the foreign folder";
    }
    // An installation folder is served (its database made on first use).
    const Outcome listed = RunProgram({KV_JOBS_TOOL, "list", "5"}, Env(Path("installation")));
    EXPECT_EQ(listed.code, 0) << listed.output;
    EXPECT_NE(listed.output.find("last result"), std::string::npos) << listed.output;
}

TEST_F(Programs, BadCommandLinesAreRefusedWithTheUsage) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{KV_WEBVIEWER, "--port", "99999", "--reports", "."}, "--port takes a port number from 0 (any free port) to 65535, not \"99999\""},
        {{KV_WEBVIEWER, "--port", "abc", "--reports", "."}, "not \"abc\""},
        {{KV_WEBVIEWER, "--port", "8080x", "--reports", "."}, "not \"8080x\""},
        {{KV_WEBVIEWER, "--reports", ".", "--port"}, "--port takes a port number"},
        {{KV_WEBVIEWER, "--verbose"}, "unknown option \"--verbose\""},
        {{KV_APPSERVER_PROGRAM, "--port", "99999"}, "not \"99999\""},
        {{KV_APPSERVER_PROGRAM, "--port", "abc"}, "not \"abc\""},
        {{KV_APPSERVER_PROGRAM, "--threads", "0"}, "--threads takes a whole number from 1 to 4096"},
        {{KV_APPSERVER_PROGRAM, "--threads", "4097"}, "--threads takes a whole number from 1 to 4096"},
        {{KV_APPSERVER_PROGRAM, "--address"}, "--address takes a value"},
        {{KV_PORTALSERVICE, "--port", "99999"}, "not \"99999\""},
        {{KV_PORTALSERVICE, "--port", "abc"}, "not \"abc\""},
        {{KV_PORTALSERVICE, "users-a.txt", "users-b.txt"}, "unexpected argument \"users-b.txt\""},
        {{KV_PORTALSERVICE, "--verbose"}, "unknown option \"--verbose\""},
        {{KV_DEMO_DATA, "--orders", "ten"}, "--orders takes a whole number from 0 to 50000000"},
        {{KV_DEMO_DATA, "--orders", "50000001"}, "--orders takes a whole number from 0 to 50000000"},
        {{KV_DEMO_DATA, "--seed", "-1"}, "--seed takes a whole number from 0"},
        {{KV_JOBS_TOOL}, "no command"},
        {{KV_JOBS_TOOL, "list", "abc"}, "list takes a count of jobs from 1 to 100000, not \"abc\""},
        {{KV_JOBS_TOOL, "list", "0"}, "list takes a count"},
        {{KV_JOBS_TOOL, "list", "5", "6"}, "unexpected argument \"6\""},
        {{KV_JOBS_TOOL, "list", "--all"}, "unknown option \"--all\""},
        {{KV_JOBS_TOOL, "show"}, "show takes one job number"},
        {{KV_JOBS_TOOL, "frobnicate", "1"}, "unknown command \"frobnicate\""},
        {{KV_REPORTD}, "give --once or --serve"},
        {{KV_REPORTD, "--once", "--serve"}, "--once and --serve exclude each other"},
        {{KV_REPORTD, "--serve", "--poll", "abc"}, "--poll takes a number of seconds above 0 and at most 86400, not \"abc\""},
        {{KV_REPORTD, "--serve", "--poll", "0"}, "--poll takes a number of seconds"},
        {{KV_REPORTD, "--serve", "--poll", "-1"}, "--poll takes a number of seconds"},
        {{KV_REPORTD, "--serve", "--lease", "nan"}, "--lease takes a number of seconds"},
        {{KV_REPORTD, "--serve", "--lease", "1e3"}, "--lease takes a number of seconds"},
        {{KV_REPORTD, "--serve", "--job-timeout", "604801"}, "--job-timeout takes a number of seconds above 0 and at most 604800"},
        {{KV_REPORTD, "--serve", "--modules"}, "--modules takes a value"},
        {{KV_REPORTD, "--once", "--jbos", "2"}, "unknown option \"--jbos\""},
        {{KV_REPORTD, "--once", "now"}, "unexpected argument \"now\""},
        {{KV_HOSTSHELL, "--execute", "two"}, "--execute takes a whole number (the mode), not \"two\""},
        {{KV_HOSTSHELL, "--execute", "99999999999"}, "--execute takes a whole number"},
        {{KV_HOSTSHELL, "--value", "rg04"}, "--value takes NAME=VALUE, not \"rg04\""},
        {{KV_HOSTSHELL, "--value", "=1"}, "--value takes NAME=VALUE"},
        {{KV_HOSTSHELL, "--click"}, "--click takes a button's name"},
        {{KV_HOSTSHELL, "--shwo"}, "unknown option \"--shwo\""},
        {{KV_HOSTSHELL, "U01", "C01"}, "USER, COMPANY and DATABASE are given together"},
        {{KV_HOSTSHELL, "U01", "C01", "DEMO", "main"}, "WINDOW takes a whole number, not \"main\""},
        {{KV_HOSTSHELL, "U01", "C01", "DEMO", "0", "host", "more"}, "unexpected argument \"more\""},
        {{KV_GUI, "--screenshot", "shots"}, "unknown option \"--screenshot\""},
        {{KV_GUI, "--plugin"}, "--plugin takes a value"},
        {{KV_GUI, "U01"}, "USER, COMPANY and DATABASE are given together"},
        {{KV_GUI, "U01", "C01", "DEMO", "1x"}, "WINDOW takes a whole number, not \"1x\""},
    };
    for (const Case& c : cases) {
        std::string line = fs::path(c.args[0]).filename().string();
        for (size_t i = 1; i < c.args.size(); ++i) line += " " + c.args[i];
        SCOPED_TRACE(line);
        const Outcome run = RunProgram(c.args, Env(Path("installation")));
        // Each refusal must exit with kUsageExit, name the fault, and print a usage line that
        // starts with the program's file name followed by a space.
        EXPECT_EQ(run.code, cmdline::kUsageExit) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("usage: " + fs::path(c.args[0]).filename().string() + " "), std::string::npos) << run.output;
        // "listening" in the output would mean the program started serving in spite of the bad
        // command line.
        EXPECT_EQ(run.output.find("listening"), std::string::npos) << "started on another port: " << run.output;
    }
    // Checked once after all cases: no refused command line may have created the installation's
    // database.
    EXPECT_FALSE(fs::exists(root_ / "installation" / "kvtr42.db")) << "a refused command line opened the installation";
}

TEST_F(Programs, CommandLinesThatAreRightAreTaken) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;  // what the program did after reading its command line
    } cases[] = {
        // Fractions of a second, several module folders, options in any order.
        {{KV_REPORTD, "--poll", "0.5", "--modules", "/nonexistent-a", "--lease", "2", "--once", "--modules", "/nonexistent-b",
          "--job-timeout", "60"},
         0, "0 job(s) run"},
        {{KV_JOBS_TOOL, "list", "00005"}, 0, "last result"},
        // The host parameter array with a negative window number reaches the loading of the plug-in.
        {{KV_HOSTSHELL, "--plugin", "/nonexistent/Kvtr42C.so", "--execute", "-1", "--value", "a=b=c", "U01", "C01", "DEMO", "-7",
          "ctx"},
         1, "cannot load /nonexistent/Kvtr42C.so"},
    };
    // Every case has at least two arguments, so args[1] is always present for the trace.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Outcome run = RunProgram(c.args, Env(Path("installation")));
        // The host shell case must get past its command line and fail only when loading the
        // plug-in, which gives 1 with no usage text.
        EXPECT_EQ(run.code, c.code) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("usage: "), std::string::npos) << run.output;
    }
}

TEST_F(Programs, ThePortalRefusesAUsersFileThatIsNone) {
    struct Case {
        std::string file;
        const char* says;
    } cases[] = {
        {Path("foreign"), "is no users file"},
        {Path("no-such-file.txt"), "is no users file"},
        {"/dev/zero", "is no users file"},
        {Path("empty-users.txt"), "holds no user"},
    };
    // A folder, a missing file, /dev/zero and a file containing only a comment must each exit 1
    // with their own message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome run = RunProgram({KV_PORTALSERVICE, c.file}, Env(Path("installation")));
        EXPECT_EQ(run.code, 1) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

// One POST to the portal over a plain socket; true when an answer came.
bool PostToPortal(int port, const std::string& body) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    // Content-Length matches the body, and Connection: close means the answer is ended by the
    // server closing the socket.
    const std::string request = "POST /portal?method=PORTAL.getAllUser HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    bool ok = write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size());
    char buffer[4096];
    // One read returning any bytes counts as an answer; the whole response is not read.
    ok = ok && read(fd, buffer, sizeof buffer) > 0;
    close(fd);
    return ok;
}

TEST(PortalService, KeepsOnlyTheLatestRequestBodies) {
    portal::PortalService service(std::vector<portal::User>{{"P1", "One"}});
    const int port = service.Start();
    // Of 80 bodies (0 to 79), kept must hold the last kKeptRequests in order, oldest first; a
    // front of 48 means 79 - 48 + 1 = 32 are kept.
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(PostToPortal(port, "<Request n=\"" + std::to_string(i) + "\"/>"));
    const std::vector<std::string> kept = service.Requests();
    ASSERT_EQ(kept.size(), portal::PortalService::kKeptRequests);
    EXPECT_EQ(kept.back(), "<Request n=\"79\"/>") << "the latest one is kept";
    EXPECT_EQ(kept.front(), "<Request n=\"48\"/>");
}

}  // namespace
