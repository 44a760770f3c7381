// The module update: the update description, the switch, and the update library stand-in
// comparing, fetching and unpacking (with packed files made here, good and hostile).
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/DynamicLibrary.h"
#include "runtime/Logs.h"
#include "runtime/TrovaneIniTestSupport.h"
#include "runtime/ZARiviZuzuNewFileU.h"
#include "services/ServiceTestSupport.h"
#include "services/zarivizuzu/Unpack.h"

using namespace znp;
using znp::testing::ReadTextFile;
using znp::testing::WriteTextFile;

namespace {

namespace fs = std::filesystem;

// One entry of a zip file WriteZip makes: a regular file holding content, a symbolic link whose
// target is content, or a regular file of zeros bytes of zeros.
struct Entry {
    std::string name;
    std::string content;
    enum Kind { File, Symlink, Zeros } kind = File;
    std::uint64_t zeros = 0;  // Zeros: that many zero bytes, written a block at a time
};

// Writes a zip file holding Entries.
void WriteZip(const std::string& file, const std::vector<Entry>& entries) {
    fs::create_directories(fs::path(file).parent_path());
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    ASSERT_EQ(ARCHIVE_OK, archive_write_open_filename(a, file.c_str()));
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, 0644);
        if (e.kind == Entry::Symlink) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.content.c_str());
            // A link entry carries no data: its target sits in the header and its size stays 0, so
            // WriteZip writes nothing after its header.
            archive_entry_set_size(entry, 0);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.kind == Entry::Zeros ? e.zeros : e.content.size()));
        }
        archive_write_header(a, entry);
        if (e.kind == Entry::File) archive_write_data(a, e.content.data(), e.content.size());
        if (e.kind == Entry::Zeros) {
            // The zeros go out in blocks of 1 MiB so a large entry never needs its whole size in
            // memory; for example 2 MiB plus 1 byte becomes two full writes and one of 1 byte.
            const std::string block(1 << 20, '\0');
            for (std::uint64_t left = e.zeros; left > 0;) {
                const size_t n = static_cast<size_t>(std::min<std::uint64_t>(left, block.size()));
                archive_write_data(a, block.data(), n);
                left -= n;
            }
        }
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// Turns the entry Name of a zip file into a FIFO, as a packer on another system may write one:
// the central directory says "made on Unix" and carries the FIFO type in the external attributes.
void MarkAsFifo(const std::string& file, const std::string& name) {
    // Walks every central directory header by its signature and edits the one whose stored name is
    // exactly name: the name length is the little-endian 16-bit field at offset 28 and the name
    // starts at offset 46.
    std::string data = ReadTextFile(file);
    const std::string signature("PK\x01\x02", 4);
    for (size_t at = data.find(signature); at != std::string::npos; at = data.find(signature, at + 4)) {
        const size_t length = static_cast<unsigned char>(data[at + 28]) | static_cast<unsigned char>(data[at + 29]) << 8;
        if (data.compare(at + 46, length, name) != 0) continue;
        // Offset 5 is the high byte of "version made by"; 3 there marks the Unix host, which makes
        // unpackers read a Unix mode from the external attributes.
        data[at + 5] = 3;
        // The Unix mode sits in the upper 16 bits of the 4-byte external attributes at offset 38;
        // 0010644 octal is the FIFO file type with permissions 0644.
        const std::uint32_t attributes = 0010644u << 16;
        for (int i = 0; i < 4; ++i) data[at + 38 + i] = static_cast<char>((attributes >> (8 * i)) & 0xff);
    }
    WriteTextFile(file, data);
}

void SetModified(const std::string& file, int year, int month, int day) {
    // tm_isdst of -1 lets mktime work out daylight saving itself; the same time is set as both
    // access and modification time.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    utimbuf times{t, t};
    ASSERT_EQ(0, utime(file.c_str(), &times));
}

