/*
 * Tests drive the report-counter server through OleCall, each test on a fresh connection created
 * in SetUp. Requests become 8-digit job numbers whose records GetJob returns, and condition
 * schemes are saved, listed, renamed and deleted per user and program. The ZNP_INSTALL folder's
 * kvtr42.db holds both jobs and schemes. A refused request answers "ERROR" and leaves its reason
 * in ErrorDescript, while other failing calls raise EOleError.
 */
#include <gtest/gtest.h>

#include "Kvtr42C/Exception.h"
#include "Kvtr42C/Protocol.h"
#include "fixture/FormFixture.h"
#include "platform/ClassRegistry.h"
#include "services/ServiceTestSupport.h"

using namespace znp;
using namespace znp::test;

namespace {

// A request as the form sends it: [environment 1..14, texts, values].
Variant Package(const std::string& programId) {
    // One condition text with its one value. ToVariant gives the array form that the tests compare
    // against GetJob's stored copy.
    protocol::ConditionPackage package;
    package.Env.ProgramId = programId;
    package.Env.EnvCount = protocol::Environment::kReportCount;
    package.Env.ConditionCount = 1;
    package.Texts = {{"制表日期", "edPrintDate"}};
    package.Values = {Variant("20240501")};
    return package.ToVariant();
}

// Exactly eight decimal digits: "00000001" passes, while "ERROR" or an empty answer fails.
bool IsJobNumber(const Variant& v) {
    std::string s = VarToStr(v);
    return s.size() == 8 && s.find_first_not_of("0123456789") == std::string::npos;
}

class ReportServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseInstalledServices();
        // Jobs live in one server per process, so this connection sees jobs made by earlier tests
        // and other connections.
        server = CreateOleObject("ReportCounterS.dmReportCounter");
    }

    // The key array is name, user, a fixed date, program, a fixed list, value and overwrite flag.
    // The tests expect an empty string on success and a reason text on refusal.
    Variant Insert(const std::string& name, const std::string& user, const std::string& value, bool overwrite = false) {
        return OleCall(server, "InsertConTable",
                       {Variant::ArrayOf({name, user, "20261211", "KVTR42", "sp01,sp02", value, overwrite})});
    }
    // The provider's rows after LoadTable: name -> value.
    std::vector<std::pair<std::string, std::string>> Schemes(const std::string& user) {
        // LoadTable must come first, because a fresh provider delivers only its header row before
        // it.
        OleCall(server, "LoadTable", {Variant::ArrayOf({user, "KVTR42"})});
        Variant table = OleCall(server, "GetRecords", {"pvdConSave"});
        std::vector<std::pair<std::string, std::string>> rows;
        // Row 0 is the header, so data starts at row 1. Column 0 is NCONDITION (the name) and
        // column 4 is VCONDITION (the value).
        for (int r = 1; r <= table.HighBound(1); ++r)
            rows.emplace_back(VarToStr(table.At(r, 0)), VarToStr(table.At(r, 4)));
        return rows;
    }

    Variant server;
};

using Rows = std::vector<std::pair<std::string, std::string>>;

}  // namespace

TEST_F(ReportServerTest, QueuesAndRegistersJobsUnderNewNumbers) {
    Variant package = Package("KVTR42");
    // Request queues the job and Request1 registers it for the machine "PC01". The later number
    // must be larger.
    Variant first = OleCall(server, "Request", {package});
    Variant second = OleCall(server, "Request1", {package, "PC01"});
    ASSERT_TRUE(IsJobNumber(first)) << VarToStr(first);
    ASSERT_TRUE(IsJobNumber(second)) << VarToStr(second);
    EXPECT_GT(second.AsInt64(), first.AsInt64());
    EXPECT_EQ(OleCall(server, "ErrorDescript"), Variant(std::string()));

    // Record fields used here: [0] number, [1] status ("Q" queued, "C" registered), [2] machine,
    // [5] the package as sent. An unknown number answers an empty Variant.
    Variant queued = OleCall(server, "GetJob", {first});
    EXPECT_EQ(queued[1], Variant("Q"));
    EXPECT_EQ(queued[5], package);
    Variant registered = OleCall(server, "GetJob", {second});
    EXPECT_EQ(registered[1], Variant("C"));
    EXPECT_EQ(registered[2], Variant("PC01"));
    EXPECT_TRUE(OleCall(server, "GetJob", {"nojob"}).IsEmpty());

    // Every connection of the process talks to the same server.
    Variant other = CreateOleObject("ReportCounterS.dmReportCounter");
    EXPECT_EQ(OleCall(other, "GetJob", {first})[0], first);
}

