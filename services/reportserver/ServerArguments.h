// How the report server reads the arguments of its calls: by the protocol's layouts, in the
// database code page. An argument of the wrong layout is the caller's error: it reaches the client
// as a failed call (EOleError with the layout's reason). Header-only, so that the report server's
// stand-ins in the tests read arguments exactly as the server does.
#pragma once

#include "Kvtr42C/Exception.h"
#include "Kvtr42C/Protocol.h"

namespace znp::report {

template <class Record>
Record Argument(const Variant& value) {
    try {
        return Record::FromVariant(value, protocol::kDbCodePage);
    } catch (const EProtocolError& e) {
        throw EOleError(e.what());
    }
}

}  // namespace znp::report
