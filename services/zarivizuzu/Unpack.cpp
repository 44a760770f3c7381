#include "Unpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace znp::zuzu {

namespace fs = std::filesystem;

namespace {

struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct DiskCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};

// A name that stays inside the destination: relative, no "..", no empty name. A "\" counts as a
// separator too, as packers on other systems write it.
bool SafeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() > 1 && name[1] == ':') return false;  // a drive
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

std::uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }

// A whole zip file ends with its end-of-central-directory record, and the central directory it
// points at lies inside the file. A copy cut short lacks both; the entry-by-entry reader would
// otherwise take whatever entries survived. The directory's place is handed back.
bool WholeZip(const std::string& zipName, std::uint64_t& dirOffset, std::uint64_t& dirSize, std::string& error) {
    std::ifstream in(zipName, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "Cannot open " + zipName;
        return false;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
    const std::uint64_t tail = std::min<std::uint64_t>(size, 22 + 65535);
    std::vector<unsigned char> data(tail);
    in.seekg(static_cast<std::streamoff>(size - tail));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(tail));
    for (std::int64_t i = static_cast<std::int64_t>(tail) - 22; i >= 0; --i) {
        const unsigned char* p = data.data() + i;
        if (Le32(p) != 0x06054b50) continue;
        const std::uint64_t recordAt = size - tail + static_cast<std::uint64_t>(i);
        dirSize = Le32(p + 12);
        dirOffset = Le32(p + 16);
        const unsigned commentLength = p[20] | p[21] << 8;
        if (recordAt + 22 + commentLength != size) continue;
        // A zip64 file (0xFFFFFFFF marks its real numbers) holds more than 4 GiB or 65535 entries,
        // far beyond what an update may unpack.
        if (dirOffset == 0xFFFFFFFF || dirSize == 0xFFFFFFFF || (p[10] | p[11] << 8) == 0xFFFF) {
            error = "The packed file is too large (zip64)";
            return false;
        }
        if (dirOffset + dirSize <= recordAt) return true;
    }
    error = "The packed file is truncated or damaged: no end of its central directory";
    return false;
}

