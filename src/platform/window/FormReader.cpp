/*
 * Turns a form file's text into a tree of nodes with a recursive-descent parser, then applies that
 * tree to an existing root component with a loader. The parser walks a view of the text, counting
 * lines, and throws an Exception naming the line on any syntax error. The loader finds or creates
 * each child component by name, binds it to the root's published fields and sets its properties in
 * stored order. Component references wait as fixups until the whole level is read, and then Loaded
 * is called on every component the level began loading. Registered form texts sit in one
 * process-wide map keyed by lower-cased class name, and ReadFormResources reads them base class
 * first.
 */
#include "platform/FormReader.h"

#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/PropText.h"
#include "platform/Strings.h"
#include "platform/SysUtils.h"

namespace znp {

namespace {

// Created on first use, so a registration made from another unit's static initializer never meets
// an unconstructed map.
std::map<std::string, std::string, std::less<>>& Resources() {
    static std::map<std::string, std::string, std::less<>> resources;
    return resources;
}

// --- Parsing -----------------------------------------------------------------------------------

struct Value {
    // Numbers keep their source text: the property's kind decides in Apply how they are converted.
    enum Kind { Integer, Float, String, Ident, Set, List } kind = Integer;
    std::string text;                // String, Ident; Integer and Float as decimal text
    std::vector<std::string> items;  // Set (identifiers), List (texts)
};

// line is where the property's name was read; every error about the property reports it.
struct Property {
    std::string path;  // "Font.Name"
    Value value;
    int line = 0;
};

// One object or inherited block; children keep file order, and LoadChild follows that order.
struct Node {
    bool inherited = false;
    std::string name, className;
    std::vector<Property> props;
    std::vector<std::unique_ptr<Node>> children;
    int line = 0;
};

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Exactly one top-level object is allowed; anything but spaces and comments after its end is
    // an error.
    std::unique_ptr<Node> ParseRoot() {
        auto node = ParseObject();
        SkipSpace();
        if (pos_ < text_.size()) Fail("text after the end of the form");
        return node;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw Exception("Form file error at line " + std::to_string(line_) + ": " + what);
    }

    // Skips whitespace and // comments, counting newlines for Fail; a comment stops at its
    // newline, which the next pass counts.
    void SkipSpace() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') ++line_;
            if (c == '\n' || c == '\r' || c == ' ' || c == '\t') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }

    // Skips space first, so after a true result pos_ points at c and the caller may step over it.
    bool Peek(char c) {
        SkipSpace();
        return pos_ < text_.size() && text_[pos_] == c;
    }

    void Expect(char c) {
        if (!Peek(c)) Fail(std::string("'") + c + "' expected");
        ++pos_;
    }

