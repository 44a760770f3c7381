/*
 * Loads a language pack file into an XML document and applies it through a controller component.
 * FindLanguageFolder picks the installation's language folder from the server or client settings.
 * LoadLangPack reads the file, turns a declared GBK or Big5 text into UTF-8, parses it, drops its
 * document type and can convert non-ASCII attribute values to a target code page.
 * TLanguageController owns the document and a TLangReader that refers to it: Open builds both,
 * Close drops both, and the reader is always reset before the document. TZnLangController makes
 * the pack file name from a package name and the language folder.
 */
#include "runtime/LanguageController.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/SysUtils.h"
#include "runtime/LangReader.h"
#include "runtime/Logs.h"
#include "runtime/TrovaneINI.h"

namespace znp {

namespace {

// The code page an XML declaration names ("" for UTF-8 or none); raises for one we cannot read.
std::string DeclaredCodePage(const std::string& text) {
    // Only a text that starts with the declaration is examined; any other text counts as UTF-8.
    if (text.compare(0, 5, "<?xml") != 0) return "";
    const size_t end = text.find("?>");
    // Lowered so that "Encoding" and "GBK" match the lowered names below; without "?>" the whole
    // text is searched.
    const std::string declaration = LowerCase(text.substr(0, end));
    const size_t at = declaration.find("encoding");
    if (at == std::string::npos) return "";
    const size_t open = declaration.find_first_of("\"'", at);
    if (open == std::string::npos) return "";
    // The closing quote must match the opening one; with no closing quote the name reads as empty
    // and reaches the error below.
    const size_t close = declaration.find(declaration[open], open + 1);
    const std::string name = Trim(declaration.substr(open + 1, close == std::string::npos ? 0 : close - open - 1));
    if (name == "utf-8" || name == "utf8") return "";
    // Example: encoding="GB2312" gives "936", and LoadLangPack then converts the text from code
    // page 936 to UTF-8 before parsing.
    if (name == "gbk" || name == "gb2312" || name == "gb18030" || name == "cp936") return "936";
    if (name == "big5" || name == "cp950") return "950";
    throw LanguageControllerError("Unsupported encoding " + name);
}

std::string Utf8To(const std::string& text, const std::string& codePage) {
    // The text is read as UTF-8 (code page 65001) into wide characters and then written out in the
    // target code page.
    return WideToBytes(BytesToWide(text, "65001"), codePage);
}

void ConvertAttributes(pugi::xml_node node, const std::string& codePage) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const std::string value = a.value();
        bool ascii = true;
        // Values made only of ASCII bytes are left as they are; only the others go through the
        // conversion.
        for (unsigned char c : value) ascii = ascii && c < 0x80;
        if (!ascii) a.set_value(Utf8To(value, codePage).c_str());
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) ConvertAttributes(child, codePage);
}

}  // namespace

LanguageFolder FindLanguageFolder(TDesignType designType) {
    std::string installPath, uiCodePage;
    if (designType == TDesignType::dtServer) {
        TTrovaneIniS settings;
        installPath = settings.InstallPath();
        uiCodePage = settings.UICodePage();
    } else {
        TTrovaneIniC settings;
        installPath = settings.InstallPath();
        uiCodePage = settings.UICodePage();
    }
    TStringList codes;
    // Maps the UI code page to a folder code. Example: "936" gives "CHS" and the folder
    // installPath + "MultiLanguage/CHS/", so the install path must end with a separator.
    codes.SetText("936=CHS\r\n950=CHT\r\n437=ENG");
    const std::string code = codes.Values(uiCodePage);
    // Without an installation there is no language folder (not one below the working folder).
    if (code.empty() || uiCodePage.empty() || installPath.empty()) return {};
    const std::string folder = installPath + "MultiLanguage/" + code + "/";
    std::error_code ec;
    // A missing folder also gives the empty result, with an empty code page.
    if (!std::filesystem::is_directory(folder, ec)) return {};
    return {folder, uiCodePage};
}

std::string LanguageDir(TDesignType designType) { return FindLanguageFolder(designType).Dir; }
std::string LanguageCodePage(TDesignType designType) { return FindLanguageFolder(designType).CodePage; }

void LoadLangPack(const std::string& file, const std::string& codePage, pugi::xml_document& doc,
                  std::vector<std::string>* notes) {
    doc.reset();
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LanguageControllerError("File was not found: " + file);
    std::ostringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    // A UTF-8 byte order mark is removed first, because the declaration check compares the first
    // five bytes.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // The converted text still names the old encoding in its declaration, so parsing below is told
    // to use UTF-8.
    if (const std::string declared = DeclaredCodePage(text); !declared.empty())
        text = WideToBytes(BytesToWide(text, declared), "65001");
    // The document type is parsed only to be noticed: pugixml never expands or fetches entities.
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!result) {
        // On failure the document is left empty, and the error carries pugixml's description and
        // the byte offset.
        doc.reset();
        throw LanguageControllerError(std::string(result.description()) + " at offset " +
                                      std::to_string(result.offset));
    }
    // The next sibling is taken before a removal, since the removed node can no longer lead to it.
    for (pugi::xml_node child = doc.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_doctype) {
            if (notes) notes->push_back("document type ignored, no entity is expanded");
            doc.remove_child(child);
        }
        child = next;
    }
    // With a code page, attribute values are converted from UTF-8 to it; without one they stay
    // UTF-8.
    if (!codePage.empty() && doc.document_element()) ConvertAttributes(doc.document_element(), codePage);
}

