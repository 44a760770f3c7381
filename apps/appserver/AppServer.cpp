/*
 * Serves automation objects over signed HTTP. ReadAppServerSettings gathers the address, port,
 * credentials and thread count. The constructor configures the HTTP front and routes the open and
 * call paths to Open and Call, and Bind, Serve or Start then put the server on the network. Open
 * authenticates with the configured secret, refuses replayed nonces, agrees a session key and
 * stores a new object under a fresh id. Call finds that session, authenticates with its key and
 * runs one operation on its object under the session's mutex. Sessions live in a map guarded by
 * sessionsMutex_, nonces in two maps guarded by noncesMutex_, and waiting_ counts the calls
 * currently allowed to wait.
 */
#include "AppServer.h"

#include <httplib.h>
#include <strings.h>

#include <time.h>

#include <algorithm>
#include <ctime>

#include "HttpFront.h"
#include "Kvtr42C/Exception.h"
#include "RemoteWire.h"
#include "platform/ClassRegistry.h"
#include "platform/IniFile.h"
#include "platform/VariantStream.h"
#include "runtime/PasswordScramble.h"
#include "runtime/TrovaneINI.h"

namespace znp::remote {

AppServerSettings ReadAppServerSettings() {
    AppServerSettings settings;
    TTrovaneIniC client;
    const Variant& servers = client.Servers();
    // The address comes from the element at both low bounds, and the port from the next index of
    // the first dimension at the same second index; any other shape leaves the defaults.
    if (servers.IsArray() && servers.DimCount() == 2) {
        settings.Address = VarToStr(servers.At(servers.LowBound(1), servers.LowBound(2)));
        settings.Port = servers.At(servers.LowBound(1) + 1, servers.LowBound(2)).AsInteger();
    }
    TTrovaneIniS server;
    if (!server.SettingsFile().empty()) {
        IniFile file(server.SettingsFile());
        settings.User = file.ReadString("AppServer", "UserName", "");
        settings.Secret = UnscramblePassword(file.ReadString("AppServer", "Password", ""));
        settings.Certificate = file.ReadString("AppServer", "Certificate", "");
        settings.PrivateKey = file.ReadString("AppServer", "PrivateKey", "");
        // A missing Threads key keeps the current value, which is passed in as the fallback.
        settings.Threads = file.ReadInteger("AppServer", "Threads", settings.Threads);
    }
    // User and Secret start empty, so without a settings file this always throws; the message
    // names the file when there is one.
    if (settings.User.empty() || settings.Secret.empty())
        throw Exception("no user and password for the application server in section [AppServer] of " +
                        (server.SettingsFile().empty() ? std::string("the server settings") : server.SettingsFile()));
    return settings;
}

namespace {

// These seconds come from a clock that changes to the system time do not move, so idle times
// worked out from LastUse stay right; signature times use std::time instead, because they come
// from the clients' clocks.
std::int64_t MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

// Every answer, success or refusal, carries the wire's content type; AnswerText first wraps plain
// text in the wire's text encoding.
void Answer(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    response.set_content(body, kContentType);
}

void AnswerText(httplib::Response& response, int status, const std::string& text) {
    Answer(response, status, EncodeText(text));
}

}  // namespace

// The credential check repeats the one in ReadAppServerSettings for settings built any other way.
// With the default of 64 threads the front gets 64 workers; a Threads of 0 or less gives 1.
AppServer::AppServer(AppServerSettings settings, LogFn log) : settings_(std::move(settings)), log_(std::move(log)) {
    if (settings_.User.empty() || settings_.Secret.empty()) throw Exception("the application server needs a user and a secret");
    http::FrontLimits limits;
    limits.MaxBodyBytes = kMaxBodyBytes;
    limits.MaxHeadBytes = 16 * 1024;
    limits.MaxHeaders = 64;
    // Bodies waiting to be handled, together: eight of the largest.
    limits.MaxBufferedBytes = 8 * kMaxBodyBytes;
    limits.HeadTimeoutMs = 5000;
    limits.BodyTimeoutMs = 60000;
    limits.KeepAliveMs = 10000;
    limits.WriteTimeoutMs = 10000;
    limits.Workers = settings_.Threads > 0 ? settings_.Threads : 1;
    server_ = std::make_unique<http::FrontServer>(limits);
    // TLS is tried when either path is set; when UseTls rejects the pair, construction fails with
    // its reason instead of serving plain HTTP.
    if (!settings_.Certificate.empty() || !settings_.PrivateKey.empty()) {
        std::string reason;
        if (!server_->UseTls(settings_.Certificate, settings_.PrivateKey, reason))
            throw Exception("the certificate " + settings_.Certificate + " or its key " + settings_.PrivateKey +
                            " cannot be used (" + reason + ")");
    }
    // These texts are for requests the front refuses before any handler sees them, in the same
    // encoding the handlers use.
    server_->SetRefusalBody([](int status, std::string& type, std::string& body) {
        type = kContentType;
        if (status == 413) body = EncodeText("the request is larger than the application server takes");
        else if (status == 431) body = EncodeText("the request's headers are larger than the application server takes");
        else if (status == 408) body = EncodeText("the request did not arrive in time");
        else body = EncodeText("the application server refused the request (" + std::to_string(status) + ")");
    });
    server_->Post(kOpenPath, [this](const httplib::Request& q, httplib::Response& r) { Open(q, r); });
    server_->Post(kCallPath, [this](const httplib::Request& q, httplib::Response& r) { Call(q, r); });
    server_->set_error_handler([](const httplib::Request&, httplib::Response& r) {
        // Statuses whose body a handler already wrote are left alone, since every AnswerText sets
        // one; only bare statuses, such as 404 for a path with no route, get a text here.
        if (!r.body.empty()) return;
        if (r.status == 404) AnswerText(r, 404, "no such address on the application server");
        else if (r.status == 413) AnswerText(r, 413, "the request is larger than the application server takes");
        else AnswerText(r, r.status, "the application server refused the request (" + std::to_string(r.status) + ")");
    });
    // Rethrowing the stored exception is the only way to reach its what() text; anything not
    // derived from std::exception keeps "unknown failure". The text is logged and also sent to the
    // client with status 500.
    server_->set_exception_handler([this](const httplib::Request&, httplib::Response& r, std::exception_ptr e) {
        std::string text = "unknown failure";
        try {
            if (e) std::rethrow_exception(e);
        } catch (const std::exception& x) {
            text = x.what();
        } catch (...) {
        }
        Log("failure while serving a request: " + text);
        AnswerText(r, 500, text);
    });
}

AppServer::~AppServer() { Stop(); }

// Repeated calls return the first bound port without binding again. The front returns the port it
// actually bound, which differs from settings_.Port when that is 0; zero or less means failure.
int AppServer::Bind() {
    if (bound_) return port_;
    const int port = server_->Bind(settings_.Address, settings_.Port);
    if (port <= 0) {
        if (settings_.Port == 0) throw Exception("the application server cannot bind " + settings_.Address);
        throw Exception("the application server cannot bind " + settings_.Address + ":" + std::to_string(settings_.Port));
    }
    port_ = port;
    bound_ = true;
    Log("serving on " + settings_.Address + ":" + std::to_string(port_) +
        (settings_.Certificate.empty() ? " (HTTP)" : " (HTTPS)"));
    return port_;
}

void AppServer::Serve() {
    // Binding first makes a bind failure throw here, before serving blocks.
    Bind();
    server_->Serve();
}

void AppServer::Start() {
    Bind();
    server_->Start();
}

void AppServer::Stop() {
    if (server_) server_->Stop();
}

std::size_t AppServer::SessionCount() {
    std::lock_guard lock(sessionsMutex_);
    return sessions_.size();
}

void AppServer::Log(const std::string& line) {
    if (log_) log_(line);
}

// On failure this logs the peer and the reason and leaves the out-parameters unwritten. For an
// open, session is empty and key is the configured secret; for a call, they are the session id and
// its agreed key, both of which feed the MAC computation.
bool AppServer::Authorised(const httplib::Request& request, const std::string& session, const std::string& key,
                           std::uint64_t& sequence, std::int64_t& time) {
    Signature signature;
    const std::string header = request.get_header_value("Authorization");
    std::string reason;
    if (!ParseSignature(header, signature)) {
        reason = header.empty() ? "no credentials" : "credentials not in the server's form";
    } else {
        // Both parts are always checked, so the time taken does not tell which one was wrong.
        const bool userOk = SameSecretText(signature.User, settings_.User);
        const std::string expected = ComputeMac(key, request.path, signature.User, session,
                                                signature.Time, signature.Sequence, request.body);
        const bool macOk = SameSecretText(signature.Mac, expected);
        // Skew is server time minus signed time. With a limit of L seconds, a signature stamped T
        // is accepted at server times from T-L through T+L.
        const std::int64_t skew = static_cast<std::int64_t>(std::time(nullptr)) - signature.Time;
        if (!userOk || !macOk) reason = session.empty() ? "wrong credentials" : "wrong credentials for the session";
        else if (skew > kMaxClockSkewSeconds || skew < -kMaxClockSkewSeconds) reason = "signature out of time (clocks differ?)";
    }
    if (!reason.empty()) {
        Log("refused " + request.remote_addr + ": " + reason);
        return false;
    }
    sequence = signature.Sequence;
    time = signature.Time;
    return true;
}

AppServer::NonceCheck AppServer::RememberNonce(const std::string& nonce, std::int64_t time) {
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    std::lock_guard lock(noncesMutex_);
    // A nonce must be remembered as long as a signature of its time is taken: until its time plus
    // the allowed skew has passed on the server's clock.
    while (!nonceExpiry_.empty() && nonceExpiry_.begin()->first < now) {
        nonces_.erase(nonceExpiry_.begin()->second);
        nonceExpiry_.erase(nonceExpiry_.begin());
    }
    if (nonces_.count(nonce)) return NonceCheck::Seen;
    // When the table is full, a fresh nonce is neither stored nor accepted, and Open answers 503.
    if (nonces_.size() >= settings_.MaxRememberedNonces) return NonceCheck::Full;
    // Example: a nonce stamped 1010 and seen at 1000 is kept until 1011+L. That is past 1010+L,
    // the last second at which Authorised still accepts that stamp, so a replay is caught either
    // here or by the skew check.
    const std::int64_t until = std::max(now, time) + kMaxClockSkewSeconds + 1;
    nonces_.emplace(nonce, until);
    nonceExpiry_.emplace(until, nonce);
    return NonceCheck::Fresh;
}

// The steps run in order: authenticate, decode, check the nonce, check the class, agree the key,
// then create the object. Each refusal returns before a session is stored, but a nonce stays
// remembered even when a later step refuses the open.
void AppServer::Open(const httplib::Request& request, httplib::Response& response) {
    std::uint64_t sequence = 0;
    std::int64_t time = 0;
    if (!Authorised(request, "", settings_.Secret, sequence, time)) return AnswerText(response, 401, kRefusalText);
    OpenRequest open;
    try {
        open = DecodeOpen(request.body);
    } catch (const Exception& e) {
        return AnswerText(response, 400, e.what());
    }
    switch (RememberNonce(open.Nonce, time)) {
    case NonceCheck::Fresh: break;
    case NonceCheck::Seen:
        Log("refused " + request.remote_addr + ": an open sent before (replayed)");
        return AnswerText(response, 401, kRefusalText);
    case NonceCheck::Full:
        Log("refused " + request.remote_addr + ": too many opens within the signatures' time");
        return AnswerText(response, 503, "the application server has too many connections");
    }
    const std::string& className = open.ClassName;
    bool served = false;
    // Class names are compared without regard to case.
    for (const std::string& c : settings_.Classes) served = served || strcasecmp(c.c_str(), className.c_str()) == 0;
    if (!served) return AnswerText(response, 404, "the application server serves no class " + className);
    auto session = std::make_shared<Session>();
    const std::string id = RandomHex(16);
    const SessionKeyPair pair = NewSessionKeyPair();
    try {
        session->Key = SessionKey(settings_.Secret, pair, open.ClientKey, open.Nonce, id, open.ClientKey, pair.Public);
    } catch (const EWireError& e) {
        return AnswerText(response, 400, e.what());
    }
    {
        // Full before anything is created.
        std::lock_guard lock(sessionsMutex_);
        // Idle sessions are removed here, when an open arrives. A Call that already got the shared
        // pointer from FindSession keeps its Session alive after the map entry is erased.
        const std::int64_t now = MonotonicSeconds();
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            // A session busy with a call is not idle; the lock is let go before the session may go.
            bool idle = false;
            if (std::unique_lock busy(it->second->Mutex, std::try_to_lock); busy)
                idle = now - it->second->LastUse > settings_.SessionIdleSeconds;
            it = idle ? sessions_.erase(it) : std::next(it);
        }
        if (sessions_.size() >= settings_.MaxSessions) return AnswerText(response, 503, "the application server has too many connections");
    }
    try {
        // The object is created outside the lock, so other opens and session lookups are not held
        // up meanwhile; that is why the count is checked again below.
        session->Object = CreateOleObject(className);
    } catch (const Exception& e) {
        Log("cannot create " + className + ": " + e.what());
        return AnswerText(response, 500, e.what());
    }
    session->LastUse = MonotonicSeconds();
    {
        std::lock_guard lock(sessionsMutex_);
        // Opens running side by side may have filled the map since the first check; the new
        // session and its object then go out of scope without being stored.
        if (sessions_.size() >= settings_.MaxSessions) return AnswerText(response, 503, "the application server has too many connections");
        sessions_[id] = session;
    }
    Answer(response, 200, EncodeOpened(id, pair.Public));
}

