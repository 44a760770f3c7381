#include "AppServer.h"

#include <httplib.h>
#include <strings.h>

#include <time.h>

#include <ctime>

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
        settings.Threads = file.ReadInteger("AppServer", "Threads", settings.Threads);
    }
    if (settings.User.empty() || settings.Secret.empty())
        throw Exception("no user and password for the application server in section [AppServer] of " +
                        (server.SettingsFile().empty() ? std::string("the server settings") : server.SettingsFile()));
    return settings;
}

namespace {

std::int64_t MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

void Answer(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    response.set_content(body, kContentType);
}

void AnswerText(httplib::Response& response, int status, const std::string& text) {
    Answer(response, status, EncodeText(text));
}

}  // namespace

AppServer::AppServer(AppServerSettings settings, LogFn log) : settings_(std::move(settings)), log_(std::move(log)) {
    if (settings_.User.empty() || settings_.Secret.empty()) throw Exception("the application server needs a user and a secret");
    if (!settings_.Certificate.empty() || !settings_.PrivateKey.empty()) {
        auto secure = std::make_unique<httplib::SSLServer>(settings_.Certificate.c_str(), settings_.PrivateKey.c_str());
        if (!secure->is_valid())
            throw Exception("the certificate " + settings_.Certificate + " or its key " + settings_.PrivateKey + " cannot be used");
        server_ = std::move(secure);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    // Only SO_REUSEADDR, so a restarted server binds at once despite connections in TIME_WAIT. The
    // library's default adds SO_REUSEPORT, with which a second server started on the same address and
    // port binds as well and the kernel splits the connections between the two: a session opened in
    // one process is unknown to the other (410), and a server left over from an earlier start goes on
    // taking part of the calls unnoticed.
    server_->set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const int threads = settings_.Threads > 0 ? settings_.Threads : 1;
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server_->set_payload_max_length(kMaxBodyBytes);
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_max_count(1000);
    server_->set_keep_alive_timeout(2);
    server_->set_read_timeout(10, 0);
    server_->set_write_timeout(10, 0);
    server_->Post(kOpenPath, [this](const httplib::Request& q, httplib::Response& r) { Open(q, r); });
    server_->Post(kCallPath, [this](const httplib::Request& q, httplib::Response& r) { Call(q, r); });
    server_->set_error_handler([](const httplib::Request&, httplib::Response& r) {
        if (!r.body.empty()) return;
        if (r.status == 404) AnswerText(r, 404, "no such address on the application server");
        else if (r.status == 413) AnswerText(r, 413, "the request is larger than the application server takes");
        else AnswerText(r, r.status, "the application server refused the request (" + std::to_string(r.status) + ")");
    });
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

int AppServer::Bind() {
    if (bound_) return port_;
    if (settings_.Port == 0) {
        port_ = server_->bind_to_any_port(settings_.Address);
        if (port_ <= 0) throw Exception("the application server cannot bind " + settings_.Address);
    } else {
        if (!server_->bind_to_port(settings_.Address, settings_.Port))
            throw Exception("the application server cannot bind " + settings_.Address + ":" + std::to_string(settings_.Port));
        port_ = settings_.Port;
    }
    bound_ = true;
    Log("serving on " + settings_.Address + ":" + std::to_string(port_) +
        (settings_.Certificate.empty() ? " (HTTP)" : " (HTTPS)"));
    return port_;
}

void AppServer::Serve() {
    Bind();
    server_->listen_after_bind();
}

void AppServer::Start() {
    Bind();
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void AppServer::Stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::size_t AppServer::SessionCount() {
    std::lock_guard lock(sessionsMutex_);
    return sessions_.size();
}

void AppServer::Log(const std::string& line) {
    if (log_) log_(line);
}

bool AppServer::Authorised(const httplib::Request& request, const std::string& session, std::uint64_t& sequence) {
    Signature signature;
    const std::string header = request.get_header_value("Authorization");
    std::string reason;
    if (!ParseSignature(header, signature)) {
        reason = header.empty() ? "no credentials" : "credentials not in the server's form";
    } else {
        // Both parts are always checked, so the time taken does not tell which one was wrong.
        const bool userOk = SameSecretText(signature.User, settings_.User);
        const std::string expected = ComputeMac(settings_.Secret, request.path, signature.User, session,
                                                signature.Time, signature.Sequence, request.body);
        const bool macOk = SameSecretText(signature.Mac, expected);
        const std::int64_t skew = static_cast<std::int64_t>(std::time(nullptr)) - signature.Time;
        if (!userOk || !macOk) reason = "wrong credentials";
        else if (skew > kMaxClockSkewSeconds || skew < -kMaxClockSkewSeconds) reason = "signature out of time (clocks differ?)";
    }
    if (!reason.empty()) {
        Log("refused " + request.remote_addr + ": " + reason);
        return false;
    }
    sequence = signature.Sequence;
    return true;
}

void AppServer::Open(const httplib::Request& request, httplib::Response& response) {
    std::uint64_t sequence = 0;
    if (!Authorised(request, "", sequence)) return AnswerText(response, 401, kRefusalText);
    std::string className;
    try {
        const Variant body = ReadVariant(request.body);
        if (!body.IsArray() || body.DimCount() != 1 || body.HighBound() != body.LowBound() ||
            body[body.LowBound()].Type() != VarType::String)
            throw EWireError("open: not a list of one class name");
        className = body[body.LowBound()].AsString();
    } catch (const Exception& e) {
        return AnswerText(response, 400, e.what());
    }
    bool served = false;
    for (const std::string& c : settings_.Classes) served = served || strcasecmp(c.c_str(), className.c_str()) == 0;
    if (!served) return AnswerText(response, 404, "the application server serves no class " + className);
    auto session = std::make_shared<Session>();
    try {
        session->Object = CreateOleObject(className);
    } catch (const Exception& e) {
        Log("cannot create " + className + ": " + e.what());
        return AnswerText(response, 500, e.what());
    }
    session->LastUse = MonotonicSeconds();
    const std::string id = RandomHex(16);
    {
        std::lock_guard lock(sessionsMutex_);
        const std::int64_t now = MonotonicSeconds();
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            // A session busy with a call is not idle; the lock is let go before the session may go.
            bool idle = false;
            if (std::unique_lock busy(it->second->Mutex, std::try_to_lock); busy)
                idle = now - it->second->LastUse > settings_.SessionIdleSeconds;
            it = idle ? sessions_.erase(it) : std::next(it);
        }
        if (sessions_.size() >= settings_.MaxSessions) return AnswerText(response, 503, "the application server has too many connections");
        sessions_[id] = session;
    }
    Answer(response, 200, EncodeText(id));
}

std::shared_ptr<AppServer::Session> AppServer::FindSession(const std::string& id) {
    std::lock_guard lock(sessionsMutex_);
    auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : it->second;
}

void AppServer::Call(const httplib::Request& request, httplib::Response& response) {
    const std::string id = request.get_header_value(kSessionHeader);
    std::uint64_t sequence = 0;
    if (!Authorised(request, id, sequence)) return AnswerText(response, 401, kRefusalText);
    std::shared_ptr<Session> session = FindSession(id);
    if (!session) return AnswerText(response, 410, "unknown session: the application server was restarted or the session expired");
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
    session->LastSequence = sequence;
    session->LastUse = MonotonicSeconds();
    try {
        Variant result;
        switch (call.Op) {
        case CallOp::Invoke: result = OleCall(session->Object, call.Name, call.Args); break;
        case CallOp::Get: result = OleGet(session->Object, call.Name); break;
        case CallOp::Set: OleSet(session->Object, call.Name, call.Value); break;
        }
        Answer(response, 200, EncodeAnswer(result, call.Args));
    } catch (const std::exception& e) {
        AnswerText(response, 500, e.what());
    } catch (...) {
        AnswerText(response, 500, "the object failed without a reason");
    }
}

}  // namespace znp::remote
