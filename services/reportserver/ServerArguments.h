// The report server's reading of a record argument of a call: the record's layout, in the database
// code page. An argument of the wrong layout is the caller's error: it reaches the client as a
// failed call (EOleError). The fake report server of the tests reads its arguments with this too.
#pragma once

#include "Kvtr42C/Exception.h"
#include "Kvtr42C/Protocol.h"

namespace znp::report {

template <class Record>
Record ArgumentOf(const Variant& value) {
    try {
        return Record::FromVariant(value, protocol::kDbCodePage);
    } catch (const EProtocolError& e) {
        throw EOleError(e.what());
    }
}

}  // namespace znp::report
