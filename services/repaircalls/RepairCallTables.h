// The repair-call tables of the installation database (component "demo"):
//
//   RMATA  repair-call orders: order type and number (RMA_KEY = type followed by number), document
//          date, approval date ("" while not approved), customer, receiving staff, approval state
//          (1 approved, 2 not approved, 3 void), status code 0-5, dispatch code 0-2, product,
//          serial number, fault description
//   RMATB  the order's lines: line number, part number and name, quantity, unit price
//   COPMA  customers;  CMSMK  staff
//   CMSMT  a program's default print texts (footer and sign-off numbers, editable flags, lines)
//   CMSMS  numbered text sets: kind "1" footers, kind "2" sign-off blocks
//
// Texts are byte strings in the database code page (936), bound and compared as blobs; dates are
// date texts yyyymmdd.
#pragma once

#include <string>

#include "InstallationDb.h"

namespace znp::repaircalls {

inline constexpr const char* kComponent = "demo";

// Creates or upgrades the tables and their indexes.
void EnsureTables(storage::Database& db);
// True when the file holds the tables (without creating anything).
bool HasTables(storage::Database& db);

}  // namespace znp::repaircalls