// The reader reports a FIFO or a device written on a Unix system as a plain file (zip knows only
// files, folders and links), so the types are read from the central directory itself: an entry
// made on Unix (system 3) carries its mode in the upper half of its external attributes.
bool NoSpecialFiles(const std::string& zipName, std::uint64_t dirOffset, std::uint64_t dirSize, std::string& error) {
    // Each entry takes 46 bytes and at most three 64 KiB fields.
    if (dirSize > kMaxEntries * (46 + 3 * 65535ull)) {
        error = "The packed file holds more than " + std::to_string(kMaxEntries) + " entries";
        return false;
    }
    std::ifstream in(zipName, std::ios::binary);
    std::vector<unsigned char> dir(static_cast<size_t>(dirSize));
    in.seekg(static_cast<std::streamoff>(dirOffset));
    if (!in.read(reinterpret_cast<char*>(dir.data()), static_cast<std::streamsize>(dirSize))) {
        error = "The packed file is truncated or damaged: its central directory cannot be read";
        return false;
    }
    for (size_t at = 0; at + 46 <= dir.size();) {
        const unsigned char* p = dir.data() + at;
        if (Le32(p) != 0x02014b50) {
            error = "The packed file is damaged: a broken central directory";
            return false;
        }
        const size_t nameLength = p[28] | p[29] << 8, extraLength = p[30] | p[31] << 8, commentLength = p[32] | p[33] << 8;
        if (at + 46 + nameLength > dir.size()) {
            error = "The packed file is damaged: a broken central directory";
            return false;
        }
        const std::string name(reinterpret_cast<const char*>(p + 46), nameLength);
        const std::uint32_t type = (Le32(p + 38) >> 16) & 0170000;
        if (p[5] == 3 && type != 0 && type != 0100000 && type != 0040000 && type != 0120000) {
            error = "Entry that is no file or folder refused: " + name;
            return false;
        }
        at += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

std::string StagingName(const fs::path& dest) {
    std::random_device device;
    return (dest / (".zuzu-unpack-" + std::to_string(device()))).string();
}

// The entry's name as a relative path with "/" separators, without empty or "." steps; empty
// when nothing is left.
std::string Normalised(const std::string& name) {
    std::string out;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        const std::string step = name.substr(start, end - start);
        if (!step.empty() && step != ".") out += (out.empty() ? "" : "/") + step;
        start = end + 1;
    }
    return out;
}

// The file a packed file replaces: its own name without ".zip".
bool ReplacedName(const std::string& zipName, std::string& name, std::string& error) {
    const std::string file = fs::path(zipName).filename().string();
    std::string suffix = file.size() > 4 ? file.substr(file.size() - 4) : std::string();
    for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (suffix != ".zip") {
        error = "The packed file's name " + file + " does not name the file it replaces (<name>.zip)";
        return false;
    }
    name = file.substr(0, file.size() - 4);
    return true;
}

// What an archive holds, gathered while it is read: every check that refuses it as a whole.
struct Survey {
    std::set<std::string> Files, Folders;
    std::vector<std::string> Order;  // the files, in archive order
    std::uint64_t Bytes = 0;
    std::size_t Entries = 0;
};

// Checks one entry against what came before; false with Error when the archive is to be refused.
bool Admit(Survey& survey, archive_entry* entry, std::string& relative, std::string& error) {
    const char* raw = archive_entry_pathname(entry);
    const std::string name = raw ? raw : "";
    if (++survey.Entries > kMaxEntries) {
        error = "The packed file holds more than " + std::to_string(kMaxEntries) + " entries";
        return false;
    }
    if (!SafeName(name)) {
        error = "Entry outside the destination refused: " + name;
        return false;
    }
    relative = Normalised(name);
    if (relative.empty()) {
        error = "Entry without a name refused: " + name;
        return false;
    }
    const mode_t type = archive_entry_filetype(entry);
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
        error = "Entry that is no file or folder refused: " + name;
        return false;
    }
    if (type == AE_IFDIR) {
        if (survey.Files.count(relative)) {
            error = "The packed file holds " + relative + " as a file and as a folder";
            return false;
        }
        survey.Folders.insert(relative);
        return true;
    }
    if (survey.Files.count(relative) || survey.Folders.count(relative)) {
        error = "The packed file holds " + relative + " twice";
        return false;
    }
    survey.Files.insert(relative);
    survey.Order.push_back(relative);
    if (archive_entry_size_is_set(entry)) {
        const la_int64_t size = archive_entry_size(entry);
        survey.Bytes += size > 0 ? static_cast<std::uint64_t>(size) : 0;
    }
    if (survey.Bytes > kMaxUnpackedBytes) {
        error = "The packed file unpacks to more than " + std::to_string(kMaxUnpackedBytes >> 20) + " MiB";
        return false;
    }
    return true;
}

// After the last entry: no file stands where another entry needs a folder, and the file the
// packed file replaces is there under exactly its name.
bool Complete(const Survey& survey, const std::string& replaced, std::string& error) {
    for (const std::string& file : survey.Order)
        for (size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1))
            if (survey.Files.count(file.substr(0, slash))) {
                error = "The packed file holds " + file.substr(0, slash) + " as a file and as a folder";
                return false;
            }
    if (survey.Files.empty()) {
        error = "The packed file holds no file";
        return false;
    }
    if (!survey.Files.count(replaced)) {
        error = "The packed file does not hold " + replaced;
        return false;
    }
    return true;
}

