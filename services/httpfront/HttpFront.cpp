#include "HttpFront.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>

namespace znp::http {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

const char* StatusText(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Sends what the socket takes now; used for the loop's own short answers, which never wait.
void SendNow(int fd, SSL* ssl, const std::string& text) {
    if (ssl) {
        (void)SSL_write(ssl, text.data(), static_cast<int>(text.size()));
    } else {
        (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
}

}  // namespace

int SystemListenBacklog() {
    std::ifstream in("/proc/sys/net/core/somaxconn");
    int value = 0;
    if (in >> value && value > 0) return value;
    return SOMAXCONN;
}

// A quick answer's body in a sealed memory file, which the kernel sends by reference to its pages
// (sendfile) instead of copying the bytes into the socket, as a static file server sends a file.
struct FrontServer::BodyFile {
    int Fd = -1;
    ~BodyFile() {
        if (Fd >= 0) ::close(Fd);
    }
};

struct FrontServer::Connection {
    enum class State { Handshake, Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Busy, Writing, Draining };

    int Fd = -1;
    Reactor* Home = nullptr;
    SSL* Ssl = nullptr;
    State Phase = State::Head;
    std::string RemoteIp, LocalIp;
    int RemotePort = 0, LocalPort = 0;

    std::string In;           // bytes read and not yet parsed
    std::size_t Scanned = 0;  // how far In was searched for the head's end
    std::string Head;         // the request line and headers, as the handlers will read them
    std::string Body;
    std::size_t Want = 0;     // body or chunk bytes still to come
    std::size_t HeadLines = 0;
    std::size_t TrailerBytes = 0;
    bool Chunked = false;
    bool Expect100 = false;
    bool CloseAfter = false;
    bool Fresh = true;        // no byte of the current request yet
    bool Paused = false;
    bool Quick = false;       // a plain GET the loop may answer itself
    std::string OutHead;      // a quick answer's head and body, sent up to OutAt
    std::shared_ptr<const std::string> OutBody;
    std::shared_ptr<const BodyFile> OutFile;  // the body's file, when it goes out by sendfile
    std::size_t OutAt = 0;
    std::size_t Counted = 0;  // bytes of this connection in the front's buffer account
    std::size_t Requests = 0;
    std::int64_t Deadline = 0;
    unsigned Events = 0;
};

// One event loop: its own epoll set and the connections it accepted, which stay with it.
struct FrontServer::Reactor {
    int Epoll = -1;
    int Wake = -1;
    bool AcceptPaused = false;  // out of descriptors for a moment
    std::unordered_map<int, std::unique_ptr<Connection>> Connections;
    std::vector<int> PausedFds;
    std::vector<Connection*> Returned;  // under queueMutex_: handled by a worker, back to this loop
    std::size_t Busy = 0;               // connections handed to workers and not yet back
    // The bodies this loop sent quickly, by their owner: how often, and their file once a body
    // went out twice (a body sent once is not worth the file). An entry goes with its body.
    struct Sent {
        unsigned Times = 0;
        std::shared_ptr<const BodyFile> File;
    };
    std::map<std::weak_ptr<const std::string>, Sent, std::owner_less<>> Bodies;

    Reactor() : Epoll(epoll_create1(EPOLL_CLOEXEC)), Wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = Wake;
        epoll_ctl(Epoll, EPOLL_CTL_ADD, Wake, &e);
    }
    ~Reactor() {
        ::close(Epoll);
        ::close(Wake);
    }
};

// The handlers read the request from the bytes the loop gathered and write the answer straight to
// the socket, each write bounded by the write time-out.
class FrontServer::BufferedStream : public httplib::Stream {
public:
    BufferedStream(Connection& c, int writeTimeoutMs) : c_(c), timeoutMs_(writeTimeoutMs) {}
    bool is_readable() const override { return pos_ < c_.Head.size() + c_.Body.size(); }
    bool is_writable() const override { return WaitFor(POLLOUT); }
    // The head, then the body, without joining them: a body may be large.
    ssize_t read(char* ptr, size_t size) override {
        const std::string& part = pos_ < c_.Head.size() ? c_.Head : c_.Body;
        const std::size_t at = pos_ < c_.Head.size() ? pos_ : pos_ - c_.Head.size();
        const std::size_t n = std::min(size, part.size() - at);
        std::memcpy(ptr, part.data() + at, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        std::size_t done = 0;
        while (done < size) {
            ssize_t n;
            short wait = POLLOUT;
            if (c_.Ssl) {
                ERR_clear_error();
                n = SSL_write(c_.Ssl, ptr + done, static_cast<int>(std::min<std::size_t>(size - done, 1 << 30)));
                if (n <= 0) {
                    const int error = SSL_get_error(c_.Ssl, static_cast<int>(n));
                    if (error == SSL_ERROR_WANT_READ) wait = POLLIN;
                    else if (error != SSL_ERROR_WANT_WRITE) return -1;
                    n = -1;
                    errno = EAGAIN;
                }
            } else {
                n = send(c_.Fd, ptr + done, size - done, MSG_NOSIGNAL);
            }
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!WaitFor(wait)) return -1;
                continue;
            }
            return -1;
        }
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.RemoteIp;
        port = c_.RemotePort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.LocalIp;
        port = c_.LocalPort;
    }
    socket_t socket() const override { return c_.Fd; }

private:
    bool WaitFor(short events) const {
        pollfd p{c_.Fd, events, 0};
        for (;;) {
            const int n = ::poll(&p, 1, timeoutMs_);
            if (n < 0 && errno == EINTR) continue;
            return n > 0 && !(p.revents & (POLLERR | POLLNVAL));
        }
    }

    Connection& c_;
    int timeoutMs_;
    std::size_t pos_ = 0;
};

FrontServer::FrontServer(FrontLimits limits) : limits_(limits) {
    for (int i = 0; i < std::max(1, limits_.Loops); ++i) reactors_.push_back(std::make_unique<Reactor>());
    set_payload_max_length(limits_.MaxBodyBytes);
    // What the answers' Keep-Alive header tells the client.
    set_keep_alive_timeout(std::max(1, limits_.KeepAliveMs / 1000));
    set_keep_alive_max_count(limits_.MaxRequestsPerConnection);
    // A connection's sockets are counted against the process's descriptors; the soft limit goes as
    // high as the hard one allows, and a margin stays for files, databases and the workers' work.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        if (files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            setrlimit(RLIMIT_NOFILE, &files);
            getrlimit(RLIMIT_NOFILE, &files);
        }
        const rlim_t usable = files.rlim_cur > 256 ? files.rlim_cur - 128 : files.rlim_cur / 2;
        maxConnections_ = static_cast<std::size_t>(std::min<rlim_t>(usable, 100000));
    }
}

