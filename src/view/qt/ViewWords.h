// The view's own words (the windows it adds beside the model's forms) in the interface's
// language, as the dialogs name their buttons: simplified Chinese, traditional Chinese for a Big5
// interface ("950"), English for code page "437" or an English language type.
#pragma once

#include <QString>
#include <string>

namespace znp::view {

struct ViewWords {
    std::string CodePage = "936";
    bool English = false;

    explicit ViewWords(std::string codePage = "936", bool english = false)
        : CodePage(std::move(codePage)), English(english || CodePage == "437") {}
    QString Say(const char16_t* simplified, const char16_t* traditional, const char* english) const {
        if (English) return QString::fromUtf8(english);
        return QString::fromUtf16(CodePage == "950" ? traditional : simplified);
    }
};

}  // namespace znp::view
