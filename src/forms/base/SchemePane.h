// The scheme pane's own logic: the list's columns and reloading, finding a scheme's record,
// the pane's texts and error boxes, the scheme calls on the server object and the rule for
// scheme names. Its controls (the list, the tool bar, the data set) belong to the form's stored
// layout; the form's published handlers of those controls use the pane. Kept by
// BaseGeneSchemes.cpp.
#pragma once

#include <string>
#include <vector>

#include "Kvtr42C/Variant.h"

namespace znp {

class TfrmBaseGene;

class TSchemePane {
public:
    explicit TSchemePane(TfrmBaseGene& form) : form_(form) {}

    // The pictures of the pane's image lists (BaseGeneImages.cpp), when they hold none.
    void FillImages();
    // The list's two columns, rebuilt at every show.
    void BuildColumns();
    // LoadSchemeList for an event handler: a failure is shown as an error box, not raised.
    void Reload();
    // Moves the scheme data set to the record of the scheme shown as Caption; false when none.
    bool FindRecord(const std::string& caption);
    // A language text of the pane (section "TfrmBaseGene").
    std::string Text(const std::string& key, const std::string& defaultText) const;
    // An error box, as the application shows an error that leaves an event handler.
    void ShowError(const std::string& text) const;
    // A scheme call on the server object: its answer, or the reason it raised.
    std::string CallServer(const std::string& name, std::vector<Variant> args);

    // What keeps a text from being a scheme name: blank, longer than 20 bytes, or no valid text
    // in the interface's code page (it would reach the server as another name than the one
    // shown). Null when it can be one; otherwise the language key (section "TfrmBaseGene") and
    // default text of its message.
    struct TNameFault {
        const char* Key;
        const char* DefaultText;
    };
    const TNameFault* NameFault(const std::string& name) const;

private:
    TfrmBaseGene& form_;
};

}  // namespace znp