class ModuleUpdateTest : public znp::testing::InstallationTest {
protected:
    // Loads the update library from the build tree, answers message boxes by script, and dates the
    // module 2024-01-01, so the default stamp 20240105101010 is newer and the module counts as out
    // of date while a stamp of 20231231 is older and keeps it.
    ModuleUpdateTest() : saved_(LibrarySearchPath()), dialogs_(std::make_shared<ScriptedDialogs>()) {
        SetLibrarySearchPath({(test::BuildDir() / "services" / "zarivizuzu").string()});
        Application().SetDesktop(std::make_shared<TDesktop>(dialogs_));
        fs::create_directories(Module().substr(0, Module().rfind('/')));
        WriteTextFile(Module(), "old module");
        SetModified(Module(), 2024, 1, 1);
    }
    // Restores the search path and drops the desktop, so later tests neither find the library here
    // nor see these scripted dialogs.
    ~ModuleUpdateTest() override {
        SetLibrarySearchPath(saved_);
        Application().SetDesktop(nullptr);
    }

    // The value is written as given; the tests show " 1 " switches the update on while "0", "yes"
    // and an empty string leave it off.
    void SwitchOn(const std::string& value = "1") {
        Registry registry;
        ASSERT_TRUE(registry.OpenKey("Software\\PLQR\\Hobrand", true));
        registry.WriteString("GoAhead", value);
    }
    std::string Module() const { return Root() + "/P/S_PKG/xS.DLL"; }
    // Info points Path at Source() + "xS.DLL"; the tests put the packed copy beside it as
    // xs.dll.zip, in lower case.
    std::string Source() const { return Root() + "/upd/mods/"; }
    std::string Info(const std::string& stamp = "20240105101010") const {
        return "<Modify>" + stamp + "</Modify><Path>" + Source() + "xS.DLL</Path>";
    }
    // Reads the alert log the update writes under Root()/bin, where its errors and refusals are
    // recorded.
    std::string Log() const { return ReadTextFile(AlertLogFileName(Root() + "/bin", "ZARiviZuzuNewFileU", "D")); }

    std::vector<std::string> saved_;
    std::shared_ptr<ScriptedDialogs> dialogs_;
};

TEST(UpdateDescription, BothSpellingsOfTheFields) {
    struct Case {
        const char* info;
        std::string modify, folder;
    } cases[] = {
        {"<Modify>20240105101010</Modify><Path>\\\\upd\\mods\\xS.DLL</Path>", "20240105101010", "\\\\upd\\mods\\"},
        {"Modify = '1' Path = 'C:\\a\\b.dll'", "1", "C:\\a\\"},
        {"<Modify>20240105101010 Path = 'D:x.dll'", "", "D:"},  // no closing mark: empty stamp
        {"<Path>/srv/mods/x.so</Path> Modify = '7'", "7", "/srv/mods/"},
        {"Path = '/srv/mods/x.so", "", ""},
        {"", "", ""},
    };
    // The cases show both spellings, tags and name = 'value', mixed freely; the folder is Path up
    // to its last separator, which may be a slash, a backslash or a drive colon ("D:x.dll" gives
    // "D:"); an unclosed value gives an empty field.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        const UpdateDescription d = ParseUpdateDescription(c.info);
        EXPECT_EQ(c.modify, d.Modify);
        EXPECT_EQ(c.folder, d.SourceFolder());
    }
}

// Switched off, the update returns true with an empty error, and clearing the search path shows
// the library is not even loaded for these values.
TEST_F(ModuleUpdateTest, SwitchedOffNothingIsLoadedOrChanged) {
    std::string error;
    // No key at all: logged; "0" and other values: silent.
    EXPECT_TRUE(UpdateModuleFile(Info(), Module(), false, error));
    EXPECT_NE(std::string::npos, Log().find("Read Upgrader Registry Error: No UPGRADER_REGISTRY_PATH"));
    for (const char* value : {"0", "yes", ""}) {
        SwitchOn(value);
        SetLibrarySearchPath({});  // loading the library would fail now
        EXPECT_TRUE(UpdateModuleFile(Info(), Module(), false, error)) << value;
        EXPECT_EQ("", error);
    }
    EXPECT_EQ("old module", ReadTextFile(Module()));
}

