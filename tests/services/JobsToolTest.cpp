// kvtr42-jobs prints what the job store keeps (code page 936) in the terminal's encoding, and a
// last result of several lines does not break the rows of its list.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "InstallationDb.h"
#include "JobStore.h"
#include "Kvtr42C/Protocol.h"
#include "fixture/FormFixture.h"
#include "fixture/TestPaths.h"
#include "platform/SystemInfo.h"

using namespace znp;
using namespace znp::report;
using namespace znp::test;

namespace {

// Turns a code page 936 literal into UTF-8 by way of wide text, so the assertions compare with the
// bytes a UTF-8 terminal receives.
std::string Utf8(const std::string& gbk) { return WideToBytes(BytesToWide(gbk, "936"), "65001"); }

class JobsTool : public ::testing::Test {
protected:
    // ZNP_INSTALL points at the temporary folder before the body runs, so the store from
    // storage::InstalledDatabase() lives there; the body then queues, claims and finishes one job,
    // and each test starts with exactly that finished job.
    JobsTool() : install_("ZNP_INSTALL", dir_.Path().string()) {
        JobStore store(storage::InstalledDatabase().Location);
        protocol::ConditionPackage p;
        p.Env.ProgramId = "KVTR42";
        p.Env.EnvCount = protocol::Environment::kReportCount;
        p.Env.UserId = "张三";
        p.Env.CompanyId = "C01";
        p.Env.ProgramKind = "R";
        // The job is due at 1000 and submitted at 1000, so the claim at 2000 below finds it due;
        // Finish stamps the end at 2001.
        store.Add(p.ToVariant(), p, "Q", "", 1000, 1000);
        auto claim = store.Claim("runner", 2000, 600);
        EXPECT_TRUE(claim);
        RunOutcome outcome;
        outcome.Ok = true;
        // The module's status text: several lines, in code page 936 (these literals are).
        outcome.Detail = "叫修单列表: 共列出 5 张叫修单\n报表档: /r/a.pdf\nCSV: /r/a.csv";
        // Finish runs only on a successful claim, because dereferencing an empty claim would fail;
        // the EXPECT above already reports that case.
        if (claim) {
            EXPECT_TRUE(store.Finish(*claim, outcome, 2001));
        }
    }

    // The tool's output with the given locale.
    std::string Run(const std::string& locale, const std::string& args) {
        // LC_ALL picks the encoding the tool writes in, and 2>&1 folds error output into the
        // captured text, so a failure message shows up in the assertions.
        const std::string command = "LC_ALL=" + locale + " '" + std::string(KV_JOBS_TOOL) + "' " + args + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::string out;
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        // pclose gives the tool's exit status; a non-zero status prints everything it wrote.
        EXPECT_EQ(pclose(pipe), 0) << out;
        return out;
    }

    // Splits on newlines; a final newline adds no empty entry, so "head\nrow\n" gives two lines.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Declared before install_, so the folder exists when install_ takes its path; members are
    // built in declaration order.
    TempDir dir_{"kvjobs"};
    ScopedEnv install_;
};

TEST_F(JobsTool, TheListIsInTheTerminalsEncodingOneRowAJob) {
    const std::vector<std::string> lines = Lines(Run("C.UTF-8", "list"));
    // Detail has three lines, yet the list must still be the head plus a single row.
    ASSERT_EQ(lines.size(), 2u) << "the head and one row, whatever the last result holds";
    EXPECT_NE(lines[1].find(Utf8("张三")), std::string::npos) << lines[1];
    // Only the first line of the result appears, followed by " ...".
    EXPECT_NE(lines[1].find(Utf8("叫修单列表: 共列出 5 张叫修单") + " ..."), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find("a.pdf"), std::string::npos) << "the later lines are left to show";
}

TEST_F(JobsTool, ShowPrintsEveryLineOfTheResultIndentedAndATerminalWithoutChineseGetsMarks) {
    const std::string shown = Run("C.UTF-8", "show 1");
    EXPECT_NE(shown.find("last       ok: " + Utf8("叫修单列表: 共列出 5 张叫修单") + "\n           " + Utf8("报表档: /r/a.pdf")),
              std::string::npos)
        << shown;
    // A plain ASCII terminal: one "?" a character, never the raw bytes.
    const std::string ascii = Run("C", "list");
    // In the C locale every byte of the output must be below 0x80.
    for (unsigned char c : ascii) ASSERT_LT(c, 0x80) << ascii;
    // The Chinese user name comes out as one question mark per character, so at least two appear
    // in a row.
    EXPECT_NE(ascii.find("??"), std::string::npos) << ascii;
}

}  // namespace
