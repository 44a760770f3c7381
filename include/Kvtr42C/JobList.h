// The records of "my requests" and of the message center, as the report server answers them
// (ListJobs, JobHistory, NewNotices); same rules as Kvtr42C/Protocol.h.
//
//   JobListRow   [number, program, submitted, mode, status, next run, schedule, last result,
//                 last ok, outputs [..]]            from 0; moments as "YYYY/MM/DD hh:nn:ss"
//   JobRunRow    [at, status, run, detail, outputs [..]]
//   NoticeRow    [id, number, program, run, status, detail, outputs [..], created, job known]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Kvtr42C/Protocol.h"

namespace znp::protocol {

struct JobListRow {
    std::string Number;
    std::string Program;
    std::string Submitted;
    int Mode = 0;            // 0 job queue, 1 at once, 2 at a set time; 3 periodic
    std::string Status;      // the job store's status word
    std::string NextRun;     // "" when none is scheduled
    std::string Schedule;    // a periodic job's schedule in plain words, "" otherwise
    std::string LastResult;
    int LastOk = -1;         // -1 not run yet, 0 failed, 1 done
    std::vector<std::string> Outputs;

    Variant ToVariant() const;
    static JobListRow FromVariant(const Variant& value, const std::string& codePage = std::string());
};

struct JobRunRow {
    std::string At;
    std::string Status;
    int Run = 0;
    std::string Detail;
    std::vector<std::string> Outputs;

    Variant ToVariant() const;
    static JobRunRow FromVariant(const Variant& value, const std::string& codePage = std::string());
};

// A completion notice for an on-screen recipient. JobKnown is false when the job was deleted
// after the notice was written: the notice still tells its outcome.
struct NoticeRow {
    std::int64_t Id = 0;
    std::string Number;
    std::string Program;
    int Run = 0;
    std::string Status;  // Done or Failed
    std::string Detail;  // the reason of a failure, the module's text of a success
    std::vector<std::string> Outputs;
    std::string Created;
    bool JobKnown = true;

    Variant ToVariant() const;
    static NoticeRow FromVariant(const Variant& value, const std::string& codePage = std::string());
};

// A list of records as one array, and back; EProtocolError for a value that is no list.
template <typename Row>
Variant RowsToVariant(const std::vector<Row>& rows) {
    std::vector<Variant> items;
    items.reserve(rows.size());
    for (const Row& row : rows) items.push_back(row.ToVariant());
    return Variant::ArrayOf(std::move(items));
}
template <typename Row>
std::vector<Row> RowsFromVariant(const Variant& value, const std::string& codePage = std::string()) {
    std::vector<Row> rows;
    if (value.IsEmpty()) return rows;
    const int n = ElementCount(value);
    if (n < 0) throw EProtocolError("a list of rows is no array");
    for (int i = 0; i < n; ++i) rows.push_back(Row::FromVariant(ElementAt(value, i, "row list"), codePage));
    return rows;
}

}  // namespace znp::protocol
