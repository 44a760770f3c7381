/*
 * Answers the component model's name lookups and keeps the class registry. Each lookup walks from
 * a class to its root through parent_, so a name declared in a derived class shadows the base
 * entry. Names are compared with SameText. Add wraps the setters of enumeration and set properties
 * so that only named values get through. RegisterClass and FindClass share one map whose keys
 * ignore case.
 */
#include "platform/ClassInfo.h"

#include <strings.h>

#include <map>

#include "platform/Component.h"

namespace znp {

// Only a's length is read, so b must be at least as long. SameText ensures this by requiring equal
// sizes. Example: "Caption" and "caption" differ at byte 0 and both fold to 'c', so the loop goes
// on and returns true.
bool SameTextOfEqualLength(std::string_view a, std::string_view b) {
    // Names are ASCII, and most pairs differ at once: ASCII letters are folded here without a
    // call; from the first byte outside ASCII on the C library compares as it always did.
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        // From the first byte at or above 0x80 on, the remaining bytes of both names go to
        // strncasecmp.
        if ((x | y) >= 0x80) return strncasecmp(a.data() + i, b.data() + i, a.size() - i) == 0;
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string PropInfo::ValueName(int ordinal) const {
    // An ordinal below 0 or at or beyond the number of names gives "".
    if (ordinal < 0 || ordinal >= static_cast<int>(ValueNames.size())) return "";
    return ValueNames[ordinal];
}

int PropInfo::ValueOrdinal(std::string_view name) const {
    for (size_t i = 0; i < ValueNames.size(); ++i)
        if (SameText(ValueNames[i], name)) return static_cast<int>(i);
    return -1;
}

bool ClassInfo::InheritsFrom(std::string_view className) const {
    for (const ClassInfo* c = this; c; c = c->parent_)
        if (SameText(c->name_, className)) return true;
    return false;
}

// Compares ClassInfo objects by address, so two distinct objects with the same name never match
// here.
bool ClassInfo::InheritsFrom(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->parent_)
        if (c == &other) return true;
    return false;
}

const PropInfo* ClassInfo::FindProperty(std::string_view name) const {
    for (const ClassInfo* c = this; c; c = c->parent_)
        for (const PropInfo& p : c->props_)
            if (SameText(p.Name, name)) return &p;
    return nullptr;
}

const FieldInfo* ClassInfo::FindField(std::string_view name) const {
    for (const ClassInfo* c = this; c; c = c->parent_)
        for (const FieldInfo& f : c->fields_)
            if (SameText(f.Name, name)) return &f;
    return nullptr;
}

// The chain is built root first by inserting at the front. Unlike Properties, a field name
// declared at two levels appears twice.
std::vector<const FieldInfo*> ClassInfo::Fields() const {
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = this; c; c = c->parent_) chain.insert(chain.begin(), c);
    std::vector<const FieldInfo*> result;
    for (const ClassInfo* c : chain)
        for (const FieldInfo& f : c->fields_) result.push_back(&f);
    return result;
}

const MethodInfo* ClassInfo::FindMethod(std::string_view name) const {
    for (const ClassInfo* c = this; c; c = c->parent_)
        for (const MethodInfo& m : c->methods_)
            if (SameText(m.Name, name)) return &m;
    return nullptr;
}

std::vector<const PropInfo*> ClassInfo::Properties() const {
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = this; c; c = c->parent_) chain.insert(chain.begin(), c);
    std::vector<const PropInfo*> result;
    for (const ClassInfo* c : chain)
        for (const PropInfo& p : c->props_) {
            bool replaced = false;
            // A redeclared name overwrites the base entry in its slot. The property keeps the base
            // class's position but takes the derived class's accessors.
            for (auto& existing : result)
                if (SameText(existing->Name, p.Name)) {
                    existing = &p;
                    replaced = true;
                }
            if (!replaced) result.push_back(&p);
        }
    return result;
}

TComponent* ClassInfo::Create(TComponent* owner) const {
    if (!factory_) throw Exception("Cannot create an instance of abstract class " + name_);
    TComponent* object = factory_(owner);
    // FinishConstruction runs on the object the factory returns before the caller gets it.
    FinishConstruction(object);
    return object;
}

namespace {

// Enumerations and sets accept only the values they name: a stored 42 for an enumeration of six
// values would otherwise read back as a number without a name. An enumeration also takes a
// value name as text.
void GuardOrdinalSetter(PropInfo& p) {
    // Only enumerations and sets that have a setter are wrapped; other kinds keep their setter
    // unchanged.
    if (!p.Set || (p.Kind != TypeKind::Enumeration && p.Kind != TypeKind::Set)) return;
    p.Set = [set = std::move(p.Set), names = p.ValueNames, kind = p.Kind, name = p.Name](TObject& o, const Variant& v) {
        auto refuse = [&] { throw EConvertError("Invalid property value " + VarToStr(v) + " for " + name); };
        if (kind == TypeKind::Enumeration && v.IsText()) {
            int ordinal = -1;
            for (size_t i = 0; i < names.size() && ordinal < 0; ++i)
                if (SameText(names[i], v.AsString())) ordinal = static_cast<int>(i);
            if (ordinal < 0) refuse();
            set(o, Variant(ordinal));
            return;
        }
        // Text is refused for a set, and so are empty and null values for either kind.
        if (v.IsText() || v.IsEmpty() || v.IsNull()) refuse();
        const long long value = v.AsInt64();
        // A set of n elements accepts 0 to 2^n - 1: with 3 names, 0 to 7 pass and 8 is refused. An
        // enumeration of 6 names accepts 0 to 5.
        const long long limit = kind == TypeKind::Enumeration ? static_cast<long long>(names.size())
                                                              : (1LL << names.size());
        if (value < 0 || value >= limit) refuse();
        set(o, Variant(static_cast<int>(value)));
    };
}

}  // namespace

std::vector<std::string> SplitEnumNames(std::string_view list) {
    std::vector<std::string> names;
    size_t start = 0;
    // Using <= keeps the last item after the final comma. Empty items are dropped, so "a, b,,c"
    // gives a, b, c and an empty list gives none.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        std::string_view item = list.substr(start, comma - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\n' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\n' || item.back() == '\t')) item.remove_suffix(1);
        if (!item.empty()) names.emplace_back(item);
        start = comma + 1;
    }
    return names;
}

ClassInfo& ClassInfo::Add(PropInfo p) {
    GuardOrdinalSetter(p);
    // A name already published by this class (ignoring case) is replaced in place, keeping its
    // position.
    for (PropInfo& existing : props_)
        if (SameText(existing.Name, p.Name)) {
            existing = std::move(p);
            return *this;
        }
    props_.push_back(std::move(p));
    return *this;
}

namespace {

struct NoCase {
    // strcasecmp ordering makes "TForm" and "tform" one key.
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

std::map<std::string, const ClassInfo*, NoCase>& Classes() {
    // As a function-local static, the map is built on first use, even when a registration runs
    // during another file's static initialisation.
    static std::map<std::string, const ClassInfo*, NoCase> classes;
    return classes;
}

}  // namespace

// The map keeps only the pointer, so the ClassInfo must outlive the registry. Registering a name
// again replaces the previous entry.
void RegisterClass(const ClassInfo& info) { Classes()[info.Name()] = &info; }

const ClassInfo* FindClass(std::string_view name) {
    auto it = Classes().find(std::string(name));
    return it == Classes().end() ? nullptr : it->second;
}

}  // namespace znp
