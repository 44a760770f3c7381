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

    // Sends Text and reads until the server closes (or a second passes): everything it answered.
    std::string Talk(const std::string& text) {
        const int fd = ConnectLoopback("127.0.0.1", port_);
        (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        timeval wait{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::string answer;
        char buffer[4096];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
        close(fd);
        return answer;
    }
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
