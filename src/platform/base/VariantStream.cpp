/*
 * Turns a Variant into bytes and back. WriteVariant puts a four-byte mark before one value;
 * ReadVariant checks the mark, reads exactly one value and refuses any byte after it. Each value
 * is a 16-bit code holding the VarType's number, then its payload. Numbers are fixed-size, lowest
 * byte first. Texts are a 32-bit length and their bytes or 16-bit units. Arrays are a dimension
 * count, 32-bit bounds, then items row by row, each a value of its own. Writer and Reader mirror
 * each other field by field, so a change to one needs the same change to the other.
 */
#include "platform/VariantStream.h"

#include <cstdint>
#include <cstring>

namespace znp {

namespace {

constexpr char kMark[4] = {'K', 'V', 'V', '1'};

class Writer {
public:
    std::string Out;

    template <typename T>
    void Number(T value) {
        std::uint64_t bits = 0;
        static_assert(sizeof(T) <= sizeof bits);
        // The value's bits are copied and sizeof(T) bytes emitted, lowest first; a double goes out
        // as its bit pattern, so -0 and NaN payloads survive.
        std::memcpy(&bits, &value, sizeof value);
        for (std::size_t i = 0; i < sizeof value; ++i) Out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }

    void Value(const Variant& v, int depth) {
        Number(static_cast<std::uint16_t>(v.Type()));
        switch (v.Type()) {
            case VarType::Empty:
            case VarType::Null: return;
            // Each payload is taken through the conversion of the variant's own type, so nothing
            // changes on the way out.
            case VarType::Integer: Number(static_cast<std::int32_t>(v.AsInteger())); return;
            case VarType::Int64: Number(static_cast<std::int64_t>(v.AsInt64())); return;
            case VarType::Double: Number(v.AsDouble()); return;
            case VarType::Date: Number(v.AsDate()); return;
            case VarType::Boolean: Number(static_cast<std::uint8_t>(v.AsBoolean() ? 1 : 0)); return;
            case VarType::String: {
                const std::string text = v.AsString();
                Length(text.size());
                Out += text;
                return;
            }
            case VarType::OleStr: {
                const std::u16string text = v.AsWide();
                Length(text.size());
                for (char16_t c : text) Number(static_cast<std::uint16_t>(c));
                return;
            }
            case VarType::Array: {
                // A top-level array has depth 0, so arrays nested kMaxVariantDepth levels are
                // written and a deeper one raises; the Reader applies the same limit.
                if (depth >= kMaxVariantDepth)
                    throw EVariantStreamError("Arrays nested deeper than " + std::to_string(kMaxVariantDepth) + " levels");
                const VariantArray& array = v.ArrayData();
                Number(static_cast<std::uint8_t>(array.Bounds.size()));
                for (const ArrayBound& b : array.Bounds) {
                    Number(static_cast<std::int32_t>(b.Low));
                    Number(static_cast<std::int32_t>(b.High));
                }
                // Items go out in ArrayData order, row by row for two dimensions, which the
                // Reader's loops rely on.
                for (const Variant& item : array.Items) Value(item, depth + 1);
                return;
            }
            // An object has no byte form; the Reader would report its code as an unknown type.
            case VarType::Dispatch: throw EVariantStreamError("An automation object cannot be written as bytes");
        }
        throw EVariantStreamError("Variant of unknown type " + std::to_string(static_cast<int>(v.Type())));
    }

private:
    void Length(std::size_t n) {
        // The length field is 32 bits, so a longer text raises instead of being cut.
        if (n > 0xFFFFFFFFu) throw EVariantStreamError("Text longer than 4 GiB");
        Number(static_cast<std::uint32_t>(n));
    }
};

class Reader {
public:
    Reader(std::string_view in, std::int64_t maxElements)
        : in_(in), elementsLeft_(maxElements) {}

    bool AtEnd() const { return pos_ == in_.size(); }
    std::size_t Pos() const { return pos_; }

    template <typename T>
    T Number(const char* what) {
        // The value is rebuilt from bytes lowest first, the reverse of Writer::Number.
        Need(sizeof(T), what);
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(in_[pos_ + i])) << (8 * i);
        pos_ += sizeof(T);
        T value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Returns a view into the input that lives only as long as the input; the String case copies
    // it.
    std::string_view Bytes(std::size_t n, const char* what) {
        Need(n, what);
        std::string_view bytes = in_.substr(pos_, n);
        pos_ += n;
        return bytes;
    }

