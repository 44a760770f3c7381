/*
 * Encodes and decodes the bodies of the client–server wire and makes the cryptographic pieces
 * around them: session key pairs, session keys, request MACs and signature headers. Every body is
 * a variant array written by WriteVariant; each decoder reads it back through Elements, which
 * demands a one-dimensional array of a fixed count and moves the elements out, then checks their
 * types and formats and raises EWireError. The client calls NewSessionKeyPair and RandomHex before
 * EncodeOpen, then SessionKey after DecodeOpened, and signs each request with SignRequest;
 * ParseSignature and SameSecretText serve the checking side.
 */
#include "RemoteWire.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <charconv>

#include "platform/VariantStream.h"

namespace znp::remote {

namespace {

// No arguments travel as an Empty variant, not as an array of none; ArgsOf turns Empty back into
// an empty vector, so both ends agree.
Variant ArgsArray(const std::vector<Variant>& args) {
    return args.empty() ? Variant() : Variant::ArrayOf(args);
}

// The elements are moved out, never copied: a copy of a large argument list would double what the
// request costs.
std::vector<Variant> ArgsOf(Variant& value, const char* what) {
    std::vector<Variant> args;
    if (value.IsEmpty()) return args;
    // The bounds may start anywhere: LowBound 1 and HighBound 3 reserve and move 3 elements.
    if (!value.IsArray() || value.DimCount() != 1) throw EWireError(std::string(what) + ": the arguments are no list");
    args.reserve(static_cast<std::size_t>(value.HighBound() - value.LowBound() + 1));
    for (int i = value.LowBound(); i <= value.HighBound(); ++i) args.push_back(std::move(value[i]));
    return args;
}

// The elements of a one-dimensional array of exactly Count elements.
std::vector<Variant> Elements(std::string_view body, std::size_t count, const char* what,
                              std::int64_t maxElements = Variant::MaxArrayElements) {
    Variant value;
    try {
        // maxElements caps what ReadVariant builds: DecodeCall passes kMaxBodyElements, the open
        // bodies 16, answers the Variant default; any reading Exception becomes EWireError under
        // the caller's label.
        value = ReadVariant(body, maxElements);
    } catch (const Exception& e) {
        throw EWireError(std::string(what) + ": " + e.what());
    }
    // With count 3, bounds 0..2 pass and bounds 0..3 are refused.
    if (!value.IsArray() || value.DimCount() != 1 || value.HighBound() - value.LowBound() + 1 != static_cast<int>(count))
        throw EWireError(std::string(what) + ": not a list of " + std::to_string(count) + " elements");
    std::vector<Variant> items;
    for (int i = value.LowBound(); i <= value.HighBound(); ++i) items.push_back(std::move(value[i]));
    return items;
}

// A value that cannot be written raises EOleError rather than EWireError, naming what could not be
// sent.
std::string Write(const Variant& value, const char* what) {
    try {
        return WriteVariant(value);
    } catch (const Exception& e) {
        throw EOleError(std::string(what) + " cannot cross to the application server: " + e.what());
    }
}

}  // namespace

namespace {

bool FromHex(std::string_view hex, std::string& bytes) {
    // Odd lengths are refused; each pair becomes one byte, "4f" giving 0x4F, in upper or lower
    // case. On a failure, bytes may already hold some output.
    if (hex.size() % 2) return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // The end check refuses a pair whose second character is no digit: in "4g" from_chars
        // stops after "4".
        if (error != std::errc() || end != hex.data() + i + 2) return false;
        bytes += static_cast<char>(value);
    }
    return true;
}

template <class T>
bool Number(std::string_view text, T& value) {
    // The whole text must be the number: "12x", an empty text or a value out of T's range give
    // false.
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string EncodeCall(const CallRequest& call) {
    // The positions Op, Name, Args, Value are what DecodeCall reads back by index.
    return Write(Variant::ArrayOf({Variant(static_cast<int>(call.Op)), Variant(call.Name), ArgsArray(call.Args), call.Value}),
                 "The call");
}

CallRequest DecodeCall(std::string_view body) {
    std::vector<Variant> items = Elements(body, 4, "call", kMaxBodyElements);
    CallRequest call;
    // Only an Integer from 1 to 3 is accepted, the values of CallOp.
    if (items[0].Type() != VarType::Integer || items[0].AsInteger() < 1 || items[0].AsInteger() > 3)
        throw EWireError("call: unknown operation");
    call.Op = static_cast<CallOp>(items[0].AsInteger());
    if (items[1].Type() != VarType::String || items[1].AsString().empty()) throw EWireError("call: no name");
    call.Name = items[1].AsString();
    call.Args = ArgsOf(items[2], "call");
    call.Value = std::move(items[3]);
    return call;
}

namespace {

// Lower-case digits only, the form HexOf writes; FromHex also takes upper case.
bool HexDigits(const std::string& text, std::size_t count) {
    return text.size() == count && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

std::string EncodeOpen(const OpenRequest& open) {
    return WriteVariant(Variant::ArrayOf({Variant(open.ClassName), Variant(open.Nonce), Variant(open.ClientKey)}));
}

OpenRequest DecodeOpen(std::string_view body) {
    std::vector<Variant> items;
    try {
        // Any shape error, including more than 16 elements, is reported with this one text.
        items = Elements(body, 3, "open", 16);
    } catch (const EWireError&) {
        throw EWireError("open: not a list of class name, nonce and key (a client of an older version?)");
    }
    for (const Variant& item : items)
        if (item.Type() != VarType::String) throw EWireError("open: not a list of three texts");
    OpenRequest open{items[0].AsString(), items[1].AsString(), items[2].AsString()};
    if (!HexDigits(open.Nonce, 32)) throw EWireError("open: the nonce is not 32 hexadecimal digits");
    if (!HexDigits(open.ClientKey, 64)) throw EWireError("open: the key is not 64 hexadecimal digits");
    return open;
}

std::string EncodeOpened(const std::string& session, const std::string& serverKey) {
    return WriteVariant(Variant::ArrayOf({Variant(session), Variant(serverKey)}));
}

void DecodeOpened(std::string_view body, std::string& session, std::string& serverKey) {
    // The server key must be 64 lower-case hex digits here; its decoding and agreement checks come
    // later in SessionKey.
    std::vector<Variant> items = Elements(body, 2, "opened", 16);
    if (items[0].Type() != VarType::String || items[1].Type() != VarType::String || !HexDigits(items[1].AsString(), 64))
        throw EWireError("opened: not a session and a key");
    session = items[0].AsString();
    serverKey = items[1].AsString();
}

SessionKeyPair NewSessionKeyPair() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
    if (!key) throw Exception("no key for a session");
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    SessionKeyPair pair;
    // If either raw key cannot be had, Public stays empty and the check after cleanup raises the
    // exception.
    if (EVP_PKEY_get_raw_private_key(key, raw, &length) == 1 && length == 32) {
        pair.Private.assign(reinterpret_cast<const char*>(raw), 32);
        length = sizeof raw;
        if (EVP_PKEY_get_raw_public_key(key, raw, &length) == 1 && length == 32)
            pair.Public = HexOf(std::string_view(reinterpret_cast<const char*>(raw), 32));
    }
    // The private bytes are wiped from the stack buffer before returning.
    OPENSSL_cleanse(raw, sizeof raw);
    EVP_PKEY_free(key);
    if (pair.Public.empty()) throw Exception("no key for a session");
    return pair;
}

std::string SessionKey(const std::string& secret, const SessionKeyPair& mine, const std::string& peerPublic,
                       const std::string& nonce, const std::string& session, const std::string& clientPublic,
                       const std::string& serverPublic) {
    std::string peerRaw;
    // The peer key must be 64 hex digits, that is 32 raw bytes.
    if (peerPublic.size() != 64 || !FromHex(peerPublic, peerRaw)) throw EWireError("the peer's session key is no key");
    EVP_PKEY* own = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(mine.Private.data()), mine.Private.size());
    EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(peerRaw.data()), peerRaw.size());
    EVP_PKEY_CTX* context = own ? EVP_PKEY_CTX_new(own, nullptr) : nullptr;
    unsigned char shared[32];
    std::size_t length = sizeof shared;
    // A peer key of small order gives an agreement of zeros, which the derivation refuses.
    const bool agreed = context && peer && EVP_PKEY_derive_init(context) == 1 && EVP_PKEY_derive_set_peer(context, peer) == 1 &&
                        EVP_PKEY_derive(context, shared, &length) == 1 && length == sizeof shared;
    // All OpenSSL objects are freed before the outcome is checked, so a failed agreement leaks
    // none.
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(peer);
    EVP_PKEY_free(own);
    if (!agreed) throw EWireError("the peer's session key is no key");
    // Both sides must join the same fields in the same order, clientPublic before serverPublic
    // whichever key is their own, or the two keys differ.
    const std::string message = "znp-session-key\n" + HexOf(std::string_view(reinterpret_cast<const char*>(shared), sizeof shared)) +
                                "\n" + nonce + "\n" + session + "\n" + clientPublic + "\n" + serverPublic;
    OPENSSL_cleanse(shared, sizeof shared);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), mac, &macLength);
    // SHA-256 gives 32 bytes, so the session key is 64 hex digits.
    return HexOf(std::string_view(reinterpret_cast<const char*>(mac), macLength));
}

