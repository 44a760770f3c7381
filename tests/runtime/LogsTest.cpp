/*
 * Checks the alert logs: which folder and file name a line goes to, its stamp, how each kind of
 * error report is laid out, and that failures return false instead of throwing. Each test sets the
 * installation paths with SetTrovane on the InstallationTest fixture, calls a writer and reads the
 * file back. Every expected stamp assumes the clock time set by the fixture or by a FixedClock.
 * The last tests check that a link or FIFO at the log path is refused, and that a writer kept open
 * reopens its file by name.
 */
#include "runtime/Logs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ios>
#include <system_error>
#include <vector>

#include "runtime/TrovaneIniTestSupport.h"

using namespace znp;
using namespace znp::testing;

namespace {

class LogsTest : public InstallationTest {
protected:
    // Log files sit in a Log folder below the installation path that Mid() gives.
    std::string LogFile(const std::string& name) const { return Mid() + "/Log/" + name; }
};

// Splits text into lines at each '\n' and drops the breaks. Text after the last break is not
// returned and fails the check below, so every line must end with a break. Empty text gives no
// lines and passes.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(start, text.size()) << "the last line has no line break";
    return lines;
}

}  // namespace

TEST_F(LogsTest, AlertLineGoesToTheDailyFileOfTheInstallationAndCreatesTheLogFolder) {
    SetTrovane("ClientPath", Mid());
    // The installation folder does not exist yet, so the write must create it along with its Log
    // folder.
    ASSERT_FALSE(FileExists(Mid()));

    // The third argument "D" picks one file per day, which puts a full date in the file name.
    EXPECT_TRUE(WriteAlertLog("libstrs", "LINE[115] x", "D"));

    EXPECT_EQ(ReadTextFile(LogFile("Alert_libstrs_20240105.log")), "[2024/01/05 14:03:07:045] LINE[115] x\n");
}

TEST_F(LogsTest, EveryCallAppendsOneLine) {
    SetTrovane("ClientPath", Mid());
    ASSERT_TRUE(WriteAlertLog("libstrs", "first"));
    ASSERT_TRUE(WriteAlertLog("libstrs", "second"));

    EXPECT_EQ(Lines(ReadTextFile(LogFile("Alert_libstrs_20240105.log"))),
              (std::vector<std::string>{"[2024/01/05 14:03:07:045] first", "[2024/01/05 14:03:07:045] second"}));
}

// The period letter picks the date part of the name: D gives a full date, M the year and month, Y
// the year. W, lower-case d and an empty period all fall back to daily. A name with a dot, such as
// upd.txt, gets no .log added.
TEST_F(LogsTest, FileNameFollowsPeriodAndName) {
    SetTrovane("ClientPath", Mid());
    struct Case {
        const char* name;
        const char* period;
        const char* file;
    } cases[] = {
        {"libstrs", "D", "Alert_libstrs_20240105.log"},
        {"libstrs", "M", "Alert_libstrs_202401.log"},
        {"libstrs", "Y", "Alert_libstrs_2024.log"},
        {"libstrs", "W", "Alert_libstrs_20240105.log"},
        {"libstrs", "", "Alert_libstrs_20240105.log"},
        {"libstrs", "d", "Alert_libstrs_20240105.log"},
        {"upd.txt", "D", "Alert_upd.txt_20240105"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.period);
        // The computed name and the file that a write actually creates are both checked against
        // the same expected path.
        EXPECT_EQ(AlertLogFileName(Mid(), c.name, c.period), LogFile(c.file));
        EXPECT_TRUE(WriteAlertLog(c.name, "x", c.period));
        EXPECT_TRUE(FileExists(LogFile(c.file)));
    }
}

// An empty ClientPath falls back to ServerPath. With both empty, the log goes to the Log folder
// beside the program, which is Root()/bin here.
TEST_F(LogsTest, AlertLogFallsBackToServerPathThenToTheProgramFolder) {
    SetTrovane("ClientPath", "");
    SetTrovane("ServerPath", Root() + "/Srv");
    EXPECT_TRUE(WriteAlertLog("libstrs", "server"));
    EXPECT_TRUE(FileExists(Root() + "/Srv/Log/Alert_libstrs_20240105.log"));

    SetTrovane("ServerPath", "");
    EXPECT_TRUE(WriteAlertLog("libstrs", "program"));
    EXPECT_EQ(ReadTextFile(Root() + "/bin/Log/Alert_libstrs_20240105.log"), "[2024/01/05 14:03:07:045] program\n");
}

