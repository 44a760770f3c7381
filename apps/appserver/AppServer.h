// The application server: serves automation objects of this machine's class registry to remote
// clients over HTTP/1.1 (the wire of services/remoteclient/RemoteWire.h).
//
// A client opens a session of a served class ("ReportCounterS.dmReportCounter"); the server
// creates the object through the class registry, as a client on the server's own machine would,
// and keeps it for that session, so what the object remembers between calls (the schemes chosen
// with LoadTable, the last error) stays the client's own. The calls of one session run one at a
// time; sessions run side by side on the thread pool. A call runs to its end even when its client
// has gone, so nothing a call did is lost. Sessions idle longer than SessionIdleSeconds end.
//
// Only signed requests with the configured user and secret are served; every refusal gives the
// same text. The log names the peer and the reason of a refusal, never the secret. An open carries
// a nonce that is refused the second time; the session's calls are signed under a key agreed at
// the open, so no other client can call in it. A client may change only the jobs its session
// registered. Requests reach the handlers only whole and within their limits (services/httpfront).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Kvtr42C/Variant.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace znp::http {
class FrontServer;
}

namespace znp::remote {

struct AppServerSettings {
    std::string Address = "0.0.0.0";
    int Port = 211;  // 0: any free port (see AppServer::Bind)
    std::string User;
    std::string Secret;
    std::string Certificate;  // both set: HTTPS
    std::string PrivateKey;
    std::vector<std::string> Classes{"ReportCounterS.dmReportCounter"};
    int Threads = 64;
    int SessionIdleSeconds = 1800;
    std::size_t MaxSessions = 4096;
    // Calls whose text answer is the number of a job the session registered ("ERROR": none), and
    // calls that change the job their first argument names: a session may change only its own.
    std::vector<std::string> RegisteringCalls{"Request", "Request1"};
    std::vector<std::string> JobChangingCalls{"UpdateStatus1"};
    // Calls that may wait (their last argument: the longest wait in seconds). At most a quarter
    // of the workers wait at once; a waiting call beyond that is answered without waiting, so
    // waiting clients never take the workers every other call needs.
    std::vector<std::string> WaitingCalls{"WaitNotices"};
    // Opens seen within the time a signature is good for; beyond, opens are refused (503).
    std::size_t MaxRememberedNonces = 1u << 16;
};

// The settings of this machine: address and port of the first server of the client settings'
// server list; user, secret (scrambled), certificate, key and threads from section "AppServer"
// of the server settings file. Raises Exception when no user or secret is configured.
AppServerSettings ReadAppServerSettings();

class AppServer {
public:
    using LogFn = std::function<void(const std::string& line)>;

    explicit AppServer(AppServerSettings settings, LogFn log = nullptr);
    ~AppServer();
    AppServer(const AppServer&) = delete;
    AppServer& operator=(const AppServer&) = delete;

    // Binds the address and port (a free port when Port is 0); raises Exception on failure.
    // Returns the port.
    int Bind();
    // Serves until Stop (binds first when not bound).
    void Serve();
    // Serves on a thread of its own; returns once the server accepts.
    void Start();
    void Stop();
    int Port() const { return port_; }
    std::size_t SessionCount();

private:
    struct Session {
        Variant Object;
        std::string Key;  // the calls' signing key, agreed at the open
        std::mutex Mutex;
        std::uint64_t LastSequence = 0;
        std::int64_t LastUse = 0;  // seconds of the monotonic clock
        std::unordered_set<std::string> Jobs;  // registered in this session
        std::deque<std::string> JobOrder;      // oldest first, so the set stays bounded
    };

    void Open(const httplib::Request& request, httplib::Response& response);
    void Call(const httplib::Request& request, httplib::Response& response);
    bool Authorised(const httplib::Request& request, const std::string& session, const std::string& key,
                    std::uint64_t& sequence, std::int64_t& time);
    // False when the nonce was seen within its time (a replay); raises nothing.
    enum class NonceCheck { Fresh, Seen, Full };
    NonceCheck RememberNonce(const std::string& nonce, std::int64_t time);
    std::shared_ptr<Session> FindSession(const std::string& id);
    void Log(const std::string& line);

    AppServerSettings settings_;
    LogFn log_;
    std::unique_ptr<http::FrontServer> server_;
    int port_ = 0;
    bool bound_ = false;
    std::mutex sessionsMutex_;
    std::map<std::string, std::shared_ptr<Session>> sessions_;
    std::mutex noncesMutex_;
    std::unordered_map<std::string, std::int64_t> nonces_;  // nonce -> when it may be forgotten
    std::multimap<std::int64_t, std::string> nonceExpiry_;  // when -> nonce
    std::atomic<int> waiting_{0};  // waiting calls being served
};

}  // namespace znp::remote
