// The bounded HTTP front the servers of this system share (the application server, the web report
// site, the portal stand-in): it is not a stand-in, it is how they meet the network.
//
// The HTTP library's own server gives each connection a worker thread from the moment it is
// accepted, so a client that sends its request a byte at a time (or nothing at all) holds a
// worker, and a few dozen of them stop the server. Here one event-loop thread accepts every
// connection and reads each request whole — the head within HeadTimeoutMs, at most MaxHeadBytes
// and MaxHeaders, the body (Content-Length or chunked) within BodyTimeoutMs and never beyond
// MaxBodyBytes — and only a complete request goes to a worker, which runs the library's routing and
// handlers over the bytes already read and writes the answer. A kept-alive connection waiting for
// its next request costs a socket, not a worker. What is refused in the loop (a head too large,
// a body over the limit, a slow request) never reaches a handler, so a body limit holds before any
// credentials are checked.
//
// The bytes of all requests being read or waiting for a worker together stay under
// MaxBufferedBytes: a connection that would go beyond waits unread (the kernel's window holds its
// sender back) until requests are handled.
//
// A server whose answers are often in memory already (a cached page) may answer a plain GET in the
// loop itself (SetQuickAnswer): the head and the shared body go out in one gathered write, without
// a worker's turn and without a copy of the body; a large body sent again and again goes from a
// sealed memory file of its own by sendfile, so the kernel does not copy it either. What the
// socket does not take at once is sent as the client reads, within WriteTimeoutMs of no progress,
// while the loop serves the others.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace znp::http {

struct FrontLimits {
    std::size_t MaxHeadBytes = 16 * 1024;  // request line and headers (and a chunked body's trailers)
    std::size_t MaxHeaders = 100;
    std::size_t MaxBodyBytes = 64 * 1024;
    std::size_t MaxBufferedBytes = 256u << 20;
    int HeadTimeoutMs = 5000;    // from a request's first byte (a new connection: its accept) to its blank line
    int BodyTimeoutMs = 60000;   // from the head's end to the body's last byte
    int KeepAliveMs = 10000;     // a kept-alive connection's wait for its next request
    int WriteTimeoutMs = 10000;  // an answer that makes no progress for this long is given up
    int Workers = 8;
    // Event loops, each with the connections it accepted (a loop answers quick requests itself).
    int Loops = 1;
    std::size_t MaxRequestsPerConnection = 1000;
};

// The listen backlog the system allows at most (net.core.somaxconn, else SOMAXCONN).
int SystemListenBacklog();

// A GET the loop may answer itself: no body, no range, no TLS.
struct QuickRequest {
    std::string_view Target;  // the path and query as sent, not decoded
};
// Always "200 OK".
struct QuickAnswer {
    std::string ContentType;
    std::shared_ptr<const std::string> Body;
};

class FrontServer : public httplib::Server {
public:
    using RefusalBody = std::function<void(int status, std::string& contentType, std::string& body)>;
    // True with the answer when it is at hand now; false sends the request to a worker as usual.
    // Runs on the loop thread: it must not wait (no disk, no database) and must be safe beside the
    // handlers.
    using QuickAnswerer = std::function<bool(const QuickRequest& request, QuickAnswer& answer)>;

    explicit FrontServer(FrontLimits limits);
    ~FrontServer() override;

    // HTTPS only from now on; false with the reason when the certificate or key cannot be used.
    bool UseTls(const std::string& certificate, const std::string& privateKey, std::string& error);
    // How the loop's own refusals (400, 408, 413, 431, 501, 503) are worded; plain text otherwise.
    void SetRefusalBody(RefusalBody make) { refusal_ = std::move(make); }
    // Set before Serve.
    void SetQuickAnswer(QuickAnswerer quick) { quick_ = std::move(quick); }

    // Binds host:port (0: any free port) with SO_REUSEADDR only and listens with the system's
    // largest backlog; the port, or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop; binds nothing itself.
    void Serve();
    // Serves on a thread of its own; returns once the loop runs.
    void Start();
    void Stop();
    bool Running() const { return running_; }
    const FrontLimits& Limits() const { return limits_; }

    // Figures for tests and logs.
    std::size_t OpenConnections() const { return openConnections_; }
    std::size_t BufferedBytes() const { return buffered_; }

private:
    struct Connection;
    struct Reactor;
    struct BodyFile;
    class BufferedStream;

    void Loop(Reactor& r);
    void Accept(Reactor& r);
    void OnReadable(Connection& c);
    void Parse(Connection& c);
    bool ParseHead(Connection& c);
    bool ParseBody(Connection& c);
    bool Dispatch(Connection& c);
    bool AnswerQuick(Connection& c);
    static std::shared_ptr<const BodyFile> FileOf(Reactor& r, const std::shared_ptr<const std::string>& body);
    bool Send(Connection& c);
    void Finished(Connection& c, bool resume);
    void Refuse(Connection& c, int status);
    void Close(Connection& c);
    void Watch(Connection& c, unsigned events);
    void Account(Connection& c, std::ptrdiff_t bytes);
    void ResumePaused(Reactor& r);
    void CheckDeadlines(Reactor& r);
    void TakeReturned(Reactor& r);
    void Work();
    void Handle(Connection& c);

    FrontLimits limits_;
    RefusalBody refusal_;
    QuickAnswerer quick_;
    SSL_CTX* tls_ = nullptr;
    int listen_ = -1;
    std::vector<std::unique_ptr<Reactor>> reactors_;  // made with the server, fixed from then on
    std::thread loopThread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> openConnections_{0};
    std::atomic<std::size_t> buffered_{0};
    std::size_t maxConnections_ = 1000;

    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::deque<Connection*> queue_;     // complete requests for the workers
    std::vector<std::thread> workers_;
    bool workersEnd_ = false;  // under queueMutex_: the loops have ended, workers finish the queue and go
};

}  // namespace znp::http
