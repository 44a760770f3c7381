// kvtr42-demo-data [--orders N] [--seed S] [--database FILE]
//
// Replaces the repair-call orders, customers, staff and text sets of the installation database
// (<ZNP_INSTALL>/kvtr42.db unless --database names another file) with generated demo data; the
// same N and S always give the same data.
#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <iostream>
#include <string>

#include "DemoData.h"
#include "InstallationDb.h"

namespace {

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int Usage(const std::string& why) {
    std::cerr << "kvtr42-demo-data: " << why << "\n"
              << "usage: kvtr42-demo-data [--orders N] [--seed S] [--database FILE]\n";
    return 2;
}

bool Number(const char* text, long long max, long long& out) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno || !end || *end || end == text || value < 0 || value > max) return false;
    out = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    znp::repaircalls::DemoSize size;
    std::string database;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        long long value = 0;
        if (arg == "--orders" && i + 1 < argc) {
            if (!Number(argv[++i], 50'000'000, value)) return Usage("--orders takes a count from 0 to 50000000");
            size.Orders = static_cast<long>(value);
        } else if (arg == "--seed" && i + 1 < argc) {
            if (!Number(argv[++i], 0x7fffffffffffffffLL, value)) return Usage("--seed takes a non-negative number");
            size.Seed = static_cast<std::uint64_t>(value);
        } else if (arg == "--database" && i + 1 < argc) {
            database = argv[++i];
        } else {
            return Usage("unknown argument " + arg);
        }
    }
    if (database.empty()) database = znp::storage::InstallationDatabasePath();
    if (database == ":memory:") return Usage("no database: set ZNP_INSTALL or give --database");
    try {
        const double start = Now();
        znp::storage::Database db(database);
        znp::repaircalls::GenerateDemoData(db, size);
        const double seconds = Now() - start;
        std::cout << "kvtr42-demo-data: " << size.Orders << " orders (seed " << size.Seed << ") in " << znp::storage::DisplayName(database) << " ("
                  << seconds << " s)\n";
    } catch (const std::exception& e) {
        std::cerr << "kvtr42-demo-data: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