TEST_F(LogsTest, ModuleUpdateLogsBesideTheProgramWhateverTheInstallationSays) {
    SetTrovane("ClientPath", Mid());
    // WriteProgramAlertLog ignores ClientPath: its file goes beside the program, and no Log folder
    // appears in the installation.
    EXPECT_TRUE(WriteProgramAlertLog("ZARiviZuzuNewFileU", "Read Upgrader Registry Error"));
    EXPECT_TRUE(FileExists(Root() + "/bin/Log/Alert_ZARiviZuzuNewFileU_20240105.log"));
    EXPECT_FALSE(FileExists(Mid() + "/Log"));
}

TEST_F(LogsTest, StampOfFileAndLineAgreeWhenTheTimeRoundsIntoTheNextDay) {
    SetTrovane("ClientPath", Mid());
    // The clock is set 0.4 ms before the end of a day, so the stamp rounds to 00:00:00:000 of the
    // next day. The file name must come from that same rounded time and not from the unrounded
    // day.
    FixedClock lastMoment(OleDate(2024, 1, 5) + (86400.0 - 0.0004) / 86400.0);
    EXPECT_TRUE(WriteAlertLog("libstrs", "x"));
    EXPECT_EQ(ReadTextFile(LogFile("Alert_libstrs_20240106.log")), "[2024/01/06 00:00:00:000] x\n");
}

TEST_F(LogsTest, UnwritableLogGivesFalseAndRaisesNothing) {
    // The installation folder is a file: no Log folder can be made below it.
    WriteTextFile(Mid(), "not a folder");
    SetTrovane("ClientPath", Mid());
    EXPECT_FALSE(WriteAlertLog("libstrs", "x"));
    EXPECT_FALSE(WriteGeneratorLog("x"));
    // ReportError is called with no exception against a log that cannot be opened, and it must not
    // throw.
    EXPECT_NO_THROW(ReportError(nullptr, "t", "m"));
}

// The generator log always uses the name Alert_TKORPGenerator. It goes in the installation's Log
// folder, or below Root()/tmp when ClientPath is empty.
TEST_F(LogsTest, GeneratorLogUsesTheInstallationThenTheTemporaryFolder) {
    SetTrovane("ClientPath", Mid());
    EXPECT_EQ(GeneratorLogFileName(), LogFile("Alert_TKORPGenerator_20240105.log"));
    EXPECT_TRUE(WriteGeneratorLog("text"));
    EXPECT_EQ(ReadTextFile(LogFile("Alert_TKORPGenerator_20240105.log")), "[2024/01/05 14:03:07:045] text\n");

    SetTrovane("ClientPath", "");
    EXPECT_TRUE(WriteGeneratorLog("no installation"));
    EXPECT_TRUE(FileExists(Root() + "/tmp/Log/Alert_TKORPGenerator_20240105.log"));
}

// No ClientPath is set in this test, and the result is the same fallback as an empty one.
TEST_F(LogsTest, GeneratorLogWithoutRegistryKeyUsesTheTemporaryFolder) {
    EXPECT_TRUE(WriteGeneratorLog("x"));
    EXPECT_TRUE(FileExists(Root() + "/tmp/Log/Alert_TKORPGenerator_20240105.log"));
}

namespace {

// A rule is thirty-four dashes. A report's first line is two rules around " on <title> ", or just
// the two rules joined when the title is blank.
const std::string kRule(34, '-');
const std::string kStamp = "[2024/01/05 14:03:07:045] ";

// The report as the file holds it: each line stamped and ended by a line break.
std::string Stamped(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += kStamp + line + "\n";
    return text;
}

}  // namespace

