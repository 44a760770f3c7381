// The bounded front of the servers, with small limits: what it refuses while reading, what it lets
// through to the handlers, and slow clients cut off at their time.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "HttpFront.h"
#include "fixture/HostileClients.h"

using namespace znp;
using namespace znp::test;

namespace {

// Sends Text on a new connection to Port and reads until the server closes (or a second passes):
// everything it answered.
std::string TalkTo(int port, const std::string& text) {
    const int fd = ConnectLoopback("127.0.0.1", port);
    (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    timeval wait{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    char buffer[65536];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return answer;
}

class Front : public ::testing::Test {
protected:
    Front() {
        http::FrontLimits limits;
        limits.MaxHeadBytes = 1024;
        limits.MaxHeaders = 8;
        limits.MaxBodyBytes = 1000;
        limits.HeadTimeoutMs = 300;
        limits.BodyTimeoutMs = 300;
        limits.KeepAliveMs = 300;
        limits.Workers = 2;
        server_ = std::make_unique<http::FrontServer>(limits);
        server_->Post("/echo", [this](const httplib::Request& q, httplib::Response& r) {
            ++handled_;
            r.set_content(q.body, "text/plain");
        });
        server_->Get("/hello", [](const httplib::Request&, httplib::Response& r) { r.set_content("hello", "text/plain"); });
        port_ = server_->Bind("127.0.0.1", 0);
        server_->Start();
    }

    std::string Talk(const std::string& text) { return TalkTo(port_, text); }
    static int StatusOf(const std::string& answer) {
        return answer.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(answer.c_str() + 9) : 0;
    }

    std::atomic<int> handled_{0};
    std::unique_ptr<http::FrontServer> server_;
    int port_ = 0;
};

TEST_F(Front, RequestsOutsideTheLimitsAreRefusedBeforeAnyHandler) {
    std::string manyHeaders = "POST /echo HTTP/1.1\r\n";
    for (int i = 0; i < 9; ++i) manyHeaders += "X-" + std::to_string(i) + ": v\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"more headers than allowed", manyHeaders + "\r\n", 431},
        {"a head over its bytes", "POST /echo HTTP/1.1\r\nX-Big: " + std::string(2000, 'a') + "\r\n\r\n", 431},
        {"a head that never ends", "POST /echo HTTP/1.1\r\nX-Big: " + std::string(2000, 'a'), 431},
        {"a length over the limit", "POST /echo HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", 413},
        {"chunks beyond the limit", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n200\r\n" + std::string(512, 'x') +
                                        "\r\n200\r\n" + std::string(512, 'x') + "\r\n0\r\n\r\n", 413},
        {"one huge chunk announced", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFF\r\n", 413},
        {"a chunk size that is no number", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"length and chunks both", "POST /echo HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"two different lengths", "POST /echo HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
        {"a length that is no number", "POST /echo HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"another transfer coding", "POST /echo HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
        {"a header line without a colon", "GET /hello HTTP/1.1\r\nnonsense\r\n\r\n", 400},
        {"trailers beyond the header count", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n" + manyHeaders.substr(21) + "\r\n", 431},
    };
    for (const Case& c : cases) EXPECT_EQ(StatusOf(Talk(c.request)), c.status) << c.what;
    EXPECT_EQ(handled_, 0);
    EXPECT_EQ(server_->BufferedBytes(), 0u);
}

TEST_F(Front, WholeRequestsReachTheHandlersInOrder) {
    // Chunks (with an extension and a trailer), a request behind another on one connection, a
    // client that waits for "100 Continue", a request of the older version.
    const std::string chunked = "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nX-T: 1\r\n\r\n";
    std::string answer = Talk(chunked + "GET /hello HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(answer), 200);
    const std::size_t first = answer.find("abcde"), second = answer.find("hello");
    EXPECT_NE(first, std::string::npos) << answer;
    EXPECT_NE(second, std::string::npos) << answer;
    EXPECT_LT(first, second);

    const int fd = ConnectLoopback("127.0.0.1", port_);
    const std::string head = "POST /echo HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\nConnection: close\r\n\r\n";
    (void)!send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    char buffer[256] = {};
    ASSERT_GT(recv(fd, buffer, sizeof buffer - 1, 0), 0);
    EXPECT_EQ(std::string(buffer).rfind("HTTP/1.1 100", 0), 0u) << buffer;
    (void)!send(fd, "body", 4, MSG_NOSIGNAL);
    std::string rest;
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) rest.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    EXPECT_EQ(StatusOf(rest), 200);
    EXPECT_EQ(rest.substr(rest.size() - 4), "body");

    EXPECT_EQ(StatusOf(Talk("GET /hello HTTP/1.0\r\n\r\n")), 200) << "answered and closed";
    EXPECT_EQ(handled_, 2);
}

TEST_F(Front, SlowAndIdleClientsAreLetGoAtTheirTime) {
    SlowClients slow("127.0.0.1", port_, 40, std::chrono::milliseconds(30));
    // Two workers, forty slow clients: a good request is answered at once all the same.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(StatusOf(Talk("GET /hello HTTP/1.1\r\nConnection: close\r\n\r\n")), 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(server_->OpenConnections(), 40u);
    // The head time is 300 ms: the trickling ones get 408, the idle ones are closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_EQ(slow.ClosedByServer(), 40u);
    // A refused connection is drained for a moment before it is closed.
    for (int i = 0; i < 300 && server_->OpenConnections() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server_->OpenConnections(), 0u);
}

TEST_F(Front, ABodyThatComesTooSlowlyIsCutOff) {
    const int fd = ConnectLoopback("127.0.0.1", port_);
    const std::string head = "POST /echo HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc";
    (void)!send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    timeval wait{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buffer[256] = {};
    const auto start = std::chrono::steady_clock::now();
    ASSERT_GT(recv(fd, buffer, sizeof buffer - 1, 0), 0);
    EXPECT_EQ(StatusOf(buffer), 408);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    close(fd);
    EXPECT_EQ(handled_, 0);
}

// The kernel shows a listening socket's backlog as its send queue.
TEST_F(Front, TheListenQueueIsTheSystemsLargest) {
    std::ifstream in("/proc/sys/net/core/somaxconn");
    int system = 0;
    if (!(in >> system)) GTEST_SKIP() << "no /proc/sys/net/core/somaxconn";
    FILE* ss = popen(("ss -Hltn 'sport = :" + std::to_string(port_) + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(ss, nullptr);
    char state[32] = "";
    long receiveQueue = -1, backlog = -1;
    const int read = std::fscanf(ss, "%31s %ld %ld", state, &receiveQueue, &backlog);
    pclose(ss);
    if (read != 3) GTEST_SKIP() << "no ss tool to show the listen queue";
    EXPECT_EQ(backlog, system);
}

}  // namespace

namespace {

// A front of two loops that answer "/quick" and "/big" from memory (while Quick is on); everything else,
// and those too when it is off, goes to the handlers, which answer the same bytes.
class QuickFront : public ::testing::Test {
protected:
    QuickFront() {
        http::FrontLimits limits;
        limits.WriteTimeoutMs = 300;
        limits.KeepAliveMs = 2000;
        limits.MaxRequestsPerConnection = 3;
        limits.Workers = 2;
        limits.Loops = 2;
        server_ = std::make_unique<http::FrontServer>(limits);
        auto page = std::make_shared<const std::string>("quick page\n");
        auto big = std::make_shared<const std::string>(8u << 20, 'b');
        for (const auto& [path, body] : {std::pair{"/quick", page}, std::pair{"/big", big}})
            server_->Get(path, [this, body = body](const httplib::Request&, httplib::Response& r) {
                ++handled_;
                r.set_content(*body, "text/html; charset=utf-8");
            });
        server_->SetQuickAnswer([this, page, big](const http::QuickRequest& q, http::QuickAnswer& a) {
            if (!quick_) return false;
            if (q.Target == "/quick") a.Body = page;
            else if (q.Target == "/big") a.Body = big;
            else if (q.Target == "/varied") a.Body = std::atomic_load(&varied_);
            else return false;
            a.ContentType = "text/html; charset=utf-8";
            return true;
        });
        port_ = server_->Bind("127.0.0.1", 0);
        server_->Start();
    }

    std::string Talk(const std::string& text) { return TalkTo(port_, text); }
    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    // A body whose every byte tells its place, which a test may replace.
    static std::shared_ptr<const std::string> Varied(std::size_t size, int seed) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251 + seed) % 26);
        return std::make_shared<const std::string>(std::move(bytes));
    }

    std::shared_ptr<const std::string> varied_ = Varied(6 * 1024 * 1024 + 17, 0);
    std::atomic<bool> quick_{true};
    std::atomic<int> handled_{0};
    std::unique_ptr<http::FrontServer> server_;
    int port_ = 0;
};

// The loop's answer is the handlers' answer byte for byte, so a client cannot tell which gave it.
TEST_F(QuickFront, TheLoopsAnswerIsTheHandlersAnswer) {
    const std::string request = "GET /quick HTTP/1.1\r\nHost: x\r\n\r\nGET /quick HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const std::string fromLoop = Talk(request);
    EXPECT_EQ(handled_, 0);
    quick_ = false;
    const std::string fromHandler = Talk(request);
    EXPECT_EQ(handled_, 2);
    EXPECT_EQ(fromLoop, fromHandler);
    EXPECT_EQ(Count(fromLoop, "HTTP/1.1 200 OK\r\n"), 2u) << fromLoop;
    EXPECT_EQ(Count(fromLoop, "Keep-Alive: timeout=2, max=3\r\n"), 1u) << fromLoop;
    EXPECT_EQ(Count(fromLoop, "Connection: close\r\n"), 1u) << fromLoop;
}

// On one connection, in the order sent: what the loop answers, what it leaves to the handlers
// (a range, a HEAD, another path); the connection's request limit holds for both.
TEST_F(QuickFront, LoopAndHandlersTakeTurnsInOrderWithinTheConnectionsLimits) {
    std::string answer = Talk("GET /quick HTTP/1.1\r\n\r\nGET /quick HTTP/1.1\r\nRange: bytes=0-4\r\n\r\nGET /quick HTTP/1.1\r\n\r\n"
                              "GET /quick HTTP/1.1\r\n\r\n");
    EXPECT_EQ(handled_, 1);
    EXPECT_EQ(Count(answer, "HTTP/1.1 200 OK"), 2u) << answer;
    EXPECT_EQ(Count(answer, "HTTP/1.1 206 Partial Content"), 1u) << answer;
    const std::size_t ranged = answer.find("HTTP/1.1 206"), last = answer.rfind("HTTP/1.1 200");
    EXPECT_LT(answer.find("HTTP/1.1 200"), ranged);
    EXPECT_LT(ranged, last);
    // The third request was the connection's last: the fourth is never answered.
    EXPECT_NE(answer.find("Connection: close", last), std::string::npos) << answer;

    answer = Talk("HEAD /quick HTTP/1.1\r\n\r\nGET /nothing HTTP/1.1\r\n\r\nGET /quick HTTP/1.0\r\n\r\n");
    EXPECT_EQ(handled_, 2) << "the HEAD went to the handler";
    EXPECT_NE(answer.find("HTTP/1.1 404"), std::string::npos) << answer;
    EXPECT_TRUE(answer.size() >= 11 && answer.compare(answer.size() - 11, 11, "quick page\n") == 0) << answer;
    EXPECT_NE(answer.rfind("Connection: close"), std::string::npos) << "an older client's connection ends";
}

// A large body the loop sends again and again goes out from a file of its own, without copying:
// every answer is still the body byte for byte, also when the socket takes it in many parts, and a
// body replaced meanwhile goes out as it is now.
TEST_F(QuickFront, ALargeBodySentAgainAndAgainArrivesWholeInManyParts) {
    for (int seed : {0, 1}) {
        SCOPED_TRACE("body " + std::to_string(seed));
        // Larger than a socket's send buffer: each answer goes out in many parts.
        std::atomic_store(&varied_, Varied(6 * 1024 * 1024 + 17 + seed, seed));
        const std::shared_ptr<const std::string> body = std::atomic_load(&varied_);
        const int fd = ConnectLoopback("127.0.0.1", port_);
        int small = 32 * 1024;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        const std::string request = "GET /varied HTTP/1.1\r\n\r\n";
        const std::string three = request + request + request;  // the connection's last: then it closes
        (void)!send(fd, three.data(), three.size(), MSG_NOSIGNAL);
        timeval wait{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::string answer;
        std::vector<char> bite(64 * 1024);
        for (ssize_t n; (n = recv(fd, bite.data(), bite.size(), 0)) > 0;) answer.append(bite.data(), static_cast<std::size_t>(n));
        close(fd);
        std::size_t at = 0;
        for (int i = 0; i < 3; ++i) {
            const std::size_t headEnd = answer.find("\r\n\r\n", at);
            ASSERT_NE(headEnd, std::string::npos) << "answer " << i << " of 3 missing; " << answer.size() << " bytes came";
            EXPECT_NE(answer.substr(at, headEnd - at).find("Content-Length: " + std::to_string(body->size())), std::string::npos);
            at = headEnd + 4;
            ASSERT_GE(answer.size(), at + body->size()) << "answer " << i << " cut short";
            EXPECT_TRUE(answer.compare(at, body->size(), *body) == 0) << "answer " << i << " is not the body";
            at += body->size();
        }
        EXPECT_EQ(at, answer.size());
    }
    EXPECT_EQ(handled_, 0);
}

// A client that asks for a large page and never reads it holds no worker and stops nobody; it is
// let go once its answer made no progress for the write time.
TEST_F(QuickFront, AnAnswerTheClientDoesNotReadIsGivenUp) {
    const int stuck = ConnectLoopback("127.0.0.1", port_);
    int small = 4096;
    setsockopt(stuck, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const std::string request = "GET /big HTTP/1.1\r\n\r\n";
    (void)!send(stuck, request.data(), request.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(Talk("GET /quick HTTP/1.1\r\nConnection: close\r\n\r\n").find("quick page"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    for (int i = 0; i < 200 && server_->OpenConnections() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server_->OpenConnections(), 0u) << "the stuck reader was let go";
    close(stuck);
    EXPECT_EQ(handled_, 0);
    EXPECT_EQ(server_->BufferedBytes(), 0u);
}

}  // namespace