FrontServer::~FrontServer() {
    Stop();
    if (listen_ >= 0) ::close(listen_);
    if (tls_) SSL_CTX_free(tls_);
}

bool FrontServer::UseTls(const std::string& certificate, const std::string& privateKey, std::string& error) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        error = "no TLS context";
        return false;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(ctx, certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, privateKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1) {
        char text[256];
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        error = text;
        ERR_clear_error();
        SSL_CTX_free(ctx);
        return false;
    }
    if (tls_) SSL_CTX_free(tls_);
    tls_ = ctx;
    // The library writes TLS records with write(2): a peer that hung up must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

int FrontServer::Bind(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        // Only SO_REUSEADDR: with SO_REUSEPORT a second server on the same address and port would
        // bind too and the kernel would split the connections between them.
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SystemListenBacklog()) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return -1;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const int bound = address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                                    : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (listen_ >= 0) ::close(listen_);
    listen_ = fd;
    // The library's streaming answers stop when its own listening socket is gone: it must name one.
    svr_sock_ = fd;
    return bound;
}

void FrontServer::Start() {
    if (listen_ < 0) return;
    loopThread_ = std::thread([this] { Serve(); });
    while (!running_ && !stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void FrontServer::Stop() {
    stopping_ = true;
    for (const auto& r : reactors_) {
        const std::uint64_t one = 1;
        (void)!::write(r->Wake, &one, sizeof one);
    }
    if (loopThread_.joinable() && loopThread_.get_id() != std::this_thread::get_id()) loopThread_.join();
}

void FrontServer::Serve() {
    if (listen_ < 0 || stopping_) return;
    for (const auto& r : reactors_) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = listen_;
        epoll_ctl(r->Epoll, EPOLL_CTL_ADD, listen_, &e);
    }
    workersEnd_ = false;
    const int workers = std::max(1, limits_.Workers);
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
    std::vector<std::thread> loops;
    for (std::size_t i = 1; i < reactors_.size(); ++i) loops.emplace_back([this, i] { Loop(*reactors_[i]); });
    running_ = true;
    Loop(*reactors_[0]);
    for (std::thread& t : loops) t.join();
    running_ = false;
    {
        std::lock_guard lock(queueMutex_);
        workersEnd_ = true;
        queueReady_.notify_all();
    }
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    for (const auto& r : reactors_) {
        TakeReturned(*r);
        for (auto& [fd, c] : r->Connections) {
            if (c->Ssl) SSL_free(c->Ssl);
            ::close(fd);
        }
        r->Connections.clear();
        r->PausedFds.clear();
        epoll_event e{};
        epoll_ctl(r->Epoll, EPOLL_CTL_DEL, listen_, &e);
    }
    queue_.clear();
    openConnections_ = 0;
    buffered_ = 0;
    // A stopped server gives its address back at once, as a process that ended would.
    svr_sock_ = INVALID_SOCKET;
    ::close(listen_);
    listen_ = -1;
}

void FrontServer::Loop(Reactor& r) {
    std::vector<epoll_event> events(256);
    std::int64_t lastCheck = NowMs();
    while (!stopping_) {
        const int n = epoll_wait(r.Epoll, events.data(), static_cast<int>(events.size()), 100);
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == listen_) {
                Accept(r);
            } else if (fd == r.Wake) {
                std::uint64_t count;
                (void)!::read(r.Wake, &count, sizeof count);
                TakeReturned(r);
            } else {
                auto it = r.Connections.find(fd);
                if (it == r.Connections.end()) continue;
                Connection& c = *it->second;
                if (c.Phase == Connection::State::Busy) continue;
                if (c.Phase == Connection::State::Writing) {
                    if (Send(c)) Finished(c, true);
                    continue;
                }
                OnReadable(c);
            }
        }
        const std::int64_t now = NowMs();
        if (now - lastCheck >= 100) {
            lastCheck = now;
            CheckDeadlines(r);
            // What another loop's handled requests freed lets this loop's waiting readers on.
            ResumePaused(r);
            if (r.AcceptPaused) {
                r.AcceptPaused = false;
                epoll_event e{};
                e.events = EPOLLIN;
                e.data.fd = listen_;
                epoll_ctl(r.Epoll, EPOLL_CTL_ADD, listen_, &e);
            }
        }
    }
}

