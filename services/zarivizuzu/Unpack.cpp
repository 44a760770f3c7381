#include "Unpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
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
// otherwise take whatever entries survived.
bool WholeZip(const std::string& zipName, std::string& error) {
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
        const std::uint64_t dirSize = Le32(p + 12), dirOffset = Le32(p + 16);
        const unsigned commentLength = p[20] | p[21] << 8;
        if (recordAt + 22 + commentLength != size) continue;
        // A zip64 file keeps its real numbers elsewhere; 0xFFFFFFFF marks them.
        if (dirOffset == 0xFFFFFFFF || dirSize == 0xFFFFFFFF) return true;
        if (dirOffset + dirSize <= recordAt) return true;
    }
    error = "The packed file is truncated or damaged: no end of its central directory";
    return false;
}

std::string StagingName(const fs::path& dest) {
    std::random_device device;
    return (dest / (".zuzu-unpack-" + std::to_string(device()))).string();
}

bool Extract(const std::string& zipName, const fs::path& staging, std::vector<fs::path>& names, std::string& error) {
    if (!WholeZip(zipName, error)) return false;
    std::unique_ptr<archive, ArchiveCloser> in(archive_read_new());
    archive_read_support_format_zip(in.get());
    if (archive_read_open_filename(in.get(), zipName.c_str(), 64 * 1024) != ARCHIVE_OK) {
        error = std::string("Cannot open ") + zipName + ": " + archive_error_string(in.get());
        return false;
    }
    std::unique_ptr<archive, DiskCloser> out(archive_write_disk_new());
    // The entry names were checked to be relative (SafeName) before the staging folder, an
    // absolute path, is put in front; libarchive then still refuses ".." and writing through links.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(in.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) {
            error = std::string("Damaged packed file: ") + archive_error_string(in.get());
            return false;
        }
        const char* raw = archive_entry_pathname(entry);
        const std::string name = raw ? raw : "";
        if (!SafeName(name)) {
            error = "Entry outside the destination refused: " + name;
            return false;
        }
        const mode_t type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
            error = "Entry that is no file or folder refused: " + name;
            return false;
        }
        std::string relative = name;
        for (char& c : relative)
            if (c == '\\') c = '/';
        const fs::path target = staging / relative;
        archive_entry_set_pathname(entry, target.c_str());
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            error = std::string("Cannot write ") + name + ": " + archive_error_string(out.get());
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
                if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK) {
                    error = std::string("Cannot write ") + name + ": " + archive_error_string(out.get());
                    return false;
                }
            }
            names.push_back(relative);
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            error = std::string("Cannot write ") + name + ": " + archive_error_string(out.get());
            return false;
        }
    }
    if (names.empty()) {
        error = "The packed file holds no file";
        return false;
    }
    return true;
}

}  // namespace

bool UnpackInto(const std::string& zipName, const std::string& destFolder, std::string& error) {
    std::error_code ec;
    const fs::path dest = fs::absolute(destFolder.empty() ? fs::path(".") : fs::path(destFolder), ec).lexically_normal();
    if (!fs::is_directory(dest, ec)) {
        error = "No destination folder " + destFolder;
        return false;
    }
    const fs::path staging = StagingName(dest);
    std::vector<fs::path> names;
    bool ok = Extract(zipName, staging, names, error);
    // Everything is unpacked and whole: move the files into place (each move replaces its file
    // at once, so a module in use stays mapped and a reader never sees half a file).
    for (size_t i = 0; ok && i < names.size(); ++i) {
        const fs::path target = dest / names[i];
        fs::create_directories(target.parent_path(), ec);
        if (fs::is_symlink(target, ec) || fs::is_directory(target, ec)) {
            error = "Cannot replace " + target.string();
            ok = false;
            break;
        }
        fs::rename(staging / names[i], target, ec);
        if (ec) {
            error = "Cannot replace " + target.string() + ": " + ec.message();
            ok = false;
        }
    }
    fs::remove_all(staging, ec);
    return ok;
}

}  // namespace znp::zuzu
