// The counter's "SimpleSQL" of the host objects: the one-table key query, answered from the
// installation's tables, and every other text refused without being run.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "Kvtr42C/Exception.h"
#include "platform/ClassRegistry.h"
#include "services/ServiceTestSupport.h"

using namespace znp;
using namespace znp::test;

namespace {

// Each test gets a fresh manager whose DataPath points at the shipped data. UseData repoints it at
// a temporary installation.
class SimpleSql : public ::testing::Test {
protected:
    void SetUp() override {
        UseInstalledServices();
        manager_ = CreateOleObject("OstrelWorkCenter.Manager");
        OleSet(manager_, "DataPath", DataDir().string());
    }

    // The counter name goes first, then the query paired with MA003, then the pair C01 and DEMO.
    // The call goes to GetCounter on the manager's Com_Counter object.
    Variant Ask(const std::string& query, const std::string& name = "SIMPLESQL") {
        std::vector<Variant> args{Variant(name), Variant::ArrayOf({Variant(query), Variant("MA003")}),
                                  Variant::ArrayOf({Variant("C01"), Variant("DEMO")})};
        return OleCall(OleCall(manager_, "Com_Counter"), "GetCounter", args);
    }

    // An installation whose hostdata.ini is Text.
    void UseData(const std::string& text) {
        // Any earlier temporary directory is destroyed when this one replaces it. Keeping it in a
        // member keeps it alive for the rest of the test.
        dir_ = std::make_unique<TempDir>();
        dir_->Write("hostdata.ini", text);
        OleSet(manager_, "DataPath", dir_->Path().string());
    }

    Variant manager_;
    std::unique_ptr<TempDir> dir_;
};

// An answer is an array of rows, each an array of the asked columns. The shipped data gives N for
// StartupPortal and an empty string for Portal WS.
TEST_F(SimpleSql, TheShippedInstallationRunsNoPortal) {
    EXPECT_EQ(Ask("SELECT MA003 FROM ZNPINTMA WHERE MA001='StartupPortal' "),
              Variant::ArrayOf({Variant::ArrayOf({Variant("N")})}));
    EXPECT_EQ(Ask("SELECT MA003 FROM ZNPINTMA WHERE MA001='Portal WS' "),
              Variant::ArrayOf({Variant::ArrayOf({Variant("")})}));
    // The name is found without regard to case; other names stay counters.
    EXPECT_EQ(Ask("SELECT MA003 FROM ZNPINTMA WHERE MA001='StartupPortal'", "SimpleSQL"),
              Variant::ArrayOf({Variant::ArrayOf({Variant("N")})}));
    // Any name other than SIMPLESQL is an ordinary counter, so the query text is ignored and the
    // counter value comes back.
    EXPECT_EQ(Ask("SELECT MA003 FROM ZNPINTMA WHERE MA001='StartupPortal'", "JOBNO"), Variant("1"));
}

TEST_F(SimpleSql, RowsAreMatchedByTheirKeyAndAnswerTheColumnsAsked) {
    // Each row is key=rest. The key fills the first column, and the |-separated rest fills the
    // others in @Columns order. For example, StartupPortal=x|Y gives MA001 StartupPortal, MA002 x
    // and MA003 Y.
    UseData("[Table.ZNPINTMA]\n@Columns=MA001|MA002|MA003\nStartupPortal=x|Y\nPortal WS=|http://h/ws?a=1\n"
            "it's=q|quoted\n");
    // Lowercase keywords and column names, spaces around = and a trailing semicolon are all
    // accepted.
    EXPECT_EQ(Ask("select ma003 from ZNPINTMA where MA001 = 'Portal WS';"),
              Variant::ArrayOf({Variant::ArrayOf({Variant("http://h/ws?a=1")})}));
    // The WHERE can name a column other than the key, and columns come back in the order they were
    // asked.
    EXPECT_EQ(Ask("SELECT MA003, MA001 FROM ZNPINTMA WHERE MA002='x'"),
              Variant::ArrayOf({Variant::ArrayOf({Variant("Y"), Variant("StartupPortal")})}));
    // A doubled quote inside the literal stands for one quote, so it matches the key it's.
    EXPECT_EQ(Ask("SELECT MA003 FROM ZNPINTMA WHERE MA001='it''s'"),
              Variant::ArrayOf({Variant::ArrayOf({Variant("quoted")})}));
    // No row: Empty, which keeps the form's setting as it was.
    EXPECT_TRUE(Ask("SELECT MA003 FROM ZNPINTMA WHERE MA001='Nothing'").IsEmpty());
}

TEST_F(SimpleSql, AnyOtherTextIsRefusedUnrun) {
    UseData("[Table.ZNPINTMA]\n@Columns=MA001|MA003\nStartupPortal=Y\n");
    // The refused cases are: empty text, a non-SELECT, a missing WHERE, an extra OR, a second
    // statement, an unclosed quote, an unknown column, an unknown table and a star.
    for (const char* query : {
             "", "DELETE FROM ZNPINTMA", "SELECT MA003 FROM ZNPINTMA",
             "SELECT MA003 FROM ZNPINTMA WHERE MA001='StartupPortal' OR 1=1",
             "SELECT MA003 FROM ZNPINTMA WHERE MA001='StartupPortal'; DROP TABLE ZNPINTMA",
             "SELECT MA003 FROM ZNPINTMA WHERE MA001='open", "SELECT MA009 FROM ZNPINTMA WHERE MA001='StartupPortal'",
             "SELECT MA003 FROM NOTABLE WHERE MA001='StartupPortal'", "SELECT * FROM ZNPINTMA WHERE MA001='x'"}) {
        // Streaming the query into the expectation names the failing case in the test output.
        EXPECT_THROW(Ask(query), EOleError) << query;
    }
}

}  // namespace
