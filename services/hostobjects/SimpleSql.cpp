/*
 * Parses the single accepted query shape with a small hand-written reader, then answers it from
 * the section "Table.<name>". Column names are resolved to positions in "@Columns". Each entry is
 * rebuilt as its key plus its "|"-split fields, kept only when the key column equals the quoted
 * text exactly, and reduced to the selected columns. Any other shape, or an unknown table or
 * column, raises EOleError through Refuse.
 */
#include "SimpleSql.h"

#include <cctype>
#include <string>
#include <vector>

#include "HostObjects.h"
#include "Kvtr42C/Exception.h"

namespace znp::host {

namespace {

struct Query {
    std::vector<std::string> Columns;
    std::string Table, KeyColumn, KeyText;
};

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Marked noreturn, which lets ColumnIndex end without a return statement.
[[noreturn]] void Refuse(const std::string& why) { throw EOleError("SimpleSQL: " + why); }

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    void SkipBlanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    std::string Identifier() {
        SkipBlanks();
        const size_t start = at_;
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) ++at_;
        // A name must not start with a digit: "A1" passes, "1A" is refused.
        if (at_ == start || std::isdigit(static_cast<unsigned char>(text_[start]))) Refuse("a name was expected");
        return text_.substr(start, at_ - start);
    }
    void Keyword(const char* word) {
        // The word is upper-cased before comparing, so "select" and "Select" both pass.
        if (Upper(Identifier()) != word) Refuse(std::string("\"") + word + "\" was expected");
    }
    // Returns false without consuming anything, so callers can test for an optional character.
    bool Take(char c) {
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    std::string Literal() {
        if (!Take('\'')) Refuse("a quoted text was expected");
        std::string value;
        for (;;) {
            if (at_ >= text_.size()) Refuse("the quoted text is not closed");
            const char c = text_[at_++];
            if (c != '\'') {
                value += c;
            } else if (at_ < text_.size() && text_[at_] == '\'') {
                value += '\'';
                ++at_;
            } else {
                return value;
            }
        }
    }
    bool AtEnd() {
        // Allows one optional ";" and trailing blanks; a second ";" remains unread and fails the
        // end check.
        Take(';');
        SkipBlanks();
        return at_ == text_.size();
    }

private:
    // Holds a reference, so the text must outlive the Reader; Parse uses it only inside its own
    // call.
    const std::string& text_;
    size_t at_ = 0;
};

Query Parse(const std::string& text) {
    Reader reader(text);
    Query query;
    reader.Keyword("SELECT");
    do query.Columns.push_back(Upper(reader.Identifier()));
    while (reader.Take(','));
    reader.Keyword("FROM");
    query.Table = reader.Identifier();
    reader.Keyword("WHERE");
    // Both the query's names and the declared columns are upper-cased before matching, so column
    // names ignore case. The table name keeps its case because it forms the section name.
    query.KeyColumn = Upper(reader.Identifier());
    if (!reader.Take('=')) Refuse("\"=\" was expected");
    query.KeyText = reader.Literal();
    if (!reader.AtEnd()) Refuse("the query goes on after its condition");
    return query;
}

int ColumnIndex(const std::vector<std::string>& columns, const std::string& name) {
    for (size_t i = 0; i < columns.size(); ++i)
        if (Upper(columns[i]) == name) return static_cast<int>(i);
    Refuse("no column " + name);
}

}  // namespace

Variant SimpleSqlAnswer(const DataFile& data, const Variant& params) {
    // Only the first element, the query text, is read; a missing or empty array is refused.
    if (!params.IsArray() || params.DimCount() != 1 || params.HighBound() < params.LowBound())
        Refuse("the query text is missing");
    const Query query = Parse(DbText(params[params.LowBound()]));
    const std::string section = "Table." + query.Table;
    if (!data.HasSection(section)) Refuse("no table " + query.Table);
    const std::vector<std::string> columns = SplitRow(data.Value(section, "@Columns"));
    // The key column is resolved first, so an unknown key column is reported before an unknown
    // selected one.
    const int key = ColumnIndex(columns, query.KeyColumn);
    std::vector<int> selected;
    for (const std::string& column : query.Columns) selected.push_back(ColumnIndex(columns, column));
    std::vector<Variant> rows;
    for (const auto& [first, rest] : data.Section(section)) {
        if (first == "@Columns") continue;
        std::vector<std::string> fields{first};
        for (std::string& field : SplitRow(rest)) fields.push_back(std::move(field));
        // Short entries are padded with "" and extra fields are dropped, so every index from
        // ColumnIndex stays in range: with columns A|B|C, the entry "x=1" gives [x, 1, ""].
        fields.resize(columns.size());
        if (fields[static_cast<size_t>(key)] != query.KeyText) continue;
        std::vector<std::string> row;
        for (int index : selected) row.push_back(fields[static_cast<size_t>(index)]);
        rows.push_back(RowVariant(row));
    }
    // When no row matches, the answer is an Empty variant, not an empty array.
    if (rows.empty()) return Variant();
    return Variant::ArrayOf(std::move(rows));
}

}  // namespace znp::host