TEST_F(ModuleUpdateTest, AnOutOfDateModuleIsReplacedAndACurrentOneKept) {
    SwitchOn(" 1 ");
    WriteZip(Source() + "xs.dll.zip", {{"xS.DLL", "new module"}});
    std::string error;
    // 20231231 is older than the module's 2024-01-01, so nothing is fetched; the default stamp
    // 20240105101010 is newer and the module is replaced.
    EXPECT_TRUE(UpdateModuleFile(Info("20231231"), Module(), false, error)) << error;
    EXPECT_EQ("old module", ReadTextFile(Module())) << "the stamp is older than the file";
    EXPECT_TRUE(UpdateModuleFile(Info(), Module(), false, error)) << error;
    EXPECT_EQ("new module", ReadTextFile(Module()));
    EXPECT_TRUE(fs::exists(Root() + "/tmp/xS.DLL.zip")) << "the packed copy stays in the temporary folder";
    // Now the file is newer than the stamp: current.
    WriteZip(Source() + "xs.dll.zip", {{"xS.DLL", "newer still"}});
    EXPECT_TRUE(UpdateModuleFile(Info(), Module(), false, error));
    EXPECT_EQ("new module", ReadTextFile(Module()));
}

TEST_F(ModuleUpdateTest, ATruncatedDescriptionKeepsTheModule) {
    SwitchOn();
    WriteZip(Source() + "xs.dll.zip", {{"xS.DLL", "new module"}});
    // A stamp cut short or missing never counts as newer, so each of these returns true and leaves
    // the module as it was.
    for (const std::string& info : {std::string("<Modify>20240105"), std::string("Modify = '2024"), std::string()}) {
        SCOPED_TRACE(info);
        std::string error;
        EXPECT_TRUE(UpdateModuleFile(info, Module(), false, error)) << error;
        EXPECT_EQ("old module", ReadTextFile(Module()));
    }
}

TEST_F(ModuleUpdateTest, ANetworkShareIsRefusedOnlyWhenOutOfDate) {
    SwitchOn();
    // Prefixing "//srv" makes the module path a network share; the comparison finds no file there,
    // so the update wants to replace it and refuses with the share in the error.
    const std::string share = "//srv" + Module();
    std::string error;
    // CompareFileToDown sees the share as missing, so it is out of date.
    EXPECT_FALSE(UpdateModuleFile(Info(), share, false, error));
    EXPECT_EQ("Net File can't update![" + share + "]", error);
    EXPECT_NE(std::string::npos, Log().find(error));
    // A current file on a share: a stamp that is no date never makes an existing file out of date.
    fs::create_directories(Root() + "/share");
    WriteTextFile(Root() + "/share/a.so", "x");
    // With a stamp that is no date the existing file stays current, so no share check refuses it
    // and the call returns true.
    const std::string current = Root() + "/share//a.so";
    EXPECT_TRUE(UpdateModuleFile("<Modify>x</Modify>", current, false, error));
}

TEST_F(ModuleUpdateTest, RetryCallsTheTransferAgain) {
    SwitchOn();
    std::string error;
    // No packed file yet: without AskUser the failure is the result.
    EXPECT_FALSE(UpdateModuleFile(Info(), Module(), false, error));
    EXPECT_EQ(0u, error.find("DownLoad new file[" + Module() + "] failed. Remote file not found: "));
    // With AskUser: the first box is answered Retry after the file was put there.
    dialogs_->OnBox = [&](const MessageBoxRequest&) { WriteZip(Source() + "xs.dll.zip", {{"xS.DLL", "fetched"}}); };
    dialogs_->AnswerNextBox(mrRetry);
    EXPECT_TRUE(UpdateModuleFile(Info(), Module(), true, error)) << error;
    ASSERT_EQ(1u, dialogs_->Records().size());
    const MessageBoxRequest& box = dialogs_->Records()[0].Request;
    EXPECT_EQ(mbAbort | mbRetry, box.Buttons);
    EXPECT_EQ(TMsgDlgType::mtError, box.Type);
    EXPECT_NE(std::string::npos, box.Text.find("DownLoad new file["));
    EXPECT_EQ("fetched", ReadTextFile(Module()));
}

