/*
 * Exercises the installed host objects through late-bound OLE calls: a manager created by its
 * class name, pointed at a data folder through DataPath, and the counter, validator and F2 window
 * it hands out. The fixture switches the machine's ANSI code page to 936 before the manager
 * exists, so every expected text is compared as code-page-936 bytes, and restores the saved page
 * afterwards. Tests that need other data write files into a temporary folder and set DataPath
 * again, which makes the manager read catalogues and host data anew. The database tests generate
 * demo repair-call data into a SQLite file beside hostdata.ini.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "DemoData.h"
#include "InstallationDb.h"
#include "Kvtr42C/Exception.h"
#include "platform/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/SystemInfo.h"
#include "services/ServiceTestSupport.h"

using namespace znp;
using namespace znp::test;

namespace {

// Counts non-overlapping "%s" by resuming the search two characters past each hit: "a %s b %s"
// gives 2, and an empty text gives 0. Other printf directives are not counted.
int CountPlaceholders(const std::string& text) {
    int count = 0;
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2)) ++count;
    return count;
}

// The manager of the installed service library on the shipped data (or on Folder).
class HostObjectsTest : public ::testing::Test {
protected:
    // The order matters: the code page is saved and switched before the manager is created, and
    // DataPath is set last. That points every test at the same shipped catalogue and host data.
    void SetUp() override {
        // The catalogue's language follows the installation's interface, by default the
        // machine's: these tests run as on a simplified-Chinese machine.
        savedMachine_ = AnsiCodePage();
        SetAnsiCodePage("936");
        UseInstalledServices();
        manager = CreateOleObject("OstrelWorkCenter.Manager");
        OleSet(manager, "DataPath", DataDir().string());
    }

    // F2GetData takes one array with bounds 0..18 (19 elements). Only table, query, parameters,
    // the multi-row flag and the filter are filled; the rest stay empty. A fresh F2 window is
    // fetched from the manager on each call, and the default parameters are a one-element array
    // holding an empty string.
    Variant Lookup(const std::string& table, const std::string& query, bool multiRow, const std::string& filter,
                   const Variant& params = Variant::ArrayOf({""})) {
        Variant request = Variant::Array(0, 18);
        request[0] = table;
        request[1] = query;
        request[2] = params;
        request[3] = multiRow;
        request[4] = filter;
        return OleCall(OleCall(manager, "Com_F2Window"), "F2GetData", {request});
    }

    // Restores the machine code page so that later tests see the original one.
    void TearDown() override { SetAnsiCodePage(savedMachine_); }

    // The manager every test talks to; SetUp creates a new one for each test.
    Variant manager;
    std::string savedMachine_;
};

}  // namespace

// Each case gives a type letter, a six-digit number and the count of %s arguments the forms pass
// with that message.
TEST_F(HostObjectsTest, CatalogueHoldsEveryMessageTheFormsUseWithTheirArguments) {
    struct Case {
        const char* type;
        const char* number;
        int arguments;
    } cases[] = {
        {"E", "000006", 0}, {"E", "000036", 0}, {"E", "000038", 0}, {"E", "000001", 1}, {"W", "000004", 1},
        {"W", "000014", 0}, {"I", "000004", 1}, {"I", "000008", 0}, {"E", "000015", 0}, {"E", "000016", 0},
        {"E", "000005", 0}, {"E", "000037", 0}, {"W", "000002", 3}, {"W", "000003", 3}, {"I", "000003", 1},
        {"E", "000013", 1}, {"R", "200235", 0}, {"I", "000005", 1}, {"R", "100235", 0}, {"R", "100236", 0},
        {"E", "100082", 2}, {"I", "000009", 0}, {"I", "000010", 0}, {"I", "000011", 0},
    };
    for (const auto& c : cases) {
        std::string text = VarToStr(OleCall(manager, "GetMessage", {c.type, c.number}));
        EXPECT_FALSE(text.empty()) << c.type << c.number;
        // The fallback text for an unknown message contains its number (see the next test). A text
        // without the number therefore shows that the answer came from the catalogue.
        EXPECT_EQ(text.find(c.number), std::string::npos) << c.type << c.number << " is not in the catalogue";
        // The placeholder count must equal the arguments the form supplies; otherwise a %s would
        // show or an argument would be lost.
        EXPECT_EQ(CountPlaceholders(text), c.arguments) << c.type << c.number;
    }
}

TEST_F(HostObjectsTest, MessagesAreAnsweredInCodePage936AndFoundByNumberValue) {
    // This literal is compiled into code page 936 bytes; the file holds UTF-8.
    const std::string expected = "主程序传入的参数不足, 作业不能执行!";
    EXPECT_EQ(OleCall(manager, "GetMessage", {"E", "000038"}), Variant(expected));
    // Numbers are compared by value: "38" finds the same entry as "000038", so leading zeros are
    // not part of the key.
    EXPECT_EQ(OleCall(manager, "GetMessage", {"E", "38"}), Variant(expected));
    // Type letters are sections: the same number under another letter is another message.
    EXPECT_NE(OleCall(manager, "GetMessage", {"I", "000004"}), OleCall(manager, "GetMessage", {"W", "000004"}));
    // A message the catalogue lacks is named in the answer, so a box never comes up blank.
    std::string missing = VarToStr(OleCall(manager, "GetMessage", {"E", "000999"}));
    // The fallback joins the type and the number with a semicolon, as in "E;000999".
    EXPECT_NE(missing.find("E;000999"), std::string::npos) << missing;
    // A call with only the type letter raises an OLE error instead of returning the fallback text.
    EXPECT_THROW(OleCall(manager, "GetMessage", {"E"}), EOleError);
}

// The language comes from UICodePage in TrovaneC.ini, or else from the machine's code page. In the
// cases, 437 picks messages.ENG.ini, 950 picks messages.CHT.ini and 936 picks the plain
// messages.ini.
TEST_F(HostObjectsTest, MessagesAreInTheInstallationsInterfaceLanguage) {
    TempDir dir;
    // The files are UTF-8 (these literals would be code page 936).
    auto utf8 = [](const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); };
    dir.Write("messages.ini", utf8(u8"[E]\n000038=参数不足\n000005=日期错误\n[I]\n000004=工作编号: %s\n"));
    dir.Write("messages.ENG.ini", "[E]\n000038=Too few parameters\n[I]\n4=Job number: %s\n");
    // The traditional file holds only E 000038, which is all the 950 cases ask for.
    dir.Write("messages.CHT.ini", utf8(u8"[E]\n000038=參數不足\n"));
    struct Case {
        const char* settings;  // TrovaneC.ini
        const char* machine;
        const char* number;
        std::string expected;  // code page 936
    } cases[] = {
        {"[CodePage]\nUICodePage=437\n", "936", "000038", "Too few parameters"},
        {"[CodePage]\nUICodePage=437\n", "936", "000004", "Job number: %s"},
        // A number the English catalogue lacks is answered from the simplified one.
        {"[CodePage]\nUICodePage=437\n", "936", "000005", "日期错误"},
        // Traditional characters in code page 936, as every answer of the manager.
        {"[CodePage]\nUICodePage=950\n", "936", "000038", "參數不足"},
        {"[CodePage]\nUICodePage=936\n", "950", "000038", "参数不足"},
        // Without a setting the machine's code page decides, as it does for the form.
        {"", "950", "000038", "參數不足"},
        {"", "437", "000038", "Too few parameters"},
        {"", "936", "000038", "参数不足"},
    };
    // Each case rewrites the settings and the machine page, then sets DataPath again; no state
    // carries over from one case to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " machine " + c.machine + " " + c.number);
        // An empty settings string leaves TrovaneC.ini without a UICodePage, so the machine's code
        // page decides.
        dir.Write("TrovaneC.ini", c.settings);
        // The machine page is switched before DataPath is set and the message is asked for, so the
        // reread sees it.
        SetAnsiCodePage(c.machine);
        // Setting the folder reads the catalogues again.
        OleSet(manager, "DataPath", dir.Path().string());
        const std::string type = std::string(c.number) == "000004" ? "I" : "E";
        EXPECT_EQ(OleCall(manager, "GetMessage", {Variant(type), Variant(c.number)}), Variant(c.expected));
    }
}

TEST_F(HostObjectsTest, ManagerAnswersVersionProductAndFileList) {
    // The shipped host data gives version type 1, and ProductID 1 through a property rather than a
    // call.
    EXPECT_EQ(OleCall(manager, "VersionType"), Variant(1));
    EXPECT_EQ(OleGet(manager, "ProductID"), Variant(1));
    // A known library answers with its modification stamp and package path in tags; the lookup is
    // by file name, given here in lower case.
    EXPECT_EQ(OleCall(manager, "GetFileList", {Variant::ArrayOf({"kvtr42s.dll"})}),
              Variant("<Modify>20261201120000</Modify><Path>S_PKG/KVTR42S.zip</Path>"));
    // An unknown file gives an empty string, not an error.
    EXPECT_EQ(OleCall(manager, "GetFileList", {Variant::ArrayOf({"unknown.dll"})}), Variant(std::string()));
    // CallHelp answers nothing to check; it records its arguments, joined by "|", in LastHelp.
    OleCall(manager, "CallHelp", {Variant::ArrayOf({"KVTR42", "Conditions"})});
    EXPECT_EQ(OleGet(manager, "LastHelp"), Variant("KVTR42|Conditions"));
}

// Host data of another installation: with VersionType set to fail, that call raises an OLE error,
// ProductID is read as 5, and [SysInfo.C2] layers over [SysInfo] for company C2.
TEST_F(HostObjectsTest, DataOfAnotherInstallation) {
    TempDir dir;
    dir.Write("hostdata.ini",
              "[Manager]\nVersionType=fail\nProductID=5\n"
              "[SysInfo]\nSys001=1\nSys002=/\n"
              "[SysInfo.C2]\nSys001=3\nSYS999=x\n");
    OleSet(manager, "DataPath", dir.Path().string());
    EXPECT_THROW(OleCall(manager, "VersionType"), EOleError);
    EXPECT_EQ(OleGet(manager, "ProductID"), Variant(5));
    // No catalogue in that folder: every message names itself.
    EXPECT_NE(VarToStr(OleCall(manager, "GetMessage", {"E", "000038"})).find("E;000038"), std::string::npos);

    // A company's own parameters replace the common ones in place and add to them.
    Variant counter = OleCall(manager, "Com_Counter");
    // For C2, Sys001 keeps its position 0 but takes the value 3, Sys002 stays at 1, and SYS999 is
    // appended at 2, so the high bound of the second dimension is 2.
    Variant info = OleCall(counter, "GetSysInfo", {"C2"});
    ASSERT_EQ(info.HighBound(2), 2);
    EXPECT_EQ(info.At(0, 0), Variant("Sys001"));
    EXPECT_EQ(info.At(1, 0), Variant("3"));
    EXPECT_EQ(info.At(0, 2), Variant("SYS999"));
    // C1 has no section of its own and gets the common value 1.
    EXPECT_EQ(OleCall(counter, "GetSysInfo", {"C1"}).At(1, 0), Variant("1"));
}

TEST_F(HostObjectsTest, DataFilesThatAreNoRegularFilesReadAsMissing) {
    TempDir dir;
    // A FIFO named like the catalogue would make a plain open wait for a writer; this file must
    // instead read as missing.
    ASSERT_EQ(mkfifo((dir.Path() / "messages.ini").c_str(), 0600), 0) << "a FIFO would block the manager";
    // The symlink to /dev/zero stands in for the host data file. The manager must not read it and
    // must fall back to its defaults.
    ASSERT_EQ(symlink("/dev/zero", (dir.Path() / "hostdata.ini").c_str()), 0) << "an endless file";
    OleSet(manager, "DataPath", dir.Path().string());
    // The catalogue counts as missing, so the message names itself.
    EXPECT_NE(VarToStr(OleCall(manager, "GetMessage", {"E", "000038"})).find("E;000038"), std::string::npos);
    EXPECT_EQ(OleGet(manager, "ProductID"), Variant(1)) << "the default product";
}

// A form that opens asks for its system parameters and seldom for a message: the catalogue is
// read at the first message asked for, and each file once until the folder is set again.
TEST_F(HostObjectsTest, EachDataFileIsReadAtTheFirstQuestionThatNeedsIt) {
    TempDir dir;
    // Only the host data exists at first. It is read when GetSysInfo is first asked for.
    dir.Write("hostdata.ini", "[SysInfo]\nSys001=1\n");
    OleSet(manager, "DataPath", dir.Path().string());
    EXPECT_EQ(OleCall(OleCall(manager, "Com_Counter"), "GetSysInfo", {"C1"}).At(1, 0), Variant("1"));

    // The catalogue is written after DataPath was set but before any message was asked for. It is
    // still found, so it is read lazily and not when DataPath is set.
    dir.Write("messages.ini", "[E]\n000038=Too few parameters\n");
    EXPECT_EQ(OleCall(manager, "GetMessage", {"E", "000038"}), Variant("Too few parameters"));
    // Both files change after their first read, and the next two answers still show the old
    // contents.
    dir.Write("messages.ini", "[E]\n000038=Changed\n");
    dir.Write("hostdata.ini", "[SysInfo]\nSys001=2\n");
    EXPECT_EQ(OleCall(manager, "GetMessage", {"E", "000038"}), Variant("Too few parameters"));
    EXPECT_EQ(OleCall(OleCall(manager, "Com_Counter"), "GetSysInfo", {"C1"}).At(1, 0), Variant("1"));

    // Setting DataPath again, even to the same folder, drops both cached files.
    OleSet(manager, "DataPath", dir.Path().string());
    EXPECT_EQ(OleCall(manager, "GetMessage", {"E", "000038"}), Variant("Changed"));
    EXPECT_EQ(OleCall(OleCall(manager, "Com_Counter"), "GetSysInfo", {"C1"}).At(1, 0), Variant("2"));
}

TEST_F(HostObjectsTest, InstallationFolderComesFromTheEnvironment) {
    TempDir dir;
    dir.Write("hostdata.ini", "[Manager]\nProductID=9\n");
    // ZNP_INSTALL is unset right after creation, yet DataPath keeps its value. The folder is taken
    // from the environment once, when the manager is created.
    setenv("ZNP_INSTALL", dir.Path().c_str(), 1);
    Variant other = CreateOleObject("OstrelWorkCenter.Manager");
    unsetenv("ZNP_INSTALL");
    EXPECT_EQ(OleGet(other, "DataPath"), Variant(dir.Path().string()));
    EXPECT_EQ(OleGet(other, "ProductID"), Variant(9));
}

TEST_F(HostObjectsTest, CounterGivesTheSystemParametersAsATwoRowArray) {
    Variant counter = OleCall(manager, "Com_Counter");
    std::vector<Variant> args{"C1"};
    Variant info = OleCall(counter, "GetSysInfo", args);
    // GetSysInfo leaves its argument as it was; only the return value carries the result.
    EXPECT_EQ(args[0], Variant("C1"));
    // There are two dimensions: the first runs 0..1 (row 0 holds names, row 1 values), and the
    // second runs from 0 over the parameters.
    ASSERT_EQ(info.DimCount(), 2);
    EXPECT_EQ(info.LowBound(1), 0);
    EXPECT_EQ(info.HighBound(1), 1);
    EXPECT_EQ(info.LowBound(2), 0);
    std::map<std::string, std::string> params;
    // Collects name-to-value pairs column by column, so the checks below don't depend on parameter
    // order.
    for (int i = 0; i <= info.HighBound(2); ++i) params[VarToStr(info.At(0, i))] = VarToStr(info.At(1, i));
    EXPECT_EQ(params["Sys001"], "1");
    EXPECT_EQ(params["Sys002"], "/");
    // These names must have non-empty values in the shipped data; an entry the map lacks reads as
    // empty and fails.
    for (const char* name : {"ZNP002", "SYS026", "SYS181"}) EXPECT_FALSE(params[name].empty()) << name;
}

TEST_F(HostObjectsTest, CountersCountPerNameAndCompany) {
    Variant counter = OleCall(manager, "Com_Counter");
    Variant params = Variant::ArrayOf({""});
    // The third argument pairs the company with "DB"; the counter name and the company together
    // select the sequence.
    auto next = [&](const char* name, const char* company) {
        return OleCall(counter, "GetCounter", {name, params, Variant::ArrayOf({company, "DB"})});
    };
    // Values come back as strings, starting at 1 and rising by one on each call for the same name
    // and company.
    EXPECT_EQ(next("JOBNO", "C1"), Variant("1"));
    EXPECT_EQ(next("JOBNO", "C1"), Variant("2"));
    // Another company, or another counter name, starts its own sequence at 1.
    EXPECT_EQ(next("JOBNO", "C2"), Variant("1"));
    EXPECT_EQ(next("OTHER", "C1"), Variant("1"));
}

TEST_F(HostObjectsTest, ValidatorAnswersTheProgramMasterThroughTheDataArgument) {
    Variant validator = OleCall(manager, "Com_Validator");
    OleSet(validator, "ProductID", 3);
    // The value is set with its control bytes and must come back byte for byte.
    OleSet(validator, "BaseLimited", "L\x03" "0\x03");
    EXPECT_EQ(OleGet(validator, "ProductID"), Variant(3));
    EXPECT_EQ(OleGet(validator, "BaseLimited"), Variant("L\x03" "0\x03"));

    // QueryData and CheckValue give the same answer for the program master.
    for (const char* call : {"QueryData", "CheckValue"}) {
        // The result is written back into args[4], which is why the arguments are kept in a named
        // vector.
        std::vector<Variant> args{"ADMMB", "01", "DB", Variant::ArrayOf({"kvtr42"}), Variant()};
        ASSERT_EQ(OleCall(validator, call, args), Variant(true)) << call;
        const Variant& row = args[4];
        // A program row has eight elements: the name in the interface language at 0, a flag at 4
        // and an English name at 7.
        ASSERT_EQ(row.HighBound(), 7);
        EXPECT_EQ(row[0], Variant(std::string("叫修单列表"))) << call;
        EXPECT_EQ(row[4], Variant("Y"));
        EXPECT_EQ(row[7], Variant("Repair Call List"));
    }
    // Each case gives whether the key is found, and for a hit one element of the returned row and
    // its expected value.
    struct Case {
        const char* table;
        const char* query;
        const char* key;
        bool found;
        int element;
        const char* value;
    } cases[] = {
        {"ADMMB", "11", "KVTR43", true, 3, "Y"},  // no direct query
        {"ADMMB", "11", "KVTR42", true, 3, "N"},
        {"ADMMB", "01", "KVTR41", true, 4, "N"},  // no logging
        {"ADMMB", "01", "NOPROG", false, 0, ""},
        {"CMSMA", "02", "", true, 0, "http://127.0.0.1:8080"},
        {"CUSMA", "01", "C002", true, 2, "XSJ"},
        {"CUSMA", "01", "C999", false, 0, ""},
        {"ZZZZZ", "01", "X", false, 0, ""},
    };
    for (const auto& c : cases) {
        // args[4] starts out as "stale" so that a miss must clear it; a miss leaves it empty
        // rather than untouched.
        std::vector<Variant> args{c.table, c.query, "DB", Variant::ArrayOf({c.key}), "stale"};
        Variant found = OleCall(validator, "QueryData", args);
        EXPECT_EQ(found, Variant(c.found)) << c.table << "/" << c.query << " " << c.key;
        if (c.found)
            EXPECT_EQ(args[4][c.element], Variant(c.value)) << c.table << "/" << c.query << " " << c.key;
        else
            EXPECT_TRUE(args[4].IsEmpty()) << c.table << "/" << c.query << " " << c.key;
    }
    // Without the fifth, output argument the call raises an OLE error.
    std::vector<Variant> four{"ADMMB", "01", "DB", "KVTR42"};
    EXPECT_THROW(OleCall(validator, "QueryData", four), EOleError);
}

TEST_F(HostObjectsTest, F2WindowLooksUpListsDatesAndPhrases) {
    // A multi-row answer is an array of row arrays; the shipped customers give three rows, and
    // C001 comes first.
    Variant all = Lookup("CUSMA", "01", true, "");
    ASSERT_TRUE(all.IsArray());
    EXPECT_EQ(all.HighBound(), 2);
    EXPECT_EQ(all[0][0], Variant("C001"));
    // The filter text "XSJ" matches only C002.
    Variant filtered = Lookup("CUSMA", "01", true, "XSJ");
    ASSERT_EQ(filtered.HighBound(), 0);
    EXPECT_EQ(filtered[0][0], Variant("C002"));
    // Without the multi-row flag, the answer is the first matching row itself, not an array of
    // rows.
    EXPECT_EQ(Lookup("CUSMA", "01", false, "")[0], Variant("C001"));
    // No match and an unknown table both give an empty variant rather than an error.
    EXPECT_TRUE(Lookup("CUSMA", "01", true, "nothing like it").IsEmpty());
    EXPECT_TRUE(Lookup("NOTAB", "01", false, "").IsEmpty());

    Variant f2 = OleCall(manager, "Com_F2Window");
    // A request of one element lacks the fields F2GetData needs and raises an OLE error.
    EXPECT_THROW(OleCall(f2, "F2GetData", {Variant::ArrayOf({"CUSMA"})}), EOleError);
    // A given start date comes back unchanged.
    EXPECT_EQ(OleCall(f2, "ShowInputDay", {Variant::ArrayOf({false, "20261130", "DB"})}), Variant("20261130"));
    // No start date: the picker offers today, by the process's clock.
    FixedClock clock(46000.75);
    EXPECT_EQ(OleCall(f2, "ShowInputDay", {Variant::ArrayOf({false, "", "DB"})}), Variant("20251209"));
    // With the flag true, a start of "2025" also gives today's date rather than a date built from
    // the year.
    EXPECT_EQ(OleCall(f2, "ShowInputDay", {Variant::ArrayOf({true, "2025", "DB"})}), Variant("20251209"));
    // The shipped data has no phrases for U1, so the answer is an empty string.
    EXPECT_EQ(OleCall(f2, "GetPhrase", {"U1", "DB", 0}), Variant(std::string()));
}

// The scheme check of the save dialog asks the validator; the schemes live on the report server.
TEST_F(HostObjectsTest, ValidatorFindsSchemesOnTheReportServerWhateverTheUICodePage) {
    Variant server = CreateOleObject("ReportCounterS.dmReportCounter");
    const std::string name = "月报方案";  // code page 936 bytes, as the database holds them
    // InsertConTable answers an empty string on success; the scheme is stored under its name, a
    // user and the program, with "value" as its content.
    ASSERT_EQ(OleCall(server, "InsertConTable",
                      {Variant::ArrayOf({name, "genes-u1", "20261211", "KVTR42", "sp01", "value", false})}),
              Variant(std::string()));
    Variant validator = OleCall(manager, "Com_Validator");
    // Copies the output argument into data so that each call's result can be checked after it
    // returns.
    auto check = [&](const Variant& schemeName, const char* user, Variant& data) {
        std::vector<Variant> args{"GENES", "01", "DB", Variant::ArrayOf({schemeName, user, "KVTR42"}), Variant()};
        Variant found = OleCall(validator, "CheckValue", args);
        data = args[4];
        return found;
    };
    Variant data;
    EXPECT_EQ(check(name, "genes-u1", data), Variant(true));
    EXPECT_EQ(data[4], Variant("value"));
    // Schemes are looked up per user: another user finds nothing, and the output is cleared.
    EXPECT_EQ(check(name, "genes-u2", data), Variant(false));
    EXPECT_TRUE(data.IsEmpty());

    // A wide name is read as code page 936 even in a Big5 user interface.
    std::string previous = VariantCodePage();
    // The Variant code page is switched to Big5 only around this call and restored right after it.
    // The wide name built from the code-page-936 bytes must still match.
    SetVariantCodePage("950");
    Variant wide(BytesToWide(name, "936"));
    Variant found = check(wide, "genes-u1", data);
    SetVariantCodePage(previous);
    EXPECT_EQ(found, Variant(true));
}

// The report's own lookups: text sets by kind, repair-call orders by type and number, customers
// and receiving staff by filter; the validator's default print texts and text sets by number.
TEST_F(HostObjectsTest, ReportLookupsAnswerFromTheInstallationsData) {
    // Text sets are listed by kind: kind "1" has two footers of five columns, and the first is
    // F01.
    const Variant footers = Lookup("CMSMS", "01", true, "", Variant::ArrayOf({"1"}));
    ASSERT_TRUE(footers.IsArray());
    EXPECT_EQ(footers.HighBound(), 1);
    EXPECT_EQ(footers[0], Variant::ArrayOf({"F01", "内部报表", "本报表仅供内部使用", "", ""}));
    // The single-row answer for kind "2" starts with its number, S01.
    EXPECT_EQ(Lookup("CMSMS", "01", false, "", Variant::ArrayOf({"2"}))[0], Variant("S01"));
    EXPECT_TRUE(Lookup("CMSMS", "01", true, "", Variant::ArrayOf({"9"})).IsEmpty());

    struct Case {
        const char* type;
        const char* number;
        int rows;
    } orders[] = {{"KV01", "", 2}, {"KV01", "20261202", 1}, {" KV02", "2026      ", 1}, {"", "", 3}, {"XX", "", 0}};
    for (const auto& c : orders) {
        const Variant rows = Lookup("RMATA", "03", true, "", Variant::ArrayOf({c.type, c.number}));
        // An empty variant counts as zero rows; otherwise the high bound plus one.
        EXPECT_EQ(rows.IsArray() ? rows.HighBound() + 1 : 0, c.rows) << c.type << "-" << c.number;
    }
    // In a single-row answer, element 1 is the order number.
    EXPECT_EQ(Lookup("RMATA", "03", false, "", Variant::ArrayOf({"KV02", ""}))[1], Variant("20261203001"));
    EXPECT_EQ(Lookup("COPMA", "01", true, "XSJ", Variant::ArrayOf({""}))[0][0], Variant("C002"));
    EXPECT_EQ(Lookup("CMSMK", "01", true, "", Variant::ArrayOf({"C", "C"})).HighBound(), 1);

    Variant validator = OleCall(manager, "Com_Validator");
    // Default print texts of a program come back as one row of twelve elements, here from the
    // shipped data.
    std::vector<Variant> texts{"CMSMT", "01", "DB", Variant::ArrayOf({"kvtr42"}), Variant()};
    ASSERT_EQ(OleCall(validator, "CheckValue", texts), Variant(true));
    ASSERT_EQ(texts[4].HighBound(), 11);
    EXPECT_EQ(texts[4][0], Variant("F01"));
    EXPECT_EQ(texts[4][1], Variant("Y"));
    EXPECT_EQ(texts[4][9], Variant("制表人:"));
    std::vector<Variant> none{"CMSMT", "01", "DB", Variant::ArrayOf({"KVTR41"}), Variant()};
    EXPECT_EQ(OleCall(validator, "CheckValue", none), Variant(false));
    // Unlike the list lookup, the answer for kind and number holds the number and three texts,
    // without the set's name.
    std::vector<Variant> set{"CMSMS", "01", "DB", Variant::ArrayOf({"2", "S02"}), Variant()};
    ASSERT_EQ(OleCall(validator, "CheckValue", set), Variant(true));
    EXPECT_EQ(set[4], Variant::ArrayOf({"S02", "经办人:", "主管:", ""}));
    // A number under the wrong kind, a missing number and a bare string each give false.
    for (const Variant& params : {Variant::ArrayOf({"1", "S01"}), Variant::ArrayOf({"1"}), Variant("F01")}) {
        std::vector<Variant> missing{"CMSMS", "01", "DB", params, Variant()};
        EXPECT_EQ(OleCall(validator, "CheckValue", missing), Variant(false));
    }
}

// The host objects keep their connection to the installation database between lookups; pointed
// at another installation they answer from that one's database, and back again from the first.
TEST_F(HostObjectsTest, LookupsFollowTheInstallationTheManagerIsPointedAt) {
    // Two separate installation folders, each with its own demo database.
    TempDir first{"kvhostdb"}, second{"kvhostdb"};
    for (const auto& [folder, orders] : {std::pair{&first, 40}, std::pair{&second, 12}}) {
        fs::copy(DataDir() / "hostdata.ini", folder->Path() / "hostdata.ini");
        // The generating connection is closed at the end of each loop pass, before the manager
        // opens the file.
        storage::Database db((folder->Path() / "kvtr42.db").string());
        // The folders get 40 and 12 orders, so the two databases can be told apart by their
        // counts.
        repaircalls::GenerateDemoData(db, {orders, 7});
    }
    auto orders = [&] {
        const Variant rows = Lookup("RMATA", "03", true, "", Variant::ArrayOf({"", ""}));
        return rows.IsArray() ? rows.HighBound() + 1 : 0;
    };
    // Going first, second, then first again shows that the manager's connection follows DataPath
    // both ways.
    for (const auto& [folder, expected] : {std::pair{&first, 40}, std::pair{&second, 12}, std::pair{&first, 40}}) {
        OleSet(manager, "DataPath", folder->Path().string());
        EXPECT_EQ(orders(), expected) << folder->Path();
        // Asking a second time checks that the kept connection still answers from the current
        // folder.
        EXPECT_EQ(orders(), expected) << "asked again: " << folder->Path();
    }
}

// With the installation database beside the data file, the report's lookups answer from its
// repair-call tables: the generated orders, customers, staff and text sets.
TEST_F(HostObjectsTest, ReportLookupsAnswerFromTheInstallationDatabaseWhenItHasTheTables) {
    TempDir folder{"kvhostdb"};
    fs::copy(DataDir() / "hostdata.ini", folder.Path() / "hostdata.ini");
    fs::copy(DataDir() / "messages.ini", folder.Path() / "messages.ini");
    {
        storage::Database db((folder.Path() / "kvtr42.db").string());
        repaircalls::GenerateDemoData(db, {40, 7});
    }
    OleSet(manager, "DataPath", folder.Path().string());

    // A second connection of the test's own computes the expected counts, so they don't depend on
    // how the demo data splits the orders.
    storage::Database db((folder.Path() / "kvtr42.db").string());
    // Steps once and reads the first column of the first row, which is all a count query returns.
    auto count = [&](const char* sql) {
        storage::Statement s(db, sql);
        s.Step();
        return static_cast<int>(s.Int(0));
    };
    struct Case {
        const char* type;
        const char* number;
        int rows;
    } orders[] = {{"RM01", "", count("SELECT count(*) FROM RMATA WHERE RMA_TYPE = x'524D3031'")},
                  {" RM02 ", "", count("SELECT count(*) FROM RMATA WHERE RMA_TYPE = x'524D3032'")},
                  {"", "", 40},
                  {"RM01", "20260101", count("SELECT count(*) FROM RMATA WHERE RMA_KEY BETWEEN x'524D303132303236303130313030' AND x'524D303132303236303130313939'")},
                  {"KV01", "", 0},
                  {"RM01' OR '1'='1", "", 0}};
    for (const auto& c : orders) {
        const Variant rows = Lookup("RMATA", "03", true, "", Variant::ArrayOf({c.type, c.number}));
        EXPECT_EQ(rows.IsArray() ? rows.HighBound() + 1 : 0, c.rows) << c.type << "-" << c.number;
    }
    const Variant first = Lookup("RMATA", "03", false, "", Variant::ArrayOf({"RM01", ""}));
    ASSERT_TRUE(first.IsArray());
    EXPECT_EQ(first[0], Variant("RM01"));
    // The order number in a single-row answer is eleven characters long.
    EXPECT_EQ(VarToStr(first[1]).size(), 11u);

    const Variant customers = Lookup("COPMA", "01", true, "", Variant::ArrayOf({""}));
    ASSERT_TRUE(customers.IsArray());
    // The demo data holds 50 customers in number order, starting at C0001.
    EXPECT_EQ(customers.HighBound() + 1, 50);
    EXPECT_EQ(customers[0][0], Variant("C0001"));
    EXPECT_NE(VarToStr(customers[0][1]).find("有限公司"), std::string::npos);
    // The filter "C0050" matches a single customer.
    EXPECT_EQ(Lookup("COPMA", "01", true, "C0050", Variant::ArrayOf({""})).HighBound(), 0);
    EXPECT_EQ(Lookup("CMSMK", "01", true, "", Variant::ArrayOf({"C", "C"})).HighBound() + 1, 30);
    // The second row of kind 2 carries its name, two signature captions and an empty text.
    EXPECT_EQ(Lookup("CMSMS", "01", true, "", Variant::ArrayOf({"2"}))[1], Variant::ArrayOf({"S02", "两级签核", "经办人:", "主管:", ""}));

    Variant validator = OleCall(manager, "Com_Validator");
    std::vector<Variant> texts{"CMSMT", "01", "DB", Variant::ArrayOf({"kvtr42"}), Variant()};
    ASSERT_EQ(OleCall(validator, "CheckValue", texts), Variant(true));
    // The default print texts read from the database give F01 and S01 with their flags and texts,
    // twelve elements in all.
    EXPECT_EQ(texts[4], Variant::ArrayOf({"F01", "Y", "", "本报表仅供内部使用", "", "", "S01", "Y", "", "制表人:", "审核人:", "核准人:"}));
    std::vector<Variant> set{"CMSMS", "01", "DB", Variant::ArrayOf({"1", "F02"}), Variant()};
    ASSERT_EQ(OleCall(validator, "CheckValue", set), Variant(true));
    // Set F02 of kind 1 comes back as its number followed by its three texts.
    EXPECT_EQ(set[4], Variant::ArrayOf({"F02", "感谢您的惠顾", "如有疑问请联系客服", ""}));
    for (const Variant& params : {Variant::ArrayOf({"1", "S01"}), Variant::ArrayOf({"1"}), Variant("F01")}) {
        std::vector<Variant> missing{"CMSMS", "01", "DB", params, Variant()};
        EXPECT_EQ(OleCall(validator, "CheckValue", missing), Variant(false));
    }
}