TEST_F(ReportServerTest, RefusesWhatIsNoRequestWithERRORAndAReason) {
    Variant envWithoutProgram = Package("");
    Variant textsWithoutNames = Package("KVTR42");
    // Replaces the first text entry with one holding only a caption and no field name.
    textsWithoutNames[1][1] = Variant::ArrayOf({Variant("制表日期")});
    // Covers no value, a plain string, an array that is no package, an empty program id and a
    // nameless text. Each must answer "ERROR" with a non-empty reason.
    for (const Variant& bad : {Variant(), Variant("text"), Variant::ArrayOf({1, 2}), envWithoutProgram, textsWithoutNames}) {
        EXPECT_EQ(OleCall(server, "Request", {bad}), Variant("ERROR")) << bad.TypeName();
        EXPECT_FALSE(VarToStr(OleCall(server, "ErrorDescript")).empty());
    }
    EXPECT_TRUE(IsJobNumber(OleCall(server, "Request", {Package("KVTR42")})));
    // A successful request clears the reason left by the refusals above.
    EXPECT_EQ(OleCall(server, "ErrorDescript"), Variant(std::string()));
}

TEST_F(ReportServerTest, UpdateStatusRecordsTheOutcomeAndWritesTheNumberBack) {
    Variant job = OleCall(server, "Request1", {Package("KVTR42"), "PC01"});
    // The number is padded with spaces. UpdateStatus1 writes the trimmed number back into args[0],
    // so it must compare equal to job.
    std::vector<Variant> args{" " + VarToStr(job) + " ", "done; ", Variant::FromDate(46000.5)};
    OleCall(server, "UpdateStatus1", args);
    EXPECT_EQ(args[0], job);
    Variant record = OleCall(server, "GetJob", {job});
    EXPECT_EQ(record[3], Variant("done; "));
    EXPECT_EQ(record[4], Variant::FromDate(46000.5));

    // An unknown number raises, and its reason quotes the number it got.
    std::vector<Variant> unknown{"ERROR", "", 0.0};
    EXPECT_THROW(OleCall(server, "UpdateStatus1", unknown), EOleError);
    EXPECT_NE(VarToStr(OleCall(server, "ErrorDescript")).find("ERROR"), std::string::npos);
}

TEST_F(ReportServerTest, GetPowerAnswersTheRightsRecord) {
    Variant rights = OleCall(server, "GetPower", {Variant::ArrayOf({"DB", "U1", "KVTR42", ""})});
    // Index 1 is the comma-separated rights text and index 5 the limits array. An array of only
    // one element raises.
    ASSERT_GE(rights.HighBound(), 5);
    std::string fields = VarToStr(rights[1]);
    EXPECT_EQ(fields, "U1,Y,Y,YYYYYYYY,,");
    Variant limits = rights[5];
    ASSERT_TRUE(limits.IsArray());
    EXPECT_EQ(limits[0], Variant(0));
    EXPECT_THROW(OleCall(server, "GetPower", {Variant::ArrayOf({"DB"})}), EOleError);
}

TEST_F(ReportServerTest, SchemesAreKeptPerUserAndProgram) {
    EXPECT_EQ(Insert("B plan", "save-u1", "v1"), Variant(std::string()));
    EXPECT_EQ(Insert("A plan", "save-u1", "v2"), Variant(std::string()));
    EXPECT_EQ(Insert("A plan", "save-u2", "other user"), Variant(std::string()));
    // Rows come back sorted by name, so "A plan" comes before "B plan" though it was saved later.
    // save-u2's row is absent.
    EXPECT_EQ(Schemes("save-u1"), (Rows{{"A plan", "v2"}, {"B plan", "v1"}}));

    // The provider delivers nothing before LoadTable, and its header row names the fields.
    Variant fresh = CreateOleObject("ReportCounterS.dmReportCounter");
    Variant table = OleCall(fresh, "GetRecords", {"pvdConSave"});
    // HighBound(1) of 0 means the header row alone.
    ASSERT_EQ(table.HighBound(1), 0);
    std::vector<std::string> header;
    for (int c = 0; c <= table.HighBound(2); ++c) header.push_back(VarToStr(table.At(0, c)));
    EXPECT_EQ(header, (std::vector<std::string>{"NCONDITION", "CREATOR", "PROGRAMME", "SCONDITION", "VCONDITION",
                                                "CREATE_DATE"}));
    EXPECT_THROW(OleCall(fresh, "GetRecords", {"pvdOther"}), EOleError);
}

