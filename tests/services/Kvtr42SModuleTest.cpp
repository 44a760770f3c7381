// The program's server module as an installation ships it: a job's conditions over the
// installation database become the report file (PDF), the web page (HTML) and the CSV, and the
// status text names them; bad jobs and bad installations are refused with a reason and leave
// nothing behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Kvtr42C/SvrController.h"
#include "fixture/FormFixture.h"
#include "fixture/PostgresCluster.h"
#include "fixture/TestPaths.h"
#include "Kvtr42C/Protocol.h"
#include "ReportText.h"
#include "services/ServiceTestSupport.h"
#include "platform/DynamicLibrary.h"
#include "services/RepairCallFixture.h"

namespace znp::test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; if the file cannot be opened, nothing is read and the result is
// empty.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of a PDF as pdftotext reads it (UTF-8).
std::string PdfText(const fs::path& pdf) {
    // The text file lands beside the PDF with ".txt" appended; -layout keeps each printed line
    // together, so a label and its value can be found as one string.
    const fs::path out = pdf.string() + ".txt";
    const std::string command = "pdftotext -layout '" + pdf.string() + "' '" + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadAll(out);
}

// Texts of the test are in code page 936 (the module's); the files are UTF-8.
std::string Utf8(const std::string& db) { return repaircalls::DbToUtf8(db); }

class Kvtr42SModule : public ::testing::Test {
protected:
    // Loads the module from the build tree and fills kvtr42.db in the temporary install folder
    // before any test runs.
    Kvtr42SModule()
        : install_("ZNP_INSTALL", dir_.Path().string()),
          library_((BuildDir() / "services/kvtr42s/KVTR42S.so").string()) {
        // The database object goes out of scope at the end of the constructor, before the module
        // opens the same file.
        storage::Database db((dir_.Path() / "kvtr42.db").string());
        FillSmallOrderSet(db);
    }

    // Runs one job; the status text (also after a failure).
    std::string Run(const Variant& params, bool& failed) {
        // Each Run fetches a fresh controller through the library's export and frees it at the
        // end, so no state is carried from one job to the next.
        auto get = library_.Function<GetSvrControllerFn>(kGetSvrControllerExport);
        EXPECT_NE(get, nullptr);
        TSvrController* controller = get();
        failed = false;
        std::string reason;
        try {
            // A refused job surfaces as an Exception; its text must equal MessageText, so the
            // status text carries the reason after a failure too.
            controller->Run(params);
        } catch (const Exception& e) {
            failed = true;
            reason = e.what();
        }
        const std::string said = Variant(controller->MessageText()).AsString();
        if (failed) {
            EXPECT_EQ(said, reason);
        }
        // MessageText is read above, before Free releases the controller.
        controller->Free();
        return said;
    }

    static Variant Job(const std::string& job, const std::string& layout, const Variant& values) {
        // Twelve elements, with the condition values at index 5 and the requester's code page
        // last, at index 11. The ninth element is the job number followed by "0001", or just
        // "0001" when the job number is empty: "00000007" gives "000000070001".
        return Variant::ArrayOf({job, layout, "C01", "U01", "DEMO", values, 1, "R", job.empty() ? "0001" : job + "0001", 1, 1, "936"});
    }

    // The module's outputs go to Reports under the install folder; no test creates this folder
    // itself.
    fs::path Reports() const { return dir_.Path() / "Reports"; }

    TempDir dir_{"kvtr42s"};
    ScopedEnv install_;
    DynamicLibrary library_;
};

