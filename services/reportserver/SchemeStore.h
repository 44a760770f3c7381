// The condition-scheme table of the report server (CONSAVE), kept in the installation database
// (ServerDatabase.h) so that schemes outlive the process; without an installation folder it lives
// in memory for the life of the process.
//
// Texts are stored as the bytes they arrive in (the database code page) and compared byte for
// byte, so a name that differs only in letter case is another scheme. Every operation answers ""
// on success or the reason of refusal, as the scheme calls do; a database that cannot be opened or
// written raises EOleError with the database's reason.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "InstallationDb.h"
#include "Kvtr42C/Protocol.h"

namespace znp::report {

class SchemeStore {
public:
    // The store of the process's installation (StoreCache.h); a change of ZNP_INSTALL opens the new
    // folder's.
    static std::shared_ptr<SchemeStore> Instance();
    // A store on this database (a file, ":memory:" for a private one in memory, or a PostgreSQL
    // location).
    explicit SchemeStore(const std::string& path);
    ~SchemeStore();
    SchemeStore(const SchemeStore&) = delete;
    SchemeStore& operator=(const SchemeStore&) = delete;

    const std::string& Path() const { return path_; }

    // The schemes of a user and program, in name order.
    std::vector<protocol::SchemeRecord> List(const std::string& user, const std::string& program);
    // Adds the scheme, or replaces one of the same key when Overwrite is set.
    std::string Insert(const protocol::SchemeInsert& insert);
    std::string Delete(const protocol::SchemeKey& key);
    std::string Rename(const protocol::SchemeKey& from, const protocol::SchemeKey& to);

private:
    std::mutex mutex_;
    std::string path_;
    std::unique_ptr<storage::Database> db_;

    bool Exists(const protocol::SchemeKey& key);
};

// The reasons of refusal the scheme calls answer.
inline constexpr const char* kSchemeNotFound = "方案不存在!";
inline constexpr const char* kSchemeExists = "此方案名称已经存在!";
inline constexpr const char* kSchemeNameEmpty = "方案名称不可空白!";

}  // namespace znp::report
