// The one query of a repair-call list job: the conditions become bound parameters of a fixed
// statement (no condition text is ever part of the SQL), and the rows are read one at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "InstallationDb.h"
#include "ReportConditions.h"

namespace znp::repaircalls {

struct OrderRow {
    std::string Type, Number, DocDate, ApprovalDate, CustomerId, CustomerName, StaffId, StaffName;
    int Approval = 0, Status = 0, Dispatch = 0;
    std::string Product, SerialNo, Fault;
};

struct LineRow {
    int LineNo = 0;
    std::string PartNo, PartName;
    std::int64_t Qty = 0;
    double Price = 0;
};

class OrderQuery {
public:
    // Raises storage::EStorageError when the tables are missing.
    OrderQuery(storage::Database& db, const ReportConditions& conditions);
    // The next order in the report's order; false at the end.
    bool Next(OrderRow& row);
    // The lines of an order, by line number.
    void Lines(const OrderRow& order, std::vector<LineRow>& lines);
    // The statement text (for tests: conditions never appear in it).
    const std::string& Sql() const { return sql_; }

private:
    std::string sql_;
    storage::Statement orders_;
    storage::Statement lines_;
};

// The SQL and the bound values of a job (for the statement above and the benchmark).
struct BuiltQuery {
    std::string Sql;
    struct Param {
        bool IsInt = false;
        std::string Text;
        std::int64_t Int = 0;
    };
    std::vector<Param> Params;
};
BuiltQuery BuildOrderQuery(const ReportConditions& conditions);

// Names of the codes as the report prints them.
const char* ApprovalName(int code);
const char* StatusName(int code);
const char* DispatchName(int code);

}  // namespace znp::repaircalls