void FrontServer::Accept(Reactor& r) {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = accept4(listen_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: the listen queue keeps the rest; accepting resumes at the
                // next round of deadlines instead of spinning on a socket that stays readable.
                epoll_event e{};
                epoll_ctl(r.Epoll, EPOLL_CTL_DEL, listen_, &e);
                r.AcceptPaused = true;
            }
            return;
        }
        if (openConnections_ >= maxConnections_) {
            ::close(fd);
            continue;
        }
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto c = std::make_unique<Connection>();
        c->Fd = fd;
        c->Home = &r;
        char text[INET6_ADDRSTRLEN] = "";
        auto describe = [&text](const sockaddr_storage& a, std::string& ip, int& port) {
            if (a.ss_family == AF_INET6) {
                const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
                inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
                port = ntohs(v6->sin6_port);
            } else {
                const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
                inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
                port = ntohs(v4->sin_port);
            }
            ip = text;
        };
        describe(peer, c->RemoteIp, c->RemotePort);
        sockaddr_storage local{};
        length = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        describe(local, c->LocalIp, c->LocalPort);
        c->Deadline = NowMs() + limits_.HeadTimeoutMs;
        if (tls_) {
            c->Ssl = SSL_new(tls_);
            SSL_set_fd(c->Ssl, fd);
            c->Phase = Connection::State::Handshake;
        }
        Connection& ref = *c;
        r.Connections[fd] = std::move(c);
        ++openConnections_;
        Watch(ref, EPOLLIN);
        OnReadable(ref);
        // With several loops each takes one connection at a time, so that they share them.
        if (reactors_.size() > 1) return;
    }
}

void FrontServer::Watch(Connection& c, unsigned events) {
    epoll_event e{};
    e.events = events;
    e.data.fd = c.Fd;
    if (c.Events == 0 && events != 0) epoll_ctl(c.Home->Epoll, EPOLL_CTL_ADD, c.Fd, &e);
    else if (events == 0 && c.Events != 0) epoll_ctl(c.Home->Epoll, EPOLL_CTL_DEL, c.Fd, &e);
    else if (events != c.Events) epoll_ctl(c.Home->Epoll, EPOLL_CTL_MOD, c.Fd, &e);
    c.Events = events;
}

void FrontServer::Account(Connection& c, std::ptrdiff_t bytes) {
    c.Counted = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(c.Counted) + bytes);
    // Several loops count into the one figure.
    buffered_.fetch_add(static_cast<std::size_t>(bytes));
}

void FrontServer::Close(Connection& c) {
    const int fd = c.Fd;
    Account(c, -static_cast<std::ptrdiff_t>(c.Counted));
    Watch(c, 0);
    if (c.Ssl) SSL_free(c.Ssl);
    --openConnections_;  // counted off before the peer can see the end
    ::close(fd);
    c.Home->Connections.erase(fd);  // c is gone from here on
}

