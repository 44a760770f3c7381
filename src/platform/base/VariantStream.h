// A lossless byte form of a variant, for keeping variants in files and databases and passing
// them between processes: every type, every bound and every level of nesting comes back exactly
// as it went in, byte texts as their bytes and wide texts as their UTF-16 code units.
//
// Layout (all numbers little-endian):
//   stream   = "KVV1" value
//   value    = type:u16 payload          type is the VarType code
//   Empty, Null                          no payload
//   Integer                              i32
//   Int64                                i64
//   Double, Date                         the 8 bytes of the IEEE double (NaN and -0 kept)
//   Boolean                              u8, 0 or 1
//   String (byte text)                   length:u32, the bytes
//   OleStr (wide text)                   count:u32, count UTF-16 code units of 2 bytes each
//   Array                                dims:u8 (1 or 2), per dimension low:i32 high:i32,
//                                        then the elements in row-major order (last index fastest)
// An automation object has no byte form: writing one raises EVariantStreamError.
//
// Reading checks everything: the mark, every type code, lengths against the bytes left, bounds
// (high >= low - 1, at most Variant::MaxArrayElements elements), nesting (at most
// kMaxVariantDepth levels of arrays) and that no byte is left over. Bad input raises
// EVariantStreamError naming what is wrong and where; it never reads outside the input.
#pragma once

#include <string>
#include <string_view>

#include "Kvtr42C/Exception.h"
#include "Kvtr42C/Variant.h"

namespace znp {

class EVariantStreamError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr int kMaxVariantDepth = 64;

std::string WriteVariant(const Variant& value);
Variant ReadVariant(std::string_view bytes);
// The same, refusing input whose arrays hold more than MaxElements elements in all (at every level
// together): a reader of untrusted bytes bounds what it builds, as an element of two bytes becomes
// a variant of about a hundred.
Variant ReadVariant(std::string_view bytes, std::int64_t maxElements);

}  // namespace znp
