// Unpacking a packed file (zip) into a folder without ever writing outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace znp::zuzu {

// What one packed file may hold: more is refused as a whole (a small archive of one huge entry
// would otherwise fill the disk).
inline constexpr std::uint64_t kMaxUnpackedBytes = 128ull << 20;
inline constexpr std::size_t kMaxEntries = 4096;

// Unpacks ZipName into DestFolder, replacing the file the packed file is named after: the local
// packed name is that file's name followed by ".zip" (letter case kept), and the archive must
// hold a file of exactly that name at its top. Everything else it holds is unpacked beside it.
//
// The archive is first read through without writing anything, and refused as a whole when an
// entry has an absolute name or a ".." step, is a link (symbolic or hard) or anything but a file
// or a folder (a FIFO, a device: read from the central directory, where the reader would report
// a plain file), when two entries name the same file, when it holds more than
// kMaxEntries entries or kMaxUnpackedBytes, when it lacks the file it is named after, or when it
// is truncated or damaged. Then everything is unpacked into a staging folder inside DestFolder
// (the size counted again while writing) and only then moved into place; should a move fail, the
// files already replaced get their old contents back. On any failure DestFolder is as it was.
// False with Error on failure.
bool UnpackInto(const std::string& zipName, const std::string& destFolder, std::string& error);

}  // namespace znp::zuzu
