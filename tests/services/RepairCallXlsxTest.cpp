// The Excel workbook of a report, read back with a spreadsheet reader of its own (openpyxl): the
// cells' types, the head row in the report's language, the frozen head, the column widths, the
// rows going on in further sheets past a sheet's row limit, and a failed run leaving nothing.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>

#include "RepairCallReport.h"
#include "ReportText.h"
#include "ReportWriters.h"
#include "fixture/TestPaths.h"
#include "services/RepairCallFixture.h"

namespace znp::test {
namespace {

namespace fs = std::filesystem;
using repaircalls::DbToUtf8;

struct Sheet {
    std::string Name, Freeze;
    std::vector<double> Widths;
    // Each cell as "<python type>:<value>", "" for an empty one.
    std::vector<std::vector<std::string>> Rows;
};

// The workbook as the reader sees it: one "S" line per sheet, then one "R" line per row.
std::vector<Sheet> ReadWorkbook(const fs::path& path) {
    static const char* script =
        "import sys, openpyxl\n"
        "from openpyxl.utils import get_column_letter\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "out = sys.stdout\n"
        "def cell(v):\n"
        "    if v is None: return ''\n"
        "    text = v.strftime('%Y-%m-%d') if hasattr(v, 'strftime') else str(v)\n"
        "    return type(v).__name__ + ':' + text.replace('\\t', ' ').replace('\\n', ' ')\n"
        "for ws in wb.worksheets:\n"
        "    widths = [str(ws.column_dimensions[get_column_letter(c)].width) for c in range(1, ws.max_column + 1)]\n"
        "    out.write('S\\t' + ws.title + '\\t' + (ws.freeze_panes or '') + '\\t' + ','.join(widths) + '\\n')\n"
        "    for row in ws.iter_rows():\n"
        "        out.write('R\\t' + '\\t'.join(cell(c.value) for c in row) + '\\n')\n";
    const fs::path scriptFile = path.parent_path() / "read-workbook.py";
    std::ofstream(scriptFile) << script;
    // Debian's interpreter, which has the Debian reader (python3-openpyxl).
    const std::string command = "/usr/bin/python3 '" + scriptFile.string() + "' '" + path.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    std::vector<Sheet> sheets;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        if (fields[0] == "S" && fields.size() == 4) {
            sheets.push_back({fields[1], fields[2], {}, {}});
            std::istringstream widths(fields[3]);
            for (std::string w; std::getline(widths, w, ',');) sheets.back().Widths.push_back(w == "None" ? 0 : std::stod(w));
        } else if (fields[0] == "R" && !sheets.empty()) {
            sheets.back().Rows.emplace_back(fields.begin() + 1, fields.end());
        } else {
            ADD_FAILURE() << "unexpected output of the reader: " << output;
            break;
        }
    }
    return sheets;
}

class RepairCallXlsx : public ::testing::Test {
protected:
    RepairCallXlsx() : db_((dir_.Path() / "kvtr42.db").string()) {
        FillSmallOrderSet(db_);
        run_.Company = "C01";
        run_.User = "U01";
        run_.Today = "20261213";
        run_.Folder = (dir_.Path() / "Reports").string();
        run_.BaseName = "KVTR4200000007000000070001B";
        run_.Outputs = {false, false, true, false, true};
    }

