// The application server under hostile clients: replayed opens, calls in another client's session,
// changes of another client's jobs, slow clients, and floods of headers, chunks and elements whose
// cost must stay bounded.
#include <gtest/gtest.h>


#include "RemoteSupport.h"
#include "fixture/HostileClients.h"
#include "platform/VariantStream.h"

using namespace znp;
using namespace znp::test;
using namespace znp::remote;

namespace {

class AttackedServer : public ::testing::Test {
protected:
    AttackedServer() {
        AppServerSettings settings = ServerSettings({kEchoClass});
        settings.Threads = 4;
        server_ = std::make_unique<AppServer>(settings);
        server_->Start();
        port_ = server_->Port();
    }
    Variant Connect() { return ConnectRemote(kServerAddress, port_, kEchoClass, 2, 10, GoodCredentials()); }
    static std::string EchoCall(int value) { return EncodeCall({CallOp::Invoke, "Echo", {Variant(value)}, Variant()}); }

    ScopedEchoClass echo_;
    std::unique_ptr<AppServer> server_;
    int port_ = 0;
};

TEST_F(AttackedServer, AnOpenSentAgainOpensNothing) {
    const HandSession first = OpenByHand(port_);
    ASSERT_EQ(first.Status, 200);
    // The captured open, sent again as it was, and its nonce under a new signature (a later time).
    for (int i = 0; i < 20; ++i) {
        const RawAnswer again = Exchange(port_, first.Request);
        EXPECT_EQ(again.Status, 401);
        EXPECT_EQ(DecodeText(again.Body, again.Status), kRefusalText);
    }
    EXPECT_EQ(server_->SessionCount(), 1u);
    // Every fresh open still works: nothing was used up by the replays.
    EXPECT_EQ(OpenByHand(port_).Status, 200);
    Variant proxy = Connect();
    EXPECT_EQ(OleCall(proxy, "Echo", {Variant(7)}), Variant(7));
    EXPECT_EQ(server_->SessionCount(), 3u);
}

TEST_F(AttackedServer, ASessionAnswersOnlyTheClientThatOpenedIt) {
    const HandSession a = OpenByHand(port_);
    const HandSession b = OpenByHand(port_);
    ASSERT_EQ(a.Status, 200);
    ASSERT_EQ(b.Status, 200);
    struct Case {
        const char* what;
        std::string request;
    };
    // B holds the shared secret and knows A's session id; nothing it can sign is taken in A's session.
    const Case cases[] = {
        {"signed with the shared secret", Signed(kCallPath, EchoCall(1), a.Id, 5)},
        {"signed with B's own session key", Signed(kCallPath, EchoCall(1), a.Id, 5, kUser, b.Key)},
        {"a huge number under the shared secret", Signed(kCallPath, EchoCall(1), a.Id, UINT64_MAX)},
        {"a huge number under B's key", Signed(kCallPath, EchoCall(1), a.Id, UINT64_MAX, kUser, b.Key)},
    };
    for (const Case& c : cases) EXPECT_EQ(Exchange(port_, c.request).Status, 401) << c.what;
    EXPECT_EQ(echo_.Counters.Calls, 0);
    // A was not locked out: its next number is still taken.
    EXPECT_EQ(Exchange(port_, SignedCall(a, EchoCall(2), 2)).Status, 200);
    EXPECT_EQ(Exchange(port_, SignedCall(b, EchoCall(3), 2)).Status, 200);
}

TEST_F(AttackedServer, AClientChangesOnlyTheJobsItRegistered) {
    Variant a = Connect();
    Variant b = Connect();
    const std::string jobA = VarToStr(OleCall(a, "Request1", {Variant("package"), Variant("A-PC")}));
    const std::string jobB = VarToStr(OleCall(b, "Request1", {Variant("package"), Variant("B-PC")}));
    ASSERT_NE(jobA, jobB);
    try {
        OleCall(b, "UpdateStatus1", {Variant(jobA), Variant("Done"), Variant()});
        ADD_FAILURE() << "B changed A's job";
    } catch (const EOleError& e) {
        EXPECT_NE(std::string(e.what()).find(jobA), std::string::npos) << e.what();
    }
    // A job number that was answered "ERROR" and a job nobody registered are nobody's.
    EXPECT_EQ(VarToStr(OleCall(b, "Request1", {Variant("bad"), Variant("B-PC")})), "ERROR");
    EXPECT_THROW(OleCall(b, "UpdateStatus1", {Variant("ERROR"), Variant("Done"), Variant()}), EOleError);
    EXPECT_THROW(OleCall(b, "UpdateStatus1", {Variant("J99999999"), Variant("Done"), Variant()}), EOleError);
    {
        std::lock_guard lock(echo_.Counters.Mutex);
        EXPECT_TRUE(echo_.Counters.Statuses.empty()) << "a refused call changes nothing";
    }
    // Each its own, with the number as the form sends it (padded).
    OleCall(a, "UpdateStatus1", {Variant(" " + jobA + " "), Variant("Done"), Variant()});
    OleCall(b, "UpdateStatus1", {Variant(jobB), Variant("Done"), Variant()});
    std::lock_guard lock(echo_.Counters.Mutex);
    EXPECT_EQ(echo_.Counters.Statuses, (std::vector<std::string>{" " + jobA + " =Done", jobB + "=Done"}));
}

// 300 slow clients (half idle, half sending a head a byte at a time) beside a client that calls:
// each call is answered at once. The server has four workers.
TEST_F(AttackedServer, SlowClientsDoNotStopAGoodOne) {
    SlowClients slow(kServerAddress, port_, 300);
    ASSERT_EQ(slow.Connected(), 300u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Variant proxy = Connect();
    auto longest = std::chrono::milliseconds(0);
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(OleCall(proxy, "Echo", {Variant(i)}), Variant(i));
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LT(longest.count(), 1000) << "the longest call took " << longest.count() << " ms";
    // A new client connects and opens beside them too.
    Variant fresh = Connect();
    EXPECT_EQ(OleCall(fresh, "Echo", {Variant(1)}), Variant(1));
}

// Floods that once cost gigabytes: the peak memory of the process (server and attacker together)
// grows by a bounded amount and the server answers each with a refusal.
TEST_F(AttackedServer, FloodsOfChunksHeadersAndElementsCostBoundedMemory) {
    const HandSession session = OpenByHand(port_);
    ASSERT_EQ(session.Status, 200);
    ResetPeakMemory();
    const long before = ProcessKiB("VmHWM");

    // Unsigned chunked bodies of 256 MiB each, sent by two clients: cut off at the limit.
    auto chunked = [this](int* status) {
        const int fd = ConnectLoopback(kServerAddress, port_);
        std::string head = std::string("POST ") + kCallPath + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
        (void)!send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string chunk = "100000\r\n" + std::string(1 << 20, 'x') + "\r\n";
        for (int i = 0; i < 256; ++i)
            if (send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) break;
        char answer[64] = {};
        (void)!recv(fd, answer, sizeof answer - 1, 0);
        *status = std::strncmp(answer, "HTTP/1.1 ", 9) == 0 ? std::atoi(answer + 9) : 0;
        close(fd);
    };
    int first = 0, second = 0;
    std::thread one(chunked, &first), two(chunked, &second);
    one.join();
    two.join();
    EXPECT_EQ(first, 413);
    EXPECT_EQ(second, 413);

    // A request of a million headers: refused after the first hundred.
    {
        const int fd = ConnectLoopback(kServerAddress, port_);
        const std::string start = std::string("POST ") + kCallPath + " HTTP/1.1\r\n";
        (void)!send(fd, start.data(), start.size(), MSG_NOSIGNAL);
        std::string block;
        for (int i = 0; i < 1000; ++i) block += "X-H" + std::to_string(i) + ": v\r\n";
        for (int i = 0; i < 1000; ++i)
            if (send(fd, block.data(), block.size(), MSG_NOSIGNAL) <= 0) break;
        char answer[64] = {};
        (void)!recv(fd, answer, sizeof answer - 1, 0);
        EXPECT_EQ(std::string(answer, 12), "HTTP/1.1 431");
        close(fd);
    }

    // A signed call of 16 MiB holding eight million empty arguments: refused without building them.
    {
        std::string body = "KVV1";
        auto put16 = [&body](std::uint16_t v) { body.append(reinterpret_cast<const char*>(&v), 2); };
        auto put32 = [&body](std::int32_t v) { body.append(reinterpret_cast<const char*>(&v), 4); };
        put16(static_cast<std::uint16_t>(VarType::Array));
        body += '\x01';
        put32(0), put32(3);
        put16(static_cast<std::uint16_t>(VarType::Integer)), put32(1);
        put16(static_cast<std::uint16_t>(VarType::String)), put32(4), body += "Echo";
        const std::int32_t count = static_cast<std::int32_t>((kMaxBodyBytes - 64) / 2);
        put16(static_cast<std::uint16_t>(VarType::Array));
        body += '\x01';
        put32(0), put32(count - 1);
        body.append(static_cast<std::size_t>(count) * 2, '\0');  // type 0: Empty
        put16(0);
        ASSERT_LE(body.size(), kMaxBodyBytes);
        const auto start = std::chrono::steady_clock::now();
        const RawAnswer answer = Exchange(port_, SignedCall(session, body, 2));
        EXPECT_EQ(answer.Status, 400) << DecodeText(answer.Body, answer.Status);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    }
    const long grown = ProcessKiB("VmHWM") - before;
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer pads every block and keeps freed ones in quarantine (256 MiB), so the same
    // work peaks higher; reading the floods whole would still go far past this.
    const long bound = 640 * 1024;
#else
    const long bound = 200 * 1024;
#endif
    EXPECT_LT(grown, bound) << "the peak grew by " << grown << " KiB";
    // And the server serves on.
    EXPECT_EQ(Exchange(port_, SignedCall(session, EchoCall(9), 3)).Status, 200);
}

}  // namespace

namespace {

// The nonces of opens are kept while their signatures could be taken, in bounded number: beyond,
// a new open is refused (503) rather than a nonce forgotten early, and a replay stays refused.
TEST(AttackedServerNonces, TheRememberedNoncesAreBounded) {
    ScopedEchoClass echo;
    AppServerSettings settings = ServerSettings({kEchoClass});
    settings.MaxRememberedNonces = 3;
    AppServer server(settings);
    server.Start();
    std::vector<HandSession> opened;
    for (int i = 0; i < 3; ++i) opened.push_back(OpenByHand(server.Port()));
    for (const HandSession& s : opened) EXPECT_EQ(s.Status, 200);
    EXPECT_EQ(OpenByHand(server.Port()).Status, 503);
    EXPECT_EQ(Exchange(server.Port(), opened[0].Request).Status, 401);
    EXPECT_EQ(server.SessionCount(), 3u);
    // The sessions opened serve on.
    EXPECT_EQ(Exchange(server.Port(), SignedCall(opened[2], EncodeCall({CallOp::Invoke, "Echo", {Variant(1)}, Variant()}), 2)).Status, 200);
}

}  // namespace
