// A person's requests and notices reach a remote client through the application server like
// every other call of the report server, and a session serves one person.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AppServer.h"
#include "JobStore.h"
#include "Kvtr42C/JobList.h"
#include "RemoteSupport.h"
#include "fixture/TestPaths.h"
#include "platform/ClassRegistry.h"
#include "platform/DynamicLibrary.h"

namespace znp::test {
namespace {

TEST(RemoteRequests, NoticesAndJobsReachARemoteClientAndStayThePersons) {
    TempDir folder("kvremotereq");
    const char* old = std::getenv("ZNP_INSTALL");
    const std::string oldInstall = old ? old : "";
    setenv("ZNP_INSTALL", folder.Path().c_str(), 1);
    AddLibrarySearchFolder((BuildDir() / "services" / "reportserver").string());
    LoadAutomationConfig((SourceDir() / "data" / "automation.ini").string());
    {
        remote::AppServer server(ServerSettings({"ReportCounterS.dmReportCounter"}));
        server.Start();
        Variant mine = remote::ConnectRemote(kServerAddress, server.Port(), "ReportCounterS.dmReportCounter", 2, 10,
                                             GoodCredentials());
        Variant theirs = remote::ConnectRemote(kServerAddress, server.Port(), "ReportCounterS.dmReportCounter", 2, 10,
                                               GoodCredentials());
        protocol::ConditionPackage request;
        request.Env.ProgramId = "TESTJ";
        request.Env.EnvCount = protocol::Environment::kReportCount;
        request.Env.UserId = "U01";
        const std::string number = VarToStr(OleCall(mine, "Request", {request.ToVariant()}));
        ASSERT_EQ(number.size(), 8u) << number;
        {
            report::JobStore store((folder.Path() / "kvtr42.db").string());
            auto claim = store.Claim("r1", 4e9, 600);
            ASSERT_TRUE(claim);
            report::RunOutcome outcome;
            outcome.Ok = true;
            outcome.Outputs = {"/srv/reports/a.pdf"};
            report::Recipient to;
            to.Id = "U01";
            to.Channels = "YNN";
            outcome.Notify = {to};
            ASSERT_TRUE(store.Finish(*claim, outcome, 4e9));
        }
        const auto notices = protocol::RowsFromVariant<protocol::NoticeRow>(OleCall(mine, "NewNotices", {"U01"}));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].Number, number);
        EXPECT_EQ(notices[0].Outputs, std::vector<std::string>{"/srv/reports/a.pdf"});
        const auto jobs = protocol::RowsFromVariant<protocol::JobListRow>(OleCall(mine, "ListJobs", {"U01", 10, 0}));
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].Status, "Done");

        // Another session naming another person sees none of it, and cannot mark it read.
        EXPECT_TRUE(OleCall(theirs, "NewNotices", {"U02"}).IsEmpty() ||
                    protocol::RowsFromVariant<protocol::NoticeRow>(OleCall(theirs, "NewNotices", {"U02"})).empty());
        EXPECT_NE(VarToStr(OleCall(theirs, "MarkNoticeRead", {std::to_string(notices[0].Id)})), "");
        EXPECT_THROW(OleCall(theirs, "JobHistory", {number}), Exception);
        EXPECT_THROW(OleCall(theirs, "NewNotices", {"U01"}), Exception) << "a session serves one person";

        EXPECT_EQ(VarToStr(OleCall(mine, "MarkNoticeRead", {std::to_string(notices[0].Id)})), "");
        EXPECT_TRUE(protocol::RowsFromVariant<protocol::NoticeRow>(OleCall(mine, "NewNotices", {"U01"})).empty());
    }
    ClearAutomationConfig();
    if (oldInstall.empty()) unsetenv("ZNP_INSTALL");
    else setenv("ZNP_INSTALL", oldInstall.c_str(), 1);
}

}  // namespace
}  // namespace znp::test
