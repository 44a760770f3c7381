/*
 * Keeps the installation folder and reads its message catalogues and host data lazily, each file
 * once, at the first question that needs it. SetFolder clears both loaded flags and drops the
 * database connection, so the next question reads from the new folder. Message looks a number up
 * in the interface-language catalogue before the base one. SysParams lays a company's entries over
 * the common section. Counters live only in a map keyed by name and company.
 */
#include "HostData.h"

#include <strings.h>

#include <cstdlib>
#include <filesystem>

#include "InstallationDb.h"
#include "platform/IniFile.h"
#include "platform/NumberText.h"
#include "platform/SystemInfo.h"

namespace znp::host {

namespace {

// A message number read as a number: "000038" and "38" name the same message; -1 when it is none.
long NumberOf(const std::string& text) {
    std::int64_t value = 0;
    // A negative or unparsable text gives -1, so it matches no catalogue entry.
    return TryTextToInt64(text, value, TIntegerForm::Decimal) && value >= 0 ? static_cast<long>(value) : -1;
}

}  // namespace

std::string HostData::FolderFromEnvironment() {
    const char* folder = std::getenv("ZNP_INSTALL");
    // getenv yields null when the variable is unset, and building a std::string from null is
    // undefined, hence the check.
    return folder ? folder : "";
}

HostData::HostData(std::string folder) : folder_(std::move(folder)) {}

HostData::~HostData() = default;

void HostData::SetFolder(const std::string& folder) {
    folder_ = folder;
    // The connection belongs to the old folder's database file, so it is closed along with the
    // cached files.
    messagesLoaded_ = dataLoaded_ = false;
    ForgetInstallationDatabase();
}

storage::Database& HostData::InstallationDatabase(const std::string& path) {
    if (!database_ || databasePath_ != path) {
        // The old connection is closed before the new one opens; if opening throws, database_
        // stays null and the next call tries again.
        database_.reset();
        database_ = std::make_unique<storage::Database>(path);
        databasePath_ = path;
    }
    return *database_;
}

void HostData::ForgetInstallationDatabase() {
    database_.reset();
    databasePath_.clear();
}

// Missing files leave the data empty: every question then gets its "not found" answer.
void HostData::EnsureMessages() {
    if (messagesLoaded_) return;
    // The flag is set before loading, so an absent file is not read again at every question.
    messagesLoaded_ = true;
    namespace fs = std::filesystem;
    messages_.Load((fs::path(folder_) / "messages.ini").string());
    // The catalogue of the installation's interface language; a number it lacks is answered
    // from the simplified-Chinese one, which has them all.
    language_ = DataFile();
    const std::string code = LanguageCode(InterfaceCodePage(folder_));
    if (!code.empty()) language_.Load((fs::path(folder_) / ("messages." + code + ".ini")).string());
}

void HostData::EnsureData() {
    if (dataLoaded_) return;
    dataLoaded_ = true;
    data_.Load((std::filesystem::path(folder_) / "hostdata.ini").string());
}

std::string HostData::InterfaceCodePage(const std::string& folder) {
    std::string machine = znp::AnsiCodePage();
    // Only 936 and 950 are kept; any other machine code page, e.g. 1252, becomes 437.
    if (machine != "936" && machine != "950") machine = "437";
    if (folder.empty()) return machine;
    namespace fs = std::filesystem;
    return znp::IniFile((fs::path(folder) / "TrovaneC.ini").string()).ReadString("CodePage", "UICodePage", machine);
}

std::string HostData::LanguageCode(const std::string& codePage) {
    if (codePage == "950") return "CHT";
    if (codePage == "437") return "ENG";
    // 936 and any unknown code page leave language_ empty, so only messages.ini answers.
    return "";
}

const DataFile& HostData::Data() {
    EnsureData();
    return data_;
}

std::string HostData::Message(const std::string& type, const std::string& number) {
    EnsureMessages();
    long wanted = NumberOf(number);
    if (wanted >= 0) {
        for (const DataFile* catalogue : {&language_, &messages_})
            for (const auto& [key, text] : catalogue->Section(type))
                if (NumberOf(key) == wanted) return text;
    }
    // Reached for an unparsable number or one that neither catalogue holds; the type and number
    // appear as given.
    return "未定义的讯息: " + type + ";" + number;
}

DataFile::Entries HostData::SysParams(const std::string& companyId) {
    EnsureData();
    DataFile::Entries params = data_.Section("SysInfo");
    for (const auto& [key, value] : data_.Section("SysInfo." + companyId)) {
        bool replaced = false;
        for (auto& [name, current] : params) {
            // Names compare without case, and every match is replaced in place: "Currency" in
            // SysInfo keeps its position but takes the value of "currency" from the company
            // section. A key not found is appended at the end.
            if (strcasecmp(name.c_str(), key.c_str()) == 0) {
                current = value;
                replaced = true;
            }
        }
        if (!replaced) params.emplace_back(key, value);
    }
    return params;
}

int HostData::NextCounter(const std::string& name, const std::string& companyId) {
    // operator[] starts a new counter at 0, so the first call returns 1.
    return ++counters_[{name, companyId}];
}

}  // namespace znp::host
