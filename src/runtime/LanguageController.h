// Language packs: XML files, one per form class ("<class>.Lng" in the installation's language
// folder), that give the properties of a form and of its components new values, and hold the
// texts of the program's language keys.
//
//   <frmKvtr42 Caption="Repair call list">          root: applied to the form itself
//     <frmKvtr42 Caption="..."/>                    an element named after a component (the
//     <btnOk Caption="OK" Hint="..."/>              first in document order wins); attribute
//     <cbo08 Items_0="All" Items_1="Open"/>         names are property paths, see LangReader.h
//     <sFailedReason Msg="Reason"/>                 a language key: its text is "Msg"
//   </frmKvtr42>
//
// Pack files are read as XML 1.0 with pugixml: no document type is processed and no entity is
// ever expanded or fetched (a DOCTYPE is skipped and noted). The file's own encoding declaration
// is honoured for UTF-8, GBK/GB2312/GB18030 and Big5; every attribute text is then turned into
// the code page of the language folder the pack came from (CHS: 936, CHT: 950, ENG: 437), since
// texts inside the library are byte texts of the user-interface code page.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Kvtr42C/Exception.h"
#include "platform/Component.h"
#include "platform/Strings.h"
#include "runtime/CodeConverter.h"

namespace znp {

class TLangReader;

// The failures of activating a controller: "Cannot Find File %s!", "No active
// LanguageController!" or the XML parser's reason.
class LanguageControllerError : public Exception {
public:
    using Exception::Exception;
};

// An element or the root of a loaded pack, handed to the load-component events.
using TLangNode = pugi::xml_node;
using TLoadComponentEvent = TEvent<TObject*, TComponent*, TLangNode>;

// The language folder of an installation side: InstallPath + "MultiLanguage/" + the code of the
// user-interface code page ("936" CHS, "950" CHT, "437" ENG) + "/"; empty when the code page has
// no code or the folder does not exist. Found from the installation's settings at every call.
struct LanguageFolder {
    std::string Dir;
    std::string CodePage;  // the user-interface code page its packs' texts are turned into
};
LanguageFolder FindLanguageFolder(TDesignType designType);
std::string LanguageDir(TDesignType designType);
// The user-interface code page that goes with LanguageDir (the one its packs' texts are turned
// into); empty when there is no language folder.
std::string LanguageCodePage(TDesignType designType);

// Loads the pack File into Doc and turns its attribute texts into CodePage (no conversion when
// CodePage is empty). Raises LanguageControllerError with the parser's reason; Notes receives
// what was skipped on the way (a document type).
void LoadLangPack(const std::string& file, const std::string& codePage, pugi::xml_document& doc,
                  std::vector<std::string>* notes = nullptr);

// The text of Key in the pack named Section ("//Key/@Msg"): the attribute's text, also when it is
// empty; Default when the pack, the key or its "Msg" is missing, or when anything fails. Every
// call reads the pack file again.
std::string ReadLangText(TDesignType designType, const std::string& section, const std::string& key,
                         const std::string& defaultText);

class TLanguageController : public TComponent {
public:
    ZNP_DECLARE_CLASS()
    explicit TLanguageController(TComponent* owner);
    ~TLanguageController() override;

    const std::string& LangFile() const { return langFile_; }
    // True while a pack is loaded that has a root element.
    bool Active() const;
    // True: loads LangFile (raises LanguageControllerError when it is empty or no well-formed
    // XML) and creates the reader. False: drops both. While the stored form is read the value is
    // only remembered; Loaded applies it. Setting the current value again does nothing.
    virtual void SetActive(bool value);
    TStringList* ExcludeControls() const { return excludeControls_.get(); }

    // The reader of the loaded pack; raises "No active LanguageController!" without one.
    TLangReader& Reader() const;

    // The code page the pack texts are turned into on the next activation; empty: the one of the
    // language folder (the user-interface code page).
    std::string TextCodePage;

    TNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TLoadComponentEvent BeforeLoadComponent, AfterLoadComponent;

    void Loaded() override;

    // Writes the problems met while applying LangFile to the alert log "LanguageController", in
    // one line, leaving out what this controller has logged before: a form shown again and again
    // does not fill the log with the same complaint.
    void LogProblems(const std::vector<std::string>& problems);

protected:
    void SetLangFile(const std::string& file, const std::string& codePage);

private:
    void Open();
    void Close();

    std::string langFile_;
    std::string codePage_;
    bool activeWanted_ = false;
    std::unique_ptr<pugi::xml_document> document_;
    std::unique_ptr<TLangReader> reader_;
    std::vector<std::string> notes_;
    std::set<std::string> logged_;
    std::unique_ptr<TStringList> excludeControls_ = std::make_unique<TStringList>();
};

class TZnLangController : public TLanguageController {
public:
    ZNP_DECLARE_CLASS()
    explicit TZnLangController(TComponent* owner) : TLanguageController(owner) {}

    TDesignType DesignType = TDesignType::dtClient;
    const std::string& LangPackageName() const { return langPackageName_; }
    // A different name points the controller at that pack's file; a changed file deactivates it.
    void SetLangPackageName(const std::string& value);
    // The same in a language folder the caller has found already: a form applies the packs of
    // each of its classes in turn, from one reading of the settings.
    void SetLangPackageNameIn(const std::string& value, const LanguageFolder& folder);

private:
    std::string langPackageName_;
};

}  // namespace znp
