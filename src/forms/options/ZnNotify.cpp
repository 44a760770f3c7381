// The recipient dialog, the flow that opens it, and the registration of its stored form
// (ZnNotify.form).
#include "forms/options/ZnNotify.h"

#include "forms/base/BaseGene.h"
#include "forms/options/ZNDialog.h"
#include "forms/options/ZnNotifyPortal.h"
#include "forms/options/ZnPortalUser.h"
#include "platform/AlignGrid.h"
#include "platform/Application.h"
#include "platform/Buttons.h"
#include "platform/FormReader.h"
#include "platform/StdCtrls.h"
#include "platform/Strings.h"
#include "platform/SysUtils.h"

KV_STORED_FORM(ZnNotify)

namespace znp {

namespace {
// Fallback header captions for when the language package has no text, one for each Column and
// indexed by column number.
const char* const kHeaderDefaults[TfrmNotify::kColumns] = {"收件人", "姓名", "手机号码", "邮箱地址",
                                                           "类型",   "消息", "短信",     "邮件"};

// Gives empty text when the memo is null or has no line at that index.
std::string Line(const TMemo* memo, int index) {
    if (!memo || index >= memo->Lines()->Count()) return "";
    return (*memo->Lines())[index];
}
}  // namespace

// Publishes the controls listed in KV_NOTIFY_CONTROLS together with the handlers the stored form
// binds by name.
const ClassInfo& TfrmNotify::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmNotify", &TZNForm::StaticClass());
        c.Creatable<TfrmNotify>();
        using Self = TfrmNotify;
        KV_NOTIFY_CONTROLS(ZNP_PUBLISH_CONTROL)
        c.Method("FormCreate", &TfrmNotify::FormCreate);
        c.Method("FormKeyDown", &TfrmNotify::FormKeyDown);
        c.Method("BitBtn1Click", &TfrmNotify::BitBtn1Click);
        c.Method("grReceiveEditButtonClick", &TfrmNotify::grReceiveEditButtonClick);
        c.Method("grReceiveKeyDown", &TfrmNotify::grReceiveKeyDown);
        c.Method("grReceiveShowHintCell", &TfrmNotify::grReceiveShowHintCell);
        return c;
    }();
    return info;
}

TfrmNotify::TfrmNotify(TComponent* owner, std::string portalStartup, std::string portalAddress)
    : TZNForm(owner), PortalStartup(std::move(portalStartup)), PortalAddress(std::move(portalAddress)) {}

TfrmBaseGene* TfrmNotify::OwnerForm() const { return dynamic_cast<TfrmBaseGene*>(Owner()); }

void TfrmNotify::FormCreate(TObject* sender) {
    TZNForm::FormCreate(sender);
    // The dialog shows its texts in the code page of the form that opened it.
    TakeOwnerCodePages(*this);
    ConvertUI();
    // Read after the conversion, so the list shows the interface's characters; the type's first
    // character, which the list stores, is a digit either way.
    TypeText = Line(memType, PortalStartup == "Y" && !PortalAddress.empty() ? 1 : 0);
    // Only the ID column gets a button editor, so the edit button and the F2 handling in
    // FormKeyDown act on that column alone.
    grReceive->SetColumnEditor(colId, TCellEditorKind::ceButton);
    // The type list holds just TypeText, so every row offers the same single type.
    grReceive->SetColumnEditor(colType, TCellEditorKind::cePickList, {TypeText});
    for (int col : {colMessage, colShortMessage, colMailSwitch})
        grReceive->SetColumnEditor(col, TCellEditorKind::cePickList, {"Y", "N"});
    // Header row 0 is filled per column: column 4, for example, asks for "Cells40" and falls back
    // to kHeaderDefaults[4].
    for (int col = 0; col < kColumns; ++col) {
        std::string text;
        GetLangText("TfrmNotify", "Cells" + std::to_string(col) + "0", text, true, kHeaderDefaults[col]);
        grReceive->SetCells(col, 0, text);
    }
}

