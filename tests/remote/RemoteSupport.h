// What the tests of the remote application server share: an echo class to serve, a server on a
// loopback address of its own, and a bare HTTP exchange for requests no proper client would send.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AppServer.h"
#include "Kvtr42C/Exception.h"
#include "RemoteConnector.h"
#include "RemoteWire.h"
#include "platform/ClassRegistry.h"
#include "platform/DispatchObject.h"

namespace znp::test {

inline constexpr const char* kEchoClass = "ZnpTest.Echo";
inline constexpr const char* kServerAddress = "127.0.0.2";
inline constexpr const char* kUser = "kv-remote";
inline constexpr const char* kSecret = "s3cret:密码 x";

// Counts what reached it across every session; each session has its own object.
struct EchoCounters {
    std::atomic<int> Calls{0};
    std::atomic<int> SlowDone{0};
    std::atomic<int> Jobs{0};
    std::mutex Mutex;
    std::vector<std::string> Statuses;  // "job=status" as UpdateStatus1 got them
};

class EchoObject : public DispatchObject {
public:
    explicit EchoObject(EchoCounters& counters) : counters_(counters) {
        // Swaps its two by-reference arguments.
        Method("Swap", 2, [this](std::vector<Variant>& args) {
            ++counters_.Calls;
            std::swap(args[0], args[1]);
            return Variant("swapped");
        });
        Method("Fail", 0, [this](std::vector<Variant>&) -> Variant {
            ++counters_.Calls;
            throw EOleError("工作编号不存在: 00000042");
        });
        Method("Slow", 1, [this](std::vector<Variant>& args) {
            std::this_thread::sleep_for(std::chrono::milliseconds(args[0].AsInteger()));
            ++counters_.SlowDone;
            return Variant();
        });
        Method("Myself", 0, [this](std::vector<Variant>&) { return Variant(AutomationRef(self_.lock())); });
        Method("Echo", 1, [](std::vector<Variant>& args) { return args[0]; });
        Property("Remembered", [this] { return remembered_; }, [this](const Variant& v) { remembered_ = v; });
        // A job registry as the report server keeps one: Request1 answers a new number (or
        // "ERROR" for a package "bad"), UpdateStatus1 records a status of a job.
        Method("Request1", 2, [this](std::vector<Variant>& args) -> Variant {
            if (VarToStr(args[0]) == "bad") return Variant("ERROR");
            return Variant("J" + std::to_string(10000000 + ++counters_.Jobs));
        });
        Method("UpdateStatus1", 3, [this](std::vector<Variant>& args) {
            std::lock_guard lock(counters_.Mutex);
            counters_.Statuses.push_back(VarToStr(args[0]) + "=" + VarToStr(args[1]));
            return Variant();
        });
    }
    std::weak_ptr<EchoObject> self_;

private:
    EchoCounters& counters_;
    Variant remembered_;
};

// Registers the echo class for the life of the object.
class ScopedEchoClass {
public:
    ScopedEchoClass() {
        RegisterAutomationClass(kEchoClass, [this] {
            auto object = std::make_shared<EchoObject>(Counters);
            object->self_ = object;
            return AutomationRef(object);
        });
    }
    ~ScopedEchoClass() { UnregisterAutomationClass(kEchoClass); }
    EchoCounters Counters;
};

inline remote::AppServerSettings ServerSettings(std::vector<std::string> classes, int port = 0) {
    remote::AppServerSettings settings;
    settings.Address = kServerAddress;
    settings.Port = port;
    settings.User = kUser;
    settings.Secret = kSecret;
    settings.Classes = std::move(classes);
    settings.Threads = 8;
    return settings;
}

inline remote::ClientSettings GoodCredentials() { return {kUser, kSecret, ""}; }

// One request over a socket of its own, closed after the answer: the status and the body.
struct RawAnswer {
    int Status = 0;
    std::string Body;
};

inline int ConnectTo(const char* address, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The HTTP text of a POST; Authorization empty: none.
inline std::string HttpPost(const std::string& path, const std::string& body, const std::string& authorization,
                            const std::string& session = "") {
    std::string text = "POST " + path + " HTTP/1.1\r\nHost: " + kServerAddress + "\r\nConnection: close\r\n" +
                       "Content-Type: " + remote::kContentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    if (!authorization.empty()) text += "Authorization: " + authorization + "\r\n";
    if (!session.empty()) text += std::string(remote::kSessionHeader) + ": " + session + "\r\n";
    return text + "\r\n" + body;
}

inline RawAnswer Exchange(int port, const std::string& request) {
    RawAnswer answer;
    const int fd = ConnectTo(kServerAddress, port);
    if (fd < 0) return answer;
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    if (text.compare(0, 9, "HTTP/1.1 ") == 0) answer.Status = std::stoi(text.substr(9, 3));
    const std::size_t end = text.find("\r\n\r\n");
    if (end != std::string::npos) answer.Body = text.substr(end + 4);
    return answer;
}

// A signed request as a proper client makes it.
inline std::string Signed(const std::string& path, const std::string& body, const std::string& session,
                          std::uint64_t sequence, const std::string& user = kUser,
                          const std::string& secret = kSecret) {
    return HttpPost(path, body,
                    remote::SignRequest(user, secret, path, session, static_cast<std::int64_t>(std::time(nullptr)),
                                        sequence, body),
                    session);
}

// The body of an open as the connector makes it, with a fresh nonce and key; the key pair and nonce
// come back for deriving the session's key.
struct OpenParts {
    std::string Body, Nonce;
    remote::SessionKeyPair Pair;
};
inline OpenParts OpenBody(const std::string& className) {
    OpenParts parts;
    parts.Pair = remote::NewSessionKeyPair();
    parts.Nonce = remote::RandomHex(16);
    parts.Body = remote::EncodeOpen({className, parts.Nonce, parts.Pair.Public});
    return parts;
}

// A session opened by hand: its id and the key its calls are signed under.
struct HandSession {
    int Status = 0;
    std::string Id, Key;
    std::string Request;  // the open as it went on the wire, for replaying it
};

inline HandSession OpenByHand(int port, const std::string& className = kEchoClass) {
    HandSession session;
    const OpenParts parts = OpenBody(className);
    session.Request = Signed(remote::kOpenPath, parts.Body, "", 1);
    const RawAnswer answer = Exchange(port, session.Request);
    session.Status = answer.Status;
    if (answer.Status != 200) return session;
    std::string serverKey;
    remote::DecodeOpened(answer.Body, session.Id, serverKey);
    session.Key = remote::SessionKey(kSecret, parts.Pair, serverKey, parts.Nonce, session.Id, parts.Pair.Public, serverKey);
    return session;
}

// A call of a session opened by hand, signed under its key.
inline std::string SignedCall(const HandSession& session, const std::string& body, std::uint64_t sequence,
                              const std::string& path = remote::kCallPath) {
    return Signed(path, body, session.Id, sequence, kUser, session.Key);
}

}  // namespace znp::test
