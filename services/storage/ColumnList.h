// A result's column list and the position of each of its columns by name, both from one text, so
// that a row reader names the column it reads instead of counting:
//
//   constexpr storage::ColumnList kJobColumns = "JOB_NO, KIND, STATUS";
//   Statement s(db, std::string("SELECT ") + kJobColumns.Sql() + " FROM RS_JOB");
//   job.Status = s.Text(kJobColumns["STATUS"]);
//
// The position is found while the code compiles: a name the list does not hold does not compile,
// and a column added to or moved in the list moves every reader with it. An item is named by its
// text as written ("a.CUST_ID", "MIN(H.AT)"), or by its alias when it has one ("MIN(H.AT) AS
// SUBMITTED"). Commas inside parentheses or quotes do not separate items.
#pragma once

#include <string_view>

namespace znp::storage {

class ColumnList {
public:
    consteval ColumnList(const char* list) : list_(list) {}

    constexpr const char* Sql() const { return list_; }
    // How many columns the list has: the position of a column that a query adds after them.
    constexpr int Count() const {
        int count = 0;
        ForEach([&count](std::string_view, int) {
            ++count;
            return false;
        });
        return count;
    }
    // The position of the column named Name; -1 when the list has none of that name.
    constexpr int Find(std::string_view name) const {
        int found = -1;
        ForEach([&](std::string_view item, int at) {
            if (NameOf(item) != name) return false;
            found = at;
            return true;
        });
        return found;
    }
    consteval int operator[](std::string_view name) const {
        const int at = Find(name);
        if (at < 0) throw "the column list has no column of that name";
        return at;
    }

private:
    static constexpr std::string_view Trimmed(std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.remove_suffix(1);
        return text;
    }
    // The alias after the last " AS " outside parentheses, or the whole item.
    static constexpr std::string_view NameOf(std::string_view item) {
        int depth = 0;
        std::size_t alias = std::string_view::npos;
        for (std::size_t i = 0; i < item.size(); ++i) {
            if (item[i] == '(') ++depth;
            if (item[i] == ')') --depth;
            if (depth == 0 && i + 4 <= item.size() && item[i] == ' ' && (item[i + 1] == 'A' || item[i + 1] == 'a') &&
                (item[i + 2] == 'S' || item[i + 2] == 's') && item[i + 3] == ' ')
                alias = i + 4;
        }
        return Trimmed(alias == std::string_view::npos ? item : item.substr(alias));
    }
    // Calls Visit(item, position) for each item until it answers true.
    template <class Visit>
    constexpr void ForEach(Visit visit) const {
        const std::string_view list(list_);
        int depth = 0, at = 0;
        bool quoted = false;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= list.size(); ++i) {
            const char c = i < list.size() ? list[i] : ',';
            if (c == '\'') quoted = !quoted;
            if (quoted) continue;
            if (c == '(') ++depth;
            if (c == ')') --depth;
            if (c != ',' || (depth > 0 && i < list.size())) continue;
            if (visit(Trimmed(list.substr(start, i - start)), at++)) return;
            start = i + 1;
        }
    }

    const char* list_;
};

}  // namespace znp::storage
