// Reproducible demo data for the repair-call tables: the same order count and seed give the same
// rows, byte for byte, on every machine (own generator, no library distributions).
#pragma once

#include <cstdint>

#include "InstallationDb.h"

namespace znp::repaircalls {

struct DemoSize {
    long Orders = 3000;
    std::uint64_t Seed = 42;
};

// Replaces the contents of the repair-call tables (created when missing) with generated data in
// one transaction: customers, staff, the text sets and print texts of KVTR42, and Orders orders
// of the types "RM01" and "RM02" from 2026-01-01 on, with one to three lines each.
void GenerateDemoData(storage::Database& db, const DemoSize& size);

}  // namespace znp::repaircalls
