// The contract of the update library "ZARiviZuzu": compare a modification stamp with a local
// file, fetch a packed copy, unpack it into a folder. The client loads it by name for each update
// and frees it afterwards; every entry point is a plain C function.
//
// Texts are zero-terminated byte texts; results are true for success (or "yes"). Error buffers
// hold kZuzuErrorSize bytes and receive a zero-terminated reason on failure.
#pragma once

namespace znp {

constexpr int kZuzuErrorSize = 256;

extern "C" {
// True when the local file FileName is out of date against ModifyStamp ("yyyymmddhhnnss", local
// time) and must be fetched: it does not exist, or the stamp is later than its modification time.
using CompareFileToDownFn = bool (*)(const char* modifyStamp, const char* fileName);
// Fetches RemoteName to LocalName. Mode, ServerText, Product ("PLQR") and Timeout ("60", seconds)
// select how; Extra is a text of the caller that the library may point at a detail of its own.
using ZARiviZuzuFileExFn = bool (*)(int mode, const char* serverText, const char* product, const char* timeout,
                                    const char* remoteName, const char* localName, const char** extra,
                                    char* errorText, int* errorCode, unsigned char flags);
// Unpacks the packed file ZipName into DestFolder, replacing the files it holds.
using UnZipFilesOrDirFn = bool (*)(const char* zipName, const char* destFolder, char* errorText, int* errorCode);
}

}  // namespace znp