TEST_F(ReportServerTest, SavingOverAnExistingSchemeNeedsOverwrite) {
    Insert("plan", "over-u1", "old");
    // Without the overwrite flag an existing name is refused and keeps "old". A blank name is
    // refused even with no clash.
    EXPECT_FALSE(VarToStr(Insert("plan", "over-u1", "new")).empty());
    EXPECT_EQ(Schemes("over-u1"), (Rows{{"plan", "old"}}));
    EXPECT_EQ(Insert("plan", "over-u1", "new", true), Variant(std::string()));
    EXPECT_EQ(Schemes("over-u1"), (Rows{{"plan", "new"}}));
    EXPECT_FALSE(VarToStr(Insert("  ", "over-u1", "blank")).empty());
}

TEST_F(ReportServerTest, DeleteAndRenameAnswerEmptyOrTheReason) {
    Insert("one", "ren-u1", "1");
    Insert("two", "ren-u1", "2");
    auto rename = [&](const std::string& from, const std::string& to) {
        return VarToStr(OleCall(server, "ChangeConName",
                                {Variant::ArrayOf({from, "ren-u1", "KVTR42"}), Variant::ArrayOf({to, "ren-u1", "KVTR42"})}));
    };
    // Renaming onto an existing name or from a missing one is refused. Names differing only in
    // case count as distinct, so "one" may become "One".
    EXPECT_FALSE(rename("one", "two").empty());
    EXPECT_FALSE(rename("none", "three").empty());
    EXPECT_EQ(rename("one", "One"), "");  // names compare with case
    EXPECT_EQ(Schemes("ren-u1"), (Rows{{"One", "1"}, {"two", "2"}}));

    auto remove = [&](const std::string& name) {
        return VarToStr(OleCall(server, "DeleteConTable", {Variant::ArrayOf({name, "ren-u1", "KVTR42"})}));
    };
    EXPECT_EQ(remove("two"), "");
    // Deleting the same scheme twice: the second call finds nothing and gives a reason. A key of
    // one element raises.
    EXPECT_FALSE(remove("two").empty());
    EXPECT_EQ(Schemes("ren-u1"), (Rows{{"One", "1"}}));
    EXPECT_THROW(OleCall(server, "DeleteConTable", {Variant::ArrayOf({"One"})}), EOleError);
}

// A form that opens asks the server for its rights and its schemes only: creating the object opens
// no database, and the job store is opened by the first call that needs it. A store that cannot be
// opened is that call's answer (a request's "ERROR" with the reason, a raise for the others), and
// the next call tries again.
TEST_F(ReportServerTest, TheJobStoreIsOpenedByTheFirstCallThatNeedsIt) {
    const TempDir install;
    // ZNP_INSTALL points at the temporary folder only for this test's scope.
    const ScopedEnv where("ZNP_INSTALL", install.Path().string());
    const fs::path database = install.Path() / "kvtr42.db";
    // A folder where the database file should be: no database can be opened there.
    fs::create_directory(database);

    Variant fresh;
    // Creation must succeed, and GetPower must answer, while the store cannot be opened.
    ASSERT_NO_THROW(fresh = CreateOleObject("ReportCounterS.dmReportCounter"));
    EXPECT_EQ(VarToStr(OleCall(fresh, "GetPower", {Variant::ArrayOf({"DB", "U1", "KVTR42", ""})})[1]), "U1,Y,Y,YYYYYYYY,,");

    // The reason must name the database file so the failure can be traced.
    EXPECT_EQ(OleCall(fresh, "Request", {Package("KVTR42")}), Variant("ERROR"));
    const std::string reason = VarToStr(OleCall(fresh, "ErrorDescript"));
    EXPECT_NE(reason.find("报表请求无法保存"), std::string::npos) << reason;
    EXPECT_NE(reason.find("kvtr42.db"), std::string::npos) << "the reason names the database: " << reason;
    EXPECT_THROW(OleCall(fresh, "GetJob", {"00000001"}), EOleError);
    EXPECT_THROW(OleCall(fresh, "JobCount"), EOleError);

    // With the folder gone, a new server must still not create the file. Only a call that needs
    // the store may.
    fs::remove(database);
    Variant created = CreateOleObject("ReportCounterS.dmReportCounter");
    EXPECT_FALSE(fs::exists(database)) << "creating the server opened the database";

    // The same failed connection retries on this call and now creates the store. The other
    // connection reads the job from it.
    const Variant job = OleCall(fresh, "Request", {Package("KVTR42")});
    ASSERT_TRUE(IsJobNumber(job)) << VarToStr(OleCall(fresh, "ErrorDescript"));
    EXPECT_TRUE(fs::is_regular_file(database));
    EXPECT_EQ(OleCall(created, "GetJob", {job})[0], job);
}