TEST_F(Kvtr42SModule, AJobLeavesPdfHtmlAndCsvNamedAfterItsMainTable) {
    Conditions c;
    c.Details = "Y";
    c.DocDates = Conditions::Range("20260101", "20260131");
    c.SignOff = Variant::ArrayOf({"每页打印签核", false, "S01", "制表人:", "审核人:", "核准人:"});
    c.DateType = 3;
    bool failed = true;
    const std::string status = Run(Job("00000007", "A", c.Values()), failed);
    ASSERT_FALSE(failed) << status;
    // The name is KVTR42 plus the job number, the ninth element and the layout: "KVTR42" +
    // "00000007" + "000000070001" + "A".
    const fs::path base = Reports() / "KVTR4200000007000000070001A";
    EXPECT_NE(status.find("共列出 5 张叫修单"), std::string::npos) << status;
    for (const char* ext : {".pdf", ".html", ".csv"}) {
        EXPECT_NE(status.find(base.string() + ext), std::string::npos) << status;
        EXPECT_TRUE(fs::is_regular_file(base.string() + ext)) << ext;
        // No ".part" file may remain beside any output.
        EXPECT_FALSE(fs::exists(base.string() + ext + ".part")) << ext;
    }

    const std::string pdf = PdfText(base.string() + ".pdf");
    // Order RM01-20260105001, dated 2026-01-05 in the CSV, must print as 05/01/2026 under these
    // conditions; the sign-off labels come from SignOff.
    for (const char* shown : {"叫修单列表", "RM01-20260105001", "制表人:", "核准人:", "05/01/2026", "项次 2", "合计: 5 张叫修单"})
        EXPECT_NE(pdf.find(Utf8(shown)), std::string::npos) << shown << "\n" << pdf;
    // RW01-20260201001 lies outside the January range set in DocDates.
    EXPECT_EQ(pdf.find("RW01-20260201001"), std::string::npos) << "outside the dates";

    const std::string html = ReadAll(base.string() + ".html");
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    // The page must carry no script.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // The double quotes in the fault text must appear escaped as &quot; in the page.
    for (const char* shown : {"叫修单列表", "RM01-20260105001", "制表人:", "上海宏达电子有限公司C001", "频繁卡纸, &quot;急件&quot;", "05/01/2026"})
        EXPECT_NE(html.find(Utf8(shown)), std::string::npos) << shown;

    const std::string csv = ReadAll(base.string() + ".csv");
    // The CSV must begin with these three bytes at offset 0; rows are read only after them.
    ASSERT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
    std::istringstream rows(csv.substr(3));
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);) lines.push_back(line);
    // Head, five orders and the three lines of two of them.
    ASSERT_EQ(lines.size(), 9u) << csv;
    // Each line keeps a trailing \r because getline splits on \n alone. A field holding a comma
    // and quotes is wrapped in quotes, with its inner quotes doubled. The six empty fields at the
    // end are the item columns, which an order row leaves blank.
    EXPECT_EQ(lines[1], Utf8("RM02,20260103001,2026-01-03,2026-01-20,C001,上海宏达电子有限公司C001,E003,王小明,已审核,维修中,转维修站,"
                             "激光打印机 LP-200,SN20260103001,\"频繁卡纸, \"\"急件\"\"\",,,,,,\r"));
    // An item line repeats the order type and number, then 13 commas leave the twelve other order
    // columns empty before the six item fields; both kinds of row have 20 fields.
    EXPECT_EQ(lines[2], "RM02,20260103001" + std::string(13, ',') + Utf8("1,P-1111,定影组件,3,10.00,30.00\r"));
}

// The Excel workbook is written only when the installation's settings ask for it, beside the CSV,
// and the status text names it (the job's outputs are read from there).
TEST_F(Kvtr42SModule, TheWorkbookFollowsTheInstallationsSetting) {
    struct Case {
        const char* settings;
        bool written;
    };
    // No settings, Xlsx=0 and Xlsx=1: only the last case must produce a workbook.
    const Case cases[] = {{"", false}, {"[Report]\nXlsx=0\n", false}, {"[Report]\nXlsx=1\n", true}};
    int n = 0;
    for (const Case& c : cases) {
        // hostdata.ini is rewritten for each case; the first case leaves it empty.
        std::ofstream(dir_.Path() / "hostdata.ini") << c.settings;
        // Job numbers 00000011, 00000012 and 00000013 keep each case's files apart.
        const std::string job = "0000001" + std::to_string(++n);
        bool failed = true;
        const std::string status = Run(Job(job, "B", Conditions().Values()), failed);
        ASSERT_FALSE(failed) << status;
        const std::string xlsx = (Reports() / ("KVTR42" + job + job + "0001B.xlsx")).string();
        EXPECT_EQ(fs::is_regular_file(xlsx), c.written) << c.settings;
        EXPECT_EQ(status.find("XLSX: " + xlsx) != std::string::npos, c.written) << status;
        // The CSV is written in every case, whatever the workbook setting.
        EXPECT_TRUE(fs::is_regular_file(Reports() / ("KVTR42" + job + job + "0001B.csv")));
    }
}

TEST_F(Kvtr42SModule, NoMatchingOrdersIsAReportThatSaysSo) {
    Conditions c;
    // C999 matches no order in the small set.
    c.Customers = Conditions::List({"C999"});
    bool failed = true;
    const std::string status = Run(Job("", "B", c.Values()), failed);
    ASSERT_FALSE(failed) << status;
    EXPECT_NE(status.find("没有符合条件的叫修单"), std::string::npos) << status;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Reports())) files.push_back(entry.path());
    // Even with no orders there must be exactly three files in Reports.
    ASSERT_EQ(files.size(), 3u);
    for (const auto& file : files) {
        std::string text;
        if (file.extension() == ".pdf") text = PdfText(file);
        if (file.extension() == ".html") text = ReadAll(file);
        // Only the PDF and HTML texts are searched; any other file leaves text empty and is
        // skipped.
        if (!text.empty()) {
            EXPECT_NE(text.find(Utf8("没有符合条件的叫修单")), std::string::npos) << file;
        }
    }
}