// Reads the whole archive. Without Staging nothing is written (the survey); with it every entry
// is written below Staging and the bytes written are counted against the bound as well.
bool Walk(const std::string& zipName, const std::string& replaced, const fs::path* staging, Survey& survey,
          std::string& error) {
    std::unique_ptr<archive, ArchiveCloser> in(archive_read_new());
    archive_read_support_format_zip(in.get());
    if (archive_read_open_filename(in.get(), zipName.c_str(), 64 * 1024) != ARCHIVE_OK) {
        error = std::string("Cannot open ") + zipName + ": " + archive_error_string(in.get());
        return false;
    }
    std::unique_ptr<archive, DiskCloser> out;
    if (staging) {
        out.reset(archive_write_disk_new());
        // The entry names were checked to be relative (SafeName) before the staging folder, an
        // absolute path, is put in front; libarchive then still refuses ".." and writing through
        // links.
        archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    }
    std::uint64_t written = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(in.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) {
            error = std::string("Damaged packed file: ") + archive_error_string(in.get());
            return false;
        }
        std::string relative;
        if (!Admit(survey, entry, relative, error)) return false;
        if (!staging) continue;
        const mode_t type = archive_entry_filetype(entry);
        const fs::path target = *staging / relative;
        archive_entry_set_pathname(entry, target.c_str());
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            error = "Cannot write " + relative + ": " + archive_error_string(out.get());
            return false;
        }
        if (type == AE_IFREG) {
            const void* block;
            size_t size;
            la_int64_t offset;
            for (;;) {
                const int r = archive_read_data_block(in.get(), &block, &size, &offset);
                if (r == ARCHIVE_EOF) break;
                if (r != ARCHIVE_OK) {
                    error = std::string("Damaged packed file: ") + archive_error_string(in.get());
                    return false;
                }
                // An entry may say less than it holds: the bytes themselves are counted too.
                written += size;
                if (written > kMaxUnpackedBytes) {
                    error = "The packed file unpacks to more than " + std::to_string(kMaxUnpackedBytes >> 20) + " MiB";
                    return false;
                }
                if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK) {
                    error = "Cannot write " + relative + ": " + archive_error_string(out.get());
                    return false;
                }
            }
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            error = "Cannot write " + relative + ": " + archive_error_string(out.get());
            return false;
        }
    }
    return Complete(survey, replaced, error);
}

// Moves the unpacked files into place. Each file replaced is first moved aside into Staging, so
// that a failed move can put every earlier one back: the destination ends either all new or as
// it was.
bool Install(const fs::path& dest, const fs::path& staging, const std::vector<std::string>& files, std::string& error) {
    struct Done {
        fs::path Target, Saved;  // Saved empty: there was no file before
    };
    std::vector<Done> done;
    std::error_code ec;
    const fs::path aside = staging / ".replaced";
    bool ok = true;
    for (size_t i = 0; ok && i < files.size(); ++i) {
        const fs::path target = dest / files[i];
        fs::create_directories(target.parent_path(), ec);
        if (fs::is_symlink(target, ec) || (fs::exists(target, ec) && !fs::is_regular_file(target, ec))) {
            error = "Cannot replace " + target.string() + ": it is no plain file";
            ok = false;
            break;
        }
        Done step{target, {}};
        if (fs::exists(target, ec)) {
            step.Saved = aside / std::to_string(i);
            fs::create_directories(aside, ec);
            fs::rename(target, step.Saved, ec);
            if (ec) {
                error = "Cannot replace " + target.string() + ": " + ec.message();
                ok = false;
                break;
            }
        }
        fs::rename(staging / files[i], target, ec);
        done.push_back(step);
        if (ec) {
            error = "Cannot replace " + target.string() + ": " + ec.message();
            ok = false;
        }
    }
    if (ok) return true;
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        if (!it->Saved.empty()) fs::rename(it->Saved, it->Target, ec);
        else fs::remove(it->Target, ec);
    }
    return false;
}

}  // namespace

bool UnpackInto(const std::string& zipName, const std::string& destFolder, std::string& error) {
    std::error_code ec;
    const fs::path dest = fs::absolute(destFolder.empty() ? fs::path(".") : fs::path(destFolder), ec).lexically_normal();
    if (!fs::is_directory(dest, ec)) {
        error = "No destination folder " + destFolder;
        return false;
    }
    std::string replaced;
    std::uint64_t dirOffset = 0, dirSize = 0;
    if (!ReplacedName(zipName, replaced, error) || !WholeZip(zipName, dirOffset, dirSize, error) ||
        !NoSpecialFiles(zipName, dirOffset, dirSize, error))
        return false;
    // Read through first, writing nothing: most refusals come before anything touches the disk.
    Survey survey;
    if (!Walk(zipName, replaced, nullptr, survey, error)) return false;
    const fs::path staging = StagingName(dest);
    Survey unpacked;
    const bool ok = Walk(zipName, replaced, &staging, unpacked, error) && Install(dest, staging, unpacked.Order, error);
    fs::remove_all(staging, ec);
    return ok;
}

}  // namespace znp::zuzu