TEST_F(ModuleUpdateTest, AbortEndsTheUpdateWithTheReason) {
    SwitchOn();
    // The box answered Abort ends the update with false, the transfer error as reason and the old
    // module in place.
    dialogs_->AnswerNextBox(mrAbort);
    std::string error;
    EXPECT_FALSE(UpdateModuleFile(Info(), Module(), true, error));
    EXPECT_EQ(0u, error.find("DownLoad new file["));
    EXPECT_EQ(1u, dialogs_->Records().size());
    EXPECT_EQ("old module", ReadTextFile(Module()));
}

TEST_F(ModuleUpdateTest, HostilePackedFilesAreRefusedAndTheOldModuleKept) {
    SwitchOn();
    struct Case {
        const char* what;
        std::vector<Entry> entries;
    } cases[] = {
        {"parent step", {{"xS.DLL", "new"}, {"../evil.so", "evil"}}},
        {"nested parent step", {{"sub/../../evil.so", "evil"}}},
        {"absolute", {{"/tmp/evil.so", "evil"}}},
        {"backslash parent", {{"..\\evil.so", "evil"}}},
        {"symbolic link", {{"xS.DLL", "/etc/passwd", Entry::Symlink}}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteZip(Source() + "xs.dll.zip", c.entries);
        std::string error;
        // Each case must fail at unpacking with the "Unzip new file[...] failed." prefix,
        // including an archive with no entries and one where a good xS.DLL sits beside a bad
        // entry.
        EXPECT_FALSE(UpdateModuleFile(Info(), Module(), false, error));
        EXPECT_EQ(0u, error.find("Unzip new file[" + Module() + "] failed. ")) << error;
        EXPECT_EQ("old module", ReadTextFile(Module()));
        // From P/S_PKG, "../evil.so" would land at P/evil.so, so its absence shows nothing was
        // written outside the module's folder.
        EXPECT_FALSE(fs::exists(Root() + "/P/evil.so"));
        // Nothing of the staging folder stays behind.
        for (const auto& entry : fs::directory_iterator(Root() + "/P/S_PKG"))
            EXPECT_EQ("xS.DLL", entry.path().filename().string());
    }
    EXPECT_NE(std::string::npos, Log().find("Unzip new file["));
}

// The packed file is refused before anything is written, or replaced all at once: the module's
// folder is never left half-updated, and "unpacked" is never said while the old module stays.
TEST_F(ModuleUpdateTest, APackedFileThatDoesNotReplaceTheModuleWholeChangesNothing) {
    // Each case refreshes a.txt and z.txt, writes the archive, expects the unpacking error with
    // the case's reason, and then checks that the module, a.txt and z.txt are unchanged and that
    // only those three names remain in the folder.
    SwitchOn();
    const std::string folder = Root() + "/P/S_PKG/";
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        const char* reason;
        const char* fifo = nullptr;      // an entry turned into a FIFO
        const char* inTheWay = nullptr;  // a folder of the destination where the archive has a file
    };
    const Case cases[] = {
        {"the module twice",
         {{"a.txt", "new a"}, {"xS.DLL", "first"}, {"xS.DLL", "second"}, {"z.txt", "new z"}},
         "holds xS.DLL twice"},
        {"the module twice, once as ./", {{"xS.DLL", "first"}, {"./xS.DLL", "second"}}, "holds xS.DLL twice"},
        {"the module only in another letter case", {{"a.txt", "new a"}, {"xs.dll", "new"}}, "does not hold xS.DLL"},
        {"no module", {{"a.txt", "new a"}}, "does not hold xS.DLL"},
        {"the module in a folder", {{"sub/xS.DLL", "new"}}, "does not hold xS.DLL"},
        {"a file and a folder of one name", {{"xS.DLL", "new"}, {"a.txt", "x"}, {"a.txt/b", "y"}}, "as a file and as a folder"},
        {"beyond the size bound",
         {{"xS.DLL", "new"}, {"big.bin", "", Entry::Zeros, zuzu::kMaxUnpackedBytes + 1}},
         "more than 128 MiB"},
        {"a FIFO", {{"xS.DLL", "new"}, {"pipe", ""}}, "no file or folder", "pipe"},
        {"a later move that fails", {{"a.txt", "new a"}, {"xS.DLL", "new"}, {"z.txt", "new z"}}, "Cannot replace", nullptr,
         "z.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTextFile(folder + "a.txt", "old a");
        WriteTextFile(folder + "z.txt", "old z");
        // Turning z.txt into a folder makes the last move fail after a.txt and xS.DLL were already
        // due to be replaced; a.txt still reading "old a" shows no earlier move stays applied.
        if (c.inTheWay) {
            fs::remove(folder + c.inTheWay);
            fs::create_directories(folder + c.inTheWay);
        }
        WriteZip(Source() + "xs.dll.zip", c.entries);
        // MarkAsFifo edits the archive WriteZip has just written, so it must come after it.
        if (c.fifo) MarkAsFifo(Source() + "xs.dll.zip", c.fifo);
        std::string error;
        EXPECT_FALSE(UpdateModuleFile(Info(), Module(), false, error));
        EXPECT_EQ(0u, error.find("Unzip new file[" + Module() + "] failed. ")) << error;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
        EXPECT_EQ("old module", ReadTextFile(Module()));
        EXPECT_EQ("old a", ReadTextFile(folder + "a.txt"));
        if (c.inTheWay) {
            EXPECT_TRUE(fs::is_directory(folder + c.inTheWay));
            fs::remove_all(folder + c.inTheWay);
        } else {
            EXPECT_EQ("old z", ReadTextFile(folder + "z.txt"));
        }
        // Only the three files put there before may remain: no staging folder or partly unpacked
        // file is left.
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "xS.DLL" || name == "a.txt" || name == "z.txt") << name << " was left behind";
        }
    }
}