void FrontServer::Refuse(Connection& c, int status) {
    // The bytes are given up before the client can see the answer.
    Account(c, -static_cast<std::ptrdiff_t>(c.Counted));
    // The memory goes with the bytes, not when the connection ends.
    std::string().swap(c.In);
    std::string().swap(c.Head);
    std::string().swap(c.Body);
    std::string type = "text/plain; charset=utf-8", body = std::string(StatusText(status)) + "\n";
    if (refusal_) refusal_(status, type, body);
    const std::string text = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
                             "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body;
    SendNow(c.Fd, c.Ssl, text);
    c.Paused = false;
    // What the client still sends is read and dropped for a moment, so the answer is not lost to a
    // reset of a connection closed with unread bytes.
    shutdown(c.Fd, SHUT_WR);
    c.Phase = Connection::State::Draining;
    c.Deadline = NowMs() + 1000;
    c.Want = 4u << 20;
    Watch(c, EPOLLIN);
}

void FrontServer::OnReadable(Connection& c) {
    Reactor& home = *c.Home;  // c may be gone after Parse
    using S = Connection::State;
    if (c.Phase == S::Handshake) {
        ERR_clear_error();
        const int r = SSL_accept(c.Ssl);
        if (r == 1) {
            c.Phase = S::Head;
        } else {
            const int error = SSL_get_error(c.Ssl, r);
            if (error == SSL_ERROR_WANT_READ) return Watch(c, EPOLLIN);
            if (error == SSL_ERROR_WANT_WRITE) return Watch(c, EPOLLOUT);
            return Close(c);
        }
        Watch(c, EPOLLIN);
    }
    char buffer[65536];
    for (;;) {
        if (c.Phase == S::Busy || c.Phase == S::Writing || c.Paused) return;
        if (c.Phase != S::Draining && buffered_ >= limits_.MaxBufferedBytes) {
            // Every request together is at the limit: this one waits, unread, for others to be handled.
            c.Paused = true;
            c.Home->PausedFds.push_back(c.Fd);
            return Watch(c, 0);
        }
        ssize_t n;
        if (c.Ssl) {
            ERR_clear_error();
            n = SSL_read(c.Ssl, buffer, sizeof buffer);
            if (n <= 0) {
                const int error = SSL_get_error(c.Ssl, static_cast<int>(n));
                if (error == SSL_ERROR_WANT_READ) return Watch(c, EPOLLIN);
                if (error == SSL_ERROR_WANT_WRITE) return Watch(c, EPOLLOUT);
                return Close(c);
            }
        } else {
            n = ::recv(c.Fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) return Close(c);
        }
        if (c.Phase == S::Draining) {
            if (static_cast<std::size_t>(n) >= c.Want) return Close(c);
            c.Want -= static_cast<std::size_t>(n);
            continue;
        }
        if (c.Fresh) {
            c.Fresh = false;
            if (c.Phase == S::Head) c.Deadline = NowMs() + limits_.HeadTimeoutMs;
        }
        c.In.append(buffer, static_cast<std::size_t>(n));
        Account(c, n);
        const int fd = c.Fd;
        Parse(c);
        // Parse may have closed the connection.
        if (!home.Connections.count(fd)) return;
    }
}

// Takes what In holds as far as it goes: the head, then the body; a complete request goes to a
// worker. Refusals end the connection.
void FrontServer::Parse(Connection& c) {
    using S = Connection::State;
    for (;;) {
        if (c.Phase == S::Head) {
            if (!ParseHead(c)) return;
        } else if (c.Phase == S::Body || c.Phase == S::ChunkSize || c.Phase == S::ChunkData ||
                   c.Phase == S::ChunkEnd || c.Phase == S::Trailers) {
            if (!ParseBody(c)) return;
        } else {
            return;
        }
        if (c.Phase == S::Busy) {
            // Answered in the loop: the next request, if it came along, is read on.
            if (!Dispatch(c)) return;
        }
    }
}

