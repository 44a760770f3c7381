// Unpacking a packed file (zip) into a folder without ever writing outside it.
#pragma once

#include <string>

namespace znp::zuzu {

// Unpacks ZipName into DestFolder. The archive is refused as a whole, with nothing in DestFolder
// changed, when an entry has an absolute name or a ".." step, is a link (symbolic or hard) or
// anything but a file or a folder, or when the archive is truncated or damaged: everything is
// first unpacked into a staging folder inside DestFolder and only then moved into place, file by
// file. False with Error on failure.
bool UnpackInto(const std::string& zipName, const std::string& destFolder, std::string& error);

}  // namespace znp::zuzu
