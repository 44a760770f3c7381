// The dialog service with real windows: message boxes as Qt message boxes, modal forms as Qt
// windows of their model running a local event loop until the model sets a modal result.
#pragma once

#include <QLocale>
#include <QWidget>
#include <functional>
#include <string>

#include "platform/Dialogs.h"
#include "view/qt/FormView.h"

namespace znp::view {

class QtDialogs : public DialogService {
public:
    // English: the interface's language is English whatever the code page (language type "ENG").
    explicit QtDialogs(std::string codePage = "936", bool english = false)
        : codePage_(std::move(codePage)), english_(english || codePage_ == "437") {}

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
    static std::string ButtonCaption(TMsgDlgButtons button, const std::string& codePage, bool english = false);
    // One of the service's own texts in the interface's language.
    QString Say(const char16_t* simplified, const char16_t* traditional, const char* english) const;
    // The locale of the interface (month and day names of the date picker).
    QLocale Locale() const;

private:
    std::string codePage_;
    bool english_ = false;
    std::vector<MessageBoxRequest> boxes_;
};

}  // namespace znp::view
