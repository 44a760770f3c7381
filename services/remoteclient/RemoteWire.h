// The wire between a remote client and the application server (kvtr42-appserver): HTTP/1.1
// requests whose bodies are variants in their byte form (platform/VariantStream.h).
//
//   POST /znp/v1/open   body [ClassName, Nonce, ClientKey] answer: [SessionId, ServerKey]
//       Nonce: 32 hex digits the client never uses again; ClientKey, ServerKey: X25519 public keys
//       (64 hex digits) of keys made for this session only. Both sides derive the session key
//       (SessionKey) from the shared secret and the two keys' agreement; every call of the session is
//       signed under the session key, so a session is bound to the client that opened it.
//   POST /znp/v1/call   body [Op, Name, Args, Value]      answer: [Result, Args]
//       Op 1 calls method Name with Args (an array, or Empty for none), 2 reads property Name,
//       3 writes Value to property Name. Args come back as the object left them, so by-reference
//       arguments are written back on the client.
//
// Every request carries "Content-Type: application/x-znp-variant", the session in
// "X-Znp-Session" (calls only) and its credentials in "Authorization" (see SignRequest): the
// secret itself never crosses the wire. Answers: 200 with the answer above; otherwise the body is
// the variant form of a byte text saying what went wrong — 400 a body that is no request, 401
// refused credentials (always the same text), 403 a call on a job the session did not register,
// 404 an unknown path, 410 a session the server does not know (it was restarted or the session
// expired), 413 a body over kMaxBodyBytes, 431 a head over its limits, 500 an error raised by the
// object (its own text), 503 too many sessions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Kvtr42C/Exception.h"
#include "Kvtr42C/Variant.h"

namespace znp::remote {

inline constexpr const char* kOpenPath = "/znp/v1/open";
inline constexpr const char* kCallPath = "/znp/v1/call";
inline constexpr const char* kContentType = "application/x-znp-variant";
inline constexpr const char* kSessionHeader = "X-Znp-Session";
inline constexpr const char* kAuthScheme = "ZNP-HMAC-SHA256";
inline constexpr const char* kRefusalText = "Access denied";
inline constexpr std::size_t kMaxBodyBytes = 16u << 20;
// The most array elements (every level together) the server builds from one request body: an
// element of two bytes on the wire is a variant of about a hundred in memory.
inline constexpr std::int64_t kMaxBodyElements = std::int64_t{1} << 18;
// How far the clocks of client and server may differ before a signature counts as stale.
inline constexpr std::int64_t kMaxClockSkewSeconds = 300;

enum class CallOp { Invoke = 1, Get = 2, Set = 3 };

// A request or answer body that cannot be read.
class EWireError : public Exception {
public:
    using Exception::Exception;
};

struct CallRequest {
    CallOp Op = CallOp::Invoke;
    std::string Name;
    std::vector<Variant> Args;
    Variant Value;
};

std::string EncodeCall(const CallRequest& call);
// Reads a call as the server does: at most kMaxBodyElements elements.
CallRequest DecodeCall(std::string_view body);

struct OpenRequest {
    std::string ClassName;
    std::string Nonce;      // 32 hex digits
    std::string ClientKey;  // 64 hex digits
};
std::string EncodeOpen(const OpenRequest& open);
OpenRequest DecodeOpen(std::string_view body);
std::string EncodeOpened(const std::string& session, const std::string& serverKey);
void DecodeOpened(std::string_view body, std::string& session, std::string& serverKey);

// A key pair of X25519 made for one session.
struct SessionKeyPair {
    std::string Private;  // 32 raw bytes
    std::string Public;   // 64 hex digits
};
SessionKeyPair NewSessionKeyPair();
// The key a session's calls are signed under (64 hex digits): HMAC-SHA256 under the shared secret
// of the two keys' agreement, the nonce, the session and both public keys. Raises EWireError for a
// peer key that is no key.
std::string SessionKey(const std::string& secret, const SessionKeyPair& mine, const std::string& peerPublic,
                       const std::string& nonce, const std::string& session, const std::string& clientPublic,
                       const std::string& serverPublic);
std::string EncodeAnswer(const Variant& result, const std::vector<Variant>& args);
// Result and the arguments as the object left them; Args must have as many as were sent.
Variant DecodeAnswer(std::string_view body, std::vector<Variant>& args);
std::string EncodeText(const std::string& text);
// The text of an error answer; a body that is no text gives a description of the status.
std::string DecodeText(std::string_view body, int status);

// Credentials: the client signs every request with HMAC-SHA256 under the shared secret over
// the method, path, user, session, time, sequence number and the SHA-256 of the body.
// The header: ZNP-HMAC-SHA256 user=<hex of user>,ts=<unix seconds>,seq=<n>,mac=<hex>.
struct Signature {
    std::string User;
    std::int64_t Time = 0;
    std::uint64_t Sequence = 0;
    std::string Mac;  // lower-case hexadecimal
};

std::string ComputeMac(const std::string& secret, const std::string& path, const std::string& user,
                       const std::string& session, std::int64_t time, std::uint64_t sequence,
                       std::string_view body);
std::string SignRequest(const std::string& user, const std::string& secret, const std::string& path,
                        const std::string& session, std::int64_t time, std::uint64_t sequence,
                        std::string_view body);
// False for a header that is not of the scheme or not well formed.
bool ParseSignature(const std::string& header, Signature& signature);
// Compares two texts in time that depends on their lengths only.
bool SameSecretText(const std::string& a, const std::string& b);

std::string HexOf(std::string_view bytes);
std::string RandomHex(std::size_t bytes);

}  // namespace znp::remote
