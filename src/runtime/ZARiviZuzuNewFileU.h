// Bringing the local copy of a program's server module up to date before it is loaded.
//
// The host's manager describes the current copy of the file (its modification stamp and where it
// lies); the update library "ZARiviZuzu" compares the stamp with the local file, fetches the
// packed copy into the folder for temporary files and unpacks it over the local file. Updating is
// switched on for the machine by the registry value "GoAhead" = "1" of
// "Software\PLQR\Hobrand"; every call reads it again.
#pragma once

#include <string>

#include "Kvtr42C/ZARiviZuzu.h"
#include "platform/DynamicLibrary.h"

namespace znp {

// The two fields of an update description. Each is taken from its element form
// ("<Modify>...</Modify>", "<Path>...</Path>") when the text holds the opening mark, otherwise
// from its assignment form ("Modify = '...'", "Path = '...'"); a missing closing mark gives "".
struct UpdateDescription {
    std::string Modify;
    std::string Path;
    // The folder part of Path: up to and including its last "\", "/" or ":".
    std::string SourceFolder() const;
};
UpdateDescription ParseUpdateDescription(const std::string& updateInfo);

// The update switch; false (and a line in the module update's alert log) when the key is missing.
bool UpdateSwitchedOn();

// The loaded update library and its entry points (null when missing). The further entry points
// are looked up as the library offers them; this module does not call them.
class TZARiviZuzu {
public:
    TZARiviZuzu();
    TZARiviZuzu(const TZARiviZuzu&) = delete;
    TZARiviZuzu& operator=(const TZARiviZuzu&) = delete;

    CompareFileToDownFn CompareFileToDown = nullptr;
    ZARiviZuzuFileExFn ZARiviZuzuFileEx = nullptr;
    UnZipFilesOrDirFn UnZipFilesOrDir = nullptr;
    void* CompareFileToDownEx = nullptr;
    void* NeedDownLoad = nullptr;
    void* UnZipFilesList = nullptr;
    void* UnZipFilesXML = nullptr;
    void* GetFileList = nullptr;
    // The server text handed to the transfer: always empty.
    std::string ServerText;

    bool Loaded() const { return library_.Loaded(); }

private:
    DynamicLibrary library_;
};

// Brings the local file FileName up to date from UpdateInfo. True means the file may be used: it
// was current, it was replaced, or updating is switched off. False means the update failed:
// ErrorText holds the reason and the module update's alert log ("ZARiviZuzuNewFileU") has it.
// With AskUser a failed transfer or unpacking is offered again (Abort / Retry). The old file is
// left as it was by every failure.
bool UpdateModuleFile(const std::string& updateInfo, const std::string& fileName, bool askUser,
                      std::string& errorText);

}  // namespace znp
