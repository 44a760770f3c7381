// The scheme pane: the list of the user's saved condition schemes of this program, and saving,
// opening, deleting and renaming them on the report server. The value text of a scheme is built
// and applied by BaseGeneSchemeText.cpp; the name dialog of the save flow belongs to the option
// level.
#include "Kvtr42C/Protocol.h"
#include "forms/base/BaseGene.h"
#include "platform/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ListView.h"
#include "platform/SysUtils.h"
#include "runtime/LibStrs.h"

namespace znp {

namespace {

const char* const kSection = "TfrmBaseGene";

// The longest scheme name, in bytes of the interface's code page.
constexpr size_t kSchemeNameBytes = 20;

// Whether Text reads back unchanged through the code page: no broken double-byte character.
bool ValidInCodePage(const std::string& text, const std::string& codePage) {
    if (codePage != "936" && codePage != "950") return true;
    return WideToBytes(BytesToWide(text, codePage), codePage) == text;
}

}  // namespace

std::string TSchemePane::Text(const std::string& key, const std::string& defaultText) const {
    std::string text;
    form_.GetLangText(kSection, key, text, true, defaultText);
    return text;
}

// What the application shows for an error that leaves an event handler.
void TSchemePane::ShowError(const std::string& text) const { form_.ShowMessageBox(text, TMsgDlgType::mtError, mbOK); }

// A scheme call: the answer as text, empty on success; a call that raises answers its reason.
std::string TSchemePane::CallServer(const std::string& name, std::vector<Variant> args) {
    try {
        return VarToStr(OleCall(form_.Host.ServerObject, name, args));
    } catch (const Exception& e) {
        form_.RecordError(e.what());
        return e.what();
    }
}

const TSchemePane::TNameFault* TSchemePane::NameFault(const std::string& name) const {
    static const TNameFault blank{"sProjNameEmpty", "方案名不可空白!"};
    static const TNameFault tooLong{"sProjNameError", "方案名长度不可大于20!"};
    static const TNameFault invalid{"sProjNameInvalid", "方案名含有无效字符!"};
    if (Trim(name).empty()) return &blank;
    if (name.size() > kSchemeNameBytes) return &tooLong;
    if (!ValidInCodePage(name, form_.UICodePage())) return &invalid;
    return nullptr;
}

void TSchemePane::BuildColumns() {
    TListView* lstCondition = form_.lstCondition;
    lstCondition->ClearColumns();
    // A width of -2 fits the column to its header.
    TListColumn* name = lstCondition->AddColumn(Text("sProjectName", "方案名称"), -2);
    name->Alignment = TAlignment::taRightJustify;
    TListColumn* created = lstCondition->AddColumn(Text("sCreateTime", "创建时间"), -2);
    created->Alignment = TAlignment::taLeftJustify;
}

bool TfrmBaseGene::LoadSchemeList() {
    if (!Host.ServerObject.IsObject()) return false;
    const TViewStyle style = lstCondition->ViewStyle;
    lstCondition->BeginUpdate();
    // The user's view comes back in every case, the update ends in every case.
    struct Restore {
        TListView* list;
        TViewStyle style;
        ~Restore() {
            list->ViewStyle = style;
            list->EndUpdate();
        }
    } restore{lstCondition, style};
    try {
        lstCondition->ViewStyle = TViewStyle::vsList;
        lstCondition->ClearItems();
        OleCall(Host.ServerObject, "LoadTable", {protocol::SchemeOwner{Session.UserId, Program.ProgramId}.ToVariant()});
        ClientDataSet1->Close();
        ClientDataSet1->Open();
        ClientDataSet1->First();
        // A table without every field of a scheme cannot be opened or renamed later: refuse it now.
        for (const char* field : protocol::SchemeTable::kFieldNames) ClientDataSet1->FieldByName(field);
        const TField& name = ClientDataSet1->FieldByName("NCONDITION");
        const TField& created = ClientDataSet1->FieldByName("CREATE_DATE");
        const int count = ClientDataSet1->RecordCount();
        for (int i = 0; i < count; ++i) {
            // A creation date that is no date shows empty rather than hiding every scheme.
            const double date = ParseYYYYMMDD(Trim(VarToStr(created.Value())));
            TListItem* item = lstCondition->AddItemSorted(DBToUI(VarToStr(name.Value())),
                                                         {date != 0 ? FormatDateByType(1, "/", date) : std::string()});
            item->ImageIndex = 0;
            ClientDataSet1->Next();
        }
        return true;
    } catch (const Exception& e) {
        throw Exception(e.what());
    }
}

// Loads the list where an event handler asks for it: an error is shown, not raised.
void TSchemePane::Reload() {
    try {
        form_.LoadSchemeList();
    } catch (const Exception& e) {
        ShowError(e.what());
    }
}

bool TfrmBaseGene::SaveScheme(const std::string& keys, const std::string& schemeName, bool overwrite) {
    try {
        std::string values;
        if (!BuildSchemeValues(keys, values)) return false;
        protocol::SchemeInsert insert;
        insert.Record.Name = UIToDB(schemeName);
        insert.Record.Creator = Session.UserId;
        insert.Record.Programme = Program.ProgramId;
        // The keys the values were built from, so that both stay in step.
        insert.Record.Keys = keys;
        insert.Record.Value = UIToDB(values);
        insert.Record.CreateDate = FormatDateByType(1, "", Now());
        insert.Overwrite = overwrite;
        const std::string answer = VarToStr(OleCall(Host.ServerObject, "InsertConTable", {insert.ToVariant()}));
        if (!answer.empty()) throw Exception(answer);
        return true;
    } catch (const std::exception& e) {
        RecordError(e.what());
        return false;
    }
}

void TfrmBaseGene::btnInsertClick(TObject*) {
    // Leaving the current control runs its exit check; a failed check ends the save silently. A
    // failure left over from an earlier check must not end this save.
    Checks.CheckFailed = false;
    if (lstCondition->CanFocus()) lstCondition->SetFocus();
}

bool TSchemePane::FindRecord(const std::string& caption) {
    TwwClientDataSet* ClientDataSet1 = form_.ClientDataSet1;
    if (!ClientDataSet1->Active()) return false;
    return ClientDataSet1->FindKey(
        {Variant(form_.UIToDB(caption)), Variant(form_.Session.UserId), Variant(form_.Program.ProgramId)});
}

void TfrmBaseGene::btnOpenClick(TObject*) {
    TListItem* item = lstCondition->Selected();
    if (!item || !SchemePane.FindRecord(item->Caption())) return;
    const std::string keys = VarToStr(ClientDataSet1->FieldByName("SCONDITION").Value());
    const std::string values = DBToUI(VarToStr(ClientDataSet1->FieldByName("VCONDITION").Value()));
    if (!RestoreScheme(keys, values)) ShowMessageId("R;200235");
    AfterSchemeRestored();
}

void TfrmBaseGene::btnDeleteClick(TObject*) {
    TListItem* item = lstCondition->Selected();
    if (!item) return;
    const std::string caption = item->Caption();
    const std::string question = SchemePane.Text("sDeleteProj", "确实要删除此方案吗？") + caption;
    if (ShowMessageBox(question, TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
    const std::string answer =
        SchemePane.CallServer("DeleteConTable",
                              {protocol::SchemeKey{UIToDB(caption), Session.UserId, Program.ProgramId}.ToVariant()});
    if (!answer.empty()) {
        SchemePane.ShowError(answer);
        return;
    }
    SchemePane.Reload();
}

void TfrmBaseGene::lstConditionEdited(TObject*, TListItem* item, std::string& text) {
    if (!item) return;
    const std::string old = item->Caption();
    auto refuse = [&](const char* key, const char* defaultText) {
        SchemePane.ShowError(SchemePane.Text(key, defaultText));
        text = old;
    };
    if (const TSchemePane::TNameFault* fault = SchemePane.NameFault(text)) return refuse(fault->Key, fault->DefaultText);
    for (int i = 0; i < lstCondition->ItemCount(); ++i) {
        const TListItem* other = lstCondition->Items(i);
        if (other != item && other->Caption() == text) return refuse("sProjNameExist", "此方案名称已经存在！");
    }
    if (text == old) return;
    const std::string answer =
        SchemePane.CallServer("ChangeConName", {protocol::SchemeKey{UIToDB(old), Session.UserId, Program.ProgramId}.ToVariant(),
                                           protocol::SchemeKey{UIToDB(text), Session.UserId, Program.ProgramId}.ToVariant()});
    if (!answer.empty()) {
        refuse("sFailedRename", "更改方案名失败!");
        SchemePane.ShowError(answer);
        return;
    }
    // The server has the new name already; the data set's copy follows.
    if (SchemePane.FindRecord(old)) {
        ClientDataSet1->Edit();
        ClientDataSet1->FieldByName("NCONDITION").SetValue(Variant(UIToDB(text)));
        ClientDataSet1->Post();
    }
}

}  // namespace znp
