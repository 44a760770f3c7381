/*
 * Holds the repair-call schema as a single migration and lets callers either create or upgrade it
 * through storage::EnsureSchema, or only check for it. HasTables first looks for the KV_SCHEMA
 * table in sqlite_master, so the stored version is asked for only when a version table exists. It
 * then compares the version recorded for kComponent with the number of migrations.
 */
#include "RepairCallTables.h"

#include <vector>

namespace znp::repaircalls {

namespace {

// The list is a function-local static, so it is built once. Its size is the version HasTables
// requires, so adding an entry here makes older files report no tables until EnsureTables runs on
// them.
const std::vector<std::string>& Migrations() {
    // Text columns are BLOBs, so values are compared byte for byte. APPR_DATE defaults to an empty
    // blob, which is how an unapproved order is stored. The date indexes end in RMA_KEY, the same
    // column order the report query sorts by.
    static const std::vector<std::string> migrations = {
        R"(CREATE TABLE RMATA (
             RMA_TYPE BLOB NOT NULL, RMA_NO BLOB NOT NULL, RMA_KEY BLOB NOT NULL,
             DOC_DATE BLOB NOT NULL, APPR_DATE BLOB NOT NULL DEFAULT x'',
             CUST_ID BLOB NOT NULL, STAFF_ID BLOB NOT NULL,
             APPR_STATE INTEGER NOT NULL, STATUS_CODE INTEGER NOT NULL, DISPATCH_CODE INTEGER NOT NULL,
             PRODUCT BLOB NOT NULL DEFAULT x'', SERIAL_NO BLOB NOT NULL DEFAULT x'', FAULT BLOB NOT NULL DEFAULT x'',
             PRIMARY KEY (RMA_TYPE, RMA_NO));
           CREATE UNIQUE INDEX RMATA_KEY ON RMATA (RMA_KEY);
           CREATE INDEX RMATA_DOC_DATE ON RMATA (DOC_DATE, RMA_KEY);
           CREATE INDEX RMATA_APPR_DATE ON RMATA (APPR_DATE, RMA_KEY);
           CREATE INDEX RMATA_CUST ON RMATA (CUST_ID);
           CREATE INDEX RMATA_STAFF ON RMATA (STAFF_ID);
           CREATE TABLE RMATB (
             RMA_TYPE BLOB NOT NULL, RMA_NO BLOB NOT NULL, LINE_NO INTEGER NOT NULL,
             PART_NO BLOB NOT NULL, PART_NAME BLOB NOT NULL, QTY INTEGER NOT NULL, PRICE REAL NOT NULL,
             PRIMARY KEY (RMA_TYPE, RMA_NO, LINE_NO));
           CREATE TABLE COPMA (CUST_ID BLOB PRIMARY KEY, CUST_NAME BLOB NOT NULL, SHORT_NAME BLOB NOT NULL);
           CREATE TABLE CMSMK (STAFF_ID BLOB PRIMARY KEY, STAFF_NAME BLOB NOT NULL, DEPT BLOB NOT NULL);
           CREATE TABLE CMSMT (
             PROGRAM_ID BLOB PRIMARY KEY,
             NOTE_ID BLOB NOT NULL, NOTE_EDIT BLOB NOT NULL, NOTE1 BLOB NOT NULL, NOTE2 BLOB NOT NULL, NOTE3 BLOB NOT NULL,
             SIGN_ID BLOB NOT NULL, SIGN_EDIT BLOB NOT NULL, SIGN1 BLOB NOT NULL, SIGN2 BLOB NOT NULL, SIGN3 BLOB NOT NULL);
           CREATE TABLE CMSMS (
             KIND BLOB NOT NULL, SET_ID BLOB NOT NULL, SET_NAME BLOB NOT NULL,
             LINE1 BLOB NOT NULL, LINE2 BLOB NOT NULL, LINE3 BLOB NOT NULL,
             PRIMARY KEY (KIND, SET_ID));)",
    };
    return migrations;
}

}  // namespace

void EnsureTables(storage::Database& db) { storage::EnsureSchema(db, kComponent, Migrations()); }

bool HasTables(storage::Database& db) {
    // Checking sqlite_master first means a new or unrelated file gives false without querying a
    // table that is not there.
    storage::Statement probe(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'KV_SCHEMA'");
    if (!probe.Step() || probe.Int(0) == 0) return false;
    return storage::SchemaVersion(db, kComponent) >= static_cast<int>(Migrations().size());
}

}  // namespace znp::repaircalls
