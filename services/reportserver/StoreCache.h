// The stores of a process, kept per database location: the job store and the scheme store of the
// report server are both opened once for the installation and reopened when the installation
// (ZNP_INSTALL) or its settings name another database.
//
// SQLite has one writer at a time, so a file (or ":memory:") gets one store that every caller
// shares. A PostgreSQL server takes writers side by side, so a cache may hand out up to N stores
// of one location in turn (the objects of an application server's sessions then share a few
// connections; each store serialises its own calls). A store is opened when it is first handed
// out; one that fails to open raises to that caller and is tried again by the next.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "InstallationDb.h"

namespace znp::report {

template <class Store>
class StoreCache {
public:
    using Opener = std::function<std::shared_ptr<Store>(const storage::DatabaseLocation&)>;

    StoreCache(std::size_t postgresStores, Opener open) : postgresStores_(postgresStores), open_(std::move(open)) {}

    std::shared_ptr<Store> Get(const storage::DatabaseLocation& where) {
        std::lock_guard lock(mutex_);
        if (stores_.empty() || where.Location != where_.Location || where.Channel != where_.Channel) {
            const bool postgres = storage::IsPostgresLocation(where.Location);
            stores_.assign(postgres && postgresStores_ > 1 ? postgresStores_ : 1, nullptr);
            where_ = where;
            next_ = 0;
        }
        auto& store = stores_[next_++ % stores_.size()];
        if (!store) store = open_(where);
        return store;
    }

private:
    const std::size_t postgresStores_;
    const Opener open_;
    std::mutex mutex_;
    storage::DatabaseLocation where_;
    std::vector<std::shared_ptr<Store>> stores_;
    std::size_t next_ = 0;
};

}  // namespace znp::report
