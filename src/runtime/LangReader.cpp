// The property readers of a language pack and the reader that walks a component tree.
#include "runtime/LangReader.h"

#include <cstdlib>

#include "platform/ComboBox.h"
#include "platform/Forms.h"
#include "platform/ListView.h"
#include "platform/NumberText.h"
#include "platform/PropText.h"
#include "platform/SysUtils.h"
#include "runtime/LibStrs.h"

namespace znp {

namespace {

constexpr int kMaxLineIndex = 9999;

TObject* ObjectProperty(TObject* object, const std::string& name) {
    const PropInfo* prop = object->ClassType().FindProperty(name);
    return prop && prop->GetObject ? prop->GetObject(*object) : nullptr;
}

// The number after the first "_" of Step, or -1 when it is missing or no whole number.
int StepIndex(const std::string& step, size_t underscore) {
    const std::string digits = step.substr(underscore + 1);
    int value = -1;
    if (digits.empty() || !TryTextToInt(digits, value, TIntegerForm::Decimal) || value < 0) return -1;
    return value;
}

// Applies Value along Path from Component; false with Why when the attribute has to be skipped.
bool ApplyPath(TComponent* component, const std::string& path, const std::string& value, std::string& why) {
    TObject* target = component;
    std::string rest = path;
    std::string name;
    int index = -1;
    bool lastFound = false;
    for (;;) {
        const size_t dot = rest.find('.');
        if (dot == std::string::npos) {
            name = Trim(rest);
            break;
        }
        const std::string step = Trim(rest.substr(0, dot));
        rest = rest.substr(dot + 1);
        if (Trim(rest).empty()) {
            name = step;
            break;
        }
        const size_t underscore = step.find('_');
        if (underscore == std::string::npos) {
            TObject* next = ObjectProperty(target, step);
            if (!next) {
                why = "no object " + step;
                return false;
            }
            target = next;
            continue;
        }
        const int n = StepIndex(step, underscore);
        const std::string list = step.substr(0, underscore);
        const bool items = SameText(list, "Items"), columns = SameText(list, "Columns");
        if (n < 0 || (!items && !columns)) {
            // Not an item step: the walk ends here and this step is the last one.
            name = list;
            index = n;
            lastFound = true;
            break;
        }
        if (auto* listView = dynamic_cast<TListView*>(target)) {
            // An index outside the list leaves the walk on the list view itself.
            if (columns && n < listView->ColumnCount()) target = listView->Columns(n);
            else if (items && n < listView->ItemCount()) target = listView->Items(n);
            continue;
        }
        TObject* next = ObjectProperty(target, list);
        if (!next) {
            name = list;
            index = n;
            lastFound = true;
            break;
        }
        target = next;
    }
    if (!lastFound) {
        if (const size_t underscore = name.find('_'); underscore != std::string::npos) {
            if (const int n = StepIndex(name, underscore); n >= 0) {
                index = n;
                name = name.substr(0, underscore);
            }
        }
    }
    if (name.empty()) {
        why = "empty property name";
        return false;
    }
    if (index >= 0) {
        TObject* lines = ObjectProperty(target, name);
        if (lines) target = lines;
        else if (target == component) {
            why = "no list " + name;
            return false;
        }
    }
    if (auto* strings = dynamic_cast<TStringList*>(target)) {
        if (index < 0) {
            why = "a line number is needed for a list";
            return false;
        }
        // A pack names lines of captions and lists, not millions of them: a wild number must
        // not make the form fill its memory with empty lines.
        if (index > kMaxLineIndex) {
            why = "line " + std::to_string(index) + " is beyond the last line a pack may name";
            return false;
        }
        strings->BeginUpdate();
        while (strings->Count() <= index) strings->Add("");
        strings->Put(index, value);
        strings->EndUpdate();
        return true;
    }
    if (auto* item = dynamic_cast<TListItem*>(target); item && SameText(name, "Caption")) {
        item->SetCaption(value);
        return true;
    }
    if (!SetPropByPath(target, name, Variant(value))) {
        why = "property " + name + " not found or value not accepted";
        return false;
    }
    return true;
}

// Keeps the chosen item of a combo box (read through its ItemIndex property) across F.
template <class F>
void KeepingItemIndex(TComponent* component, F&& f) {
    const PropInfo* prop = component ? component->ClassType().FindProperty("ItemIndex") : nullptr;
    if (!prop || !prop->Get || !prop->Set) {
        f();
        return;
    }
    const Variant chosen = prop->Get(*component);
    f();
    try {
        prop->Set(*component, chosen);
    } catch (const Exception&) {
        // The list became shorter than the chosen position: nothing sensible to restore.
    }
}

}  // namespace

// --- TComponentRead ----------------------------------------------------------------------------

void TComponentRead::ReadAttribute(const Variant& key) {
    pugi::xml_attribute attribute;
    if (key.Type() == VarType::Integer || key.Type() == VarType::Int64) {
        const long position = key.AsInteger();
        long i = 0;
        for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute(), ++i)
            if (i == position) {
                attribute = a;
                break;
            }
    } else if (key.IsText()) {
        attribute = node_.attribute(VarToStr(key).c_str());
    }
    if (!attribute) return;
    if (OnReadAttribute) OnReadAttribute(*this, attribute);
    else Apply(attribute);
}

