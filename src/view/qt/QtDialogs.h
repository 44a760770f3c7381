// The dialog service with real windows: message boxes as Qt message boxes, modal forms as Qt
// windows of their model running a local event loop until the model sets a modal result.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "platform/Dialogs.h"
#include "view/qt/FormView.h"

namespace znp::view {

class QtDialogs : public DialogService {
public:
    explicit QtDialogs(std::string codePage = "936") : codePage_(std::move(codePage)) {}

    TModalResult ShowMessageBox(const MessageBoxRequest& request) override;
    void RunModal(TCustomForm& form) override;
    // The host's lookup window: a table of the rows (a double click or OK picks), and its date
    // picker: a calendar.
    std::vector<int> ChooseRows(const LookupRequest& request) override;
    std::string PickDate(const std::string& start) override;

    // Called once a box or a modal window is up, from inside its event loop (tests answer boxes
    // and screenshots are taken from here).
    std::function<void(QWidget& window)> OnShown;
    // Every box asked for, in order (what the user was told).
    const std::vector<MessageBoxRequest>& Boxes() const { return boxes_; }

    // The captions of the platform's buttons in the interface's language.
    static std::string ButtonCaption(TMsgDlgButtons button, const std::string& codePage);

private:
    std::string codePage_;
    std::vector<MessageBoxRequest> boxes_;
};

}  // namespace znp::view
