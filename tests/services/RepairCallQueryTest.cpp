// The conditions of a repair-call list job against a small fixed set of orders: which orders
// come out, in which order, and how values of the wrong shape are refused.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ReportConditions.h"
#include "ReportQuery.h"
#include "fixture/PostgresCluster.h"
#include "services/RepairCallFixture.h"

namespace znp::test {
namespace {

using repaircalls::OrderQuery;
using repaircalls::ReadConditions;

// The same orders in a private SQLite database and in a PostgreSQL database of the test: the
// statement and the byte order of the texts are those of both engines.
class RepairCallQuery : public ::testing::TestWithParam<storage::Engine> {
protected:
    // Only the PostgreSQL parameter creates postgres_. For SQLite it stays null, and the next step
    // uses that null to choose the database location.
    void SetUp() override {
        if (GetParam() == storage::Engine::PostgreSQL) {
            postgres_ = std::make_unique<PostgresDatabase>();
            KV_REQUIRE_POSTGRES(*postgres_);
        }
        // For SQLite the location is ":memory:". Each test builds its own Database and fills it,
        // so every case starts from the same six orders that kByDocDate and the count of six in
        // the statement test rely on.
        db_ = std::make_unique<storage::Database>(postgres_ ? postgres_->Location() : ":memory:");
        FillSmallOrderSet(*db_);
    }

    // Turns the conditions into the positional Values() form and reads them back through
    // ReadConditions with the layout code, as a caller would. It then drains OrderQuery::Next and
    // keys each row as Type-Number; for example, "RM02" and "20260103001" give "RM02-20260103001".
    std::vector<std::string> Listed(const Conditions& c, const std::string& layout) {
        OrderQuery query(*db_, ReadConditions(c.Values(), layout));
        std::vector<std::string> keys;
        // One row object is reused across Next calls; only Type and Number are read before the
        // next call overwrites it.
        repaircalls::OrderRow row;
        while (query.Next(row)) keys.push_back(row.Type + "-" + row.Number);
        return keys;
    }

