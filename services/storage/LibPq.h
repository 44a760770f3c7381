// libpq, mapped when the first PostgreSQL database is opened rather than when a program starts.
// A program of the embedded SQLite installation (the host shell and the form's services among
// them) then never maps libpq nor the libraries it pulls in (Kerberos, LDAP, TLS, SASL: about
// twenty), which were a third of the host shell's start.
//
// The functions this layer calls are pointers of the same names in namespace znp::storage: an
// unqualified call from inside the namespace finds the pointer, not libpq's declaration (and a
// pointer found by ordinary lookup turns argument-dependent lookup off). A function used without
// being listed here is a link error, since no target links libpq: add it to the list.
#pragma once

#include <libpq-fe.h>

#define KV_LIBPQ_FUNCTIONS(X)                                                                                  \
    X(PQclear) X(PQcmdTuples) X(PQconnectdb) X(PQconsumeInput) X(PQerrorMessage) X(PQescapeIdentifier)         \
    X(PQescapeLiteral) X(PQexec) X(PQexecParams) X(PQexecPrepared) X(PQfinish) X(PQfreemem) X(PQftype)         \
    X(PQgetisnull) X(PQgetlength) X(PQgetvalue) X(PQnotifies) X(PQntuples) X(PQprepare) X(PQreset)             \
    X(PQresultErrorMessage) X(PQresultStatus) X(PQsetNoticeProcessor) X(PQsocket) X(PQstatus)                  \
    X(PQtransactionStatus) X(PQunescapeBytea)

namespace znp::storage {

#define KV_LIBPQ_DECLARE(name) extern decltype(&::name) name;
KV_LIBPQ_FUNCTIONS(KV_LIBPQ_DECLARE)
#undef KV_LIBPQ_DECLARE

// Maps libpq once per process and sets the pointers; raises EStorageError naming the library and
// the loader's reason when it cannot (PostgreSQL's client library not installed).
void LoadLibPq();

}  // namespace znp::storage