    Variant Value(int depth) {
        // at is the offset of the type code and is reported by every failure of this value.
        const std::size_t at = pos_;
        const auto type = static_cast<VarType>(Number<std::uint16_t>("type"));
        switch (type) {
            case VarType::Empty: return Variant();
            case VarType::Null: return Variant::Null();
            case VarType::Integer: return Variant(static_cast<int>(Number<std::int32_t>("integer")));
            case VarType::Int64: return Variant(static_cast<std::int64_t>(Number<std::int64_t>("64-bit integer")));
            case VarType::Double: return Variant(Number<double>("double"));
            case VarType::Date: return Variant::FromDate(Number<double>("date"));
            case VarType::Boolean: {
                const auto b = Number<std::uint8_t>("Boolean");
                // Only 0 and 1, the two bytes the Writer emits, are taken.
                if (b > 1) Fail("Boolean of value " + std::to_string(b), at);
                return Variant(b == 1);
            }
            case VarType::String: {
                const auto n = Number<std::uint32_t>("text length");
                // Bytes checks the length against the rest of the input before the string is made,
                // so a false length cannot allocate.
                return Variant(std::string(Bytes(n, "text")));
            }
            case VarType::OleStr: {
                const auto n = Number<std::uint32_t>("wide text length");
                // Two bytes per unit: the count is checked against what remains before reserve, so
                // a false count cannot make a large allocation.
                if (n > (in_.size() - pos_) / 2) Fail("wide text longer than the input", at);
                std::u16string text;
                text.reserve(n);
                for (std::uint32_t i = 0; i < n; ++i) text.push_back(static_cast<char16_t>(Number<std::uint16_t>("wide text")));
                return Variant(std::move(text));
            }
            case VarType::Array: return Array(depth, at);
            default: break;
        }
        // Dispatch and any code outside the enum end here.
        Fail("unknown type code " + std::to_string(static_cast<int>(type)), at);
    }

    [[noreturn]] void Fail(const std::string& what, std::size_t at) const {
        throw EVariantStreamError("Stored variant: " + what + " at byte " + std::to_string(at));
    }

private:
    std::string_view in_;
    std::size_t pos_ = 0;
    std::int64_t elementsLeft_;

    void Need(std::size_t n, const char* what) const {
        // Compared with what remains, so pos_ + n cannot overflow.
        if (n > in_.size() - pos_) Fail(std::string("input ends inside a ") + what, pos_);
    }

    Variant Array(int depth, std::size_t at) {
        if (depth >= kMaxVariantDepth) Fail("arrays nested deeper than " + std::to_string(kMaxVariantDepth) + " levels", at);
        const auto dims = Number<std::uint8_t>("array dimension count");
        // The Writer only writes 1 or 2, the dimension counts Variant::Array takes.
        if (dims != 1 && dims != 2) Fail("array of " + std::to_string(dims) + " dimensions", at);
        std::vector<ArrayBound> bounds;
        std::int64_t count = 1;
        for (int d = 0; d < dims; ++d) {
            ArrayBound b;
            b.Low = Number<std::int32_t>("array bound");
            b.High = Number<std::int32_t>("array bound");
            if (b.Count() < 0 || b.Count() > Variant::MaxArrayElements)
                Fail("array bounds " + std::to_string(b.Low) + ".." + std::to_string(b.High), at);
            count *= b.Count();
            bounds.push_back(b);
        }
        // Every element takes at least its two type bytes: a count the input cannot hold is
        // refused before anything is allocated for it.
        if (count > Variant::MaxArrayElements || count > static_cast<std::int64_t>((in_.size() - pos_) / 2))
            Fail("array of " + std::to_string(count) + " elements", at);
        // elementsLeft_ is one budget for the whole read, shared by all nested arrays, so
        // maxElements bounds the total items and not each array's.
        if (count > elementsLeft_) Fail("more array elements than the reader takes", at);
        elementsLeft_ -= count;
        Variant array;
        try {
            array = Variant::Array(bounds);
        } catch (const EVariantError& e) {
            // Variant::Array's own refusal becomes a stream error carrying the offset.
            Fail(std::string("array the variant refuses (") + e.what() + ")", at);
        }
        if (dims == 1) {
            // The loops run in 64 bits, so i <= High still ends with High = INT_MAX; items are
            // read in the order the Writer wrote them.
            for (std::int64_t i = bounds[0].Low; i <= bounds[0].High; ++i) array[static_cast<int>(i)] = Value(depth + 1);
        } else {
            for (std::int64_t i = bounds[0].Low; i <= bounds[0].High; ++i)
                for (std::int64_t j = bounds[1].Low; j <= bounds[1].High; ++j)
                    array.At(static_cast<int>(i), static_cast<int>(j)) = Value(depth + 1);
        }
        return array;
    }
};

}  // namespace

std::string WriteVariant(const Variant& value) {
    Writer writer;
    writer.Out.assign(kMark, sizeof kMark);
    writer.Value(value, 0);
    return std::move(writer.Out);
}

// No element budget beyond the input's size and MaxArrayElements.
Variant ReadVariant(std::string_view bytes) { return ReadVariant(bytes, INT64_MAX); }

Variant ReadVariant(std::string_view bytes, std::int64_t maxElements) {
    Reader reader(bytes, maxElements);
    // An input shorter than the mark fails inside Bytes before the comparison.
    if (reader.Bytes(sizeof kMark, "mark") != std::string_view(kMark, sizeof kMark))
        reader.Fail("no stored-variant mark", 0);
    Variant value = reader.Value(0);
    // Trailing bytes make the whole input refused instead of being ignored.
    if (!reader.AtEnd()) reader.Fail("bytes after the value", reader.Pos());
    return value;
}

}  // namespace znp
