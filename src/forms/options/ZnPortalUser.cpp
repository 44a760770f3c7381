// The portal user list and the registration of its stored form (ZnPortalUser.form).
#include "forms/options/ZnPortalUser.h"

#include <algorithm>

#include "platform/AlignGrid.h"
#include "platform/Buttons.h"
#include "platform/FormReader.h"

KV_STORED_FORM(ZnPortalUser)

namespace znp {

// Built once on the first call and chained to TfrmZNDialog's class info. The controls named in
// KV_PORTALUSER_CONTROLS and the two handlers are published by name.
const ClassInfo& TfrmPortalUser::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmPortalUser", &TfrmZNDialog::StaticClass());
        c.Creatable<TfrmPortalUser>();
        using Self = TfrmPortalUser;
        KV_PORTALUSER_CONTROLS(ZNP_PUBLISH_CONTROL)
        c.Method("FormCloseQuery", &TfrmPortalUser::FormCloseQuery);
        c.Method("grUserDblClick", &TfrmPortalUser::grUserDblClick);
        return c;
    }();
    return info;
}

// Row 0 holds the column captions and each user takes a row after it. The row count is the number
// of users plus one, but never below 2: 3 users give 4 rows, and an empty list gives one empty
// data row. MoveTo makes the first data row current.
void TfrmPortalUser::FillUsers(const std::vector<notify::PortalUser>& users) {
    std::string id, name;
    GetLangText("TfrmPortalUser", "sUserId", id, true, "用户编号");
    GetLangText("TfrmPortalUser", "sUserName", name, true, "用户名称");
    grUser->SetCells(0, 0, id);
    grUser->SetCells(1, 0, name);
    grUser->SetColWidth(0, 154);
    grUser->SetColWidth(1, 143);
    grUser->SetRowCount(1 + static_cast<int>(std::max<size_t>(users.size(), 1)));
    for (size_t i = 0; i < users.size(); ++i) {
        grUser->SetCells(0, static_cast<int>(i) + 1, users[i].Id);
        grUser->SetCells(1, static_cast<int>(i) + 1, users[i].Name);
    }
    grUser->MoveTo(0, 1);
}

// Selection is cleared first so that a choice from an earlier close never lingers. It is filled
// however the dialog closes, and PickPortalUser reads it only after OK.
void TfrmPortalUser::FormCloseQuery(TObject*, bool&) {
    Selection.reset();
    if (grUser->Row() < grUser->FixedRows()) return;
    notify::PortalUser user{grUser->Cells(0, grUser->Row()), grUser->Cells(1, grUser->Row())};
    // An empty list shows one empty row; there is nobody to choose in it.
    if (!user.Id.empty()) Selection = user;
}

// The caption row and the empty row of an empty list are ignored, so a double click never closes
// the dialog with OK on nobody.
void TfrmPortalUser::grUserDblClick(TObject*) {
    if (grUser->Row() < grUser->FixedRows() || grUser->Cells(0, grUser->Row()).empty()) return;
    ModalResult = mrOk;
}

// The dialog is freed on both paths, and an exception is passed on after the free. Selection is
// copied out before the dialog is freed.
std::optional<notify::PortalUser> PickPortalUser(TComponent* owner, const std::vector<notify::PortalUser>& users) {
    auto* dialog = Construct<TfrmPortalUser>(owner);
    std::optional<notify::PortalUser> result;
    try {
        dialog->FillUsers(users);
        if (dialog->ShowModal() == mrOk) result = dialog->Selection;
    } catch (...) {
        TObject::Free(dialog);
        throw;
    }
    TObject::Free(dialog);
    return result;
}

void RegisterPortalUserClasses() {
    RegisterClass(TfrmPortalUser::StaticClass());
    RegisterFormResource("TfrmPortalUser", std::string(storedforms::ZnPortalUser()));
}

}  // namespace znp