    TempDir dir_{"kvxlsx"};
    storage::Database db_;
    repaircalls::ReportRun run_;
};

TEST_F(RepairCallXlsx, TheWorkbookHoldsTheCsvRowsAsTypedCells) {
    Conditions conditions;
    conditions.Details = "Y";
    run_.Conditions = repaircalls::ReadConditions(conditions.Values(), "A");
    const auto result = repaircalls::RunReport(db_, run_);
    ASSERT_EQ(result.Xlsx, run_.Folder + "/" + run_.BaseName + ".xlsx");
    // The status text names the workbook, so the job's outputs list it.
    EXPECT_NE(result.StatusText().find("XLSX: " + result.Xlsx), std::string::npos) << result.StatusText();
    // Nothing of the library's temporary files is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(run_.Folder), fs::directory_iterator()), 2);

    const auto sheets = ReadWorkbook(result.Xlsx);
    ASSERT_EQ(sheets.size(), 1u);
    const Sheet& sheet = sheets[0];
    EXPECT_EQ(sheet.Name, DbToUtf8("叫修单列表"));
    EXPECT_EQ(sheet.Freeze, "A2");
    // Six orders and three lines under the head row: as many rows as the CSV.
    ASSERT_EQ(sheet.Rows.size(), 1u + 6 + 3);
    ASSERT_EQ(sheet.Rows[0].size(), 20u);
    EXPECT_EQ(sheet.Rows[0][0], "str:" + DbToUtf8("单别"));
    EXPECT_EQ(sheet.Rows[0][19], "str:" + DbToUtf8("金额"));

    // The first order by document date (RM02-20260103001) and its line.
    const auto& order = sheet.Rows[1];
    EXPECT_EQ(order[0], "str:RM02");
    EXPECT_EQ(order[1], "str:20260103001") << "order numbers stay texts (leading zeros)";
    EXPECT_EQ(order[2], "datetime:2026-01-03");
    EXPECT_EQ(order[3], "datetime:2026-01-20");
    EXPECT_EQ(order[5], "str:" + DbToUtf8("上海宏达电子有限公司C001"));
    EXPECT_EQ(order[13], "str:" + DbToUtf8("频繁卡纸, \"急件\""));
    EXPECT_EQ(order[14], "");
    const auto& line = sheet.Rows[2];
    EXPECT_EQ(line[1], "str:20260103001");
    EXPECT_EQ(line[2], "");
    EXPECT_EQ(line[14], "int:1");
    EXPECT_EQ(line[15], "str:P-1111");
    EXPECT_EQ(line[17], "int:3");
    EXPECT_EQ(line[18], "int:10");
    EXPECT_EQ(line[19], "int:30");
    // An order without an approval date has an empty cell there, not a text.
    bool empty = false;
    for (const auto& row : sheet.Rows)
        if (row[1] == "str:20260110001") empty = row[3].empty();
    EXPECT_TRUE(empty);
    // A fractional price stays a number.
    bool fraction = false;
    for (const auto& row : sheet.Rows) fraction = fraction || (row.size() > 18 && row[18] == "float:150.5");
    EXPECT_TRUE(fraction);

    // Widths fit the texts: the customer's name is wider than the order type, the product's
    // Chinese text counts double.
    ASSERT_GE(sheet.Widths.size(), 20u);
    EXPECT_GT(sheet.Widths[5], sheet.Widths[0] + 10);
    EXPECT_GE(sheet.Widths[2], 12);
}

TEST_F(RepairCallXlsx, HeadsAndSheetNameFollowTheRequestersLanguage) {
    struct Case {
        repaircalls::ReportLanguage language;
        std::string sheet, firstHead;
    };
    for (const Case& c : {Case{repaircalls::ReportLanguage::English, "Repair Call List", "str:Order Type"},
                          Case{repaircalls::ReportLanguage::Traditional, DbToUtf8("叫修單列表"), "str:" + DbToUtf8("單別")}}) {
        run_.Language = c.language;
        run_.Conditions = repaircalls::ReadConditions(Conditions().Values(), "B");
        const auto sheets = ReadWorkbook(repaircalls::RunReport(db_, run_).Xlsx);
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].Name, c.sheet);
        ASSERT_FALSE(sheets[0].Rows.empty());
        EXPECT_EQ(sheets[0].Rows[0][0], c.firstHead);
        EXPECT_EQ(sheets[0].Rows[0].size(), 14u) << "no line columns without details";
    }
}