std::string ReadLangText(TDesignType designType, const std::string& section, const std::string& key,
                         const std::string& defaultText) {
    try {
        const LanguageFolder folder = FindLanguageFolder(designType);
        // Example: section "Main" names the file Dir + "Main.Lng".
        const std::string file = folder.Dir + section + ".Lng";
        std::error_code ec;
        if (section.empty() || !std::filesystem::is_regular_file(file, ec)) return defaultText;
        pugi::xml_document doc;
        LoadLangPack(file, folder.CodePage, doc);
        const pugi::xml_node root = doc.document_element();
        if (!root) return defaultText;
        // The query selects the first Msg attribute of any element named key; a key too long for
        // the buffer gives the default.
        char query[512];
        if (std::snprintf(query, sizeof query, "//%s/@%s", key.c_str(), "Msg") >= static_cast<int>(sizeof query))
            return defaultText;
        const pugi::xpath_node found = root.select_node(query);
        if (!found.attribute()) return defaultText;
        return found.attribute().value();
    } catch (...) {
        return defaultText;
    }
}

// --- TLanguageController -----------------------------------------------------------------------

const ClassInfo& TLanguageController::StaticClass() {
    // The class description is built once, on the first call.
    static const ClassInfo info = [] {
        ClassInfo c("TLanguageController", &TComponent::StaticClass());
        c.Creatable<TLanguageController>();
        c.Object("ExcludeControls", &TLanguageController::ExcludeControls);
        c.Event("BeforeOpen", &TLanguageController::BeforeOpen);
        c.Event("AfterOpen", &TLanguageController::AfterOpen);
        c.Event("BeforeClose", &TLanguageController::BeforeClose);
        c.Event("AfterClose", &TLanguageController::AfterClose);
        c.Event("BeforeLoadComponent", &TLanguageController::BeforeLoadComponent);
        c.Event("AfterLoadComponent", &TLanguageController::AfterLoadComponent);
        return c;
    }();
    return info;
}

TLanguageController::TLanguageController(TComponent* owner) : TComponent(owner) {
    // The reader keeps its own copy of the list, so each change is passed on while a pack is open.
    excludeControls_->SetOnChange([this] {
        if (reader_) reader_->SetExcludeControls(*excludeControls_);
    });
}

TLanguageController::~TLanguageController() = default;

bool TLanguageController::Active() const { return document_ && document_->document_element(); }

void TLanguageController::SetActive(bool value) {
    // While the component is being loaded only the wanted state is stored; Loaded applies it
    // afterwards.
    if (IsLoading()) {
        activeWanted_ = value;
        return;
    }
    if (value == Active()) return;
    if (value) Open();
    else Close();
}

void TLanguageController::Open() {
    BeforeOpen(this);
    reader_.reset();
    document_.reset();
    notes_.clear();
    // When this raises, BeforeOpen has already run and the previous pack is gone.
    if (langFile_.empty()) throw LanguageControllerError("Cannot Find File " + langFile_ + "!");
    auto document = std::make_unique<pugi::xml_document>();
    // TextCodePage, when set, wins over the code page given with the file.
    LoadLangPack(langFile_, TextCodePage.empty() ? codePage_ : TextCodePage, *document, &notes_);
    // Set only after a successful load, so a failed load leaves the controller inactive.
    document_ = std::move(document);
    // The reader holds a reference to *document_, so it is made after the document and reset
    // before it.
    reader_ = std::make_unique<TLangReader>(*document_, *excludeControls_, this, BeforeLoadComponent,
                                            AfterLoadComponent);
    AfterOpen(this);
}

void TLanguageController::Close() {
    BeforeClose(this);
    reader_.reset();
    document_.reset();
    AfterClose(this);
}

TLangReader& TLanguageController::Reader() const {
    if (!Active() || !reader_) throw LanguageControllerError("No active LanguageController!");
    return *reader_;
}

void TLanguageController::Loaded() {
    TComponent::Loaded();
    if (activeWanted_) SetActive(true);
}

void TLanguageController::SetLangFile(const std::string& file, const std::string& codePage) {
    codePage_ = codePage;
    // The code page is stored even when the file is unchanged; a new file closes the controller,
    // which must be opened again.
    if (file == langFile_) return;
    langFile_ = file;
    SetActive(false);
}

void TLanguageController::LogProblems(const std::vector<std::string>& problems) {
    // The notes from loading come before the reader's problems.
    std::vector<std::string> all = notes_;
    all.insert(all.end(), problems.begin(), problems.end());
    std::string line;
    int fresh = 0;
    for (const std::string& problem : all)
        if (logged_.insert(langFile_ + "\n" + problem).second) {
            line += (fresh++ ? "; " : "") + problem;
        }
    if (fresh) WriteAlertLog("LanguageController", langFile_ + ": " + line);
}

// --- TZnLangController -------------------------------------------------------------------------

const ClassInfo& TZnLangController::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TZnLangController", &TLanguageController::StaticClass());
        c.Creatable<TZnLangController>();
        c.Field("DesignType", &TZnLangController::DesignType);
        c.Prop("LangPackageName", &TZnLangController::LangPackageName, &TZnLangController::SetLangPackageName);
        c.Prop("Active", &TLanguageController::Active, &TLanguageController::SetActive);
        return c;
    }();
    return info;
}

void TZnLangController::SetLangPackageName(const std::string& value) {
    if (value == langPackageName_) return;
    // An unchanged name returns before any lookup; a changed one resolves the folder from
    // DesignType as it is now.
    SetLangPackageNameIn(value, FindLanguageFolder(DesignType));
}

void TZnLangController::SetLangPackageNameIn(const std::string& value, const LanguageFolder& folder) {
    if (value == langPackageName_) return;
    langPackageName_ = value;
    // Example: Dir ".../MultiLanguage/CHS/" and value "Main" give
    // ".../MultiLanguage/CHS/Main.Lng".
    SetLangFile(folder.Dir + value + ".Lng", folder.CodePage);
}

}  // namespace znp