// Row 0 stays the header, so n parsed rows give a RowCount of n+1. A text that is no list still
// parses to one empty row, so the grid always has at least one data row.
void TfrmNotify::LoadRecipients(const std::string& xml) {
    const std::vector<notify::RecipientRow> rows = notify::ParseRecipients(xml, TypeText);
    grReceive->SetRowCount(1 + static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (int col = 0; col < kColumns; ++col) grReceive->SetCells(col, static_cast<int>(r) + 1, rows[r][col]);
    grReceive->MoveTo(colId, 1);
}

// Reads every non-fixed row, empty ones included; columns past ColCount stay empty.
// BuildRecipients then skips rows without an ID.
std::vector<notify::RecipientRow> TfrmNotify::GridRows() const {
    std::vector<notify::RecipientRow> rows;
    for (int r = grReceive->FixedRows(); r < grReceive->RowCount(); ++r) {
        notify::RecipientRow row;
        for (int col = 0; col < kColumns && col < grReceive->ColCount(); ++col) row[col] = grReceive->Cells(col, r);
        rows.push_back(row);
    }
    return rows;
}

std::string TfrmNotify::BuildRecipients() const { return notify::BuildRecipients(GridRows()); }

// User and company come from the owner, or are empty when the owner is no condition form. Error
// texts are shown as they are; the pause text is converted with ToUI first.
std::string TfrmNotify::CallPortal() {
    TfrmBaseGene* owner = OwnerForm();
    return notify::CallPortal(
        PortalAddress, owner ? owner->Session.UserId : std::string(),
        owner ? owner->Session.CompanyId : std::string(), UICodePage(),
        [this](const std::string& text) { ShowMessageBox(text, TMsgDlgType::mtError, mbOK); },
        [this](const std::string& text) { ShowMessageBox(ToUI(text), TMsgDlgType::mtInformation, mbOK); });
}

// ResultXml is set before ModalResult so that EditRecipients can read it once ShowModal returns
// mrOk.
void TfrmNotify::BitBtn1Click(TObject*) {
    ResultXml = BuildRecipients();
    ModalResult = mrOk;
}

void TfrmNotify::PutPicked(const std::vector<std::string>& fields) {
    const int row = grReceive->Row();
    // Fields 0 to colMail fill ID, name, mobile and mail in order, and any extra field is ignored;
    // two fields, for example, set only ID and name and leave mobile and mail as they were.
    for (size_t i = 0; i < fields.size() && i <= colMail; ++i) grReceive->SetCells(static_cast<int>(i), row, fields[i]);
    grReceive->SetCells(colType, row, TypeText);
    grReceive->SetCells(colMessage, row, "Y");
}

void TfrmNotify::PickSystemUser(TfrmBaseGene& owner) {
    Variant data;
    owner.GetLookupData("ZNPMA", "04", data, false, "", Variant());
    // Anything other than a one-dimensional array with at least one element means nothing was
    // picked.
    if (!data.IsArray() || data.DimCount() != 1 || data.HighBound() < data.LowBound()) return;
    // One row comes back as the row itself; a list of rows gives its first.
    Variant row = data[data.LowBound()].IsArray() ? data[data.LowBound()] : data;
    if (!row.IsArray() || row.DimCount() != 1) return;
    std::vector<std::string> fields;
    // Collects at most colMail+1 = 4 fields. A value that cannot become text is stored as empty,
    // so the later fields keep their positions.
    for (int i = row.LowBound(); i <= row.HighBound() && fields.size() <= colMail; ++i) {
        try {
            fields.push_back(VarToStr(row[i]));
        } catch (const std::exception&) {
            fields.emplace_back();
        }
    }
    // A pick without an ID leaves the row unchanged.
    if (fields.empty() || fields[0].empty()) return;
    PutPicked(fields);
}

// CallPortal has already shown any error. The answer is read again here only for its users, of
// which just ID and name are written, so mobile and mail stay as they were.
void TfrmNotify::PickFromPortal() {
    const std::string answer = CallPortal();
    if (answer.empty()) return;
    const notify::PortalAnswer read = notify::ReadPortalAnswer(answer);
    if (!read.Ok) return;
    const std::optional<notify::PortalUser> picked = PickPortalUser(this, read.Users);
    if (!picked) return;
    const int row = grReceive->Row();
    grReceive->SetCells(colId, row, picked->Id);
    grReceive->SetCells(colName, row, picked->Name);
    grReceive->SetCells(colType, row, TypeText);
    grReceive->SetCells(colMessage, row, "Y");
}

void TfrmNotify::grReceiveEditButtonClick(TObject*) {
    // Acts only on the ID column of a data row.
    if (grReceive->Col() != colId || grReceive->Row() < grReceive->FixedRows()) return;
    // With the portal on but no address, CallPortal returns empty and nothing is picked; the
    // system users are used only when the portal is off.
    if (PortalStartup == "Y") {
        PickFromPortal();
    } else if (TfrmBaseGene* owner = OwnerForm()) {
        PickSystemUser(*owner);
    }
}

void TfrmNotify::grReceiveKeyDown(TObject*, std::uint16_t& key, TShiftState shift) {
    // Pressing Down on the last row adds a row first.
    if (key == VK_DOWN && !shift && grReceive->Row() == grReceive->RowCount() - 1) {
        // The grid's own move then goes down into the new row.
        grReceive->AppendRow();
    } else if (key == VK_DELETE && (shift & ssCtrl)) {
        // Ctrl+Delete removes the current row, and clearing the key keeps the grid from handling
        // it again.
        grReceive->DeleteRow(grReceive->Row());
        key = 0;
    }
}

void TfrmNotify::FormKeyDown(TObject*, std::uint16_t& key, TShiftState) {
    // F2 is consumed whenever the grid has the focus, but it clicks the cell button only in a
    // column that has one.
    if (key != VK_F2 || ActiveControl() != grReceive) return;
    key = 0;
    if (grReceive->ColumnEditor(grReceive->Col()) == TCellEditorKind::ceButton) grReceive->ClickEditButton();
}

void TfrmNotify::grReceiveShowHintCell(TObject*, int col, int row, std::string& hint, bool& canShow) {
    // ID cells of data rows show the first line of memHint, and every other cell shows no hint.
    if (col == colId && row >= 1) {
        hint = Line(memHint, 0);
    } else {
        canShow = false;
    }
}

// The dialog is freed on both paths: the catch frees it and rethrows, and the normal path frees it
// after reading the result. A cancelled dialog returns the given xml unchanged.
std::string EditRecipients(TfrmBaseGene* owner, const std::string& xml, const std::string& portalStartup,
                           const std::string& portalAddress) {
    TfrmNotify* dialog = Construct<TfrmNotify>(owner, portalStartup, portalAddress);
    std::string result = xml;
    try {
        dialog->LoadRecipients(xml);
        if (dialog->ShowModal() == mrOk) result = dialog->ResultXml;
    } catch (...) {
        TObject::Free(dialog);
        throw;
    }
    TObject::Free(dialog);
    return result;
}

void RegisterZnNotifyClasses() {
    // The dialog base and the portal-user picker are registered together with this form.
    RegisterZNDialogClasses();
    RegisterPortalUserClasses();
    RegisterClass(TfrmNotify::StaticClass());
    RegisterFormResource("TfrmNotify", std::string(storedforms::ZnNotify()));
}

}  // namespace znp
