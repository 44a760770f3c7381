/*
 * Builds the repair-call SQL from ReportConditions and reads its rows. BuildOrderQuery appends one
 * AND clause for each active condition to a fixed join of orders, customers and staff, adding each
 * value to Params in the same order as its placeholder. OrderQuery binds those parameters once;
 * Next then steps through the orders, and Lines reruns a prepared line statement for each order.
 * Column positions come from ColumnList lookups by name, so the select lists and the readers share
 * one definition.
 */
#include "ReportQuery.h"

#include "ColumnList.h"

namespace znp::repaircalls {

namespace {

// What OrderQuery reads of an order and of its lines.
constexpr storage::ColumnList kOrderColumns =
    "a.RMA_TYPE, a.RMA_NO, a.DOC_DATE, a.APPR_DATE, a.CUST_ID, c.CUST_NAME, a.STAFF_ID, k.STAFF_NAME, a.APPR_STATE, "
    "a.STATUS_CODE, a.DISPATCH_CODE, a.PRODUCT, a.SERIAL_NO, a.FAULT";
constexpr storage::ColumnList kLineColumns = "LINE_NO, PART_NO, PART_NAME, QTY, PRICE";

// A list becomes IN (?,?,...) with one text parameter per item. A range adds >= and/or <= only for
// the ends that are present, so a Begin alone gives just column >= ?.
void AddSelection(BuiltQuery& q, const char* column, const Selection& s, bool prefixEnd) {
    if (!s.Active()) return;
    if (s.IsList) {
        q.Sql += std::string(" AND ") + column + " IN (";
        for (std::size_t i = 0; i < s.Items.size(); ++i) {
            q.Sql += i ? ",?" : "?";
            q.Params.push_back({false, s.Items[i], 0});
        }
        q.Sql += ")";
        return;
    }
    if (!s.Begin.empty()) {
        q.Sql += std::string(" AND ") + column + " >= ?";
        q.Params.push_back({false, s.Begin, 0});
    }
    if (!s.End.empty()) {
        // An order end names a type alone or a type and the start of a number: every order it is
        // the beginning of belongs to the range. 0xFF follows every byte of a code-page-936 text.
        q.Sql += std::string(" AND ") + column + " <= ?";
        // For example, End "AB01" is bound as "AB01" followed by 0xFF, so key "AB010005" is still
        // in the range while "AB02" is not.
        q.Params.push_back({false, prefixEnd ? s.End + "\xFF" : s.End, 0});
    }
}

// The "all" code adds nothing; any other code adds an integer equality, so Status 3 gives
// STATUS_CODE = ? bound to 3.
void AddCode(BuiltQuery& q, const char* column, int code, int all) {
    if (code == all) return;
    q.Sql += std::string(" AND ") + column + " = ?";
    q.Params.push_back({true, std::string(), code});
}

}  // namespace

BuiltQuery BuildOrderQuery(const ReportConditions& c) {
    BuiltQuery q;
    // WHERE 1 = 1 lets every condition start with " AND ". The LEFT JOINs keep orders whose
    // customer or staff has no row.
    q.Sql = std::string("SELECT ") + kOrderColumns.Sql() +
        " FROM RMATA a LEFT JOIN COPMA c ON c.CUST_ID = a.CUST_ID LEFT JOIN CMSMK k ON k.STAFF_ID = a.STAFF_ID"
        " WHERE 1 = 1";
    if (c.Orders.IsList && c.Orders.Active()) {
        // A listed type alone stands for every order of that type.
        Selection keys, types;
        keys.IsList = types.IsList = true;
        // Items of four bytes or fewer, the lone types OrderKey produces, match RMA_TYPE; longer
        // items match RMA_KEY.
        for (const auto& item : c.Orders.Items) (item.size() <= 4 ? types : keys).Items.push_back(item);
        // The group starts from 1 = 0 so that each part can join with OR. substr(4) drops the
        // part's leading " AND": " AND a.RMA_KEY IN (?)" becomes " OR a.RMA_KEY IN (?)". Key
        // parameters precede type parameters, as in the SQL.
        q.Sql += " AND (1 = 0";
        for (auto [column, s] : {std::pair{"a.RMA_KEY", &keys}, std::pair{"a.RMA_TYPE", &types}}) {
            if (!s->Active()) continue;
            BuiltQuery part;
            AddSelection(part, column, *s, false);
            q.Sql += " OR" + part.Sql.substr(4);
            q.Params.insert(q.Params.end(), part.Params.begin(), part.Params.end());
        }
        q.Sql += ")";
    } else {
        // Ranges and inactive selections take the prefix form, so a range end can name just a type
        // or the start of a number.
        AddSelection(q, "a.RMA_KEY", c.Orders, true);
    }
    AddSelection(q, "a.DOC_DATE", c.DocDates, false);
    if (c.ApprovalDates.Active()) {
        // Any approval-date condition excludes unapproved orders; their empty APPR_DATE would
        // otherwise pass an upper bound.
        q.Sql += " AND length(a.APPR_DATE) > 0";
        AddSelection(q, "a.APPR_DATE", c.ApprovalDates, false);
    }
    AddSelection(q, "a.CUST_ID", c.Customers, false);
    AddSelection(q, "a.STAFF_ID", c.Staff, false);
    AddCode(q, "a.APPR_STATE", c.Approval, 4);
    AddCode(q, "a.STATUS_CODE", c.Status, 9);
    AddCode(q, "a.DISPATCH_CODE", c.Dispatch, 9);
    // Orders not yet approved have no approval date: they come last when sorted by it.
    q.Sql += c.SortBy == 2 ? " ORDER BY length(a.APPR_DATE) = 0, a.APPR_DATE, a.RMA_KEY" : " ORDER BY a.DOC_DATE, a.RMA_KEY";
    return q;
}

// sql_ is declared before orders_, so it is built before orders_ is prepared from its text;
// reordering these members would break that. The query is built twice, and both builds come from
// the same conditions, so the parameters match the placeholders.
OrderQuery::OrderQuery(storage::Database& db, const ReportConditions& conditions)
    : sql_(BuildOrderQuery(conditions).Sql),
      orders_(db, sql_.c_str(), storage::Statement::Rows::InBatches),
      lines_(db, std::string("SELECT ") + kLineColumns.Sql() + " FROM RMATB WHERE RMA_TYPE = ? AND RMA_NO = ? ORDER BY LINE_NO") {
    // Parameters are bound in the order the placeholders were appended.
    for (const auto& p : BuildOrderQuery(conditions).Params) {
        if (p.IsInt)
            orders_.Bind(p.Int);
        else
            orders_.Bind(p.Text);
    }
}

bool OrderQuery::Next(OrderRow& row) {
    // Each call overwrites every field of Row; after Step returns false, Row is left as it was.
    if (!orders_.Step()) return false;
    row.Type = orders_.Text(kOrderColumns["a.RMA_TYPE"]);
    row.Number = orders_.Text(kOrderColumns["a.RMA_NO"]);
    row.DocDate = orders_.Text(kOrderColumns["a.DOC_DATE"]);
    row.ApprovalDate = orders_.Text(kOrderColumns["a.APPR_DATE"]);
    row.CustomerId = orders_.Text(kOrderColumns["a.CUST_ID"]);
    row.CustomerName = orders_.Text(kOrderColumns["c.CUST_NAME"]);
    row.StaffId = orders_.Text(kOrderColumns["a.STAFF_ID"]);
    row.StaffName = orders_.Text(kOrderColumns["k.STAFF_NAME"]);
    row.Approval = static_cast<int>(orders_.Int(kOrderColumns["a.APPR_STATE"]));
    row.Status = static_cast<int>(orders_.Int(kOrderColumns["a.STATUS_CODE"]));
    row.Dispatch = static_cast<int>(orders_.Int(kOrderColumns["a.DISPATCH_CODE"]));
    row.Product = orders_.Text(kOrderColumns["a.PRODUCT"]);
    row.SerialNo = orders_.Text(kOrderColumns["a.SERIAL_NO"]);
    row.Fault = orders_.Text(kOrderColumns["a.FAULT"]);
    return true;
}

void OrderQuery::Lines(const OrderRow& order, std::vector<LineRow>& lines) {
    lines.clear();
    // Reset before binding lets one prepared statement serve every order. The vector is cleared
    // first, so an order without lines leaves it empty.
    lines_.Reset();
    lines_.Bind(order.Type).Bind(order.Number);
    while (lines_.Step()) {
        LineRow line;
        line.LineNo = static_cast<int>(lines_.Int(kLineColumns["LINE_NO"]));
        line.PartNo = lines_.Text(kLineColumns["PART_NO"]);
        line.PartName = lines_.Text(kLineColumns["PART_NAME"]);
        line.Qty = lines_.Int(kLineColumns["QTY"]);
        line.Price = lines_.Double(kLineColumns["PRICE"]);
        lines.push_back(std::move(line));
    }
}

// These tables repeat the simplified-Chinese labels of ReportLabels regardless of language; codes
// outside their ranges give an empty text.
const char* ApprovalName(int code) {
    static const char* const names[] = {"", "已审核", "未审核", "作废"};
    return code >= 1 && code <= 3 ? names[code] : "";
}
const char* StatusName(int code) {
    static const char* const names[] = {"未处理", "维修中", "送原厂", "送供应商归还", "维修完工", "交货完成"};
    return code >= 0 && code <= 5 ? names[code] : "";
}
const char* DispatchName(int code) {
    static const char* const names[] = {"未派工", "转维修站", "送原厂"};
    return code >= 0 && code <= 2 ? names[code] : "";
}

}  // namespace znp::repaircalls
