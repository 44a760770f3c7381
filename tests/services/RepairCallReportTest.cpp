// A report run as callers of the report library see it: direct print through the print system
// or its spool folder, the web viewer serving what a job wrote under the address the form builds,
// and output files that only appear whole.
#include "RepairCallReport.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ReportViewer.h"
#include "fixture/FormFixture.h"
#include "fixture/TestPaths.h"
#include "services/RepairCallFixture.h"

namespace znp::test {
namespace {

namespace fs = std::filesystem;

class RepairCallReportRun : public ::testing::Test {
protected:
    RepairCallReportRun() : db_((dir_.Path() / "kvtr42.db").string()) {
        FillSmallOrderSet(db_);
        run_.Company = "C01";
        run_.User = "U01";
        run_.Today = "20261213";
        run_.Folder = (dir_.Path() / "Reports").string();
        run_.BaseName = "KVTR4200000007000000070001B";
        run_.Conditions = repaircalls::ReadConditions(Conditions().Values(), "B");
    }

    TempDir dir_{"kvreport"};
    storage::Database db_;
    repaircalls::ReportRun run_;
};

TEST_F(RepairCallReportRun, DirectPrintUsesLpWhenThereIsOneElseTheSpoolFolder) {
    // A print system of the test: "lp" that notes its arguments.
    const fs::path bin = dir_.Path() / "bin";
    fs::create_directories(bin);
    const fs::path noted = dir_.Path() / "lp-args";
    std::ofstream(bin / "lp") << "#!/bin/sh\necho \"$@\" > '" << noted.string() << "'\n";
    fs::permissions(bin / "lp", fs::perms::owner_all);
    run_.Outputs = {false, true, true, true};
    {
        ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
        const auto result = repaircalls::RunReport(db_, run_);
        EXPECT_NE(result.Printed.find("lp"), std::string::npos) << result.Printed;
        std::ifstream in(noted);
        std::string args;
        std::getline(in, args);
        EXPECT_NE(args.find("KVTR4200000007000000070001B.pdf"), std::string::npos) << args;
        // Only printing was asked: no report file is left.
        EXPECT_TRUE(result.Pdf.empty());
        EXPECT_FALSE(fs::exists(dir_.Path() / "Reports" / "KVTR4200000007000000070001B.pdf"));
        EXPECT_NE(result.StatusText().find("打印"), std::string::npos);
    }
    {
        ScopedEnv path("PATH", (dir_.Path() / "nothing").string());
        run_.Outputs = {true, false, false, true};
        const auto result = repaircalls::RunReport(db_, run_);
        const fs::path spooled = dir_.Path() / "Reports" / "Spool" / "KVTR4200000007000000070001B.pdf";
        EXPECT_TRUE(fs::is_regular_file(spooled));
        EXPECT_NE(result.Printed.find(spooled.string()), std::string::npos) << result.Printed;
        EXPECT_TRUE(fs::is_regular_file(result.Pdf));
    }
}

TEST_F(RepairCallReportRun, TheViewerServesTheJobsReportAtTheAddressOfTheForm) {
    const auto result = repaircalls::RunReport(db_, run_);
    ASSERT_EQ(result.Orders, 6);
    webviewer::ReportViewer viewer(run_.Folder);
    const int port = viewer.Bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::thread serving([&] { viewer.Listen(); });
    for (int i = 0; i < 200 && !viewer.Running(); ++i) usleep(5000);
    httplib::Client client("127.0.0.1", port);
    // Program KVTR42, job 00000007, report 000000070001, layout B: the main table of the address.
    auto answer = client.Get(
        "/Server/ReportView.aspx?UserID=U01&CompanyID=C01&DbName=DEMO&Culture=zh-CHS&ReportID=KVTR42&ExtName=B"
        "&MainTable=KVTR4200000007000000070001B&IsPageBreak='N'&SendKey=20261213101010");
    viewer.Stop();
    serving.join();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    std::ifstream in(result.Html, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(answer->body, written.str());
    EXPECT_NE(answer->body.find("RW01-20260201001"), std::string::npos);
}

TEST_F(RepairCallReportRun, AFailedRunLeavesNoFilesAndNamesAreChecked) {
    // A folder whose CSV name is taken by a folder: the run fails at the end, nothing stays.
    fs::create_directories(fs::path(run_.Folder) / (run_.BaseName + ".csv.part") / "x");
    EXPECT_ANY_THROW(repaircalls::RunReport(db_, run_));
    for (const auto& entry : fs::directory_iterator(run_.Folder))
        EXPECT_EQ(entry.path().extension(), ".part") << entry.path();
    EXPECT_FALSE(fs::exists(fs::path(run_.Folder) / (run_.BaseName + ".pdf")));

    for (const char* bad : {"../x", "a/b", "", "x y"}) {
        run_.BaseName = bad;
        EXPECT_THROW(repaircalls::RunReport(db_, run_), repaircalls::EBadCondition) << bad;
    }
    EXPECT_EQ(repaircalls::SafeFileName("../../etc/x\xBD\xD0"), "______etc_x__");
}

}  // namespace
}  // namespace znp::test
