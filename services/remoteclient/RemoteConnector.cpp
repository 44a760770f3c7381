#include "RemoteConnector.h"

#include <httplib.h>

#include <ctime>
#include <mutex>

#include "RemoteWire.h"
#include "platform/DBClient.h"
#include "platform/VariantStream.h"
#include "platform/IniFile.h"
#include "runtime/PasswordScramble.h"
#include "runtime/TrovaneINI.h"

namespace znp::remote {

ClientSettings ReadClientSettings() {
    ClientSettings settings;
    TTrovaneIniC reader;
    if (reader.SettingsFile().empty()) return settings;
    IniFile file(reader.SettingsFile());
    settings.User = file.ReadString("Server Information", "UserName", "");
    settings.Secret = UnscramblePassword(file.ReadString("Server Information", "Password", ""));
    settings.CaCertificate = file.ReadString("Server Information", "CACertificate", "");
    return settings;
}

namespace {

// One session on the application server. Calls are sent one at a time: the session's sequence
// numbers must arrive in order.
class RemoteProxy : public AutomationObject {
public:
    RemoteProxy(const std::string& address, int port, int connectTimeout, int callTimeout, ClientSettings settings)
        : where_(address + ":" + std::to_string(port)), settings_(std::move(settings)) {
        const std::string scheme = settings_.CaCertificate.empty() ? "http://" : "https://";
        client_ = std::make_unique<httplib::Client>(scheme + where_);
        if (!settings_.CaCertificate.empty()) {
            client_->set_ca_cert_path(settings_.CaCertificate);
            client_->enable_server_certificate_verification(true);
        }
        client_->set_connection_timeout(connectTimeout > 0 ? connectTimeout : 1, 0);
        client_->set_read_timeout(callTimeout > 0 ? callTimeout : 30, 0);
        client_->set_write_timeout(callTimeout > 0 ? callTimeout : 30, 0);
        client_->set_keep_alive(true);
        client_->set_tcp_nodelay(true);
    }

    // The open is signed under the shared secret and carries a nonce the server refuses to see
    // twice; the session's key comes from a key agreement, so another holder of the secret who
    // sees the exchange cannot sign calls of this session.
    void Open(const std::string& serverName) {
        std::lock_guard lock(mutex_);
        const SessionKeyPair pair = NewSessionKeyPair();
        const std::string nonce = RandomHex(16);
        const std::string answer = Post(kOpenPath, EncodeOpen({serverName, nonce, pair.Public}));
        std::string session, serverKey;
        try {
            DecodeOpened(answer, session, serverKey);
            key_ = SessionKey(settings_.Secret, pair, serverKey, nonce, session, pair.Public, serverKey);
        } catch (const EWireError& e) {
            throw EOleError(std::string("The application server at ") + where_ + " gave an unreadable answer: " + e.what());
        }
        session_ = session;
    }

    Variant Invoke(const std::string& name, std::vector<Variant>& args) override {
        CallRequest call;
        call.Name = name;
        call.Args = args;
        return Call(call, &args);
    }
    Variant GetProperty(const std::string& name) override {
        CallRequest call;
        call.Op = CallOp::Get;
        call.Name = name;
        return Call(call, nullptr);
    }
    void SetProperty(const std::string& name, const Variant& value) override {
        CallRequest call;
        call.Op = CallOp::Set;
        call.Name = name;
        call.Value = value;
        Call(call, nullptr);
    }

private:
    Variant Call(const CallRequest& call, std::vector<Variant>* args) {
        const std::string body = EncodeCall(call);
        std::lock_guard lock(mutex_);
        const std::string answer = Post(kCallPath, body);
        std::vector<Variant> returned(call.Args.size());
        Variant result;
        try {
            result = DecodeAnswer(answer, returned);
        } catch (const EWireError& e) {
            throw EOleError(std::string("The application server at ") + where_ + " gave an unreadable answer: " + e.what());
        }
        if (args) *args = std::move(returned);
        return result;
    }

    // Sends one signed request; the body of a 200 answer, EOleError otherwise.
    std::string Post(const char* path, const std::string& body) {
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        httplib::Headers headers{
            {"Authorization", SignRequest(settings_.User, session_.empty() ? settings_.Secret : key_, path, session_, now,
                                          ++sequence_, body)}};
        if (!session_.empty()) headers.emplace(kSessionHeader, session_);
        auto answer = client_->Post(path, headers, body, kContentType);
        if (!answer) {
            throw EOleError("The application server at " + where_ + " does not answer (" +
                            httplib::to_string(answer.error()) + ")");
        }
        if (answer->status == 200) return answer->body;
        std::string text = DecodeText(answer->body, answer->status);
        if (answer->status == 410) text = "The application server at " + where_ + " no longer knows this connection (" + text + "); open the form again to reconnect";
        throw EOleError(text);
    }

    std::string where_;
    ClientSettings settings_;
    std::unique_ptr<httplib::Client> client_;
    std::mutex mutex_;
    std::string session_;
    std::string key_;  // the session's key once it is open
    std::uint64_t sequence_ = 0;
};

}  // namespace

Variant ConnectRemote(const std::string& address, int port, const std::string& serverName,
                      int connectTimeout, int callTimeout, const ClientSettings& settings) {
    // The address becomes part of a URL parsed by the HTTP client; a name no host can have is
    // refused before it gets there (a very long one would exhaust the parser's stack).
    if (!IsPossibleHostName(address)) throw EOleError("The application server's address is no host name");
    auto proxy = std::make_shared<RemoteProxy>(address, port, connectTimeout, callTimeout, settings);
    proxy->Open(serverName);
    return Variant(AutomationRef(proxy));
}

RemoteConnector::RemoteConnector() {
    Method("Connect", 5, [](std::vector<Variant>& args) {
        return ConnectRemote(args[0].AsString(), args[1].AsInteger(), args[2].AsString(), args[3].AsInteger(),
                             args[4].AsInteger(), ReadClientSettings());
    });
}

}  // namespace znp::remote

