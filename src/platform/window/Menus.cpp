/*
 * Keeps the menu items as a tree and registers the menu classes for stored forms. Each item holds
 * an ordered vector of child pointers and a pointer to its parent, and only a menu's root item
 * carries a pointer back to its menu. Insert keeps every item under at most one parent and refuses
 * cycles. The destructor detaches the item and frees its sub-items. Radio groups are kept
 * consistent through SetChecked, both on Insert and on Click. Popup records where the menu opens,
 * raises OnPopup, then hands the menu to the desktop.
 */
#include "platform/Menus.h"

#include <algorithm>

#include "platform/Application.h"

namespace znp {

// Checked is registered with its setter, so reading a stored form goes through SetChecked and its
// radio-group rule.
const ClassInfo& TMenuItem::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TMenuItem", &TComponent::StaticClass());
        c.Creatable<TMenuItem>();
        c.Field("Caption", &TMenuItem::Caption);
        c.Prop("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked);
        c.Field("RadioItem", &TMenuItem::RadioItem);
        c.Field("GroupIndex", &TMenuItem::GroupIndex);
        c.Field("ImageIndex", &TMenuItem::ImageIndex);
        c.Field("Enabled", &TMenuItem::Enabled);
        c.Field("Visible", &TMenuItem::Visible);
        c.Field("Default", &TMenuItem::Default);
        c.Field("AutoCheck", &TMenuItem::AutoCheck);
        c.Field("Hint", &TMenuItem::Hint);
        c.Field("ShortCut", &TMenuItem::ShortCut);
        c.Event("OnClick", &TMenuItem::OnClick);
        return c;
    }();
    return info;
}

// The item leaves its parent's list first, so the parent never holds a pointer to a freed item.
// Each child is removed before it is freed, which clears its parent pointer, so the child's own
// destructor skips the lookup in this list.
TMenuItem::~TMenuItem() {
    if (parent_) parent_->Remove(this);
    while (!items_.empty()) {
        TMenuItem* last = items_.back();
        Remove(last);
        TObject::Free(last);
    }
}

// Only checking affects siblings. Unchecking can leave a group with no item checked. Siblings are
// cleared through checked_ directly, so no setter recursion runs.
void TMenuItem::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    if (value && RadioItem && parent_)
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this && sibling->RadioItem && sibling->GroupIndex == GroupIndex) sibling->checked_ = false;
}

// Gives -1 for a root or detached item.
int TMenuItem::MenuIndex() const {
    if (!parent_) return -1;
    const auto& list = parent_->items_;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

// The ancestor walk stops inserts that would form a loop: inserting an item's grandparent under it
// throws. An index equal to Count appends.
void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item || item == this) throw Exception("Invalid menu item");
    for (const TMenuItem* p = this; p; p = p->parent_)
        if (p == item) throw Exception("A menu item cannot hold its own parent");
    if (item->parent_) throw Exception("Menu inserted twice");
    if (index < 0 || index > Count()) throw Exception("Menu index out of range");
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    // A radio item that arrives already checked is reset first, so SetChecked(true) passes its "no
    // change" test and unchecks the checked items of the same GroupIndex under the new parent.
    if (item->checked_ && item->RadioItem) {
        item->checked_ = false;
        item->SetChecked(true);
    }
}

// Does nothing when the item is not a direct child.
void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    items_.erase(it);
    item->parent_ = nullptr;
}

// The ampersands are stripped from both sides, so "&File" and "File" match. The first match in
// item order wins.
TMenuItem* TMenuItem::Find(const std::string& caption) const {
    auto plain = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
        return s;
    };
    for (TMenuItem* item : items_)
        if (SameText(plain(item->Caption), plain(caption))) return item;
    return nullptr;
}

// Climbs to the root. The result is null when that root was not created by a menu.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* root = this;
    while (root->parent_) root = root->parent_;
    return root->menu_;
}

// AutoCheck toggles before OnClick, so the handler already sees the new Checked state.
void TMenuItem::Click() {
    if (!Enabled) return;
    if (AutoCheck) SetChecked(!checked_);
    OnClick(this);
}

void TMenuItem::ReadChild(TComponent* child) {
    if (auto* item = dynamic_cast<TMenuItem*>(child)) Add(item);
}

// --- Menus -----------------------------------------------------------------------------------

const ClassInfo& TMenu::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TMenu", &TComponent::StaticClass());
        c.Reference("Images", &TMenu::Images);
        c.Field("OwnerDraw", &TMenu::OwnerDraw);
        return c;
    }();
    return info;
}

// The root item is owned by the menu. menu_ is set here so that GetParentMenu on any descendant
// can reach the menu.
TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) { items_->menu_ = this; }

void TMenu::ReadChild(TComponent* child) {
    if (auto* item = dynamic_cast<TMenuItem*>(child)) items_->Add(item);
}

void TMenu::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Drops the reference when the image list is being removed, so no freed list is kept.
    if (operation == TOperation::opRemove && component == Images) Images = nullptr;
}

const ClassInfo& TMainMenu::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TMainMenu", &TMenu::StaticClass());
        c.Creatable<TMainMenu>();
        return c;
    }();
    return info;
}

const ClassInfo& TPopupMenu::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TPopupMenu", &TMenu::StaticClass());
        c.Creatable<TPopupMenu>();
        c.Field("AutoPopup", &TPopupMenu::AutoPopup);
        c.Event("OnPopup", &TPopupMenu::OnPopup);
        return c;
    }();
    return info;
}

// The point is stored before OnPopup, so the handler can read where the menu is opening.
void TPopupMenu::Popup(int x, int y) {
    PopupX = x;
    PopupY = y;
    OnPopup(this);
    Application().Desktop()->PopupShown(*this);
}

}  // namespace znp
