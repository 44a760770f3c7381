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

#include "CommandLine.h"
#include "DemoData.h"
#include "InstallationDb.h"

namespace {

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    znp::repaircalls::DemoSize size;
    std::string database;
    long long orders = size.Orders, seed = static_cast<long long>(size.Seed);
    znp::cmdline::Options options("kvtr42-demo-data", "[--orders N] [--seed S] [--database FILE]");
    options.Integer("--orders", 0, 50'000'000, orders).Integer("--seed", 0, 0x7fffffffffffffffLL, seed).Text("--database", database);
    if (!options.Parse(argc, argv)) return options.Refuse();
    size.Orders = static_cast<long>(orders);
    size.Seed = static_cast<std::uint64_t>(seed);
    try {
        // Without --database only an installation folder gets a database.
        if (database.empty()) database = znp::storage::ProgramDatabase().Location;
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