// A null result means the id is unknown; otherwise the caller shares ownership of the session.
std::shared_ptr<AppServer::Session> AppServer::FindSession(const std::string& id) {
    std::lock_guard lock(sessionsMutex_);
    auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : it->second;
}

namespace {

// Case-insensitive membership test for the configured lists of call names.
bool Named(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
    return false;
}

// Only string variants count as job numbers; anything else gives "", which is never registered.
// Surrounding spaces are trimmed, so " 4711 " becomes "4711".
std::string JobNumberOf(const Variant& value) {
    if (value.Type() != VarType::String && value.Type() != VarType::OleStr) return "";
    std::string text = VarToStr(value);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// At most 65536 jobs per session; beyond that, the oldest registration is forgotten.
constexpr std::size_t kMaxJobsPerSession = 1u << 16;

}  // namespace

// The session's mutex is held from the sequence check to the answer, so for one session the
// checks, the object call and the job registration never interleave with another call.
void AppServer::Call(const httplib::Request& request, httplib::Response& response) {
    const std::string id = request.get_header_value(kSessionHeader);
    std::shared_ptr<Session> session = id.empty() ? nullptr : FindSession(id);
    if (!session) {
        // Without the session there is no key to check the signature with.
        Log("refused " + request.remote_addr + ": unknown session");
        return AnswerText(response, 410, "unknown session: the application server was restarted or the session expired");
    }
    std::uint64_t sequence = 0;
    std::int64_t time = 0;
    if (!Authorised(request, id, session->Key, sequence, time)) return AnswerText(response, 401, kRefusalText);
    CallRequest call;
    try {
        call = DecodeCall(request.body);
    } catch (const Exception& e) {
        return AnswerText(response, 400, e.what());
    }
    std::lock_guard lock(session->Mutex);
    // A request seen before is a replay: each one is signed with a number larger than the last.
    if (sequence <= session->LastSequence) {
        Log("refused " + request.remote_addr + ": a request number used before");
        return AnswerText(response, 401, kRefusalText);
    }
    const bool changesJob = call.Op == CallOp::Invoke && Named(settings_.JobChangingCalls, call.Name);
    if (changesJob) {
        // With no arguments the job is "", which registration never stores, so such a call is
        // refused.
        const std::string job = call.Args.empty() ? std::string() : JobNumberOf(call.Args[0]);
        if (!session->Jobs.count(job)) {
            Log("refused " + request.remote_addr + ": " + call.Name + " of job " + job + ", which this session did not register");
            return AnswerText(response, 403, "the job " + job + " was not registered through this connection");
        }
    }
    // The number is recorded only after every refusal above, so a request refused for its job
    // leaves LastSequence unchanged. Numbers need only grow: after 7, both 8 and 20 are taken,
    // while 7 and 5 are refused.
    session->LastSequence = sequence;
    session->LastUse = MonotonicSeconds();
    // A waiting call holds its worker while it waits: only a share of the workers may.
    const bool waits = call.Op == CallOp::Invoke && !call.Args.empty() && Named(settings_.WaitingCalls, call.Name);
    // This is a quarter of the threads, rounded down: 64 threads give 16, and fewer than 4 threads
    // let no call wait.
    const int maxWaiting = settings_.Threads / 4;
    // The destructor gives back a reserved waiting place on every exit from Call, including a
    // thrown exception.
    struct WaitSlot {
        std::atomic<int>* Count = nullptr;
        ~WaitSlot() {
            if (Count) --*Count;
        }
    } slot;
    if (waits) {
        // The increment reserves a place before the comparison, so concurrent calls cannot both
        // take the last one. A call over the limit gives its place back and runs with its last
        // argument, the wait, set to 0.
        if (++waiting_ <= maxWaiting) slot.Count = &waiting_;
        else {
            --waiting_;
            call.Args.back() = Variant(0);
        }
    }
    try {
        Variant result;
        switch (call.Op) {
        case CallOp::Invoke: result = OleCall(session->Object, call.Name, call.Args); break;
        case CallOp::Get: result = OleGet(session->Object, call.Name); break;
        case CallOp::Set: OleSet(session->Object, call.Name, call.Value); break;
        }
        // Registration looks at the result only after an Invoke that returned; a call that threw
        // registers nothing. Empty answers, "ERROR" in any case and jobs already known are
        // skipped, so JobOrder holds each job once, in order of first registration.
        if (call.Op == CallOp::Invoke && Named(settings_.RegisteringCalls, call.Name)) {
            const std::string job = JobNumberOf(result);
            if (!job.empty() && strcasecmp(job.c_str(), "ERROR") != 0 && session->Jobs.insert(job).second) {
                session->JobOrder.push_back(job);
                // At 65537 entries the oldest job is dropped from both the set and the deque,
                // which keeps the two in step.
                if (session->JobOrder.size() > kMaxJobsPerSession) {
                    session->Jobs.erase(session->JobOrder.front());
                    session->JobOrder.pop_front();
                }
            }
        }
        Answer(response, 200, EncodeAnswer(result, call.Args));
    } catch (const std::exception& e) {
        AnswerText(response, 500, e.what());
    } catch (...) {
        AnswerText(response, 500, "the object failed without a reason");
    }
}

}  // namespace znp::remote