// Each case lists the report lines without their stamps, and Stamped adds them. A database error
// gives one numbered line per sub-error plus their count. A system_error and an ios_base::failure
// are reported as EWin32Error and EInOutError with their codes. Any other exception gives its
// class name and message. The programmer message is trimmed, and it is left out when blank.
TEST_F(LogsTest, ErrorReportOfEachKindOfError) {
    SetTrovane("ClientPath", Mid());
    const EDBEngineError db("db", {{11, "first"}, {22, "second"}, {33, "third"}});
    // The message holds $ and %d so that any use of it as a format would change it; it must appear
    // exactly as written.
    const EConvertError convert("'$zz' is not a valid integer value %d");
    const std::system_error system(std::error_code(13, std::system_category()), "denied");
    const std::ios_base::failure io("io broke", std::error_code(5, std::generic_category()));

    struct Case {
        const char* what;
        const std::exception* error;
        std::string title;
        std::string programmer;
        std::vector<std::string> lines;
    } cases[] = {
        {"database error, three sub-errors, programmer message", &db, "T", "  note  ",
         {kRule + " on T " + kRule, "讯息信息:", "EDBEngineError Error 01: Code: 11, Message: first",
          "EDBEngineError Error 02: Code: 22, Message: second", "EDBEngineError Error 03: Code: 33, Message: third",
          "ErrorMessage Count: 3", "Programer Message: note"}},
        {"database error without programmer message", &db, "T", " ",
         {kRule + " on T " + kRule, "讯息信息:", "EDBEngineError Error 01: Code: 11, Message: first",
          "EDBEngineError Error 02: Code: 22, Message: second", "EDBEngineError Error 03: Code: 33, Message: third",
          "ErrorMessage Count: 3"}},
        {"any other error: class name, message not used as a format", &convert, "T", "",
         {kRule + " on T " + kRule, "讯息信息:",
          "Exception is EConvertError\r\nMessage 01: '$zz' is not a valid integer value %d", "ErrorMessage Count: 1"}},
        {"operating-system error", &system, "T", "",
         {kRule + " on T " + kRule, "讯息信息:",
          "EWin32Error Error 01: Code: 13, Message: " + std::string(system.what()), "ErrorMessage Count: 1"}},
        {"input/output error", &io, "T", "",
         {kRule + " on T " + kRule, "讯息信息:", "EInOutError Error 01: Code: 5, Message: " + std::string(io.what()),
          "ErrorMessage Count: 1"}},
        {"no error, blank title", nullptr, "  ", "解析 Sa 时发生错误!",
         {kRule + kRule, "Programer Message: 解析 Sa 时发生错误!"}},
        {"no error, nothing else", nullptr, "", "", {kRule + kRule}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Log folder is removed before each case so the file holds only that case's report.
        std::filesystem::remove_all(Mid() + "/Log");
        ReportError(c.error, c.title, c.programmer);
        EXPECT_EQ(ReadTextFile(LogFile("Alert_TKORPGenerator_20240105.log")), Stamped(c.lines));
    }
}

// Two symlinks point at a file outside the Log folder, and a FIFO sits at a third log name. Each
// write must return false, and the linked file must keep its single line.
TEST_F(LogsTest, APlantedLinkOrFifoAtTheLogPathIsNotWrittenThrough) {
    SetTrovane("ClientPath", Mid());
    std::filesystem::create_directories(Mid() + "/Log");
    const std::string victim = Root() + "/victim.txt";
    WriteTextFile(victim, "keep\n");
    ASSERT_EQ(symlink(victim.c_str(), LogFile("Alert_libstrs_20240105.log").c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), LogFile("Alert_TKORPGenerator_20240105.log").c_str()), 0);
    ASSERT_EQ(mkfifo(LogFile("Alert_pipe_20240105.log").c_str(), 0600), 0);

    EXPECT_FALSE(WriteAlertLog("libstrs", "x"));
    EXPECT_FALSE(WriteGeneratorLog("x"));
    EXPECT_FALSE(WriteAlertLog("pipe", "x")) << "a FIFO without a reader neither blocks nor takes the line";
    EXPECT_EQ(ReadTextFile(victim), "keep\n");
}