std::string EncodeAnswer(const Variant& result, const std::vector<Variant>& args) {
    return Write(Variant::ArrayOf({result, ArgsArray(args)}), "The answer");
}

Variant DecodeAnswer(std::string_view body, std::vector<Variant>& args) {
    // No cap is passed here, so the Variant default limit applies.
    std::vector<Variant> items = Elements(body, 2, "answer");
    std::vector<Variant> returned = ArgsOf(items[1], "answer");
    // args arrives sized as the call's arguments (RemoteProxy::Call sizes it so); a different
    // count is refused and args is then left untouched.
    if (returned.size() != args.size()) throw EWireError("answer: the arguments came back in another number");
    args = std::move(returned);
    // The result is copied out of items while the arguments were moved.
    return items[0];
}

std::string EncodeText(const std::string& text) { return WriteVariant(Variant(text)); }

std::string DecodeText(std::string_view body, int status) {
    try {
        const Variant text = ReadVariant(body);
        if (text.Type() == VarType::String) return text.AsString();
    } catch (const Exception&) {
    }
    return "the application server answered with status " + std::to_string(status);
}

// Two lower-case digits per byte, high nibble first: 0xA7 becomes "a7".
std::string HexOf(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// count is in bytes: RandomHex(16) gives the 32 digits DecodeOpen demands of a nonce.
std::string RandomHex(std::size_t count) {
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
        throw Exception("no random numbers for a session");
    return HexOf(bytes);
}

std::string ComputeMac(const std::string& secret, const std::string& path, const std::string& user,
                       const std::string& session, std::int64_t time, std::uint64_t sequence,
                       std::string_view body) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // Only the body's digest enters the message, so its length does not depend on the body's size.
    SHA256(reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest);
    // The user is written in hex so that a newline in the name cannot shift the later fields;
    // signer and checker must build this text identically.
    const std::string message = "POST\n" + path + "\n" + HexOf(user) + "\n" + session + "\n" + std::to_string(time) +
                                "\n" + std::to_string(sequence) + "\n" +
                                HexOf(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length);
    return HexOf(std::string_view(reinterpret_cast<const char*>(mac), length));
}