    // ASCII letters and digits: the bytes of a double-byte character never are.
    static bool IsAlnum(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    // A view into the form's text, which outlives the parse.
    std::string_view Ident() {
        // Dots belong to identifiers, so "Font.Name" comes back as one path, which Apply splits
        // later.
        SkipSpace();
        size_t start = pos_;
        while (pos_ < text_.size() && (IsAlnum(text_[pos_]) || text_[pos_] == '_' || text_[pos_] == '.')) ++pos_;
        if (start == pos_) Fail("identifier expected");
        return text_.substr(start, pos_ - start);
    }

    // The keyword, the name, ':' and the class name must come in that order; "inherited Panel1:
    // TPanel" sets inherited, with name Panel1 and class TPanel.
    std::unique_ptr<Node> ParseObject() {
        auto node = std::make_unique<Node>();
        node->line = line_;
        const std::string_view keyword = Ident();
        if (SameText(keyword, "inherited"))
            node->inherited = true;
        else if (!SameText(keyword, "object"))
            Fail("'object' or 'inherited' expected");
        node->name = Ident();
        Expect(':');
        node->className = Ident();
        for (;;) {
            SkipSpace();
            // A nested object is recognised only after its keyword has been read, so position and
            // line are rewound to let the recursive call read the keyword itself.
            size_t save = pos_;
            int saveLine = line_;
            const std::string_view word = Ident();
            if (SameText(word, "end")) return node;
            if (SameText(word, "object") || SameText(word, "inherited")) {
                pos_ = save;
                line_ = saveLine;
                node->children.push_back(ParseObject());
                continue;
            }
            // Any other word is a property path and must be followed by '='; text that ends before
            // "end" fails in Ident with "identifier expected".
            Property p;
            p.path = word;
            p.line = line_;
            Expect('=');
            p.value = ParseValue();
            node->props.push_back(std::move(p));
        }
    }

    // Joins quoted pieces and #nnn codes into one string: 'a'#13'b' + 'c' gives a, the byte 13, b
    // and c.
    std::string ParseText() {
        std::string result;
        for (;;) {
            SkipSpace();
            if (pos_ >= text_.size()) Fail("text expected");
            char c = text_[pos_];
            if (c == '\'') {
                ++pos_;
                for (;;) {
                    // A quoted piece may not span lines; two quotes in a row inside it stand for
                    // one quote.
                    if (pos_ >= text_.size() || text_[pos_] == '\n') Fail("unterminated text");
                    if (text_[pos_] == '\'') {
                        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                            result += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    result += text_[pos_++];
                }
            } else if (c == '#') {
                ++pos_;
                size_t start = pos_;
                while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
                if (start == pos_) Fail("character code expected");
                // from_chars also fails on values too large for int; codes above 255 are refused
                // so that each code fits in one byte.
                int code = -1;
                const auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, code);
                if (ec != std::errc() || end != text_.data() + pos_ || code > 255)
                    Fail("character code " + std::string(text_.substr(start, pos_ - start)) + " out of range");
                result += static_cast<char>(code);
            } else {
                Fail("text expected");
            }
            // Pieces that touch ('a'#13'b') and pieces joined by "+" make one text; pieces apart
            // are separate items of a list.
            if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#')) continue;
            // Pieces with space between them continue only when a '+' follows; otherwise the text
            // ends, and that is how the items of a list are kept apart.
            SkipSpace();
            if (pos_ < text_.size() && text_[pos_] == '+') {
                ++pos_;
                continue;
            }
            return result;
        }
    }

    // The first character chooses the kind: a quote or # gives a text, [ a set, ( a list, a sign
    // or digit a number, $ a hexadecimal number, anything else an identifier.
    Value ParseValue() {
        SkipSpace();
        if (pos_ >= text_.size()) Fail("value expected");
        Value v;
        char c = text_[pos_];
        if (c == '\'' || c == '#') {
            v.kind = Value::String;
            v.text = ParseText();
        } else if (c == '[') {
            ++pos_;
            v.kind = Value::Set;
            // Commas between members are optional, so [a b] reads as two members; a set left open
            // fails in Ident when the text ends.
            while (!Peek(']')) {
                v.items.emplace_back(Ident());
                if (Peek(',')) ++pos_;
            }
            ++pos_;
        } else if (c == '(') {
            // A list's items are texts read until ')', and each item may itself be joined from
            // pieces.
            ++pos_;
            v.kind = Value::List;
            while (!Peek(')')) v.items.push_back(ParseText());
            ++pos_;
        } else if (c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c))) {
            // The number's text is checked where it is applied, by the property's kind.
            size_t start = pos_++;
            // Letters are taken too, so a malformed number is read whole and refused later by the
            // conversion; a sign is taken only right after e or E, as in 1.5e-3.
            while (pos_ < text_.size() && (IsAlnum(text_[pos_]) || text_[pos_] == '.' ||
                                          ((text_[pos_] == '-' || text_[pos_] == '+') &&
                                           (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E'))))
                ++pos_;
            v.text = std::string(text_.substr(start, pos_ - start));
            // A lone sign with nothing after it is not a number.
            if (v.text.size() == 1 && !std::isdigit(static_cast<unsigned char>(c))) Fail("number expected");
            // A dot or an exponent letter makes it a Float: 12 is an Integer, while 1.5 and 2e3
            // are Floats.
            v.kind = v.text.find_first_of(".eE") != std::string::npos ? Value::Float : Value::Integer;
        } else if (c == '$') {
            // Reads up to the width of unsigned int and stores the bits as an int's decimal text,
            // so where int has 32 bits $FFFFFFFF becomes "-1".
            size_t start = ++pos_;
            while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
            unsigned int bits = 0;
            const auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, bits, 16);
            if (start == pos_ || ec != std::errc() || end != text_.data() + pos_) Fail("hexadecimal number out of range");
            v.kind = Value::Integer;
            v.text = std::to_string(static_cast<int>(bits));
        } else {
            v.kind = Value::Ident;
            v.text = Ident();
        }
        return v;
    }

    // The caller's text must outlive the parser; every string a Node keeps is a copy.
    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
};

// --- Applying ----------------------------------------------------------------------------------

struct Fixup {
    // A component reference held back until the level is read: target is the name as written, line
    // the place for its error.
    TComponent* instance;
    const PropInfo* prop;
    std::string target;
    int line;
};

class Loader {
public:
    // Groups the root class's published fields by folded name; several fields may share one name,
    // and BindField fills all of them.
    explicit Loader(TComponent& root) : root_(root) {
        for (const FieldInfo* field : root.ClassType().Fields()) fields_[FoldedName(field->Name)].push_back(field);
    }

    void Load(const Node& node) {
        // Every level names the root: the most derived level's name stays.
        if (!node.name.empty()) root_.SetName(node.name);
        // The root is put in the loading state before its properties are set, like every child
        // after it.
        Begin(root_);
        ApplyProperties(root_, node);
        for (const auto& child : node.children) LoadChild(*child, &root_);
        // References are resolved only after every child of this level exists, so a property may
        // name a component declared later in the file; the root is matched by its own name, the
        // rest through FindComponent.
        for (const Fixup& f : fixups_) {
            TComponent* target = SameText(f.target, root_.Name()) ? &root_ : root_.FindComponent(f.target);
            if (!target) Fail(f.line, "component '" + f.target + "' not found");
            f.prop->SetComponent(*f.instance, target);
        }
        // Loaded runs once for each component, in the order loading began (the root first), after
        // all fixups are set.
        for (TComponent* c : loaded_) c->Loaded();
    }

private:
    [[noreturn]] static void Fail(int line, const std::string& what) {
        throw Exception("Form file error at line " + std::to_string(line) + ": " + what);
    }

    // BeginLoading is called each time, but loaded_ lists each component once, so it gets only one
    // Loaded.
    void Begin(TComponent& c) {
        c.BeginLoading();
        for (TComponent* l : loaded_)
            if (l == &c) return;
        loaded_.push_back(&c);
    }

    void LoadChild(const Node& node, TComponent* container) {
        // Names are looked up among all components the root owns, whatever the nesting: an
        // inherited block must find one, and an object block must not.
        TComponent* instance = root_.FindComponent(node.name);
        if (node.inherited) {
            if (!instance) Fail(node.line, "inherited component '" + node.name + "' not found");
        } else {
            if (instance) Fail(node.line, "a component named '" + node.name + "' already exists");
            const ClassInfo* cls = FindClass(node.className);
            if (!cls) Fail(node.line, "class " + node.className + " not found");
            // The root owns every component it creates, whatever node encloses it.
            instance = cls->Create(&root_);
            instance->SetName(node.name);
            // A control gets the enclosing component as its parent only when that is a windowed
            // control.
            if (auto* control = dynamic_cast<TControl*>(instance))
                if (auto* parent = dynamic_cast<TWinControl*>(container)) control->SetParent(parent);
            // ReadChild hands the new instance to its container, except for a control that sits
            // directly in the root.
            if (container != &root_ || !dynamic_cast<TControl*>(instance)) container->ReadChild(instance);
        }
        // Inherited blocks are bound too, so a derived level's fields receive components that a
        // base level's file declared.
        BindField(*instance, node.line);
        Begin(*instance);
        ApplyProperties(*instance, node);
        for (const auto& child : node.children) LoadChild(*child, instance);
    }

    void ApplyProperties(TComponent& instance, const Node& node) {
        for (const Property& p : node.props) {
            try {
                Apply(instance, p);
            } catch (const std::exception& e) {
                // Errors that already carry a line pass through unchanged; any other exception
                // from a setter is wrapped with the node's name, the property path and the
                // property's line, e.g. "Panel1.Align: ...".
                if (std::string(e.what()).rfind("Form file error", 0) == 0) throw;
                Fail(p.line, node.name + "." + p.path + ": " + e.what());
            }
        }
    }

    void Apply(TComponent& instance, const Property& p) {
        // Walk "Font.Name" through object properties.
        TObject* target = &instance;
        std::string path = p.path;
        // Each segment before the last dot must be an object property whose getter returns
        // non-null: for Font.Name, Font is fetched and Name is set on it.
        for (size_t dot; (dot = path.find('.')) != std::string::npos;) {
            std::string head = path.substr(0, dot);
            path = path.substr(dot + 1);
            const PropInfo* prop = target->ClassType().FindProperty(head);
            if (!prop || !prop->GetObject) Fail(p.line, "property " + head + " does not exist");
            target = prop->GetObject(*target);
            if (!target) Fail(p.line, "property " + head + " is empty");
        }
        // The name first: a failed cross cast costs more than the rest of setting a property.
        if (auto* list = SameText(path, "Strings") ? dynamic_cast<TStringList*>(target) : nullptr) {
            // Strings on a string list replaces its whole content with the list's items, in order.
            if (p.value.kind != Value::List) Fail(p.line, "a list of texts expected");
            list->Clear();
            for (const auto& item : p.value.items) list->Add(item);
            return;
        }
        const PropInfo* prop = target->ClassType().FindProperty(path);
        if (!prop) Fail(p.line, "property " + path + " does not exist in " + target->ClassName());
        const Value& v = p.value;
        switch (prop->Kind) {
            case TypeKind::Method: {
                if (v.kind != Value::Ident) Fail(p.line, "event handler name expected");
                // Handlers are looked up on the root's class and bound to the root, never to the
                // component that owns the event.
                const MethodInfo* method = root_.ClassType().FindMethod(v.text);
                if (!method) Fail(p.line, "method " + v.text + " not found in " + root_.ClassName());
                if (!prop->SetMethod) Fail(p.line, "event " + prop->Name + " cannot be written");
                prop->SetMethod(*target, method->Bind(root_));
                return;
            }
            case TypeKind::Class: {
                if (!prop->SetComponent || v.kind != Value::Ident) Fail(p.line, "invalid property value");
                // Recorded instead of set, because the named component may not exist yet.
                fixups_.push_back({static_cast<TComponent*>(target), prop, v.text, p.line});
                return;
            }
            case TypeKind::Enumeration:
            case TypeKind::Boolean:
                // Enumerations are stored by value name only.
                if (v.kind != Value::Ident) Fail(p.line, "value name expected");
                // Passed as a name, so True and False go the same way as enumeration value names.
                Put(*target, *prop, p.line, v.text, TOrdinalText::Names);
                return;
            case TypeKind::Set: {
                // Members are joined back as "[a,b]" for the text converter; an empty set gives
                // "[]".
                if (v.kind != Value::Set) Fail(p.line, "set expected");
                std::string names;
                for (const auto& name : v.items) names += (names.empty() ? "" : ",") + name;
                Put(*target, *prop, p.line, "[" + names + "]", TOrdinalText::Names);
                return;
            }
            case TypeKind::Integer: {
                // An integer property also takes a colour name, which IdentToColor turns into a
                // number first.
                int color;
                if (v.kind == Value::Integer)
                    Put(*target, *prop, p.line, v.text, TOrdinalText::Numbers);
                else if (v.kind == Value::Ident && IdentToColor(v.text, color))
                    Put(*target, *prop, p.line, std::to_string(color), TOrdinalText::Numbers);
                else
                    Fail(p.line, "integer expected");
                return;
            }
            case TypeKind::Char:
            case TypeKind::String:
                // Char takes a text or an integer code; String takes only a text.
                if (v.kind == Value::String)
                    Put(*target, *prop, p.line, v.text, TOrdinalText::Names);
                else if (v.kind == Value::Integer && prop->Kind == TypeKind::Char)
                    Put(*target, *prop, p.line, v.text, TOrdinalText::Numbers);
                else
                    Fail(p.line, "text expected");
                return;
            case TypeKind::Float:
                // An integer is accepted where a float is expected and passed on as its text.
                if (v.kind != Value::Float && v.kind != Value::Integer) Fail(p.line, "number expected");
                Put(*target, *prop, p.line, v.text, TOrdinalText::Numbers);
                return;
        }
    }

    // A false result from SetPropFromText becomes the error "cannot be written" at the property's
    // line.
    static void Put(TObject& target, const PropInfo& prop, int line, std::string_view text, TOrdinalText style) {
        if (!SetPropFromText(target, prop, text, style)) Fail(line, "property " + prop.Name + " cannot be written");
    }

    // Every published component field of the form's class of that name takes the component (a
    // level may hold one control twice: as its own field and inside an editor it keeps).
    void BindField(TComponent& instance, int line) {
        // A component whose name matches no field stays unbound; a field of another class makes
        // Bind fail, and the error names both classes.
        const auto named = fields_.find(FoldedName(instance.Name()));
        if (named == fields_.end()) return;
        for (const FieldInfo* field : named->second)
            if (!field->Bind(root_, &instance))
                Fail(line, "component " + instance.Name() + " is a " + instance.ClassName() + ", field " +
                               field->Name + " of " + root_.ClassName() + " needs a " + field->ClassName);
    }

    TComponent& root_;
    // A name as SameText compares it: ASCII letters folded, every other byte as it is.
    static std::string FoldedName(std::string_view name) {
        // Only ASCII letters fold, so the bytes of double-byte characters stay as they are.
        std::string folded(name);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return folded;
    }

    // The form's published component fields by folded name, in the order of Fields().
    std::unordered_map<std::string, std::vector<const FieldInfo*>> fields_;
    // Components begun in this level, in order, each listed once.
    std::vector<TComponent*> loaded_;
    // Resolved in Load, in the order the properties were read.
    std::vector<Fixup> fixups_;
};

}  // namespace

// A later registration for the same class replaces the earlier text; the class name matches
// without regard to case.
void RegisterFormResource(const std::string& className, std::string text) { Resources()[LowerCase(className)] = std::move(text); }

// Points into the registry rather than handing out a copy; null when the class has no text.
const std::string* FindFormResource(std::string_view className) {
    auto it = Resources().find(LowerCase(className));
    return it == Resources().end() ? nullptr : &it->second;
}

std::vector<std::string> RegisteredFormClasses() {
    std::vector<std::string> names;
    for (const auto& [name, text] : Resources()) names.push_back(name);
    return names;
}

// Parsing finishes before anything is applied, so a syntax error leaves the root untouched, while
// an error during loading may leave it partly loaded.
void ReadForm(TComponent& root, std::string_view text) {
    Parser parser(text);
    auto node = parser.ParseRoot();
    Loader(root).Load(*node);
}

void ReadFormResources(TComponent& root) {
    std::vector<const ClassInfo*> chain;
    // Walks Parent() to the top and inserts at the front, so the chain runs from the base class
    // down to the root's own class.
    for (const ClassInfo* c = &root.ClassType(); c; c = c->Parent()) chain.insert(chain.begin(), c);
    // Classes without a registered text are skipped; each text is a separate ReadForm with its own
    // fixups and Loaded calls.
    for (const ClassInfo* c : chain)
        if (const std::string* text = FindFormResource(c->Name())) ReadForm(root, *text);
    // The form's code trusts its held controls: one its stored forms lack is a wiring mistake,
    // refused here rather than met as a null pointer in some handler later.
    for (const FieldInfo* field : root.ClassType().Fields())
        if (!field->Get(root))
            throw Exception("Form " + root.ClassName() + " holds control " + field->Name + " (" + field->ClassName +
                            "), which its stored forms do not have");
}

// The name is lower-cased before lookup, so clBtnFace and CLBTNFACE both match.
bool IdentToColor(std::string_view name, int& color) {
    static const std::map<std::string, int, std::less<>> colors = {
        {"clblack", clBlack},       {"clwhite", clWhite},         {"clred", clRed},
        {"clblue", clBlue},         {"clyellow", clYellow},       {"clnavy", clNavy},
        {"clgray", clGray},         {"clsilver", clSilver},       {"claqua", clAqua},
        {"clinfobk", clInfoBk},     {"clwindow", clWindow},       {"clwindowtext", clWindowText},
        {"clbtnface", clBtnFace},   {"clbtnshadow", clBtnShadow}, {"clbtnhighlight", clBtnHighlight},
        {"clgraytext", clGrayText}, {"clmaroon", 0x000080},       {"clgreen", 0x008000},
        {"clolive", 0x008080},      {"clpurple", 0x800080},       {"clteal", 0x808000},
        {"cllime", 0x00FF00},       {"clfuchsia", 0xFF00FF},      {"clnone", 0x1FFFFFFF},
        {"cldefault", 0x20000000}};
    auto it = colors.find(LowerCase(name));
    if (it == colors.end()) return false;
    color = it->second;
    return true;
}

}  // namespace znp