TEST_F(Kvtr42SModule, TheSevenElementJobOfTheBackgroundRunTakesItsLayoutFromTheConditions) {
    // A batch run speaks the installation's interface language.
    std::ofstream(dir_.Path() / "TrovaneC.ini") << "[CodePage]\nUICodePage=936\n";
    Conditions c;
    c.Sort = 2;
    c.Approval = 2;
    bool failed = true;
    const std::string status =
        Run(Variant::ArrayOf({"00000009", "C01", "U01", c.Values(), "DEMO", "000000090001", 1}), failed);
    ASSERT_FALSE(failed) << status;
    // These conditions leave one order of the small set.
    EXPECT_NE(status.find("共列出 1 张叫修单"), std::string::npos) << status;
    EXPECT_TRUE(fs::exists(Reports() / "KVTR4200000009000000090001D.csv"));
}

// Whether a text is UTF-8 through and through.
bool IsUtf8(const std::string& text) { return WideToBytes(BytesToWide(text, "65001"), "65001") == text; }

// The report's own texts follow the requester's interface (the last element of the twelve, or
// for a batch run the installation's settings); the data are printed as stored. Every output is
// UTF-8 throughout.
TEST_F(Kvtr42SModule, TheReportSpeaksTheRequestersLanguage) {
    struct Case {
        const char* language;
        bool batch;  // the seven-element array, with the installation's interface set to Language
        const char* htmlLang;
        std::vector<std::string> shown;  // in the HTML, the PDF and (the column heads) the CSV
        std::vector<std::string> status;
        std::string csvHead;
    };
    const std::string data = Utf8("上海宏达电子有限公司");
    // English (437), traditional Chinese (950), simplified Chinese (936) and an English batch run;
    // the customer name in data must appear as stored in every case.
    const Case cases[] = {
        {"437", false, "en", {"Repair Call List", "Company: C01", "Print date: 2026/12/13", "Order No.", "Approval state: All", "Total: 6 repair calls", data},
         {"Repair Call List: 6 repair calls listed", "Report file: "}, "Order Type,Order No.,Document Date"},
        {"950", false, "zh-TW", {Utf8("叫修單列表"), Utf8("製表日期: 2026/12/13"), Utf8("單號"), Utf8("合計: 6 張叫修單"), data},
         {"叫修單列表: 共列出 6 張叫修單", "報表檔: "}, Utf8("單別,單號,單據日期")},
        {"936", false, "zh-CN", {Utf8("叫修单列表"), Utf8("制表日期: 2026/12/13"), Utf8("单号"), Utf8("合计: 6 张叫修单"), data},
         {"叫修单列表: 共列出 6 张叫修单", "报表档: "}, Utf8("单别,单号,单据日期")},
        {"437", true, "en", {"Repair Call List", "Order No.", "Total: 6 repair calls"}, {"6 repair calls listed"},
         "Order Type,Order No."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.batch ? " batch" : ""));
        // Job numbers 00000101 to 00000104, one per case.
        const std::string job = "0000010" + std::to_string(++n);
        Variant params = Job(job, "B", Conditions().Values());
        // Index 11 is the twelfth element, the requester's code page.
        params[11] = c.language;
        if (c.batch) {
            // In a batch run the language goes into TrovaneC.ini, and the seven-element array
            // replaces params, so the value set at index 11 is dropped.
            std::ofstream(dir_.Path() / "TrovaneC.ini") << "[CodePage]\nUICodePage=" << c.language << "\n";
            params = Variant::ArrayOf({job, "C01", "U01", Conditions().Values(), "DEMO", job + "0001", 1});
        }
        bool failed = true;
        const std::string status = Run(params, failed);
        ASSERT_FALSE(failed) << status;
        for (const std::string& said : c.status) EXPECT_NE(status.find(said), std::string::npos) << said << "\n" << status;
        const std::string base = (Reports() / ("KVTR42" + job + job + "0001" + (c.batch ? "B" : "B"))).string();
        const std::string html = ReadAll(base + ".html");
        // The page declares UTF-8, so its bytes must pass through a UTF-8 round trip unchanged.
        EXPECT_TRUE(IsUtf8(html)) << "the page carries the encoding it declares";
        EXPECT_NE(html.find("<html lang=\"" + std::string(c.htmlLang) + "\">"), std::string::npos);
        const std::string pdf = PdfText(base + ".pdf");
        for (const std::string& shown : c.shown) {
            EXPECT_NE(html.find(shown), std::string::npos) << shown;
            EXPECT_NE(pdf.find(shown), std::string::npos) << shown << "\n" << pdf;
        }
        const std::string csv = ReadAll(base + ".csv");
        EXPECT_TRUE(IsUtf8(csv));
        // The column heads must start at offset 3, directly after the three leading bytes.
        EXPECT_EQ(csv.find(c.csvHead), 3u) << csv.substr(0, 200);
        // In English, any Chinese in the page must come from the data, never from the report's own
        // labels.
        if (std::string(c.language) == "437") {
            // Nothing of the report's own is Chinese: what is, is data.
            for (const char* fixed : {"叫修单", "合计", "制表日期", "审核状态", "单据日期"})
                EXPECT_EQ(html.find(Utf8(fixed)), std::string::npos) << fixed;
        }
    }
}

