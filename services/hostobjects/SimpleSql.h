// The counter's "SimpleSQL": the host runs a one-table query of its database and answers the
// rows. The stand-in keeps such tables in hostdata.ini and answers the one query shape the
// library asks, never running the text it is given:
//
//   SELECT <column>[, <column>...] FROM <table> WHERE <column>='<text>'
//
// (keywords in any case, '' inside the text for a quote, blanks and one ";" at the end allowed).
// A table is the section "[Table.<name>]": the entry "@Columns" lists its columns ("|"-separated),
// every other entry is a row, its key the first column's value and its value the other columns.
#pragma once

#include "DataFile.h"
#include "Kvtr42C/Variant.h"

namespace znp::host {

// Params = [query text, field list]. The matching rows as an array of rows (each an array of the
// selected columns' texts, in the query's order); Empty when no row matches. Raises EOleError for
// a query of another shape, an unknown table or an unknown column.
Variant SimpleSqlAnswer(const DataFile& data, const Variant& params);

}  // namespace znp::host
