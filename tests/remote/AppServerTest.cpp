// The application server and the connector's proxy: late-bound calls across the wire,
// credentials, bad requests, clients that hang up, a server that restarts, many clients at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "RemoteSupport.h"
#include "fixture/LoopbackHttp.h"
#include "fixture/TestPaths.h"
#include "platform/VariantStream.h"
#include "runtime/PasswordScramble.h"

using namespace znp;
using namespace znp::test;
using namespace znp::remote;

namespace {

// Each test gets its own server on a port of its own, an echo class registered for the test's
// life, and a log of every line the server writes, which tests search afterwards.
class RemoteServer : public ::testing::Test {
protected:
    // Port 0 leaves the choice of port to the server; StartServer then reads the port it really
    // took into port_, which every helper below uses.
    RemoteServer() { StartServer(0); }
    // The server is destroyed in the destructor's body, before any member goes, so the log
    // callback can still lock logMutex_ and append to log_ for lines written while it shuts down.
    ~RemoteServer() override { server_.reset(); }

    // Tests that need other settings first reset server_, then call this again; settings.Port is
    // overwritten here, so whatever port the settings carry is ignored in favour of the argument.
    void StartServer(int port, AppServerSettings settings = ServerSettings({kEchoClass})) {
        settings.Port = port;
        // The callback runs on the server's threads while a test may be reading the log, so both
        // sides take logMutex_.
        server_ = std::make_unique<AppServer>(settings, [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        });
        server_->Start();
        port_ = server_->Port();
    }
    // Each call opens a new session through the connector, so two calls give two independent
    // remote objects.
    Variant Connect(const ClientSettings& settings = GoodCredentials()) {
        return ConnectRemote(kServerAddress, port_, kEchoClass, 2, 10, settings);
    }
    // A session opened by hand, for requests a proxy would never send.
    HandSession OpenSession() {
        HandSession session = OpenByHand(port_);
        // EXPECT rather than ASSERT: gtest's fatal assertions can only be used in functions
        // returning void, and this one returns the session.
        EXPECT_EQ(session.Status, 200);
        return session;
    }
    // Joins every line with a newline, so a find on the result searches the whole log at once; the
    // copy is taken under the lock.
    std::string Log() {
        std::lock_guard lock(logMutex_);
        std::string all;
        for (const std::string& line : log_) all += line + "\n";
        return all;
    }

