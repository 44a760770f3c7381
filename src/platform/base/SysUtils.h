// The platform's small text routines, byte-wise as the platform's own are: blanks and control
// characters (bytes up to 0x20) are trimmed, only ASCII letters change case, so double-byte
// characters pass untouched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace znp {

std::string Trim(std::string_view text);
// Trim without a copy: the part of Text between its leading and trailing blanks.
std::string_view TrimView(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

// The 64-bit FNV-1a hash of the bytes: stable across processes, machines and versions, for names
// turned into numbers and for checksums kept in files.
inline std::uint64_t Fnv1a64(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

}  // namespace znp
