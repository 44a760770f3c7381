// A small fixed set of repair-call orders, and condition values built as the form sends them
// (entries 1-14 at indices 1-14).
#pragma once

#include <string>
#include <vector>

#include "InstallationDb.h"
#include "Kvtr42C/Variant.h"
#include "RepairCallTables.h"

namespace znp::test {

// Six orders over three types, one not approved (no approval date), one void; the lines of two.
//
//   order              doc       approved  cust  staff  state status dispatch
//   RM01-20260105001   20260105  20260107  C001  E001   1     4      1
//   RM01-20260110001   20260110  -         C002  E002   2     0      0
//   RM01-20260110002   20260110  20260111  C003  E001   3     5      2
//   RM02-20260103001   20260103  20260120  C001  E003   1     1      1
//   RM02-20260115001   20260115  20260116  C002  E002   1     2      2
//   RW01-20260201001   20260201  20260202  C004  E001   1     5      0
inline void FillSmallOrderSet(storage::Database& db) {
    // Creates the tables before any insert, because the prepared statements below need them to
    // exist.
    repaircalls::EnsureTables(db);
    // One row of RMATA as in the table above; appr is an empty string for the order that is not
    // approved.
    struct Order {
        const char *type, *no, *doc, *appr, *cust, *staff;
        int state, status, dispatch;
    };
    const Order orders[] = {
        {"RM01", "20260105001", "20260105", "20260107", "C001", "E001", 1, 4, 1},
        {"RM01", "20260110001", "20260110", "", "C002", "E002", 2, 0, 0},
        {"RM01", "20260110002", "20260110", "20260111", "C003", "E001", 3, 5, 2},
        {"RM02", "20260103001", "20260103", "20260120", "C001", "E003", 1, 1, 1},
        {"RM02", "20260115001", "20260115", "20260116", "C002", "E002", 1, 2, 2},
        {"RW01", "20260201001", "20260201", "20260202", "C004", "E001", 1, 5, 0},
    };
    // One prepared statement is reused for every order: the Bind calls fill the 13 placeholders in
    // order, and Reset readies it for the next row.
    storage::Statement insert(db, "INSERT INTO RMATA VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const Order& o : orders) {
        // The third column joins type and number, e.g. "RM01" + "20260105001" gives
        // "RM0120260105001".
        insert.Bind(std::string(o.type)).Bind(std::string(o.no)).Bind(std::string(o.type) + o.no);
        // The missing approval date is bound as an empty text, not as null.
        insert.Bind(std::string(o.doc)).Bind(std::string(o.appr)).Bind(std::string(o.cust)).Bind(std::string(o.staff));
        insert.Bind(o.state).Bind(o.status).Bind(o.dispatch);
        // Every order gets the same product and remark, and the serial "SN" plus its number; the
        // remark holds a comma and double quotes.
        insert.Bind(std::string("激光打印机 LP-200")).Bind(std::string("SN") + o.no).Bind(std::string("频繁卡纸, \"急件\""));
        insert.Run();
        insert.Reset();
    }
    struct Line {
        const char *type, *no;
        int line;
        const char* part;
        int qty;
        double price;
    };
    storage::Statement line(db, "INSERT INTO RMATB VALUES (?,?,?,?,?,?,?)");
    // Three lines: two for RM01-20260105001 (2 × 150.5 and 1 × 80) and one for RM02-20260103001 (3
    // × 10).
    for (const Line& l : {Line{"RM01", "20260105001", 1, "P-1000", 2, 150.5}, Line{"RM01", "20260105001", 2, "P-1037", 1, 80},
                          Line{"RM02", "20260103001", 1, "P-1111", 3, 10}}) {
        line.Bind(std::string(l.type)).Bind(std::string(l.no)).Bind(l.line).Bind(std::string(l.part));
        line.Bind(std::string("定影组件")).Bind(l.qty).Bind(l.price);
        line.Run();
        line.Reset();
    }
    storage::Statement customer(db, "INSERT INTO COPMA VALUES (?,?,?)");
    for (const char* id : {"C001", "C002", "C003", "C004"}) {
        // The id is appended to the full name, so each customer's name differs, while all share
        // one short name.
        customer.Bind(std::string(id)).Bind(std::string("上海宏达电子有限公司") + id).Bind(std::string("宏达"));
        customer.Run();
        customer.Reset();
    }
    storage::Statement staff(db, "INSERT INTO CMSMK VALUES (?,?,?)");
    // All three staff rows share one name and department and differ only by id.
    for (const char* id : {"E001", "E002", "E003"}) {
        staff.Bind(std::string(id)).Bind(std::string("王小明")).Bind(std::string("维修部"));
        staff.Run();
        staff.Reset();
    }
}

// Condition values of the form; the defaults list every order, sorted by document date, no
// details.
struct Conditions {
    Variant Orders = Range("", ""), DocDates = Range("", ""), ApprovalDates = Range("", "");
    int Sort = 1;
    Variant Customers = Range("", ""), Staff = List({});
    int Approval = 4, Status = 9, Dispatch = 9;
    std::string Details = "N";
    Variant SignOff = Variant::ArrayOf({"每页打印签核", false, "S01", "制表人:", "审核人:", "核准人:"});
    Variant Footer = Variant::ArrayOf({"每页打印页脚", false, "F01", "本报表仅供内部使用", "", ""});
    int DateType = 1;
    std::string PrintDate = "20261213";

    // A range value is a three-element array: a one-character string holding byte 4, then the
    // begin and end texts.
    static Variant Range(const std::string& begin, const std::string& end) {
        return Variant::ArrayOf({std::string(1, '\x04'), begin, end});
    }
    // A list value starts with a one-character string holding byte 5, and each item follows in its
    // own one-element array; List({}) yields only that first element.
    static Variant List(const std::vector<std::string>& items) {
        std::vector<Variant> rows{std::string(1, '\x05')};
        for (const auto& item : items) rows.push_back(Variant::ArrayOf({item}));
        return Variant::ArrayOf(std::move(rows));
    }

    // Assembles entries 1-14; each choice field becomes a pair of its number and a label.
    Variant Values() const {
        Variant v = Variant::Array(1, 14);
        v[1] = Orders;
        v[2] = DocDates;
        v[3] = ApprovalDates;
        // The label follows Sort: 1 gives {1, "单据日期"}, any other value, e.g. 2, gives {2, "审核日期"}.
        v[4] = Variant::ArrayOf({Sort, Sort == 1 ? "单据日期" : "审核日期"});
        v[5] = Customers;
        v[6] = Staff;
        v[7] = Variant::ArrayOf({Approval, "审核"});
        v[8] = Variant::ArrayOf({Status, "状态"});
        v[9] = Variant::ArrayOf({Dispatch, "派工"});
        v[10] = Details;
        v[11] = SignOff;
        v[12] = Footer;
        v[13] = Variant::ArrayOf({DateType, "日期"});
        v[14] = PrintDate;
        return v;
    }
};

}  // namespace znp::test
