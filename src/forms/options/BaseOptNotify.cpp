// The completion notification: the check box, its button and the recipient dialog it opens.
#include "controls/BitCheckBox.h"
#include "forms/options/BaseOpt.h"
#include "forms/options/ZnNotify.h"
#include "forms/options/ZnNotifyXml.h"
#include "platform/Buttons.h"
#include "platform/StdButtons.h"
#include "platform/SysUtils.h"

namespace znp {

namespace {
const char* const kStartupPortalQuery = "SELECT MA003 FROM ZNPINTMA WHERE MA001='StartupPortal' ";
const char* const kPortalAddressQuery = "SELECT MA003 FROM ZNPINTMA WHERE MA001='Portal WS' ";
}  // namespace

void TfrmBaseOpt::chkNotifyClick(TObject*) {
    const bool ticked = chkNotify->Checked();
    btnNotify->SetEnabled(ticked);
    // The current user as a portal recipient, with only the on-screen message switched on. A list
    // emptied on purpose ("N") stays empty.
    if (ticked && Notify.NotifyRecipients.empty()) Notify.NotifyRecipients = notify::DefaultRecipients(Session.UserId);
}

void TfrmBaseOpt::ReadPortalSetting(const char* query, std::string& setting) {
    Variant data;
    QueryCounter("SimpleSQL", Variant::ArrayOf({Variant(query), Variant("MA003")}), data);
    // No row, or an answer of another shape, keeps what the setting was.
    try {
        if (!data.IsArray() || data.DimCount() != 1 || data.HighBound() < data.LowBound()) return;
        const Variant& row = data[data.LowBound()];
        if (!row.IsArray() || row.DimCount() != 1 || row.HighBound() < row.LowBound()) return;
        setting = Trim(VarToStr(row[row.LowBound()]));
    } catch (const std::exception& e) {
        RecordError(e.what());
    }
}

void TfrmBaseOpt::btnNotifyClick(TObject*) {
    ReadPortalSetting(kStartupPortalQuery, Notify.PortalStartup);
    ReadPortalSetting(kPortalAddressQuery, Notify.PortalAddress);
    Notify.NotifyRecipients = EditRecipients(this, Notify.NotifyRecipients, Notify.PortalStartup, Notify.PortalAddress);
}

}  // namespace znp
