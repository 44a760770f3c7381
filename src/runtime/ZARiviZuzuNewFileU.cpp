/*
 * Brings a module file up to date through a dynamically loaded update library.
 * ParseUpdateDescription pulls the stamp and the source path out of the host's text, and
 * UpdateSwitchedOn reads the machine's switch from the registry. When the switch is on,
 * UpdateModuleFile loads the library, asks CompareFileToDown whether the local file is stale,
 * downloads the zipped copy into the temporary folder and unzips it into the file's own folder.
 * Each library step runs inside Repeat, which turns a failure into an exception or, with askUser,
 * into an Abort/Retry box. UpdateModuleFile catches the exceptions raised along the way and turns
 * them into errorText and an alert log line.
 */
#include "runtime/ZARiviZuzuNewFileU.h"

#include <cstring>
#include <vector>

#include "platform/Application.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "runtime/LibStrs.h"
#include "runtime/Logs.h"

namespace znp {

namespace {

// This is the log name shared by the missing-switch line and the failure lines in
// UpdateModuleFile.
constexpr const char* kLogName = "ZARiviZuzuNewFileU";

// The text between Open and Close; "" when Close does not follow.
std::string Between(const std::string& text, size_t from, const std::string& close) {
    // from is the index just past the opening mark, and the search for close starts there.
    const size_t end = text.find(close, from);
    return end == std::string::npos ? std::string() : text.substr(from, end - from);
}

// The element form wins whenever its opening mark is present, even if the assignment form also
// appears. For example, "Modify = 'x'" with no "<Modify>" gives "x".
std::string Field(const std::string& info, const std::string& element, const std::string& assignment) {
    const std::string open = "<" + element + ">";
    if (const size_t at = info.find(open); at != std::string::npos)
        return Between(info, at + open.size(), "</" + element + ">");
    const std::string start = assignment + " = '";
    if (const size_t at = info.find(start); at != std::string::npos) return Between(info, at + start.size(), "'");
    return "";
}

// Trims the text and appends "/" unless it already ends with "/" or "\". An empty or blank folder
// stays "", so the joined name is then just the file part.
std::string WithSeparator(std::string folder) {
    folder = Trim(folder);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

// Format with each "%s" replaced by the next argument.
std::string FormatText(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            if (next < args.size()) out += args[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// At most kZuzuErrorSize bytes are read, so the copy stops there even if the library filled the
// buffer without a terminator.
std::string Buffer(const char* text) { return std::string(text, strnlen(text, kZuzuErrorSize)); }

// Repeats Step until it succeeds; a failure raises Format filled with FileName and the reason,
// unless the user asks to try again.
template <class Step>
void Repeat(Step&& step, const char* format, const std::string& fileName, bool askUser) {
    // reason is declared inside the loop, so each retry starts with an empty reason. Any answer
    // other than Retry, including closing the box, raises the same text.
    for (;;) {
        std::string reason;
        if (step(reason)) return;
        const std::string text = FormatText(format, {fileName, reason});
        if (!askUser) throw Exception(text);
        MessageBoxRequest request;
        request.Text = text;
        request.Type = TMsgDlgType::mtError;
        request.Buttons = mbAbort | mbRetry;
        if (Application().Dialogs().ShowMessageBox(request) != mrRetry) throw Exception(text);
    }
}

}  // namespace

std::string UpdateDescription::SourceFolder() const {
    // ":" counts as a separator, so "C:mod.zip" gives "C:". A path with none of the three
    // characters gives "", and the download name is then just the zip name.
    const size_t last = Path.find_last_of("\\/:");
    return last == std::string::npos ? std::string() : Path.substr(0, last + 1);
}

UpdateDescription ParseUpdateDescription(const std::string& updateInfo) {
    // The braces fill Modify and then Path, in the order the struct declares them.
    return {Field(updateInfo, "Modify", "Modify"), Field(updateInfo, "Path", "Path")};
}

bool UpdateSwitchedOn() {
    Registry registry;
    // Without the key, the update is treated as switched off and a line is logged.
    if (!registry.OpenKeyReadOnly("Software\\PLQR\\Hobrand")) {
        WriteProgramAlertLog(kLogName, "Read Upgrader Registry Error: No UPGRADER_REGISTRY_PATH", "D");
        return false;
    }
    // The value is trimmed, so " 1 " switches updating on; any other text leaves it off.
    return Trim(registry.ReadString("GoAhead")) == "1";
}

// The library is loaded in the initializer. If loading fails, every entry point stays null, and
// UpdateModuleFile turns a null into a failure message.
TZARiviZuzu::TZARiviZuzu() : library_("ZARiviZuzu.dll") {
    if (!library_.Loaded()) return;
    CompareFileToDown = library_.Function<CompareFileToDownFn>("CompareFileToDown");
    ZARiviZuzuFileEx = library_.Function<ZARiviZuzuFileExFn>("ZARiviZuzuFileEx");
    UnZipFilesOrDir = library_.Function<UnZipFilesOrDirFn>("UnZipFilesOrDir");
    CompareFileToDownEx = library_.Symbol("CompareFileToDownEx");
    NeedDownLoad = library_.Symbol("NeedDownLoad");
    UnZipFilesList = library_.Symbol("UnZipFilesList");
    UnZipFilesXML = library_.Symbol("UnZipFilesXML");
    GetFileList = library_.Symbol("GetFileList");
}

bool UpdateModuleFile(const std::string& updateInfo, const std::string& fileName, bool askUser,
                      std::string& errorText) {
    // Cleared first, so every true return leaves errorText empty.
    errorText.clear();
    const UpdateDescription description = ParseUpdateDescription(updateInfo);
    // The switch is checked before the library is loaded, so with updating off no library is
    // touched and the caller may use the file as it is.
    if (!UpdateSwitchedOn()) return true;
    TZARiviZuzu zuzu;
    try {
        if (!zuzu.CompareFileToDown) throw Exception("function ZaRiviZuzu.CompareFileToDown not found!");
        // A false answer means the local file already matches the stamp, so nothing is downloaded.
        if (!zuzu.CompareFileToDown(description.Modify.c_str(), fileName.c_str())) return true;
        // A doubled separator anywhere in the name, as in "\\server\share\m.dll" or "//host/m.so",
        // marks a network file; such a file is refused as a failure instead of being left as
        // current.
        if (fileName.find("\\\\") != std::string::npos || fileName.find("//") != std::string::npos)
            throw Exception(FormatText("Net File can't update![%s]", {fileName}));

        // For example, "/opt/app/Mod.so" gives name "Mod.so" and folder "/opt/app/". The remote
        // name is then "<source>/mod.so.zip" and the local name "<temp>/Mod.so.zip". A bare name
        // gives an empty folder.
        const size_t slash = fileName.find_last_of("\\/");
        const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
        const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
        // Only the file name is put in lower case: this platform's folder names are case-sensitive.
        const std::string remoteName = WithSeparator(description.SourceFolder()) + LowerCase(name) + ".zip";
        const std::string localName = WithSeparator(TempFolder()) + name + ".zip";

        Repeat(
            [&](std::string& reason) {
                if (!zuzu.ZARiviZuzuFileEx) {
                    reason = "function ZaRiviZuzu.ZARiviZuzuFile not found!";
                    return false;
                }
                // The buffer is one byte larger than the size Buffer reads and is zero-filled, so
                // the text read back is terminated.
                char error[kZuzuErrorSize + 1] = {};
                std::string extra;
                const char* extraText = extra.c_str();
                int code = 0;
                // ServerText is passed as it stands, and the remaining literal arguments are
                // passed unchanged on every try.
                const bool ok = zuzu.ZARiviZuzuFileEx(0, zuzu.ServerText.c_str(), "PLQR", "60", remoteName.c_str(),
                                                      localName.c_str(), &extraText, error, &code, 0);
                if (!ok) reason = Buffer(error);
                return ok;
            },
            "DownLoad new file[%s] failed. %s", fileName, askUser);
        // Unpacking starts only after the download succeeded, because a failed download leaves
        // Repeat by an exception.
        Repeat(
            [&](std::string& reason) {
                if (!zuzu.UnZipFilesOrDir) {
                    reason = "function ZaRiviZuzu.UnZipFilesOrDir not found!";
                    return false;
                }
                char error[kZuzuErrorSize + 1] = {};
                int code = 0;
                // The archive is unpacked into the folder of fileName, which is the folder of the
                // file being replaced.
                const bool ok = zuzu.UnZipFilesOrDir(localName.c_str(), folder.c_str(), error, &code);
                if (!ok) reason = Buffer(error);
                return ok;
            },
            "Unzip new file[%s] failed. %s", fileName, askUser);
        return true;
    } catch (const std::exception& e) {
        errorText = e.what();
        WriteProgramAlertLog(kLogName, errorText, "D");
        return false;
    }
}

}  // namespace znp