bool FrontServer::ParseHead(Connection& c) {
    // The head ends at the first empty line; lines end with LF, a CR before it is dropped.
    std::size_t end = std::string::npos;
    std::size_t lineStart = c.Scanned;
    for (std::size_t i = c.Scanned; i < c.In.size(); ++i) {
        if (c.In[i] != '\n') continue;
        const std::size_t length = i - lineStart - (i > lineStart && c.In[i - 1] == '\r' ? 1 : 0);
        if (length == 0 && c.HeadLines > 0) {
            end = i + 1;
            break;
        }
        if (length == 0 && c.HeadLines == 0) {
            // Blank lines before a request line are allowed and skipped.
            c.In.erase(0, i + 1);
            i = static_cast<std::size_t>(-1);
            lineStart = 0;
            continue;
        }
        if (++c.HeadLines > limits_.MaxHeaders + 1) {
            Refuse(c, 431);
            return false;
        }
        lineStart = i + 1;
    }
    if (end == std::string::npos) {
        c.Scanned = lineStart;
        if (c.In.size() > limits_.MaxHeadBytes) {
            Refuse(c, 431);
            return false;
        }
        return false;
    }
    if (end > limits_.MaxHeadBytes) {
        Refuse(c, 431);
        return false;
    }
    const std::string head = c.In.substr(0, end);
    c.In.erase(0, end);
    c.Scanned = 0;
    c.HeadLines = 0;

    // The request line and the headers that say how the body comes.
    std::string normal;
    std::size_t pos = head.find('\n');
    std::string_view requestLine = Trim(std::string_view(head).substr(0, pos));
    if (requestLine.find(' ') == std::string_view::npos) {
        Refuse(c, 400);
        return false;
    }
    const bool http10 = requestLine.size() >= 8 && requestLine.substr(requestLine.size() - 8) == "HTTP/1.0";
    normal.append(requestLine).append("\r\n");
    bool haveLength = false, chunked = false, keepAlive = false, close = false, ranged = false;
    std::size_t length = 0;
    c.Expect100 = false;
    for (std::size_t start = pos + 1; start < head.size();) {
        std::size_t next = head.find('\n', start);
        if (next == std::string::npos) next = head.size();
        std::string_view line = Trim(std::string_view(head).substr(start, next - start));
        start = next + 1;
        if (line.empty()) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            Refuse(c, 400);
            return false;
        }
        const std::string_view name = line.substr(0, colon), value = Trim(line.substr(colon + 1));
        if (SameNoCase(name, "Content-Length")) {
            std::size_t v = 0;
            if (value.empty() || value.size() > 18 || !std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
                Refuse(c, 400);
                return false;
            }
            for (char ch : value) v = v * 10 + static_cast<std::size_t>(ch - '0');
            if (haveLength && v != length) {
                Refuse(c, 400);
                return false;
            }
            haveLength = true;
            length = v;
            continue;
        }
        if (SameNoCase(name, "Transfer-Encoding")) {
            if (!SameNoCase(value, "chunked") || chunked) {
                Refuse(c, 501);
                return false;
            }
            chunked = true;
            continue;
        }
        if (SameNoCase(name, "Expect")) {
            if (!SameNoCase(value, "100-continue")) {
                Refuse(c, 400);
                return false;
            }
            c.Expect100 = true;
            continue;
        }
        if (SameNoCase(name, "Range") || SameNoCase(name, "If-Range")) ranged = true;
        if (SameNoCase(name, "Connection")) {
            if (value.find("close") != std::string_view::npos || value.find("Close") != std::string_view::npos) close = true;
            if (value.find("eep-alive") != std::string_view::npos) keepAlive = true;
        }
        normal.append(line).append("\r\n");
    }
    // A request with both a length and chunks could be read one way here and another way by a proxy.
    if (haveLength && chunked) {
        Refuse(c, 400);
        return false;
    }
    if (haveLength && length > limits_.MaxBodyBytes) {
        Refuse(c, 413);
        return false;
    }
    c.CloseAfter = close || (http10 && !keepAlive);
    c.Chunked = chunked;
    c.Quick = quick_ && !c.Ssl && !ranged && !chunked && length == 0 && requestLine.rfind("GET ", 0) == 0;
    c.Head = std::move(normal);
    c.Body.clear();
    Account(c, static_cast<std::ptrdiff_t>(c.Head.size()) - static_cast<std::ptrdiff_t>(head.size()));
    c.Deadline = NowMs() + limits_.BodyTimeoutMs;
    if (c.Expect100 && (chunked || length > 0)) SendNow(c.Fd, c.Ssl, "HTTP/1.1 100 Continue\r\n\r\n");
    if (chunked) {
        c.Phase = Connection::State::ChunkSize;
    } else if (length > 0) {
        c.Want = length;
        // Room grows with what arrives, not with what a header announces.
        c.Body.reserve(std::min<std::size_t>(length, 64 * 1024));
        c.Phase = Connection::State::Body;
    } else {
        if (haveLength) c.Head += "Content-Length: 0\r\n";
        c.Head += "\r\n";
        c.Phase = Connection::State::Busy;
    }
    return true;
}