// Schemes live in the installation's database: a later server of the same installation (here: the
// store opened again after another installation was used) still lists them.
TEST_F(ReportServerTest, SchemesOutliveTheServerInTheInstallationsDatabase) {
    const TempDir a, b;
    const fs::path& first = a.Path();
    const fs::path& second = b.Path();
    // The previous value is saved so the process environment can be restored at the end.
    const char* before = std::getenv("ZNP_INSTALL");
    const std::string saved = before ? before : "";
    setenv("ZNP_INSTALL", first.c_str(), 1);
    EXPECT_EQ(Insert("月报", "keep-u1", "v\r\n"), Variant(std::string()));
    EXPECT_TRUE(fs::exists(first / "kvtr42.db"));

    setenv("ZNP_INSTALL", second.c_str(), 1);
    // A different installation has its own database, so none of the first one's schemes show.
    EXPECT_TRUE(Schemes("keep-u1").empty());

    setenv("ZNP_INSTALL", first.c_str(), 1);
    // Back in the first installation the scheme returns, its CR LF value kept byte for byte.
    EXPECT_EQ(Schemes("keep-u1"), (Rows{{"月报", "v\r\n"}}));
    if (before)
        setenv("ZNP_INSTALL", saved.c_str(), 1);
    else
        unsetenv("ZNP_INSTALL");
}

// The runner loads "<program>S.DLL" from its module folders: an id with a path in it would have it
// load any library of the machine, so such a request is never stored.
TEST_F(ReportServerTest, ARequestWhoseProgramIdIsNoPlainNameIsRefused) {
    // The count taken before is compared afterwards to prove that no refused id stored a job.
    const Variant before = OleCall(server, "JobCount");
    // Covers path separators, dot names, a trailing dot, an embedded NUL (the length 5 keeps it),
    // a space, a newline and non-ASCII bytes.
    const std::string ids[] = {"../../../../tmp/x/EVILJ", "x/EVIL", "/tmp/EVIL", "..", "EVIL.",
                               std::string("EV\0IL", 5), "EVIL J", "EVIL\n", "\xd6\xd0\xce\xc4"};
    for (const std::string& id : ids) {
        EXPECT_EQ(OleCall(server, "Request", {Package(id)}), Variant("ERROR")) << id;
        // A NUL is refused already as a text of the request; every other id for its form.
        const std::string reason = VarToStr(OleCall(server, "ErrorDescript"));
        // For the NUL id the search text is "", which always matches, so only a non-empty reason
        // is required.
        EXPECT_NE(reason.find(id.find('\0') == std::string::npos ? "not a plain name" : ""), std::string::npos) << id;
        EXPECT_FALSE(reason.empty()) << id;
        EXPECT_EQ(OleCall(server, "Request1", {Package(id), "PC01"}), Variant("ERROR")) << id;
    }
    EXPECT_EQ(OleCall(server, "JobCount"), before);
    // Letters, digits and an underscore make a plain name that is accepted.
    EXPECT_TRUE(IsJobNumber(OleCall(server, "Request", {Package("Kvtr_42")})));
}
