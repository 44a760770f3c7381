#include "ServerDatabase.h"

#include <sys/time.h>

#include <filesystem>
#include <vector>

namespace znp::report {

namespace {

// Migration i brings version i to i + 1; a released step is never changed, only appended to.
const std::vector<std::string>& Migrations() {
    static const std::vector<std::string> migrations = {
        // 1: condition schemes, jobs and their history, notification outbox.
        "CREATE TABLE IF NOT EXISTS CONSAVE (NCONDITION BLOB NOT NULL, CREATOR BLOB NOT NULL, "
        "  PROGRAMME BLOB NOT NULL, SCONDITION BLOB, VCONDITION BLOB, CREATE_DATE BLOB, "
        "  PRIMARY KEY (NCONDITION, CREATOR, PROGRAMME));"
        "CREATE TABLE RS_META (NAME TEXT PRIMARY KEY, VALUE TEXT);"
        "CREATE TABLE RS_JOB ("
        "  JOB_NO TEXT PRIMARY KEY,"          // eight digits
        "  KIND TEXT NOT NULL,"               // Q queued for a runner, C registered for the client
        "  MACHINE BLOB, USER_ID BLOB, COMPANY_ID BLOB, PROGRAM_ID BLOB,"
        "  STATUS TEXT NOT NULL, STATUS_AT REAL NOT NULL, STATUS_WHEN BLOB,"
        "  START_AT REAL,"                    // the start moment the request asked for
        "  PACKAGE BLOB NOT NULL,"            // the request as received (stored variant)
        "  PERIODIC INTEGER NOT NULL DEFAULT 0,"
        "  RUN_COUNT INTEGER NOT NULL DEFAULT 0,"
        "  NOMINAL REAL,"                     // the scheduled moment of the next run
        "  DUE_AT REAL,"                      // when a runner may take the job; NULL: never
        "  LEASE_OWNER TEXT, ATTEMPTS INTEGER NOT NULL DEFAULT 0,"
        "  LAST_RESULT BLOB, LAST_OK INTEGER, OUTPUTS BLOB);"
        "CREATE INDEX RS_JOB_DUE ON RS_JOB (DUE_AT) WHERE DUE_AT IS NOT NULL;"
        "CREATE TABLE RS_JOB_HISTORY (ID INTEGER PRIMARY KEY, JOB_NO TEXT NOT NULL, AT REAL NOT NULL,"
        "  STATUS TEXT NOT NULL, RUN INTEGER NOT NULL, DETAIL BLOB, OUTPUTS BLOB);"
        "CREATE INDEX RS_JOB_HISTORY_JOB ON RS_JOB_HISTORY (JOB_NO, ID);"
        "CREATE TABLE RS_OUTBOX (ID INTEGER PRIMARY KEY, JOB_NO TEXT NOT NULL, RUN INTEGER NOT NULL,"
        "  RECIPIENT_ID BLOB, NAME BLOB, MOBILE BLOB, MAIL BLOB, CHANNELS TEXT,"
        "  JOB_STATUS TEXT NOT NULL, DETAIL BLOB, OUTPUTS BLOB, CREATED REAL NOT NULL,"
        "  STATE TEXT NOT NULL,"              // pending (mail to send), sent, recorded
        "  ATTEMPTS INTEGER NOT NULL DEFAULT 0, NEXT_TRY REAL, LAST_ERROR BLOB);"
        "CREATE INDEX RS_OUTBOX_PENDING ON RS_OUTBOX (NEXT_TRY) WHERE STATE = 'pending';",
    };
    return migrations;
}

// The schemes of the scheme file older installations kept beside the database, once per file.
void ImportOldSchemes(storage::Database& db) {
    if (db.Path() == ":memory:") return;
    const std::filesystem::path old = std::filesystem::path(db.Path()).parent_path() / "ReportServer" / "schemes.db";
    std::error_code error;
    if (!std::filesystem::exists(old, error)) return;
    {
        storage::Statement done(db, "SELECT 1 FROM RS_META WHERE NAME = 'schemes imported'");
        if (done.Step()) return;
    }
    // ATTACH is not allowed inside a transaction: attach first, then check again under the lock.
    {
        storage::Statement attach(db, "ATTACH DATABASE ? AS oldschemes");
        attach.BindText(old.string());
        attach.Run();
    }
    try {
        storage::Transaction transaction(db);
        storage::Statement done(db, "SELECT 1 FROM RS_META WHERE NAME = 'schemes imported'");
        if (!done.Step()) {
            bool hasTable = false;
            {
                storage::Statement table(db, "SELECT 1 FROM oldschemes.sqlite_master WHERE type = 'table' AND name = 'CONSAVE'");
                hasTable = table.Step();
            }
            if (hasTable)
                db.Exec("INSERT OR IGNORE INTO main.CONSAVE (NCONDITION, CREATOR, PROGRAMME, SCONDITION, VCONDITION, "
                        "CREATE_DATE) SELECT NCONDITION, CREATOR, PROGRAMME, SCONDITION, VCONDITION, CREATE_DATE "
                        "FROM oldschemes.CONSAVE");
            storage::Statement mark(db, "INSERT INTO RS_META (NAME, VALUE) VALUES ('schemes imported', ?)");
            mark.BindText(old.string());
            mark.Run();
        }
        transaction.Commit();
    } catch (...) {
        try { db.Exec("DETACH DATABASE oldschemes"); } catch (...) {}
        throw;
    }
    db.Exec("DETACH DATABASE oldschemes");
}

}  // namespace

std::unique_ptr<storage::Database> OpenServerDatabase(const std::string& path) {
    auto db = std::make_unique<storage::Database>(path);
    storage::EnsureSchema(*db, kSchemaComponent, Migrations());
    ImportOldSchemes(*db);
    return db;
}

double EpochNow() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6;
}

}  // namespace znp::report
