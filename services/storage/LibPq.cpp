#include "LibPq.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "InstallationDb.h"

namespace znp::storage {

#define KV_LIBPQ_DEFINE(name) decltype(&::name) name = nullptr;
KV_LIBPQ_FUNCTIONS(KV_LIBPQ_DEFINE)
#undef KV_LIBPQ_DEFINE

namespace {

// The soname of the client library the build was made against (Debian's libpq5).
constexpr const char* kLibrary = "libpq.so.5";

std::string Resolve() {
    // Never unloaded: connections and their results live as long as the process may need them.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        return std::string("the PostgreSQL client library ") + kLibrary + " cannot be loaded: " +
               (reason ? reason : "unknown reason");
    }
    std::string missing;
#define KV_LIBPQ_RESOLVE(fn)                                                     \
    fn = reinterpret_cast<decltype(&::fn)>(dlsym(library, #fn));                 \
    if (!fn) missing += std::string(missing.empty() ? "" : ", ") + #fn;
    KV_LIBPQ_FUNCTIONS(KV_LIBPQ_RESOLVE)
#undef KV_LIBPQ_RESOLVE
    if (!missing.empty()) return std::string("the PostgreSQL client library ") + kLibrary + " lacks " + missing;
    return {};
}

}  // namespace

void LoadLibPq() {
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] { failure = Resolve(); });
    if (!failure.empty()) throw EStorageError(failure);
}

}  // namespace znp::storage
