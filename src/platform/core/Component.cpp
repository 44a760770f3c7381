/*
 * Gives objects, persistent objects and components their class descriptors and lifetime. Each
 * descriptor is built once, on first use, and chains to its parent class's descriptor. A component
 * joins its owner's list when constructed and leaves it when destroyed. An owner frees what it
 * owns, last first. Removals are announced through Notification to the owner's other components,
 * and through free-notification links that both sides keep.
 */
#include "platform/Component.h"

#include <algorithm>
#include <cctype>

namespace znp {

const ClassInfo& TObject::StaticClass() {
    static const ClassInfo info("TObject", nullptr);
    return info;
}

// BeforeDestruction is virtual and runs before delete, while overrides can still see the whole
// derived object.
void TObject::Free(TObject* object) {
    if (!object) return;
    object->BeforeDestruction();
    delete object;
}

const ClassInfo& TPersistent::StaticClass() {
    static const ClassInfo info("TPersistent", &TObject::StaticClass());
    return info;
}

void TPersistent::Assign(const TPersistent& source) {
    throw Exception("Cannot assign a " + source.ClassName() + " to a " + ClassName());
}

const ClassInfo& TComponent::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TComponent", &TPersistent::StaticClass());
        c.Prop("Name", &TComponent::Name, &TComponent::SetName);
        c.Field("Tag", &TComponent::Tag);
        return c;
    }();
    return info;
}

void FinishConstruction(TComponent* object) {
    // A component whose AfterConstruction raises is freed, which takes it out of its owner's list,
    // before the exception goes on.
    try {
        object->AfterConstruction();
    } catch (...) {
        TObject::Free(object);
        throw;
    }
}

bool IsValidIdent(std::string_view name) {
    if (name.empty()) return false;
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
    });
}

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    state_ |= csDestroying;
    // Tell those who asked, so that nobody keeps a pointer to this component.
    auto notifies = std::move(freeNotifies_);
    for (TComponent* other : notifies) {
        other->RemoveFreeNotification(this);
        other->Notification(this, TOperation::opRemove);
    }
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::BeforeDestruction() { state_ |= csDestroying; }

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        // Removing before freeing clears the child's owner_, so its destructor does not search
        // this list again. Taking the last entry frees in reverse order of insertion.
        TComponent* last = components_.back();
        RemoveComponent(last);
        TObject::Free(last);
    }
}

void TComponent::SetName(const std::string& name) {
    // The empty name skips both checks, so many owned components may be unnamed. A change of case
    // only, as from button1 to Button1, finds this component itself and passes.
    if (name == name_) return;
    if (!name.empty() && !IsValidIdent(name)) throw Exception("'" + name + "' is not a valid component name");
    if (!name.empty() && owner_) {
        TComponent* same = owner_->FindComponent(name);
        if (same && same != this) throw Exception("A component named " + name + " already exists");
    }
    name_ = name;
}

int TComponent::ComponentIndex() const {
    if (!owner_) return -1;
    const auto& list = owner_->components_;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, name)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    // Leaving the previous owner first keeps a component in one owner's list at a time.
    if (component->owner_) component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it == components_.end()) return;
    Notification(component, TOperation::opRemove);
    components_.erase(it);
    component->owner_ = nullptr;
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    // Owned components hear of each other's removal, as a form's controls refer to each other.
    if (operation == TOperation::opRemove && component != this)
        for (TComponent* c : components_)
            if (c != component) c->Notification(component, operation);
}

void TComponent::FreeNotification(TComponent* component) {
    // Linking is mutual and ends after one round. A.FreeNotification(B) lists B and calls
    // B.FreeNotification(A), which lists A and calls back; that third call finds B already listed.
    if (!component || component == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
        freeNotifies_.push_back(component);
        component->FreeNotification(this);
    }
}

// The link is mutual: both sides forget it.
void TComponent::RemoveFreeNotification(TComponent* component) {
    auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), component);
    if (it == freeNotifies_.end()) return;
    freeNotifies_.erase(it);
    component->RemoveFreeNotification(this);
}

}  // namespace znp
