// The data behind the host's manager objects: the installation's message catalogue and host data.
//
// Both live in the installation folder, which is given by the environment variable ZNP_INSTALL
// when the manager is created and may be changed through the manager's property "DataPath":
//
//   messages.ini   the message catalogue: a section per type letter ("[E]", "[W]", "[I]", ...)
//                  and "number=text" lines; numbers are matched by value ("38" = "000038"),
//                  placeholders are "%s" in argument order;
//   messages.CHT.ini, messages.ENG.ini   the same catalogue in traditional Chinese and English,
//                  chosen by the interface code page of the installation's client settings
//                  (TrovaneC.ini, [CodePage] UICodePage: 950, 437; by default the machine's);
//                  a number missing there is answered from messages.ini;
//   hostdata.ini   everything else the objects answer (sections documented in the file).
//
// The installation database ("kvtr42.db" in the folder) answers the repair-call lookups when it
// holds their tables (DatabaseRows): one connection, opened at the first such question and kept
// until the folder changes, as a host keeps its connection instead of opening one per lookup.
//
// Both files are UTF-8; the objects answer in code page 936 (DataFile). Each is read at the first
// question that needs it (a form that opens asks for system parameters, and for a message only
// when it has one to show) and again after the folder changes. Counters are kept in memory only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DataFile.h"

namespace znp::storage {
class Database;
}

namespace znp::host {

class HostData {
public:
    // The folder of ZNP_INSTALL, or "" when the variable is not set.
    static std::string FolderFromEnvironment();

    explicit HostData(std::string folder);
    ~HostData();
    HostData(const HostData&) = delete;
    HostData& operator=(const HostData&) = delete;

    const std::string& Folder() const { return folder_; }
    void SetFolder(const std::string& folder);

    // The catalogue text of a message in the installation's interface language, or a text that
    // names the missing message.
    std::string Message(const std::string& type, const std::string& number);
    // The interface code page of the installation in Folder: its client settings' "UICodePage",
    // else the machine's ("936", "950", otherwise "437").
    static std::string InterfaceCodePage(const std::string& folder);
    // "CHT" for 950, "ENG" for 437, "" for the simplified-Chinese catalogue.
    static std::string LanguageCode(const std::string& codePage);
    // System parameters in file order: the section "SysInfo", overlaid by "SysInfo.<CompanyId>".
    DataFile::Entries SysParams(const std::string& companyId);
    // Next value of a counter of a company, from 1.
    int NextCounter(const std::string& name, const std::string& companyId);
    // hostdata.ini.
    const DataFile& Data();
    // The connection to the database at Path, opened at the first call and kept while the folder
    // and the path stay the same. Raises storage::EStorageError when it cannot be opened (and tries
    // again at the next call); Forget closes it, for a caller that found it broken.
    storage::Database& InstallationDatabase(const std::string& path);
    void ForgetInstallationDatabase();

private:
    std::string folder_;
    bool messagesLoaded_ = false;
    bool dataLoaded_ = false;
    DataFile messages_;
    DataFile language_;
    DataFile data_;
    std::map<std::pair<std::string, std::string>, int> counters_;
    std::string databasePath_;
    std::unique_ptr<storage::Database> database_;

    void EnsureMessages();
    void EnsureData();
};

}  // namespace znp::host