// A registered job's request says which outputs it wants: here the web page and direct print
// (no print system: the spool folder), no report file.
TEST_F(Kvtr42SModule, ARegisteredJobWritesTheOutputsItsRequestAsksFor) {
    // Lets CreateOleObject reach the installed report server.
    UseInstalledServices();
    const Variant server = CreateOleObject("ReportCounterS.dmReportCounter");
    // OutputKinds 2 | 4, which is 6, asks for the outputs named in the comment above, and
    // FormatCode B sets the layout letter used in the file names.
    protocol::ConditionPackage package;
    package.Env.ProgramId = "KVTR42";
    package.Env.EnvCount = protocol::Environment::kReportCount;
    package.Env.ConditionCount = 14;
    package.Env.OutputKinds = 2 | 4;
    package.Env.FormatCode = "B";
    const Variant values = Conditions().Values();
    // Values 1 to 14 are copied, each with placeholder texts "cN" and "nN"; values[0] is not
    // copied.
    for (int i = 1; i <= 14; ++i) {
        package.Texts.push_back({"c" + std::to_string(i), "n" + std::to_string(i)});
        package.Values.push_back(values[i]);
    }
    // Request1 queues the package and answers with the eight-character job number that the run
    // then uses.
    const std::string job = VarToStr(OleCall(server, "Request1", {package.ToVariant(), "PC01"}));
    ASSERT_EQ(job.size(), 8u) << job;
    // PATH names a folder that does not exist, so no print command can be found and the print
    // output must land in Reports/Spool.
    ScopedEnv path("PATH", (dir_.Path() / "no-print-system").string());
    bool failed = true;
    const std::string status = Run(Job(job, "B", values), failed);
    ASSERT_FALSE(failed) << status;
    const std::string base = "KVTR42" + job + job + "0001B";
    EXPECT_TRUE(fs::exists(Reports() / (base + ".html")));
    EXPECT_TRUE(fs::exists(Reports() / (base + ".csv")));
    // No report file is asked for, so no PDF may appear directly in Reports.
    EXPECT_FALSE(fs::exists(Reports() / (base + ".pdf")));
    EXPECT_TRUE(fs::exists(Reports() / "Spool" / (base + ".pdf")));
    EXPECT_NE(status.find("Spool"), std::string::npos) << status;
}

TEST_F(Kvtr42SModule, BadJobsAreRefusedWithAReasonAndWriteNothing) {
    Conditions bad;
    // A status code of 6 is refused; the reason must name 状态码.
    bad.Status = 6;
    struct Case {
        const char* name;
        Variant params;
        const char* said;
    };
    // Each case pairs a broken job with a fragment its reason must contain.
    const Case cases[] = {
        {"no array", Variant(), "参数数组"},
        {"two elements", Variant::ArrayOf({"00000007", "B"}), "2 项"},
        {"values not an array", Job("1", "B", Variant("no values")), "条件值"},
        {"a bad code", Job("1", "B", bad.Values()), "状态码"},
        {"a layout code that is no layout", Job("1", "Z", Conditions().Values()), "Z"},
        {"an array where the job number goes", Variant::ArrayOf({Variant::ArrayOf({1}), "B", "C", "U", "D", Conditions().Values(), 1, "R", "", 1, 1, "936"}), "类型"},
    };
    for (const Case& c : cases) {
        bool failed = false;
        const std::string reason = Run(c.params, failed);
        EXPECT_TRUE(failed) << c.name;
        // Every refusal starts with "KVTR42S: ".
        EXPECT_EQ(reason.rfind("KVTR42S: ", 0), 0u) << reason;
        EXPECT_NE(reason.find(c.said), std::string::npos) << c.name << ": " << reason;
    }
    // None of the refused jobs may create the Reports folder.
    EXPECT_FALSE(fs::exists(Reports()));
}