// The row limit made small: the rows go on in further sheets, each with the head row, none lost
// or repeated, in order.
TEST(RepairCallXlsxSheets, RowsPastTheLimitGoOnInTheNextSheet) {
    TempDir dir("kvxlsx");
    const fs::path path = dir.Path() / "split.xlsx";
    {
        auto writer = repaircalls::MakeXlsxWriter(path.string(), 4);
        repaircalls::ReportHeader header;
        header.Details = true;
        writer->Begin(header);
        repaircalls::OrderRow order;
        order.Type = "RM01";
        order.DocDate = "20260105";
        for (int n = 1; n <= 7; ++n) {
            order.Number = std::to_string(n);
            writer->Order(order);
            if (n == 3) {  // an order whose lines cross into the next sheet
                for (int l = 1; l <= 2; ++l) writer->Line(order, repaircalls::LineRow{l, "P", "", 1, 2.5});
            }
        }
        writer->End({});
    }
    const auto sheets = ReadWorkbook(path);
    ASSERT_EQ(sheets.size(), 3u);  // 9 rows, three under the head in each sheet
    const std::string title = DbToUtf8("叫修单列表");
    EXPECT_EQ(sheets[0].Name, title);
    EXPECT_EQ(sheets[1].Name, title + " (2)");
    EXPECT_EQ(sheets[2].Name, title + " (3)");
    std::vector<std::string> seen;
    for (const Sheet& sheet : sheets) {
        EXPECT_EQ(sheet.Freeze, "A2");
        ASSERT_FALSE(sheet.Rows.empty());
        EXPECT_LE(sheet.Rows.size(), 4u);
        EXPECT_EQ(sheet.Rows[0][0], "str:" + DbToUtf8("单别"));
        for (std::size_t r = 1; r < sheet.Rows.size(); ++r)
            seen.push_back(sheet.Rows[r][1] + (sheet.Rows[r][14].empty() ? "" : "/" + sheet.Rows[r][14]));
    }
    const std::vector<std::string> expected = {"str:1", "str:2", "str:3", "str:3/int:1", "str:3/int:2",
                                               "str:4", "str:5", "str:6", "str:7"};
    EXPECT_EQ(seen, expected);
}

TEST(RepairCallXlsxSheets, DatesThatAreNotDatesStayTexts) {
    TempDir dir("kvxlsx");
    const fs::path path = dir.Path() / "dates.xlsx";
    {
        auto writer = repaircalls::MakeXlsxWriter(path.string());
        writer->Begin({});
        repaircalls::OrderRow order;
        for (const char* date : {"20260229", "20240229", "2026010", "18991231", "2026-01-05"}) {
            order.DocDate = date;
            writer->Order(order);
        }
        writer->End({});
    }
    const auto sheets = ReadWorkbook(path);
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].Rows.size(), 6u);
    const std::vector<std::string> expected = {"str:20260229", "datetime:2024-02-29", "str:2026010", "str:18991231",
                                               "str:2026-01-05"};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(sheets[0].Rows[i + 1][2], expected[i]);
}

TEST(RepairCallXlsxSheets, AnUnfinishedWorkbookLeavesNothingAndBadLimitsAreRefused) {
    TempDir dir("kvxlsx");
    const fs::path path = dir.Path() / "gone.xlsx";
    {
        auto writer = repaircalls::MakeXlsxWriter(path.string());
        writer->Begin({});
        writer->Order({});
    }  // the run failed before End
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    for (long limit : {0L, 1L, repaircalls::kXlsxRowsPerSheet + 1})
        EXPECT_THROW(repaircalls::MakeXlsxWriter(path.string(), limit), std::invalid_argument) << limit;
}

TEST(RepairCallXlsxSheets, AFolderThatCannotBeWrittenIsReportedByName) {
    TempDir dir("kvxlsx");
    const fs::path path = dir.Path() / "missing" / "x.xlsx";
    try {
        auto writer = repaircalls::MakeXlsxWriter(path.string());
        writer->Begin({});
        writer->End({});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace znp::test