bool FrontServer::ParseBody(Connection& c) {
    using S = Connection::State;
    auto takeLine = [&c](std::string& line, std::size_t limit, bool& tooLong) {
        const std::size_t at = c.In.find('\n');
        if (at == std::string::npos) {
            tooLong = c.In.size() > limit;
            return false;
        }
        line = c.In.substr(0, at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        c.In.erase(0, at + 1);
        tooLong = line.size() > limit;
        return !tooLong;
    };
    for (;;) {
        switch (c.Phase) {
        case S::Body:
        case S::ChunkData: {
            const std::size_t n = std::min(c.Want, c.In.size());
            c.Body.append(c.In, 0, n);
            c.In.erase(0, n);
            c.Want -= n;
            if (c.Want > 0) return false;
            c.Phase = c.Phase == S::Body ? S::Busy : S::ChunkEnd;
            if (c.Phase == S::Busy) {
                c.Head.insert(c.Head.size(), "Content-Length: " + std::to_string(c.Body.size()) + "\r\n");
                c.Head += "\r\n";
                return true;
            }
            break;
        }
        case S::ChunkSize: {
            std::string line;
            bool tooLong = false;
            if (!takeLine(line, 1024, tooLong)) {
                if (tooLong) Refuse(c, 400);
                return false;
            }
            const std::string_view digits = Trim(std::string_view(line).substr(0, line.find(';')));
            std::size_t size = 0;
            if (digits.empty() || digits.size() > 15) {
                Refuse(c, 400);
                return false;
            }
            for (char ch : digits) {
                const int d = std::isxdigit(static_cast<unsigned char>(ch)) ? (std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : (std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10)) : -1;
                if (d < 0) {
                    Refuse(c, 400);
                    return false;
                }
                size = size * 16 + static_cast<std::size_t>(d);
            }
            // The body is cut off at the limit, never gathered whole first.
            if (size > limits_.MaxBodyBytes || c.Body.size() + size > limits_.MaxBodyBytes) {
                Refuse(c, 413);
                return false;
            }
            if (size == 0) {
                c.TrailerBytes = 0;
                c.Phase = S::Trailers;
            } else {
                c.Want = size;
                c.Phase = S::ChunkData;
            }
            break;
        }
        case S::ChunkEnd: {
            std::string line;
            bool tooLong = false;
            if (!takeLine(line, 0, tooLong)) {
                if (tooLong) Refuse(c, 400);
                return false;
            }
            c.Phase = S::ChunkSize;
            break;
        }
        case S::Trailers: {
            std::string line;
            bool tooLong = false;
            if (!takeLine(line, limits_.MaxHeadBytes, tooLong)) {
                if (tooLong) Refuse(c, 431);
                return false;
            }
            c.TrailerBytes += line.size() + 2;
            if (++c.HeadLines > limits_.MaxHeaders || c.TrailerBytes > limits_.MaxHeadBytes) {
                Refuse(c, 431);
                return false;
            }
            if (!line.empty()) break;  // trailers are read and dropped
            c.HeadLines = 0;
            c.Head += "Content-Length: " + std::to_string(c.Body.size()) + "\r\n\r\n";
            c.Phase = S::Busy;
            return true;
        }
        default: return true;
        }
    }
}

bool FrontServer::Dispatch(Connection& c) {
    Reactor& home = *c.Home;  // c may be gone after Finished
    if (c.Quick && AnswerQuick(c)) {
        if (!Send(c)) return false;  // the rest goes as the client reads
        const int fd = c.Fd;
        Finished(c, false);
        auto it = home.Connections.find(fd);
        return it != home.Connections.end() && it->second->Phase == Connection::State::Head;
    }
    // The raw bytes read for this request are now its head and body.
    Account(c, static_cast<std::ptrdiff_t>(c.Head.size() + c.Body.size() + c.In.size()) - static_cast<std::ptrdiff_t>(c.Counted));
    Watch(c, 0);
    ++c.Home->Busy;
    std::lock_guard lock(queueMutex_);
    queue_.push_back(&c);
    queueReady_.notify_one();
    return false;
}

bool FrontServer::AnswerQuick(Connection& c) {
    const std::size_t lineEnd = c.Head.find("\r\n");
    const std::string_view line = std::string_view(c.Head).substr(0, lineEnd);
    const std::size_t from = line.find(' '), to = line.rfind(' ');
    if (from == std::string_view::npos || to <= from) return false;
    QuickAnswer answer;
    try {
        if (!quick_(QuickRequest{line.substr(from + 1, to - from - 1)}, answer) || !answer.Body) return false;
    } catch (...) {
        return false;  // a worker tries again, and answers the failure
    }
    ++c.Requests;
    c.CloseAfter = c.CloseAfter || stopping_ || c.Requests >= limits_.MaxRequestsPerConnection;
    // The head the library writes for the same answer.
    std::string& h = c.OutHead;
    h.assign("HTTP/1.1 200 OK\r\n");
    if (c.CloseAfter) h += "Connection: close\r\n";
    h += "Content-Length: ";
    h += std::to_string(answer.Body->size());
    h += "\r\nContent-Type: ";
    h += answer.ContentType;
    if (!c.CloseAfter) {
        h += "\r\nKeep-Alive: timeout=";
        h += std::to_string(std::max(1, limits_.KeepAliveMs / 1000));
        h += ", max=";
        h += std::to_string(limits_.MaxRequestsPerConnection);
    }
    h += "\r\n\r\n";
    c.OutBody = std::move(answer.Body);
    c.OutFile = FileOf(*c.Home, c.OutBody);
    c.OutAt = 0;
    c.Phase = Connection::State::Writing;
    c.Deadline = NowMs() + limits_.WriteTimeoutMs;
    return true;
}

// The file of a large body the loop sends again and again, made at its second sending; null
// while it is not worth one (or the system gives none): the body is then copied as ever.
std::shared_ptr<const FrontServer::BodyFile> FrontServer::FileOf(Reactor& r,
                                                                const std::shared_ptr<const std::string>& body) {
    // Below this a copy costs less than the page references.
    constexpr std::size_t kFileBodyBytes = 16 * 1024;
    if (body->size() < kFileBodyBytes) return nullptr;
    auto it = r.Bodies.find(body);
    if (it == r.Bodies.end()) {
        // Bodies that are gone leave with their files, before a new one is counted.
        std::erase_if(r.Bodies, [](const auto& entry) { return entry.first.expired(); });
        it = r.Bodies.emplace(body, Reactor::Sent{}).first;
    }
    Reactor::Sent& sent = it->second;
    if (sent.File || ++sent.Times < 2) return sent.File;
    auto file = std::make_shared<BodyFile>();
    file->Fd = memfd_create("kv-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file->Fd < 0) return nullptr;
    std::size_t at = 0;
    while (at < body->size()) {
        const ssize_t n = ::write(file->Fd, body->data() + at, body->size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return nullptr;
        at += static_cast<std::size_t>(n);
    }
    // Sealed: what is sent is the body, whatever holds the file.
    if (fcntl(file->Fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) return nullptr;
    sent.File = std::move(file);
    return sent.File;
}

// Sends what the socket takes of a quick answer: true once it is out (or given up, and the
// connection is to close); false while the rest waits for the socket to drain. A body with a file
// goes by sendfile after the head (sent with MSG_MORE, so that both leave in the same segments).
bool FrontServer::Send(Connection& c) {
    const std::size_t headSize = c.OutHead.size(), total = headSize + c.OutBody->size();
    while (c.OutAt < total) {
        ssize_t n = 0;
        if (c.OutFile && c.OutAt >= headSize) {
            off_t from = static_cast<off_t>(c.OutAt - headSize);
            n = ::sendfile(c.Fd, c.OutFile->Fd, &from, total - c.OutAt);
            if (n == 0) errno = EIO;  // the file is shorter than its body: never, as it is sealed
        } else if (c.OutFile) {
            n = ::send(c.Fd, c.OutHead.data() + c.OutAt, headSize - c.OutAt, MSG_NOSIGNAL | MSG_DONTWAIT | MSG_MORE);
        } else {
            iovec parts[2];
            int count = 0;
            if (c.OutAt < headSize) parts[count++] = {const_cast<char*>(c.OutHead.data()) + c.OutAt, headSize - c.OutAt};
            const std::size_t bodyAt = c.OutAt > headSize ? c.OutAt - headSize : 0;
            if (bodyAt < c.OutBody->size())
                parts[count++] = {const_cast<char*>(c.OutBody->data()) + bodyAt, c.OutBody->size() - bodyAt};
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = static_cast<std::size_t>(count);
            n = ::sendmsg(c.Fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        if (n > 0) {
            c.OutAt += static_cast<std::size_t>(n);
            c.Deadline = NowMs() + limits_.WriteTimeoutMs;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Watch(c, EPOLLOUT);
            return false;
        }
        c.CloseAfter = true;
        break;
    }
    c.OutBody.reset();
    c.OutFile.reset();
    std::string().swap(c.OutHead);
    c.OutAt = 0;
    c.Phase = Connection::State::Busy;
    return true;
}

// A request answered in the loop: the connection waits for its next one (or ends). Resume: the
// answer went out as the socket drained, so what the client sent meanwhile is read now.
void FrontServer::Finished(Connection& c, bool resume) {
    Reactor& home = *c.Home;  // c may be gone after Parse
    c.Head.clear();
    c.Body.clear();
    Account(c, static_cast<std::ptrdiff_t>(c.In.size()) - static_cast<std::ptrdiff_t>(c.Counted));
    if (c.CloseAfter || stopping_) return Close(c);
    c.Phase = Connection::State::Head;
    c.Fresh = c.In.empty();
    c.Deadline = NowMs() + (c.Fresh ? limits_.KeepAliveMs : limits_.HeadTimeoutMs);
    Watch(c, EPOLLIN);
    if (!resume) return;
    const int fd = c.Fd;
    if (!c.In.empty()) Parse(c);
    auto it = home.Connections.find(fd);
    if (it != home.Connections.end() && it->second->Phase == Connection::State::Head) OnReadable(*it->second);
}

void FrontServer::Work() {
    for (;;) {
        Connection* c = nullptr;
        {
            std::unique_lock lock(queueMutex_);
            queueReady_.wait(lock, [this] { return !queue_.empty() || workersEnd_; });
            if (queue_.empty()) return;
            c = queue_.front();
            queue_.pop_front();
        }
        Handle(*c);
        // Once handed back the connection is its loop's, which may close it at once: only its
        // loop (fixed for the server's life) is used after that.
        Reactor* home = c->Home;
        {
            std::lock_guard lock(queueMutex_);
            home->Returned.push_back(c);
        }
        const std::uint64_t one = 1;
        (void)!::write(home->Wake, &one, sizeof one);
    }
}

void FrontServer::Handle(Connection& c) {
    ++c.Requests;
    const bool close = c.CloseAfter || stopping_ || c.Requests >= limits_.MaxRequestsPerConnection;
    BufferedStream stream(c, limits_.WriteTimeoutMs);
    bool closed = close;
    bool written = false;
    try {
        written = process_request(stream, close, closed, [](httplib::Request&) {});
    } catch (...) {
        // The handlers' failures are answered by the exception handler; anything else ends the
        // connection, never the worker.
    }
    c.CloseAfter = close || closed || !written;
}

void FrontServer::TakeReturned(Reactor& r) {
    std::vector<Connection*> back;
    {
        std::lock_guard lock(queueMutex_);
        back.swap(r.Returned);
    }
    for (Connection* c : back) {
        --r.Busy;
        c->Head.clear();
        c->Body.clear();
        c->Head.shrink_to_fit();
        c->Body.shrink_to_fit();
        Account(*c, static_cast<std::ptrdiff_t>(c->In.size()) - static_cast<std::ptrdiff_t>(c->Counted));
        if (c->CloseAfter || stopping_) {
            Close(*c);
            continue;
        }
        c->Phase = Connection::State::Head;
        c->Fresh = c->In.empty();
        c->Deadline = NowMs() + (c->Fresh ? limits_.KeepAliveMs : limits_.HeadTimeoutMs);
        Watch(*c, EPOLLIN);
        const int fd = c->Fd;
        if (!c->In.empty()) Parse(*c);  // a request sent right behind the last one
        auto it = r.Connections.find(fd);
        if (it != r.Connections.end() && it->second->Phase == Connection::State::Head) OnReadable(*it->second);
    }
    ResumePaused(r);
}

void FrontServer::ResumePaused(Reactor& r) {
    while (!r.PausedFds.empty() && buffered_ < limits_.MaxBufferedBytes) {
        const int fd = r.PausedFds.front();
        r.PausedFds.erase(r.PausedFds.begin());
        auto it = r.Connections.find(fd);
        if (it == r.Connections.end() || !it->second->Paused) continue;
        it->second->Paused = false;
        Watch(*it->second, EPOLLIN);
        OnReadable(*it->second);
    }
}

void FrontServer::CheckDeadlines(Reactor& r) {
    const std::int64_t now = NowMs();
    std::vector<int> late;
    for (const auto& [fd, c] : r.Connections)
        if (c->Phase != Connection::State::Busy && now > c->Deadline) late.push_back(fd);
    for (int fd : late) {
        Connection& c = *r.Connections[fd];
        using S = Connection::State;
        // A connection that sent nothing of a request is simply let go; one caught half-way is told;
        // an answer the client does not read is given up.
        if (c.Phase == S::Writing || c.Phase == S::Draining || c.Phase == S::Handshake || (c.Phase == S::Head && c.Fresh)) Close(c);
        else Refuse(c, 408);
    }
    if (!late.empty()) ResumePaused(r);
}

}  // namespace znp::http