TEST_F(Kvtr42SModule, AHostileJobNumberStaysInsideTheReportsFolder) {
    bool failed = true;
    // The job number carries "../" parts that would climb out of Reports if used as a path.
    const std::string status = Run(Job("../../escape/x", "B", Conditions().Values()), failed);
    ASSERT_FALSE(failed) << status;
    // Nothing may appear beside the install folder.
    EXPECT_FALSE(fs::exists(dir_.Path().parent_path() / "escape"));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(Reports())) {
        // No output name may keep "..", and exactly the three usual outputs must be written.
        EXPECT_EQ(entry.path().filename().string().find(".."), std::string::npos) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 3u);
}

TEST_F(Kvtr42SModule, InstallationsWithoutTablesOrWritableFolderAreRefused) {
    bool failed = false;
    {
        // A database of another component only.
        fs::remove(dir_.Path() / "kvtr42.db");
        // The new database has only table J, created with EnsureSchema, and it is closed when the
        // braces end, before the module runs; the refusal must name RMATA.
        storage::Database other((dir_.Path() / "kvtr42.db").string());
        storage::EnsureSchema(other, "jobs", {"CREATE TABLE J (A)"});
    }
    std::string reason = Run(Job("", "B", Conditions().Values()), failed);
    EXPECT_TRUE(failed);
    EXPECT_NE(reason.find("RMATA"), std::string::npos) << reason;
    EXPECT_FALSE(fs::exists(Reports()));

    // With no database file at all, the reason must name kvtr42.db, and the module must not create
    // the file.
    fs::remove(dir_.Path() / "kvtr42.db");
    reason = Run(Job("", "B", Conditions().Values()), failed);
    EXPECT_TRUE(failed);
    EXPECT_NE(reason.find("kvtr42.db"), std::string::npos) << reason;
    EXPECT_FALSE(fs::exists(dir_.Path() / "kvtr42.db")) << "a missing database is not created";

    // The database is rebuilt, so the only fault left is the folder.
    storage::Database db((dir_.Path() / "kvtr42.db").string());
    FillSmallOrderSet(db);
    // A plain file named Reports takes the folder's place, and the reason must name that path.
    std::ofstream(Reports()) << "a file where the folder should be";
    reason = Run(Job("", "B", Conditions().Values()), failed);
    EXPECT_TRUE(failed);
    EXPECT_NE(reason.find(Reports().string()), std::string::npos) << reason;
}

// An installation whose server settings name a PostgreSQL database: the module reads the orders
// there and writes the same report.
TEST_F(Kvtr42SModule, TheOrdersOfAPostgresInstallationMakeTheSameReport) {
    PostgresDatabase postgres;
    KV_REQUIRE_POSTGRES(postgres);
    {
        storage::Database db(postgres.Location());
        FillSmallOrderSet(db);
    }
    fs::remove(dir_.Path() / "kvtr42.db");  // only the PostgreSQL database holds orders now
    // ZNP_REGISTRY points the module at the path ChooseIn returns for the install folder; the
    // SQLite file removed above can no longer supply orders.
    ScopedEnv registry("ZNP_REGISTRY", postgres.ChooseIn(dir_.Path().string()));
    Conditions c;
    c.Details = "Y";
    c.DocDates = Conditions::Range("20260101", "20260131");
    bool failed = true;
    const std::string status = Run(Job("00000007", "A", c.Values()), failed);
    ASSERT_FALSE(failed) << status;
    EXPECT_NE(status.find("共列出 5 张叫修单"), std::string::npos) << status;
    const std::string csv = ReadAll(Reports() / "KVTR4200000007000000070001A.csv");
    EXPECT_NE(csv.find("RM01,20260105001,2026-01-05"), std::string::npos) << csv;
    EXPECT_NE(csv.find(Utf8("定影组件")), std::string::npos) << csv;
    EXPECT_EQ(csv.find("RW01"), std::string::npos) << "outside the dates";
    // Running against PostgreSQL must not recreate the SQLite file.
    EXPECT_FALSE(fs::exists(dir_.Path() / "kvtr42.db"));
}

}  // namespace
}  // namespace znp::test
