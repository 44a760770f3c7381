// TfrmPortalUser ("Portal 用户信息查询"): the list of the portal's users, one row each, from
// which the recipient dialog takes one.
#pragma once

#include <optional>
#include <vector>

#include "forms/options/ZNDialog.h"
#include "forms/options/ZnNotifyXml.h"

namespace znp {

class TStringAlignGrid;
class TBitBtn;

class TfrmPortalUser : public TfrmZNDialog {
public:
    ZNP_DECLARE_CLASS()
    using TfrmZNDialog::TfrmZNDialog;

#define KV_PORTALUSER_CONTROLS(X)                                                                  \
    X(TStringAlignGrid, grUser)                                                                    \
    X(TBitBtn, btnOK)                                                                              \
    X(TBitBtn, btnCancel)
    KV_PORTALUSER_CONTROLS(ZNP_DECLARE_CONTROL)

    // The user of the current row when the dialog closed (none while the list is empty).
    std::optional<notify::PortalUser> Selection;

    // One row per user, in the order given.
    void FillUsers(const std::vector<notify::PortalUser>& users);

    void FormCloseQuery(TObject* sender, bool& canClose);
    // A double click on a user's row picks that user, as OK does.
    void grUserDblClick(TObject* sender);
};

// Shows the portal's users over Owner; the one chosen with OK, otherwise none.
std::optional<notify::PortalUser> PickPortalUser(TComponent* owner, const std::vector<notify::PortalUser>& users);

void RegisterPortalUserClasses();

}  // namespace znp
