/*
 * Keeps the report server's condition schemes in the CONSAVE table of one database and answers
 * each change with an empty string on success or a refusal text. Instance hands callers the store
 * of the installation's current location. Every public method except Path takes the store's mutex,
 * so calls on one store run one at a time. Insert and Rename open a transaction and claim CONSAVE
 * for writing before they test whether a key exists, so the test and the write see the same rows.
 * A refusal returned before Commit is rolled back when the transaction goes out of scope.
 */
#include "SchemeStore.h"

#include "ColumnList.h"
#include "ServerDatabase.h"
#include "StoreCache.h"

namespace znp::report {

namespace {

using storage::Statement;

// True for an empty name and for one of only spaces and tabs, such as " \t"; " a" is not blank.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

// InstalledDatabase is asked again on every call, so a changed location opens a new store, while
// callers that still hold the old pointer keep it alive.
std::shared_ptr<SchemeStore> SchemeStore::Instance() {
    // One store for every location: scheme calls are few and short.
    static StoreCache<SchemeStore> cache(1, [](const storage::DatabaseLocation& where) {
        return std::make_shared<SchemeStore>(where.Location);
    });
    return cache.Get(storage::InstalledDatabase());
}

SchemeStore::SchemeStore(const std::string& path) : path_(path), db_(OpenServerDatabase(path)) {}

SchemeStore::~SchemeStore() = default;

std::vector<protocol::SchemeRecord> SchemeStore::List(const std::string& user, const std::string& program) {
    std::lock_guard lock(mutex_);
    // ColumnList resolves c["..."] while the code compiles: NCONDITION is column 0 and CREATE_DATE
    // is column 5, so the reader below follows the list if it is reordered.
    static constexpr storage::ColumnList c = "NCONDITION, CREATOR, PROGRAMME, SCONDITION, VCONDITION, CREATE_DATE";
    Statement s(*db_, std::string("SELECT ") + c.Sql() + " FROM CONSAVE WHERE CREATOR = ? AND PROGRAMME = ? ORDER BY NCONDITION");
    s.Bind(user).Bind(program);
    std::vector<protocol::SchemeRecord> rows;
    while (s.Step())
        rows.push_back({.Name = s.Text(c["NCONDITION"]), .Creator = s.Text(c["CREATOR"]), .Programme = s.Text(c["PROGRAMME"]),
                        .Keys = s.Text(c["SCONDITION"]), .Value = s.Text(c["VCONDITION"]), .CreateDate = s.Text(c["CREATE_DATE"])});
    return rows;
}

bool SchemeStore::Exists(const protocol::SchemeKey& key) {
    Statement s(*db_, "SELECT 1 FROM CONSAVE WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?");
    s.Bind(key.Name).Bind(key.UserId).Bind(key.ProgramId);
    return s.Step();
}

std::string SchemeStore::Insert(const protocol::SchemeInsert& insert) {
    const protocol::SchemeRecord& r = insert.Record;
    if (Blank(r.Name)) return kSchemeNameEmpty;
    std::lock_guard lock(mutex_);
    storage::Transaction transaction(*db_);
    // Another application server on the same database must not slip a scheme in between.
    db_->LockForWrite("CONSAVE");
    // Without Overwrite an existing key is refused here, so the upsert below replaces a row only
    // when Overwrite is set.
    if (!insert.Overwrite && Exists({r.Name, r.Creator, r.Programme})) return kSchemeExists;
    Statement s(*db_,
                "INSERT INTO CONSAVE (NCONDITION, CREATOR, PROGRAMME, SCONDITION, VCONDITION, CREATE_DATE) "
                "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (NCONDITION, CREATOR, PROGRAMME) DO UPDATE SET "
                "SCONDITION = excluded.SCONDITION, VCONDITION = excluded.VCONDITION, CREATE_DATE = excluded.CREATE_DATE");
    s.Bind(r.Name).Bind(r.Creator).Bind(r.Programme).Bind(r.Keys).Bind(r.Value).Bind(r.CreateDate);
    s.Run();
    transaction.Commit();
    return std::string();
}

std::string SchemeStore::Delete(const protocol::SchemeKey& key) {
    std::lock_guard lock(mutex_);
    Statement s(*db_, "DELETE FROM CONSAVE WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?");
    s.Bind(key.Name).Bind(key.UserId).Bind(key.ProgramId);
    s.Run();
    // Changes counts the rows the DELETE removed; zero means no scheme had this name, user and
    // program.
    return db_->Changes() > 0 ? std::string() : std::string(kSchemeNotFound);
}

std::string SchemeStore::Rename(const protocol::SchemeKey& from, const protocol::SchemeKey& to) {
    if (Blank(to.Name)) return kSchemeNameEmpty;
    std::lock_guard lock(mutex_);
    storage::Transaction transaction(*db_);
    db_->LockForWrite("CONSAVE");
    if (!Exists(from)) return kSchemeNotFound;
    // This test must come before Exists(to): a rename onto its own key would otherwise find itself
    // and be refused as existing.
    if (from.Name == to.Name && from.UserId == to.UserId && from.ProgramId == to.ProgramId) return std::string();
    if (Exists(to)) return kSchemeExists;
    Statement s(*db_,
                "UPDATE CONSAVE SET NCONDITION = ?, CREATOR = ?, PROGRAMME = ? "
                "WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?");
    s.Bind(to.Name).Bind(to.UserId).Bind(to.ProgramId).Bind(from.Name).Bind(from.UserId).Bind(from.ProgramId);
    s.Run();
    transaction.Commit();
    return std::string();
}

}  // namespace znp::report
