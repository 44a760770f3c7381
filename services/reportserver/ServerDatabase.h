// The report server's tables in the installation database (kv_storage): jobs with their history,
// the notification outbox and the condition schemes, under the schema component "reportserver".
//
// Opening a database brings the tables to the newest version and, once per SQLite file, carries
// the schemes of a scheme file of an older installation ("<installation>/ReportServer/schemes.db")
// over into it; that old file is left where it is (nothing is deleted) and is never read again.
#pragma once

#include <memory>
#include <string>

#include "InstallationDb.h"

namespace znp::report {

inline constexpr const char* kSchemaComponent = "reportserver";

// Opens the location (a file, ":memory:" for a private database, or a PostgreSQL URI) with the
// server's tables.
std::unique_ptr<storage::Database> OpenServerDatabase(const std::string& path);

// Seconds since 1970 (UTC) of the system clock: every moment the job tables keep.
double EpochNow();

}  // namespace znp::report
