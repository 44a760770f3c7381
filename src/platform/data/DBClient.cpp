/*
 * Describes the broker, connection and data-set classes to the class registry, and opens and
 * closes a TSocketConnection. Opening picks an address (the broker's first server, else Address,
 * else Host) and refuses impossible host names. It then either asks the remote connector
 * automation class for the server's proxy, when ServerName is set and that class is known, or
 * makes a bare TCP connection timed on the platform clock. Closing drops the socket, and the
 * application server only when it came from the connector.
 */
#include "platform/DBClient.h"

#include "platform/ClassRegistry.h"
#include "platform/Clock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace znp {

const ClassInfo& TSimpleObjectBroker::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TSimpleObjectBroker", &TComponent::StaticClass());
        c.Creatable<TSimpleObjectBroker>();
        return c;
    }();
    return info;
}

const ClassInfo& TSocketConnection::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TSocketConnection", &TComponent::StaticClass());
        c.Creatable<TSocketConnection>();
        c.Field("Address", &TSocketConnection::Address);
        c.Field("Host", &TSocketConnection::Host);
        c.Field("Port", &TSocketConnection::Port);
        c.Field("ServerName", &TSocketConnection::ServerName);
        c.Field("ServerGUID", &TSocketConnection::ServerGUID);
        c.Field("SupportCallbacks", &TSocketConnection::SupportCallbacks);
        c.Reference("ObjectBroker", &TSocketConnection::ObjectBroker);
        // Connected is a property whose writes go through SetConnected, so setting it opens or
        // closes the connection.
        c.Prop("Connected", &TSocketConnection::Connected, &TSocketConnection::SetConnected);
        return c;
    }();
    return info;
}

// Goes through the close path, so a destroyed connection leaves no socket open.
TSocketConnection::~TSocketConnection() { SetConnected(false); }

namespace {

// Waits for the connection on Fd to be made or refused until the platform clock passes Deadline
// (an OLE date), in short slices so that the clock decides: true when it was made.
bool AwaitConnection(int fd, double deadline) {
    // The clock is an OLE date in days, so the deadline is checked between 50 ms polls and a wait
    // can run up to one slice past it; EINTR just polls again, and SO_ERROR tells whether the
    // non-blocking connect succeeded.
    constexpr int kSliceMs = 50;
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = poll(&p, 1, kSliceMs);
        if (ready == 1) {
            int error = 0;
            socklen_t len = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            return error == 0;
        }
        if (ready < 0 && errno != EINTR) return false;
        if (Now() >= deadline) return false;
    }
}

// Connects to Address:Port within Timeout seconds of the platform clock; -1 when nothing answers.
int ConnectTcp(const std::string& address, int port, int timeoutSeconds) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int result = -1;
    // Seconds become a fraction of a day: 3 s adds 3/86400 ≈ 0.0000347. One deadline covers every
    // address tried, and a zero or negative timeout still gives each address one 50 ms poll.
    const double deadline = Now() + (timeoutSeconds > 0 ? timeoutSeconds : 0) / 86400.0;
    for (addrinfo* a = found; a && result < 0; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // Non-blocking so connect returns at once with EINPROGRESS and the wait stays bounded; the
        // socket that is kept goes back to blocking mode.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        int rc = connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) rc = AwaitConnection(fd, deadline) ? 0 : -1;
        if (rc == 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            result = fd;
        } else {
            close(fd);
        }
    }
    freeaddrinfo(found);
    return result;
}

}  // namespace

// Example: "server-2" passes, while "a b" and any 256-byte name fail.
bool IsPossibleHostName(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    for (const unsigned char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '-' || c == '_' || c == ':' || c == '[' || c == ']' || c == '%';
        if (!allowed) return false;
    }
    return true;
}

void TSocketConnection::SetConnected(bool value) {
    // Asking for the current state again does nothing.
    if (value == connected_) return;
    if (!value) {
        if (socket_ >= 0) close(socket_);
        socket_ = -1;
        connected_ = false;
        if (remote_) appServer_ = Variant();
        remote_ = false;
        // A server in this process stays the connection's application server: only a remote one
        // goes away with the socket.
        return;
    }
    if (IsLoading()) return;
    std::string address = Address.empty() ? Host : Address;
    // Example: Address empty, Host "srv", broker Servers {"a", "b"}: the connection goes to "a".
    if (ObjectBroker && !ObjectBroker->Servers.empty()) address = ObjectBroker->Servers.front();
    if (!IsPossibleHostName(address)) {
        // The message shows at most 64 characters, with control characters as "?", "..." when cut,
        // and the full length.
        std::string shown = address.substr(0, 64);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        if (address.size() > shown.size()) shown += "...";
        throw EOleError("\"" + shown + "\" (" + std::to_string(address.size()) +
                        " characters) is no host name: nothing was connected");
    }
    // The connector path needs both a server name and a registered connector class; it marks the
    // connection remote so that closing drops the proxy.
    if (!ServerName.empty() && IsAutomationClassKnown(kRemoteConnectorClass)) {
        std::vector<Variant> args{Variant(address), Variant(Port), Variant(ServerName), Variant(ConnectTimeout),
                                  Variant(CallTimeout)};
        Variant server = OleCall(CreateOleObject(kRemoteConnectorClass), "Connect", args);
        if (!server.IsObject()) throw EOleError("The remote connector gave no application server for " + ServerName);
        appServer_ = server;
        remote_ = connected_ = true;
        return;
    }
    // A failed TCP connect raises nothing: Connected stays false and AppServer is left as it was.
    socket_ = ConnectTcp(address, Port, ConnectTimeout);
    connected_ = socket_ >= 0;
}

void TSocketConnection::SetAppServer(const Variant& server) { appServer_ = server; }

void TSocketConnection::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Forgets a broker that is being removed, so a later open never reads a destroyed one.
    if (operation == TOperation::opRemove && component == ObjectBroker) ObjectBroker = nullptr;
}

const ClassInfo& TwwClientDataSet::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TwwClientDataSet", &TClientDataSet::StaticClass());
        c.Creatable<TwwClientDataSet>();
        return c;
    }();
    return info;
}

void RegisterDataModuleClasses() {
    RegisterClass(TSimpleObjectBroker::StaticClass());
    RegisterClass(TSocketConnection::StaticClass());
    RegisterClass(TClientDataSet::StaticClass());
    RegisterClass(TwwClientDataSet::StaticClass());
}

}  // namespace znp