TEST_F(LogsTest, GeneratorLogWithoutInstallationOrTemporaryFolderGoesToAFolderOfTheUsersOwn) {
    // TMPDIR is emptied so the temporary-folder fallback is unavailable and XDG_RUNTIME_DIR
    // decides where the log goes.
    EnvVar noTemp("TMPDIR", "");
    const std::string runtime = Root() + "/run";
    // Mode 0700 leaves the runtime folder to its owner only, which is the case where it may be
    // used.
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    {
        EnvVar xdg("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(GeneratorLogFileName(), runtime + "/Log/Alert_TKORPGenerator_20240105.log");
        EXPECT_TRUE(WriteGeneratorLog("x"));
        EXPECT_TRUE(FileExists(runtime + "/Log/Alert_TKORPGenerator_20240105.log"));
    }
    // Once the folder is open to everyone it is rejected, and the name must not fall back to
    // /tmp/Log either.
    chmod(runtime.c_str(), 0777);
    EnvVar xdg("XDG_RUNTIME_DIR", runtime);
    const std::string file = GeneratorLogFileName();
    EXPECT_EQ(file.rfind(runtime, 0), std::string::npos) << "a runtime folder open to others is not used: " << file;
    EXPECT_EQ(file.rfind("/tmp/Log/", 0), std::string::npos) << "never the shared folder itself: " << file;
}

// A runner's log stays open between lines; what a person does to the file meanwhile (removes or
// renames it to rotate it, plants a link where it was) and a new day must still be seen.
TEST_F(LogsTest, AKeptOpenLogWritesWhereEveryCallWouldAndFollowsTheFileAway) {
    // Lines from WriteAlertLog and from the kept-open writer interleave in the order written,
    // which shows that both add to the one file.
    SetTrovane("ClientPath", Mid());
    FixedClock day(OleDate(2024, 1, 5) + 0.5);
    const std::string file = LogFile("Alert_ReportRunner_20240105.log");
    TAlertLogWriter log("ReportRunner");

    ASSERT_TRUE(WriteAlertLog("ReportRunner", "a"));
    ASSERT_TRUE(log.Write("b"));
    ASSERT_TRUE(WriteAlertLog("ReportRunner", "c"));
    ASSERT_TRUE(log.Write("d"));
    EXPECT_EQ(Lines(ReadTextFile(file)),
              (std::vector<std::string>{"[2024/01/05 12:00:00:000] a", "[2024/01/05 12:00:00:000] b",
                                        "[2024/01/05 12:00:00:000] c", "[2024/01/05 12:00:00:000] d"}));

    // After the rename, the writer must stop writing to the moved file and create a new one under
    // the old name.
    ASSERT_EQ(std::rename(file.c_str(), (file + ".1").c_str()), 0);
    ASSERT_TRUE(log.Write("after the rename"));
    EXPECT_EQ(ReadTextFile(file), "[2024/01/05 12:00:00:000] after the rename\n");
    EXPECT_EQ(Lines(ReadTextFile(file + ".1")).size(), 4u) << "the rotated file keeps its lines and gets no more";

    ASSERT_EQ(unlink(file.c_str()), 0);
    const std::string victim = Root() + "/victim.txt";
    WriteTextFile(victim, "keep\n");
    // A symlink planted where the file was makes the next write fail, and the linked file is left
    // untouched.
    ASSERT_EQ(symlink(victim.c_str(), file.c_str()), 0);
    EXPECT_FALSE(log.Write("through the link"));
    EXPECT_EQ(ReadTextFile(victim), "keep\n");
    ASSERT_EQ(unlink(file.c_str()), 0);

    // Half a day into the first day gave the 12:00:00:000 stamps. The new clock, a quarter into
    // the next day, gives 06:00:00:000 and a file named for that day.
    FixedClock nextDay(OleDate(2024, 1, 6) + 0.25);
    ASSERT_TRUE(log.Write("a new day"));
    EXPECT_EQ(ReadTextFile(LogFile("Alert_ReportRunner_20240106.log")), "[2024/01/06 06:00:00:000] a new day\n");
    EXPECT_FALSE(FileExists(file)) << "nothing more went to the old day's name";

    // Several lines at once: each a whole line of its own with the same stamp; none is no write.
    ASSERT_TRUE(log.Write(std::vector<std::string>{"job 1 started", "job 1 done: ok", "job 2 started"}));
    // An empty batch writes nothing but still reports success.
    ASSERT_TRUE(log.Write(std::vector<std::string>{}));
    EXPECT_EQ(Lines(ReadTextFile(LogFile("Alert_ReportRunner_20240106.log"))),
              (std::vector<std::string>{"[2024/01/06 06:00:00:000] a new day", "[2024/01/06 06:00:00:000] job 1 started",
                                        "[2024/01/06 06:00:00:000] job 1 done: ok",
                                        "[2024/01/06 06:00:00:000] job 2 started"}));
}