    // postgres_ is declared before db_, so it is destroyed after db_; the database handle opened
    // on postgres_->Location() is gone before the PostgreSQL database object is.
    std::unique_ptr<PostgresDatabase> postgres_;
    std::unique_ptr<storage::Database> db_;
};

// The name generator adds SQLite or PostgreSQL to each test name, so a failure shows which engine
// produced it.
INSTANTIATE_TEST_SUITE_P(Engines, RepairCallQuery, ::testing::Values(storage::Engine::SQLite, storage::Engine::PostgreSQL),
                         [](const auto& info) { return info.param == storage::Engine::PostgreSQL ? "PostgreSQL" : "SQLite"; });

// All six orders in document-date order. RM02-20260103001 comes first because its date is
// earliest, which shows this sort ignores the order type.
const std::vector<std::string> kByDocDate = {"RM02-20260103001", "RM01-20260105001", "RM01-20260110001",
                                             "RM01-20260110002", "RM02-20260115001", "RW01-20260201001"};

// Each case sets some conditions on a default Conditions, picks a layout code, and compares the
// whole list, order included. The layout "D" cases and the layout "C" and "" cases with Sort set
// list by approval date, with the unapproved RM01-20260110001 last.
TEST_P(RepairCallQuery, EachConditionAloneAllTogetherAndBothSorts) {
    struct Case {
        const char* name;
        std::function<void(Conditions&)> set;
        const char* layout;
        std::vector<std::string> expected;
    };
    // Approval 1, 2 and 3 pick approved, not approved and void orders. Status 0 and Dispatch 0
    // select only the orders with that code, not every order.
    const Case cases[] = {
        {"nothing set, by document date", [](Conditions&) {}, "B", kByDocDate},
        {"by approval date: not approved last", [](Conditions&) {}, "D",
         {"RM01-20260105001", "RM01-20260110002", "RM02-20260115001", "RM02-20260103001", "RW01-20260201001",
          "RM01-20260110001"}},
        {"details do not change the orders", [](Conditions& c) { c.Details = "Y"; }, "A", kByDocDate},
        {"layout code decides the sort over entry 4", [](Conditions& c) { c.Sort = 1; }, "C",
         {"RM01-20260105001", "RM01-20260110002", "RM02-20260115001", "RM02-20260103001", "RW01-20260201001",
          "RM01-20260110001"}},
        {"empty layout code: sort from entry 4", [](Conditions& c) { c.Sort = 2; }, "",
         {"RM01-20260105001", "RM01-20260110002", "RM02-20260115001", "RM02-20260103001", "RW01-20260201001",
          "RM01-20260110001"}},
        {"order range; a type alone as end takes all its orders",
         [](Conditions& c) { c.Orders = Conditions::Range("RM0120260110001", "RM02"); }, "B",
         {"RM02-20260103001", "RM01-20260110001", "RM01-20260110002", "RM02-20260115001"}},
        {"order range begin only", [](Conditions& c) { c.Orders = Conditions::Range("RM02", ""); }, "B",
         {"RM02-20260103001", "RM02-20260115001", "RW01-20260201001"}},
        {"order range with blanks from the mask", [](Conditions& c) { c.Orders = Conditions::Range("RM01 20260110002 ", "RM0120260110002"); }, "B",
         {"RM01-20260110002"}},
        {"order list: an order and a whole type",
         [](Conditions& c) { c.Orders = Conditions::List({"RM0120260105001", "RW01"}); }, "B",
         {"RM01-20260105001", "RW01-20260201001"}},
        {"document dates", [](Conditions& c) { c.DocDates = Conditions::Range("20260105", "20260110"); }, "B",
         {"RM01-20260105001", "RM01-20260110001", "RM01-20260110002"}},
        {"document dates given reversed", [](Conditions& c) { c.DocDates = Conditions::Range("20260110", "20260105"); }, "B",
         {"RM01-20260105001", "RM01-20260110001", "RM01-20260110002"}},
        {"approval dates leave out unapproved orders",
         [](Conditions& c) { c.ApprovalDates = Conditions::Range("20260110", "20260131"); }, "B",
         {"RM02-20260103001", "RM01-20260110002", "RM02-20260115001"}},
        {"approval dates, end only", [](Conditions& c) { c.ApprovalDates = Conditions::Range("", "20260111"); }, "D",
         {"RM01-20260105001", "RM01-20260110002"}},
        {"customer range", [](Conditions& c) { c.Customers = Conditions::Range("C002", "C003"); }, "B",
         {"RM01-20260110001", "RM01-20260110002", "RM02-20260115001"}},
        {"customer list", [](Conditions& c) { c.Customers = Conditions::List({"C001", "C004"}); }, "B",
         {"RM02-20260103001", "RM01-20260105001", "RW01-20260201001"}},
        {"staff list", [](Conditions& c) { c.Staff = Conditions::List({"E002"}); }, "B",
         {"RM01-20260110001", "RM02-20260115001"}},
        {"staff range", [](Conditions& c) { c.Staff = Conditions::Range("E002", ""); }, "B",
         {"RM02-20260103001", "RM01-20260110001", "RM02-20260115001"}},
        {"not approved", [](Conditions& c) { c.Approval = 2; }, "B", {"RM01-20260110001"}},
        {"void", [](Conditions& c) { c.Approval = 3; }, "B", {"RM01-20260110002"}},
        {"approved", [](Conditions& c) { c.Approval = 1; }, "B",
         {"RM02-20260103001", "RM01-20260105001", "RM02-20260115001", "RW01-20260201001"}},
        {"status code 5", [](Conditions& c) { c.Status = 5; }, "B", {"RM01-20260110002", "RW01-20260201001"}},
        {"status code 0 is a code, not all", [](Conditions& c) { c.Status = 0; }, "B", {"RM01-20260110001"}},
        {"dispatch code 2", [](Conditions& c) { c.Dispatch = 2; }, "B", {"RM01-20260110002", "RM02-20260115001"}},
        {"dispatch code 0", [](Conditions& c) { c.Dispatch = 0; }, "B", {"RM01-20260110001", "RW01-20260201001"}},
        {"all at once, by approval date",
         [](Conditions& c) {
             // Every condition set together. The order range RM01..RM02 covers all RM02 orders
             // because a bare type as the end takes its whole type. Under layout D,
             // RM01-20260105001 lists before RM02-20260103001 even though its document date is
             // later.
             c.Orders = Conditions::Range("RM01", "RM02");
             c.DocDates = Conditions::Range("20260101", "20260131");
             c.ApprovalDates = Conditions::Range("20260101", "20260131");
             c.Customers = Conditions::Range("C001", "C003");
             c.Staff = Conditions::List({"E001", "E003"});
             c.Approval = 1;
             c.Status = 9;
             c.Dispatch = 1;
         },
         "D", {"RM01-20260105001", "RM02-20260103001"}},
        {"nothing matches", [](Conditions& c) { c.Customers = Conditions::List({"C999"}); }, "B", {}},
        {"text that looks like SQL is only a value",
         [](Conditions& c) { c.Customers = Conditions::List({"C001' OR '1'='1"}); c.Staff = Conditions::Range("' OR 1=1 --", ""); }, "B", {}},
    };
    // A fresh Conditions per case keeps one case's settings out of the next, and the case name
    // goes into the failure message.
    for (const Case& c : cases) {
        Conditions conditions;
        c.set(conditions);
        EXPECT_EQ(Listed(conditions, c.layout), c.expected) << c.name;
    }
}

// Sql() contains neither the injected DROP nor the year of the date range, so both the customer
// text and the dates reach the statement only as bound values. No customer matches, so Next
// returns false.
TEST_P(RepairCallQuery, ConditionTextsNeverBecomePartOfTheStatement) {
    Conditions c;
    c.Customers = Conditions::List({"C001'); DROP TABLE RMATA; --"});
    c.DocDates = Conditions::Range("20260101", "20261231");
    OrderQuery query(*db_, ReadConditions(c.Values(), "B"));
    EXPECT_EQ(query.Sql().find("DROP"), std::string::npos);
    EXPECT_EQ(query.Sql().find("2026"), std::string::npos);
    repaircalls::OrderRow row;
    EXPECT_FALSE(query.Next(row));
    // A later run with no conditions still lists six orders, so the orders table was not touched.
    EXPECT_EQ(Listed(Conditions(), "B").size(), 6u);
}

// Layout "A" with default conditions sorts by document date. The second Next therefore leaves row
// at RM01-20260105001, and Lines reads the lines of that row.
TEST_P(RepairCallQuery, OrderLinesComeByLineNumber) {
    OrderQuery query(*db_, ReadConditions(Conditions().Values(), "A"));
    repaircalls::OrderRow row;
    ASSERT_TRUE(query.Next(row));  // RM02-20260103001
    ASSERT_TRUE(query.Next(row));  // RM01-20260105001
    std::vector<repaircalls::LineRow> lines;
    query.Lines(row, lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].PartNo, "P-1000");
    EXPECT_EQ(lines[0].Qty, 2);
    EXPECT_DOUBLE_EQ(lines[0].Price, 150.5);
    EXPECT_EQ(lines[1].LineNo, 2);
    // The row carries the customer name as well as its code.
    EXPECT_EQ(row.CustomerName, "上海宏达电子有限公司C001");
}

// Each case starts from a valid Values() array and spoils one 1-based entry: 1 orders, 2 document
// dates, 3 approval dates, 5 customers, 6 staff, 7 approval, 8 status, 9 dispatch, 10 details, 11
// sign-off, 13 date type, 14 print date. The EBadCondition text must contain the entry's label or
// the offending value, such as the day 20260230.
TEST(RepairCallConditions, ValuesOfTheWrongShapeOrTypeAreRefusedByName) {
    struct Case {
        const char* name;
        std::function<void(Variant&)> spoil;
        const char* layout;
        const char* said;
    };
    const Case cases[] = {
        {"orders not an array", [](Variant& v) { v[1] = "KV01"; }, "B", "叫修单号"},
        {"orders without a tag", [](Variant& v) { v[1] = Variant::ArrayOf({"X", "a", "b"}); }, "B", "叫修单号"},
        {"range of two elements", [](Variant& v) { v[5] = Variant::ArrayOf({std::string(1, '\x04'), "C001"}); }, "B", "客户编号"},
        {"dates may not be a list", [](Variant& v) { v[2] = Conditions::List({"20260101"}); }, "B", "单据日期"},
        {"no such day", [](Variant& v) { v[2] = Conditions::Range("20260230", ""); }, "B", "20260230"},
        {"date of letters", [](Variant& v) { v[3] = Conditions::Range("", "2026ab01"); }, "B", "审核日期"},
        {"approval code out of range", [](Variant& v) { v[7] = Variant::ArrayOf({5, "x"}); }, "B", "审核状态"},
        {"status 6 is not all", [](Variant& v) { v[8] = Variant::ArrayOf({6, "全部"}); }, "B", "状态码"},
        {"dispatch 3 is not all", [](Variant& v) { v[9] = Variant::ArrayOf({3, "全部"}); }, "B", "派工码"},
        {"code of text", [](Variant& v) { v[8] = Variant::ArrayOf({"abc", "x"}); }, "B", "状态码"},
        {"details neither Y nor N", [](Variant& v) { v[10] = "yes"; }, "B", "打印单身明细"},
        {"a lead byte without its trail", [](Variant& v) { v[5] = Conditions::Range("C\x81", ""); }, "B", "936"},
        {"a list row of an array in an array", [](Variant& v) { v[6] = Variant::ArrayOf({std::string(1, '\x05'), Variant::ArrayOf({Variant::ArrayOf({"E1"})})}); }, "B", "接单人员"},
        {"sign-off of three elements", [](Variant& v) { v[11] = Variant::ArrayOf({"a", true, "S"}); }, "B", "签核"},
        {"date type 7", [](Variant& v) { v[13] = Variant::ArrayOf({7, "x"}); }, "B", "日期类型"},
        {"print date not a date", [](Variant& v) { v[14] = "2026-12-13"; }, "B", "制表日期"},
        {"layout code E", [](Variant&) {}, "E", "A、B、C"},
        {"overlong text", [](Variant& v) { v[5] = Conditions::Range(std::string(300, 'C'), ""); }, "B", "255"},
    };
    for (const Case& c : cases) {
        Variant values = Conditions().Values();
        c.spoil(values);
        try {
            ReadConditions(values, c.layout);
            // Reached only when ReadConditions accepts the spoiled values. An exception of any
            // other type leaves the loop and fails the test.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const repaircalls::EBadCondition& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // A value that is not an array is refused, and so is an array of nine entries, while the
    // ten-entry array later in this file is accepted.
    EXPECT_THROW(ReadConditions(Variant("no array"), "B"), repaircalls::EBadCondition);
    Variant nine = Variant::Array(1, 9);
    EXPECT_THROW(ReadConditions(nine, "B"), repaircalls::EBadCondition);
}

// Only document dates, customers and DateType 4 are set. Details still reads as true, and layout
// "C" gives SortBy 2 (approval date) although entry 4 was never set, matching the
// layout-over-entry-4 case above.
TEST(RepairCallConditions, OptionalEntriesDefaultAndTheHeaderDescribesWhatIsSet) {
    Conditions c;
    c.DocDates = Conditions::Range("20260105", "20260110");
    c.Customers = Conditions::List({"C001", "C002"});
    c.DateType = 4;
    const auto read = ReadConditions(c.Values(), "C");
    EXPECT_TRUE(read.Details);
    EXPECT_EQ(read.SortBy, 2);
    EXPECT_EQ(read.SignOff.Lines[0], "制表人:");
    // Described holds one text per condition that is set, plus "全部" for approval, status and
    // dispatch when they are unset. Order, approval-date and staff conditions that are unset do
    // not appear. With DateType 4, the document date 20260105 shows as 115/01/05: the year less
    // 1911, then month and day.
    const std::vector<std::string> expected = {"单据日期: 115/01/05 ~ 115/01/10", "客户编号: C001, C002", "审核状态: 全部",
                                               "状态码: 全部", "派工码: 全部", "排序: 审核日期; 打印单身明细: 是"};
    EXPECT_EQ(read.Described, expected);
    // Only the ten own conditions: footer, sign-off and print date are optional.
    Variant ten = Variant::Array(1, 10);
    const Variant full = Conditions().Values();
    for (int i = 1; i <= 10; ++i) ten[i] = full[i];
    // An empty layout code reads as "B", and the missing entries default to an empty footer and
    // DateType 1.
    const auto minimal = ReadConditions(ten, "");
    EXPECT_EQ(minimal.Layout, "B");
    EXPECT_TRUE(minimal.Footer.Empty());
    EXPECT_EQ(minimal.DateType, 1);
}

}  // namespace
}  // namespace znp::test