void TComponentRead::ReadAll() {
    long count = 0;
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute()) ++count;
    for (long i = 0; i < count; ++i) ReadAttribute(Variant(static_cast<int>(i)));
}

void TComponentRead::Apply(pugi::xml_attribute attribute) {
    if (!component_) return;
    std::string why;
    if (!ApplyPath(component_, attribute.name(), attribute.value(), why) && Problems)
        Problems->push_back(component_->Name() + "." + attribute.name() + ": " + why);
}

void TCustomComboBoxRead::ReadAll() {
    KeepingItemIndex(GetComponent(), [this] { TComponentRead::ReadAll(); });
}

void TwwDBCustomComboBoxRead::ReadAll() {
    KeepingItemIndex(GetComponent(), [this] { TComponentRead::ReadAll(); });
}

std::unique_ptr<ILangRead> TReaderFactory::CreateReader(TComponent* component, TLangNode node,
                                                        std::vector<std::string>* problems) {
    std::unique_ptr<TComponentRead> reader;
    if (component && component->InheritsFrom("TwwDBCustomComboBox"))
        reader = std::make_unique<TwwDBCustomComboBoxRead>(component, node);
    else if (dynamic_cast<TComboBox*>(component) || (component && component->InheritsFrom("TCustomComboBox")))
        reader = std::make_unique<TCustomComboBoxRead>(component, node);
    else
        reader = std::make_unique<TComponentRead>(component, node);
    reader->Problems = problems;
    return reader;
}

// --- TLangReader -------------------------------------------------------------------------------

TLangReader::TLangReader(const pugi::xml_document& document, const TStringList& excludeControls, TObject* sender,
                         TLoadComponentEvent beforeLoad, TLoadComponentEvent afterLoad)
    : document_(document), exclude_(excludeControls), sender_(sender), beforeLoad_(std::move(beforeLoad)),
      afterLoad_(std::move(afterLoad)) {}

bool TLangReader::Excluded(const std::string& name) const {
    const std::string wanted = Trim(name);
    for (const std::string& entry : exclude_.Items())
        if (SameText(Trim(entry), wanted)) return true;
    return false;
}

void TLangReader::Read(TComponent* component, TLangNode node) {
    beforeLoad_(sender_, component, node);
    TReaderFactory::CreateReader(component, node, &problems_)->ReadAll();
    afterLoad_(sender_, component, node);
}

// One walk of the pack instead of an XPath search of the whole pack for every component: a
// form's components number in the hundreds.
void TLangReader::IndexElements() {
    named_.clear();
    for (pugi::xml_node top = document_.first_child(); top; top = top.next_sibling()) {
        if (top.type() != pugi::node_element) continue;
        named_.try_emplace(top.name(), Named{top, {}});
        // The elements below, depth first in document order, without recursion (a deep pack
        // must not exhaust the stack).
        pugi::xml_node node = top.first_child();
        while (node && node != top) {
            if (node.type() == pugi::node_element) {
                Named& entry = named_.try_emplace(node.name(), Named{node, {}}).first->second;
                if (!entry.FirstNested) entry.FirstNested = node;
            }
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            while (node != top && !node.next_sibling()) node = node.parent();
            if (node != top) node = node.next_sibling();
        }
    }
}

void TLangReader::ReadComponent(TComponent* component) {
    IndexElements();
    Walk(component);
}

void TLangReader::Walk(TComponent* component) {
    if (!component) return;
    const pugi::xml_node root = document_.document_element();
    // Asked of every component the pack walks (hundreds): the class description's chain answers
    // it without the name comparisons of a failing dynamic_cast down a deep class tree.
    const bool form = component->ClassType().InheritsFrom(TCustomForm::StaticClass());
    if (root && form) Read(component, root);
    if (!component->Name().empty() && !Excluded(component->Name()) && IsValidIdent(component->Name())) {
        if (const auto named = named_.find(component->Name()); named != named_.end()) {
            pugi::xml_node found = named->second.First;
            // A pack named after its form: the root was read for the form already, and an
            // element below it named after the form is the form's own (it wins over the root).
            if (found == root && form) found = named->second.FirstNested;
            if (found) Read(component, found);
        }
    }
    // What the component owns may change while it is read (a list rebuilt): walk a copy.
    for (TComponent* owned : std::vector<TComponent*>(component->OwnedComponents())) Walk(owned);
}

}  // namespace znp