std::string SignRequest(const std::string& user, const std::string& secret, const std::string& path,
                        const std::string& session, std::int64_t time, std::uint64_t sequence,
                        std::string_view body) {
    // For example "ZNP-HMAC-SHA256 user=616263,ts=1700000000,seq=5,mac=<64 hex digits>" for user
    // "abc"; ParseSignature reads these four parts back.
    return std::string(kAuthScheme) + " user=" + HexOf(user) + ",ts=" + std::to_string(time) +
           ",seq=" + std::to_string(sequence) + ",mac=" + ComputeMac(secret, path, user, session, time, sequence, body);
}


bool ParseSignature(const std::string& header, Signature& signature) {
    const std::string prefix = std::string(kAuthScheme) + " ";
    // Headers over 1024 bytes or of another scheme are refused at once.
    if (header.size() > 1024 || header.compare(0, prefix.size(), prefix) != 0) return false;
    std::string_view rest(header);
    rest.remove_prefix(prefix.size());
    bool user = false, time = false, sequence = false, mac = false;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view part = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const std::size_t equals = part.find('=');
        // A part without '=' or with an unknown key fails the whole header.
        if (equals == std::string_view::npos) return false;
        const std::string_view key = part.substr(0, equals), value = part.substr(equals + 1);
        // A key given twice keeps its last value and last validity flag.
        if (key == "user") user = FromHex(value, signature.User);
        else if (key == "ts") time = Number(value, signature.Time);
        else if (key == "seq") sequence = Number(value, signature.Sequence);
        else if (key == "mac") {
            std::string bytes;
            // The mac must be 64 hex digits but is kept as the text received, for comparison with
            // ComputeMac's lower-case output.
            mac = value.size() == 64 && FromHex(value, bytes);
            signature.Mac = std::string(value);
        } else return false;
    }
    // All four parts must be present and valid; a header with nothing after the scheme gives
    // false.
    return user && time && sequence && mac;
}

bool SameSecretText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Texts of equal length are compared by CRYPTO_memcmp, whose time does not depend on where
    // they differ.
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace znp::remote
