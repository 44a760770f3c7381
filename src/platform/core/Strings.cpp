/*
 * Keeps a list of strings beside a list of object pointers of the same length; Insert, Delete,
 * Clear and Assign change both together. Each change goes through Changed. Changed runs the change
 * handler at once or, while updating_ is above zero, once after the last EndUpdate. The list also
 * reads as CRLF line text, which it can be set from, as comma text, and as name=value entries.
 */
#include "platform/Strings.h"

#include <strings.h>

#include <algorithm>

namespace znp {

const ClassInfo& TStringList::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TStringList", &TPersistent::StaticClass());
        c.Prop("Text", &TStringList::Text, &TStringList::SetText);
        c.ReadOnly("Count", &TStringList::Count);
        return c;
    }();
    return info;
}

// The copy takes the strings, objects and both flags; the change handler and the update state are
// not copied.
TStringList::TStringList(const TStringList& other)
    : TPersistent(), Sorted(other.Sorted), CaseSensitive(other.CaseSensitive), items_(other.items_),
      objects_(other.objects_) {}

TStringList& TStringList::operator=(const TStringList& other) {
    if (this != &other) {
        Sorted = other.Sorted;
        CaseSensitive = other.CaseSensitive;
        Assign(other);
    }
    return *this;
}

void TStringList::Changed() {
    if (updating_ > 0)
        changedWhileUpdating_ = true;
    else if (onChange_)
        onChange_();
}

void TStringList::EndUpdate() {
    // Only the EndUpdate that brings the count to zero reports, and only once however many changes
    // were made; a surplus EndUpdate is ignored.
    if (updating_ > 0 && --updating_ == 0 && changedWhileUpdating_) {
        changedWhileUpdating_ = false;
        Changed();
    }
}

void TStringList::Put(int index, std::string text) {
    if (index < 0 || index >= Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    if (items_[index] == text) return;
    items_[index] = std::move(text);
    Changed();
}

int TStringList::Add(std::string text, TObject* object) {
    int index = Count();
    if (Sorted) {
        auto less = [this](const std::string& a, const std::string& b) {
            return CaseSensitive ? a < b : strcasecmp(a.c_str(), b.c_str()) < 0;
        };
        // upper_bound places text after any equal entries, so adding b to a, b, c gives index 2.
        // Put and Insert do not sort, so this relies on the list already being in order.
        index = static_cast<int>(std::upper_bound(items_.begin(), items_.end(), text, less) - items_.begin());
    }
    Insert(index, std::move(text), object);
    return index;
}

void TStringList::Insert(int index, std::string text, TObject* object) {
    if (index < 0 || index > Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, std::move(text));
    objects_.insert(objects_.begin() + index, object);
    Changed();
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    items_.erase(items_.begin() + index);
    objects_.erase(objects_.begin() + index);
    Changed();
}

void TStringList::Clear() {
    if (items_.empty()) return;
    items_.clear();
    objects_.clear();
    Changed();
}

int TStringList::IndexOf(std::string_view text) const {
    for (int i = 0; i < Count(); ++i)
        if (CaseSensitive ? items_[i] == text : SameText(items_[i], text)) return i;
    return -1;
}

int TStringList::IndexOfObject(const TObject* object) const {
    for (int i = 0; i < Count(); ++i)
        if (objects_[i] == object) return i;
    return -1;
}

std::string TStringList::Text() const {
    std::string s;
    // Every line, the last included, ends in CRLF; an empty list gives an empty string.
    for (const auto& item : items_) s += item + "\r\n";
    return s;
}

void TStringList::SetText(std::string_view text) {
    BeginUpdate();
    // The guard calls EndUpdate even when Add raises, so the update count is restored and at most
    // one change is reported.
    struct End {
        TStringList& list;
        ~End() { list.EndUpdate(); }
    } end{*this};
    Clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            Add(std::string(text.substr(pos)));
            break;
        }
        Add(std::string(text.substr(pos, end - pos)));
        // CR, LF and CRLF each end a line, and a final terminator adds no empty line. So a\r\nb\n
        // gives a, b, and a\n\nb gives a, an empty line, b.
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        pos = end + 1;
    }
}

std::string TStringList::CommaText() const {
    std::string s;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i) s += ",";
        const std::string& item = items_[i];
        // Items holding a space, comma or quote, and empty items, are quoted with inner quotes
        // doubled. So a, b c and an empty item give a,"b c","".
        if (item.find_first_of(" ,\"") != std::string::npos || item.empty()) {
            s += '"';
            for (char ch : item) s += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            s += '"';
        } else {
            s += item;
        }
    }
    return s;
}

std::string TStringList::Names(int index) const {
    const std::string& item = items_.at(index);
    auto eq = item.find('=');
    return eq == std::string::npos ? std::string() : item.substr(0, eq);
}

int TStringList::IndexOfName(std::string_view name) const {
    // An entry's name ends at its first '=': no name with a '=' in it is found, and an entry is
    // that name only when a '=' stands right after as many bytes (its name part then has none, as
    // the name has none). Lists of a form's settings are searched once for each entry set.
    if (name.find('=') != std::string_view::npos) return -1;
    const size_t size = name.size();
    for (int i = 0; i < Count(); ++i) {
        const std::string& item = items_[i];
        if (item.size() > size && item[size] == '=' && SameText(std::string_view(item).substr(0, size), name)) return i;
    }
    return -1;
}

std::string TStringList::Values(std::string_view name) const {
    int i = IndexOfName(name);
    // The value is everything after the first '=', so A=b=c gives b=c.
    return i < 0 ? std::string() : items_[i].substr(items_[i].find('=') + 1);
}

void TStringList::SetValue(std::string_view name, const std::string& value) {
    int i = IndexOfName(name);
    // An empty value removes the entry, so SetValue never stores a name followed by '=' and
    // nothing. A replaced entry takes the name as spelled here.
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    std::string entry = std::string(name) + "=" + value;
    if (i >= 0)
        Put(i, entry);
    else
        Add(entry);
}

void TStringList::Assign(const TPersistent& source) {
    const auto* list = dynamic_cast<const TStringList*>(&source);
    // A source of another class goes to the base, which raises. Only the strings and objects are
    // copied; Sorted and CaseSensitive stay as they were.
    if (!list) return TPersistent::Assign(source);
    if (list == this) return;
    items_ = list->items_;
    objects_ = list->objects_;
    Changed();
}

}  // namespace znp
