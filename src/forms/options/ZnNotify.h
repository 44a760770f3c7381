// TfrmNotify: the recipient dialog of the completion notification ("被通知人"). Its grid holds one
// recipient a row: ID, name, mobile, mail, type, and the switches for an on-screen message, a
// short message and a mail. Recipients are picked from the system users or, when the company
// runs the portal, from the portal's users (TfrmPortalUser).
//
// The XML of the list and the portal call are in ZnNotifyXml and ZnNotifyPortal; this unit is
// the dialog and the flow that opens it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controls/ZNForm.h"
#include "forms/options/ZnNotifyXml.h"

namespace znp {

class TStringAlignGrid;
class TBitBtn;
class TMemo;
class TfrmBaseGene;

class TfrmNotify : public TZNForm {
public:
    ZNP_DECLARE_CLASS()
    // The portal settings are given before the form is read, as its type list depends on them.
    explicit TfrmNotify(TComponent* owner, std::string portalStartup = {}, std::string portalAddress = {});

    // Grid columns.
    enum Column { colId = 0, colName, colMobile, colMail, colType, colMessage, colShortMessage, colMailSwitch, kColumns };

#define KV_NOTIFY_CONTROLS(X)                                                                      \
    X(TStringAlignGrid, grReceive)                                                                 \
    X(TBitBtn, BitBtn1)            /* "确定" */                                                      \
    X(TBitBtn, BitBtn2)            /* "取消" */                                                      \
    X(TMemo, memHint)              /* hidden: the hint of the ID column */                         \
    X(TMemo, memType)              /* hidden: the type texts, system user first, portal user second */
    KV_NOTIFY_CONTROLS(ZNP_DECLARE_CONTROL)

    std::string PortalStartup;
    std::string PortalAddress;
    // The recipient list of a confirmed dialog.
    std::string ResultXml;
    // The one type the dialog offers: the portal user's when the portal is on and has an
    // address, otherwise the system user's.
    std::string TypeText;

    // Fills the grid from a recipient list (one empty row for a text that is no list).
    void LoadRecipients(const std::string& xml);
    // The list of the rows with an ID, "N" when there is none.
    std::string BuildRecipients() const;
    // The portal's answer to "PORTAL.getAllUser"; empty when there is no address or the call
    // failed (after a box saying why).
    std::string CallPortal();

    // The form that opened the dialog (its user, company, lookups); null when it is no
    // condition form.
    TfrmBaseGene* OwnerForm() const;

    void FormCreate(TObject* sender);
    void FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
    void BitBtn1Click(TObject* sender);
    void grReceiveEditButtonClick(TObject* sender);
    void grReceiveKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
    void grReceiveShowHintCell(TObject* sender, int col, int row, std::string& hint, bool& canShow);

private:
    std::vector<notify::RecipientRow> GridRows() const;
    // Fills the current row from a picked user: ID, name (mobile, mail when given), type, the
    // on-screen message switched on.
    void PutPicked(const std::vector<std::string>& fields);
    void PickSystemUser(TfrmBaseGene& owner);
    void PickFromPortal();
};

// Opens the recipient dialog over Owner with a list and the portal settings; the list of a
// confirmed dialog, otherwise the list given. The dialog is freed in every case.
std::string EditRecipients(TfrmBaseGene* owner, const std::string& xml, const std::string& portalStartup,
                           const std::string& portalAddress);

void RegisterZnNotifyClasses();

}  // namespace znp