TEST_F(ModuleUpdateTest, EveryFileOfThePackedFileIsReplacedTogether) {
    SwitchOn();
    const std::string folder = Root() + "/P/S_PKG/";
    WriteTextFile(folder + "a.txt", "old a");
    // The archive holds other files and a subfolder beside the module, and every one of them must
    // land in the module's folder.
    WriteZip(Source() + "xs.dll.zip", {{"a.txt", "new a"}, {"xS.DLL", "new module"}, {"sub/b.txt", "new b"}});
    std::string error;
    EXPECT_TRUE(UpdateModuleFile(Info(), Module(), false, error)) << error;
    EXPECT_EQ("new module", ReadTextFile(Module()));
    EXPECT_EQ("new a", ReadTextFile(folder + "a.txt"));
    EXPECT_EQ("new b", ReadTextFile(folder + "sub/b.txt"));
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(0u, entry.path().filename().string().find(".zuzu")) << "the staging folder stays behind";
}

TEST_F(ModuleUpdateTest, ATruncatedPackedFileIsRefused) {
    SwitchOn();
    WriteZip(Root() + "/whole.zip", {{"xS.DLL", std::string(5000, 'n')}});
    const std::string whole = ReadTextFile(Root() + "/whole.zip");
    // Cuts the 5000-byte entry's archive at half its size, 30 bytes short of the end, and at 10
    // bytes; each cut must be refused at unpacking with the old module kept.
    for (size_t keep : {whole.size() / 2, whole.size() - 30, size_t{10}}) {
        SCOPED_TRACE(keep);
        WriteTextFile(Source() + "xs.dll.zip", whole.substr(0, keep));
        std::string error;
        EXPECT_FALSE(UpdateModuleFile(Info(), Module(), false, error));
        EXPECT_EQ(0u, error.find("Unzip new file[")) << error;
        EXPECT_EQ("old module", ReadTextFile(Module()));
    }
}

TEST_F(ModuleUpdateTest, AMissingLibraryFailsTheComparison) {
    SwitchOn();
    // Root() holds no update library, so the first call into it, CompareFileToDown, fails and its
    // error is both returned and logged.
    SetLibrarySearchPath({Root()});
    std::string error;
    EXPECT_FALSE(UpdateModuleFile(Info(), Module(), true, error));
    EXPECT_EQ("function ZaRiviZuzu.CompareFileToDown not found!", error);
    EXPECT_NE(std::string::npos, Log().find(error));
}

}  // namespace