    // Declared first, so it is destroyed last; its Counters let tests count how many calls reached
    // the object.
    ScopedEchoClass echo_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
    std::unique_ptr<AppServer> server_;
    int port_ = 0;
};

TEST_F(RemoteServer, LateBoundCallsKeepTheirMeaningAcrossTheWire) {
    Variant proxy = Connect();
    ASSERT_TRUE(proxy.IsObject());
    // Names without regard to case; by-reference arguments come back written.
    std::vector<Variant> args{Variant("左"), Variant(std::u16string(u"右\u00e9"))};
    // The name is sent in mixed case on purpose; the two arguments swap places, which shows both
    // were passed by reference and written back.
    EXPECT_EQ(OleCall(proxy, "sWAP", args), Variant("swapped"));
    EXPECT_EQ(args[0], Variant(std::u16string(u"右\u00e9")));
    EXPECT_EQ(args[1], Variant("左"));
    // Nested arrays with their bounds, dates and doubles arrive as they left.
    Variant nested = Variant::ArrayOf({Variant::FromDate(46150.5), Variant(-0.0), Variant::ArrayOf({Variant(), Variant::Null()})});
    // The written forms are compared rather than the Variants, so a -0.0 that came back as 0.0,
    // which numeric equality of doubles would accept, still fails the test.
    EXPECT_EQ(WriteVariant(OleCall(proxy, "Echo", {nested})), WriteVariant(nested));
    // Properties are written and read; a method read as a property is called.
    OleSet(proxy, "remembered", Variant(42));
    EXPECT_EQ(OleGet(proxy, "Remembered"), Variant(42));

    // Errors arrive as the platform's automation error with the server's text.
    try {
        OleCall(proxy, "Fail");
        ADD_FAILURE() << "no error";
    } catch (const EOleError& e) {
        EXPECT_STREQ(e.what(), "工作编号不存在: 00000042");
    }
    // Each of these fails on the server side of the call, and the next line shows the session is
    // still usable afterwards.
    EXPECT_THROW(OleCall(proxy, "NoSuchMethod"), EOleError);
    EXPECT_THROW(OleCall(proxy, "Swap", {Variant(1)}), EOleError) << "wrong number of arguments";
    EXPECT_THROW(OleCall(proxy, "Myself"), EOleError) << "an object cannot cross the wire";
    EXPECT_THROW(OleCall(proxy, "Echo", {proxy}), EOleError);
    // The session goes on after every error.
    EXPECT_EQ(OleCall(proxy, "Echo", {Variant(7)}), Variant(7));
    EXPECT_EQ(echo_.Counters.Calls, 2);
}

TEST_F(RemoteServer, EverySessionHasAnObjectOfItsOwn) {
    Variant a = Connect(), b = Connect();
    OleSet(a, "Remembered", Variant("a"));
    OleSet(b, "Remembered", Variant("b"));
    EXPECT_EQ(OleGet(a, "Remembered"), Variant("a"));
    // Two connects, two sessions: the values set on a and b did not overwrite each other.
    EXPECT_EQ(server_->SessionCount(), 2u);
}

TEST_F(RemoteServer, IdleSessionsEndAndBusyOnesStay) {
    AppServerSettings settings = ServerSettings({kEchoClass});
    // One second of idleness ends a session; the numbers below are chosen around it.
    settings.SessionIdleSeconds = 1;
    server_.reset();
    StartServer(0, settings);
    Variant idle = Connect(), busy = Connect();
    // busy is captured by reference and joined before it is used again; its Slow call of 2500 ms
    // keeps it inside a call for the whole 2200 ms sleep.
    std::thread slow([&] { OleCall(busy, "Slow", {Variant(2500)}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    // At about 2.2 s idle has been unused for more than one second while busy is still in its
    // call, so after this open the count is busy plus fresh, 2.
    Variant fresh = Connect();  // opening a session ends the idle ones
    EXPECT_EQ(server_->SessionCount(), 2u);
    slow.join();
    EXPECT_EQ(OleCall(busy, "Echo", {Variant(1)}), Variant(1)) << "a session in a call is not idle";
    EXPECT_THROW(OleCall(idle, "Echo", {Variant(1)}), EOleError);
    EXPECT_EQ(OleCall(fresh, "Echo", {Variant(2)}), Variant(2));
}

TEST_F(RemoteServer, WrongCredentialsAreRefusedWithoutSayingWhichPart) {
    struct Case {
        const char* what;
        ClientSettings credentials;
    };
    // Every case, from a wrong user to empty fields, must give the same refusal text, so a client
    // cannot learn which part was wrong.
    const Case cases[] = {
        {"wrong user", {"someone", kSecret, ""}},
        {"wrong secret", {kUser, "s3cret:密码 y", ""}},
        {"secret of another length", {kUser, "s3", ""}},
        {"both wrong", {"x", "y", ""}},
        {"none", {"", "", ""}},
    };
    for (const Case& c : cases) {
        try {
            Connect(c.credentials);
            ADD_FAILURE() << c.what << ": connected";
        } catch (const EOleError& e) {
            EXPECT_STREQ(e.what(), kRefusalText) << c.what;
        }
    }
    // Requests without credentials, or with credentials of another form, get the same answer.
    const std::string open = OpenBody(kEchoClass).Body;
    // Three header forms: none at all, a Basic header, and the server's own scheme with a mac that
    // cannot match.
    for (const std::string& header : {std::string(), std::string("Basic a3YtcmVtb3RlOnMzY3JldA=="),
                                      std::string(kAuthScheme) + " user=zz,ts=1,seq=1,mac=00"}) {
        const RawAnswer answer = Exchange(port_, HttpPost(kOpenPath, open, header));
        EXPECT_EQ(answer.Status, 401) << header;
        EXPECT_EQ(DecodeText(answer.Body, answer.Status), kRefusalText) << header;
    }
    // A signature made an hour ago is refused too.
    const std::string stale = SignRequest(kUser, kSecret, kOpenPath, "", std::time(nullptr) - 3600, 1, open);
    EXPECT_EQ(Exchange(port_, HttpPost(kOpenPath, open, stale)).Status, 401);
    // None of the refused opens left a session behind.
    EXPECT_EQ(server_->SessionCount(), 0u);
    // The log says why, never with the secret.
    const std::string log = Log();
    EXPECT_NE(log.find("wrong credentials"), std::string::npos) << log;
    // The wrong secret tried above begins with this text, so its absence shows attempted secrets
    // stay out of the log.
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
}

TEST_F(RemoteServer, BadRequestsGetAnErrorAndTheServerGoesOnServing) {
    Variant proxy = Connect();
    const HandSession session = OpenSession();
    CallRequest good;
    good.Name = "Echo";
    good.Args = {Variant(1)};
    // A well-formed call body; the "truncated" case drops its last byte, and it is sent again at
    // the end to show the session survived.
    const std::string goodBody = EncodeCall(good);
    struct Case {
        const char* what;
        std::string body;
        int status;
    };
    // The 400 cases cannot be decoded as a call; the 500 cases decode but fail when invoked; the
    // oversized body gets 413 before any decoding.
    const Case cases[] = {
        {"garbage", "GET me a job", 400},
        {"truncated", goodBody.substr(0, goodBody.size() - 1), 400},
        {"empty", "", 400},
        {"not a call", WriteVariant(Variant::ArrayOf({Variant(1), Variant("Echo")})), 400},
        {"unknown operation", WriteVariant(Variant::ArrayOf({Variant(9), Variant("Echo"), Variant(), Variant()})), 400},
        {"name that is no text", WriteVariant(Variant::ArrayOf({Variant(1), Variant(5), Variant(), Variant()})), 400},
        {"arguments that are no list", WriteVariant(Variant::ArrayOf({Variant(1), Variant("Echo"), Variant(3), Variant()})), 400},
        {"unknown method", EncodeCall({CallOp::Invoke, "Nothing", {}, Variant()}), 500},
        {"arguments of the wrong number", EncodeCall({CallOp::Invoke, "Swap", {Variant(1)}, Variant()}), 500},
        {"huge", std::string(kMaxBodyBytes + 1, 'x'), 413},
    };
    // Pre-incremented, so the first request carries 2; every request needs a sequence not used
    // before, since a repeated request is refused.
    std::uint64_t sequence = 1;
    for (const Case& c : cases) {
        const RawAnswer answer = Exchange(port_, SignedCall(session, c.body, ++sequence));
        EXPECT_EQ(answer.Status, c.status) << c.what;
        // Every error answer, whatever its status, carries a readable text.
        EXPECT_FALSE(DecodeText(answer.Body, answer.Status).empty()) << c.what;
    }
    // The session and signature are good but the path is not one the server serves.
    EXPECT_EQ(Exchange(port_, SignedCall(session, goodBody, ++sequence, "/znp/v1/other")).Status, 404);
    EXPECT_EQ(Exchange(port_, Signed(kCallPath, goodBody, "no-such-session", 1)).Status, 410);
    // A class the server was not configured with cannot be opened.
    EXPECT_EQ(OpenByHand(port_, "ReportCounterS.dmReportCounter").Status, 404) << "only the configured classes";
    // An open of an older client (no nonce, no key) is refused.
    EXPECT_EQ(Exchange(port_, Signed(kOpenPath, WriteVariant(Variant::ArrayOf({Variant(kEchoClass)})), "", 1)).Status, 400);
    // Bytes that are no HTTP at all.
    static const char kGarbage[] = "\x00\x01\x02garbage\r\n\r\n";
    // The length excludes the terminating zero, and the (pointer, length) constructor keeps the
    // leading zero bytes that a C-string constructor would stop at.
    EXPECT_EQ(Exchange(port_, std::string(kGarbage, sizeof kGarbage - 1)).Status, 400);

    EXPECT_EQ(OleCall(proxy, "Echo", {Variant("still here")}), Variant("still here"));
    const RawAnswer after = Exchange(port_, SignedCall(session, goodBody, ++sequence));
    EXPECT_EQ(after.Status, 200);
}

TEST_F(RemoteServer, ARequestSentAgainIsRefused) {
    const HandSession session = OpenSession();
    // Sequence 5 is fixed so the exact same bytes can be sent twice.
    const std::string request = SignedCall(session, EncodeCall({CallOp::Invoke, "Swap", {Variant(1), Variant(2)}, Variant()}), 5);
    EXPECT_EQ(Exchange(port_, request).Status, 200);
    const RawAnswer again = Exchange(port_, request);
    EXPECT_EQ(again.Status, 401);
    EXPECT_EQ(DecodeText(again.Body, again.Status), kRefusalText);
    // The replay never reached the object: only the first Swap was counted.
    EXPECT_EQ(echo_.Counters.Calls, 1);
}

TEST_F(RemoteServer, AClientThatHangsUpMidCallLosesNothing) {
    const HandSession session = OpenSession();
    const int fd = ConnectTo(kServerAddress, port_);
    ASSERT_GE(fd, 0);
    const std::string request = SignedCall(session, EncodeCall({CallOp::Invoke, "Slow", {Variant(300)}, Variant()}), 2);
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    // The 50 ms pause lets the server begin the Slow call before the connection is closed under
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    close(fd);
    // Polls for up to 200 × 10 ms = 2 s, well beyond the call's 300 ms.
    for (int i = 0; i < 200 && echo_.Counters.SlowDone == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(echo_.Counters.SlowDone, 1) << "the call ran to its end";
    // And the server serves the session on.
    EXPECT_EQ(Exchange(port_, SignedCall(session, EncodeCall({CallOp::Invoke, "Echo", {Variant(1)}, Variant()}), 3)).Status, 200);
}

TEST_F(RemoteServer, AServerThatRestartsGivesAClearErrorAndTakesNewConnections) {
    Variant proxy = Connect();
    EXPECT_EQ(OleCall(proxy, "Echo", {Variant(1)}), Variant(1));
    // Kept so the new server can take the same port the proxy still points at.
    const int port = port_;
    server_->Stop();
    try {
        OleCall(proxy, "Echo", {Variant(2)});
        ADD_FAILURE() << "a stopped server answered";
    } catch (const EOleError& e) {
        // While the server is stopped, nothing listens on the port.
        EXPECT_NE(std::string(e.what()).find("does not answer"), std::string::npos) << e.what();
    }
    server_.reset();
    StartServer(port);
    try {
        OleCall(proxy, "Echo", {Variant(3)});
        ADD_FAILURE() << "the new server knew the old session";
    } catch (const EOleError& e) {
        // The new server listens on the same port but has none of the old server's sessions.
        EXPECT_NE(std::string(e.what()).find("no longer knows this connection"), std::string::npos) << e.what();
    }
    Variant again = Connect();
    EXPECT_EQ(OleCall(again, "Echo", {Variant(4)}), Variant(4));
}

TEST_F(RemoteServer, ASecondServerCannotTakeTheAddressOfARunningOne) {
    // Two processes on one port would split the connections between them, and a session opened in
    // one would be unknown to the other.
    AppServerSettings settings = ServerSettings({kEchoClass}, port_);
    // Built with the running server's port, and only bound, never started.
    AppServer second(settings);
    try {
        second.Bind();
        ADD_FAILURE() << "a second server bound the port of a running one";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("cannot bind " + std::string(kServerAddress) + ":" + std::to_string(port_)),
                  std::string::npos)
            << e.what();
    }
    // The running server goes on serving, and its port is free again once it is stopped.
    EXPECT_EQ(OleCall(Connect(), "Echo", {Variant(1)}), Variant(1));
    server_->Stop();
    // Once the first server has stopped, the same settings bind to that very port.
    EXPECT_EQ(second.Bind(), port_);
}

TEST_F(RemoteServer, NothingAnsweringIsAClearFailure) {
    const int port = port_;
    server_.reset();
    // A port held without listening refuses at once.
    const int held = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, kServerAddress, &a.sin_addr);
    a.sin_port = htons(static_cast<uint16_t>(port));
    // If the freed port was taken meanwhile, any free port will do; getsockname then reads back
    // which one was bound.
    if (bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        a.sin_port = 0;
        ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    socklen_t length = sizeof a;
    getsockname(held, reinterpret_cast<sockaddr*>(&a), &length);
    try {
        ConnectRemote(kServerAddress, ntohs(a.sin_port), kEchoClass, 2, 2, GoodCredentials());
        ADD_FAILURE() << "connected to nothing";
    } catch (const EOleError& e) {
        EXPECT_NE(std::string(e.what()).find("does not answer"), std::string::npos) << e.what();
    }
    close(held);
}

TEST(RemoteConnector, APeerThatNeverAnswersFailsTheCallWhenItsTimeIsUp) {
    // A loopback server that accepts connections but, given an empty answer, never replies.
    LoopbackServer silent{std::string()};
    const std::string url = silent.Url("");
    // The port is the number after the URL's last colon.
    const int port = std::stoi(url.substr(url.rfind(':') + 1));
    const auto start = std::time(nullptr);
    try {
        ConnectRemote("127.0.0.1", port, kEchoClass, 2, 1, GoodCredentials());
        ADD_FAILURE() << "an answer from nowhere";
    } catch (const EOleError& e) {
        EXPECT_NE(std::string(e.what()).find("does not answer"), std::string::npos) << e.what();
    }
    // With a time-out argument of 1, the whole attempt, connect and open included, must end within
    // 4 seconds.
    EXPECT_LE(std::time(nullptr) - start, 4) << "the call time-out, not the default, ended the wait";
}

TEST_F(RemoteServer, ManyClientsAtOnceEachGetTheirOwnAnswers) {
    // 12 clients × 40 calls = 480 calls, which the counter below must match.
    constexpr int kClients = 12, kCalls = 40;
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            try {
                Variant proxy = Connect();
                for (int i = 0; i < kCalls; ++i) {
                    // The pair (c, i) is unique to this thread and call, so a swapped answer that
                    // belongs to another client is caught.
                    std::vector<Variant> args{Variant(c), Variant(i)};
                    OleCall(proxy, "Swap", args);
                    if (args[0] != Variant(i) || args[1] != Variant(c)) ++wrong;
                }
            } catch (const Exception&) {
                ++wrong;
            }
        });
    }
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(echo_.Counters.Calls, kClients * kCalls);
}

TEST_F(RemoteServer, WithACertificateTheServerSpeaksTlsAndTheClientChecksIt) {
    TempDir folder("kvtls");
    const std::string cert = folder.Path().string() + "/server.pem", key = folder.Path().string() + "/server.key";
    const std::string other = folder.Path().string() + "/other.pem", otherKey = folder.Path().string() + "/other.key";
    const auto make = [](const std::string& c, const std::string& k) {
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.2 "
                                    "-addext subjectAltName=IP:127.0.0.2 -keyout " + k + " -out " + c + " >/dev/null 2>&1";
        return system(command.c_str()) == 0;
    };
    if (!make(cert, key) || !make(other, otherKey)) GTEST_SKIP() << "no openssl tool to make a certificate";
    AppServerSettings settings = ServerSettings({kEchoClass});
    settings.Certificate = cert;
    settings.PrivateKey = key;
    server_.reset();
    StartServer(0, settings);

    // The third credential field is the certificate the client trusts; with the server's own one
    // the exchange succeeds.
    Variant proxy = Connect({kUser, kSecret, cert});
    EXPECT_EQ(OleCall(proxy, "Echo", {Variant("安全")}), Variant("安全"));
    EXPECT_THROW(Connect({kUser, kSecret, other}), EOleError) << "a certificate the client does not trust";
    // GoodCredentials carries no certificate, so the client speaks plain HTTP to a server that
    // expects TLS.
    EXPECT_THROW(Connect(GoodCredentials()), EOleError) << "plain HTTP to a TLS server";

    settings.PrivateKey = otherKey;
    // The key of the other certificate with this certificate must fail already when the server is
    // constructed.
    EXPECT_THROW(AppServer{settings}, Exception) << "a key that does not belong to the certificate";
}

}  // namespace
