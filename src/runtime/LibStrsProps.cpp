// Published properties reached by name, and the simulated mouse click.
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/FormReader.h"
#include "platform/NumberText.h"
#include "platform/SysUtils.h"
#include "platform/PropText.h"
#include "runtime/LibStrs.h"

namespace znp {

namespace {

// A null component or an empty name finds nothing, so every ...ByName function below then does
// nothing or returns its empty value. The lookup goes through the component's class type.
const PropInfo* Find(const TComponent* component, const std::string& name) {
    if (!component || name.empty()) return nullptr;
    return component->ClassType().FindProperty(name);
}

// These are the kinds whose value is carried as an integer. Callers map Boolean to 0 and 1
// themselves.
bool IsOrdinal(TypeKind kind) {
    return kind == TypeKind::Integer || kind == TypeKind::Char || kind == TypeKind::Enumeration ||
           kind == TypeKind::Set || kind == TypeKind::Boolean;
}

}  // namespace

bool HasPropByName(const TComponent* component, const std::string& name) { return Find(component, name) != nullptr; }

std::string GetStrPropByName(const TComponent* component, const std::string& name) {
    const PropInfo* prop = Find(component, name);
    // A missing property gives "", the same result as an empty value. Ordinal values come back as
    // their names.
    return prop ? PropValueToText(*component, *prop, TOrdinalText::Names) : std::string();
}

void SetStrPropByName(TComponent* component, const std::string& name, const std::string& value) {
    // An unknown property name is ignored silently.
    if (const PropInfo* prop = Find(component, name)) SetPropFromText(*component, *prop, value, TOrdinalText::Names);
}

long GetOrdPropByName(const TComponent* component, const std::string& name) {
    const PropInfo* prop = Find(component, name);
    // A missing, unreadable or non-ordinal property gives 0, which cannot be told apart from a
    // real 0.
    if (!prop || !prop->Get || !IsOrdinal(prop->Kind)) return 0;
    const Variant value = prop->Get(*component);
    return prop->Kind == TypeKind::Boolean ? (value.AsBoolean() ? 1 : 0) : value.AsInteger();
}

void SetOrdPropByName(TComponent* component, const std::string& name, long value) {
    const PropInfo* prop = Find(component, name);
    // A missing property, one without a setter, or one that is not ordinal is ignored.
    if (!prop || !prop->Set || !IsOrdinal(prop->Kind)) return;
    // The property's own setter refuses a value its enumeration or set does not name.
    prop->Set(*component, prop->Kind == TypeKind::Boolean ? Variant(value != 0) : Variant(static_cast<std::int64_t>(value)));
}

std::any GetMethodPropByName(const TComponent* component, const std::string& name) {
    const PropInfo* prop = Find(component, name);
    // An empty std::any means there is no such method property, or it has no getter.
    if (!prop || prop->Kind != TypeKind::Method || !prop->GetMethod) return {};
    return prop->GetMethod(*component);
}

void SetMethodPropByName(TComponent* component, const std::string& name, const std::any& handler) {
    const PropInfo* prop = Find(component, name);
    if (!prop || prop->Kind != TypeKind::Method || !prop->SetMethod) return;
    prop->SetMethod(*component, handler);
}

bool SetPropByPath(TObject* object, const std::string& path, const Variant& value) {
    if (!object || path.empty()) return false;
    // For a path "A.B.C", each part before the last dot is followed through GetObject, and the
    // recursion sets the last part. A null object along the way ends in false at the check above.
    if (const size_t dot = path.find('.'); dot != std::string::npos) {
        const PropInfo* holder = object->ClassType().FindProperty(path.substr(0, dot));
        if (!holder || !holder->GetObject) return false;
        return SetPropByPath(holder->GetObject(*object), path.substr(dot + 1), value);
    }
    const PropInfo* prop = object->ClassType().FindProperty(path);
    if (!prop || !prop->Set) return false;
    try {
        // A non-text numeric value for an ordinal is stored as its number and does not go through
        // name lookup. Other kinds take it as text below.
        if (!value.IsText() && IsOrdinal(prop->Kind) && value.IsNumeric()) {
            // A number for an ordinal: its value, whatever names the type has.
            prop->Set(*object, prop->Kind == TypeKind::Boolean ? Variant(value.AsInteger() != 0)
                                                               : Variant(static_cast<int>(value.AsInteger())));
            return true;
        }
        std::string text = VarToStr(value);
        int number = 0;
        // For an Integer property, text that is not decimal is trimmed and tried as a colour
        // identifier; on success it is replaced by that identifier's number.
        if (prop->Kind == TypeKind::Integer && !TryTextToInt(text, number, TIntegerForm::Decimal) && IdentToColor(Trim(text), number))
            text = std::to_string(number);
        // Surrounding blanks are removed so that names in enumerations and sets are still matched.
        if (prop->Kind == TypeKind::Enumeration || prop->Kind == TypeKind::Set) text = Trim(text);
        return SetPropFromText(*object, *prop, text, TOrdinalText::Names);
    } catch (const std::exception&) {
        return false;
    }
}

void SimulateClick(TWinControl* control, std::uintptr_t wParam, std::intptr_t lParam) {
    if (!control) return;
    // The button-down message is sent before the button-up, both with the same wParam and lParam.
    // Neither result is checked.
    Application().SendMessage(control->Handle(), WM_LBUTTONDOWN, wParam, lParam);
    Application().SendMessage(control->Handle(), WM_LBUTTONUP, wParam, lParam);
}

}  // namespace znp
