/*
 * Maps dialog buttons to modal results and implements the scripted dialog service. Message boxes
 * take queued answers or fall back to a default button, modal forms run queued scripts, and every
 * call is recorded for tests to inspect.
 */
#include "platform/Dialogs.h"

#include <algorithm>

#include "platform/Forms.h"

namespace znp {

// mbHelp and unknown values give mrNone.
TModalResult ButtonResult(TMsgDlgButtons button) {
    switch (button) {
        case mbYes: return mrYes;
        case mbNo: return mrNo;
        case mbOK: return mrOk;
        case mbCancel: return mrCancel;
        case mbAbort: return mrAbort;
        case mbRetry: return mrRetry;
        case mbIgnore: return mrIgnore;
        case mbAll: return mrAll;
        case mbNoToAll: return mrNoToAll;
        case mbYesToAll: return mrYesToAll;
        default: return mrNone;
    }
}

std::vector<int> DialogService::ChooseRows(const LookupRequest& request) {
    std::vector<int> picked;
    // Picks every row when several may be chosen, otherwise only the first row. No rows gives an
    // empty result.
    const int count = request.MultiRow ? static_cast<int>(request.Rows.size()) : std::min<int>(1, static_cast<int>(request.Rows.size()));
    for (int i = 0; i < count; ++i) picked.push_back(i);
    return picked;
}

TModalResult ScriptedDialogs::ShowMessageBox(const MessageBoxRequest& request) {
    TModalResult result;
    if (!boxAnswers_.empty()) {
        result = boxAnswers_.front();
        boxAnswers_.pop_front();
    } else {
        TMsgDlgButtons button = request.DefaultButton;
        // With no queued answer and no default button, the lowest button bit set in Buttons, up to
        // mbHelp, answers.
        for (TMsgDlgButtons b = 1; !button && b <= mbHelp; b <<= 1)
            if (request.Buttons & b) button = b;
        result = ButtonResult(button);
    }
    DialogRecord record;
    record.RecordKind = DialogRecord::Box;
    record.Request = request;
    record.Result = result;
    // The record is stored before OnBox runs, so the handler finds it in the records.
    records_.push_back(record);
    if (OnBox) OnBox(request);
    return result;
}

void ScriptedDialogs::RunModal(TCustomForm& form) {
    DialogRecord record;
    record.RecordKind = DialogRecord::Modal;
    record.FormClass = form.ClassName();
    record.FormName = form.Name();
    // An index is kept, not a reference, because the script may open further dialogs that grow the
    // record vector.
    size_t index = records_.size();
    records_.push_back(record);
    if (!modalScripts_.empty()) {
        ModalScript script = std::move(modalScripts_.front());
        modalScripts_.pop_front();
        script(form);
    }
    // A form that no script closes counts as cancelled.
    if (form.ModalResult == mrNone) form.ModalResult = mrCancel;
    records_[index].Result = form.ModalResult;
}

std::vector<std::string> ScriptedDialogs::BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& r : records_)
        if (r.RecordKind == DialogRecord::Box) texts.push_back(r.Request.Text);
    return texts;
}

void ScriptedDialogs::Clear() {
    boxAnswers_.clear();
    modalScripts_.clear();
    records_.clear();
}

}  // namespace znp
