// The form's message log: the identifiers of the messages it named and the texts they came to,
// for the caller of a run that failed without a window to show them in. Kept by
// BaseGeneMessages.cpp.
#pragma once

#include <string>

namespace znp {

class TMessageLog {
public:
    // Every identifier in order, each followed by "; ".
    const std::string& IdLog() const { return MessageIdLog; }
    // Every distinct text once, each followed by "; ".
    const std::string& TextLog() const { return MessageTextLog; }

    void AddId(const std::string& idText);
    // A text already in the log (or an empty one) is not added again.
    void AddText(const std::string& text);
    void Clear();

private:
    std::string MessageIdLog;
    std::string MessageTextLog;
};

}  // namespace znp
