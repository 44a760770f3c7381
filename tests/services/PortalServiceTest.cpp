// The portal stand-in under slow clients and large bodies: it keeps answering, refuses what is
// too large while reading it, and keeps only the last requests.
#include "PortalService.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>

#include "fixture/HostileClients.h"

namespace znp::test {
namespace {

// Request body for every call here; the second test appends the loop index to it, so each stored
// request can be told apart and the newest identified.
const char* kAsk = "<Request><Authentication user=\"U01\"/></Request>";

TEST(PortalUnderAttack, SlowClientsDoNotStopAGoodOne) {
    portal::PortalService portal(std::vector<portal::User>{{"P001", "One"}});
    const int port = portal.Start();
    // Opens 300 connections that stay open without finishing a request; the assertion requires all
    // of them connected, and the 200 ms pause lets them settle before the real client starts.
    SlowClients slow("127.0.0.1", port, 300);
    ASSERT_EQ(slow.Connected(), 300u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    httplib::Client client("127.0.0.1", port);
    // A five-second read timeout makes a stalled answer fail the ASSERT instead of hanging, while
    // the bound actually checked below is 1000 ms.
    client.set_read_timeout(5, 0);
    auto longest = std::chrono::milliseconds(0);
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto answer = client.Post("/portal?method=PORTAL.getAllUser", kAsk, "text/xml");
        ASSERT_TRUE(answer) << i;
        EXPECT_NE(answer->body.find("P001"), std::string::npos);
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
    }
    EXPECT_LT(longest.count(), 1000) << "the longest answer took " << longest.count() << " ms";
}

TEST(PortalUnderAttack, LargeBodiesAreRefusedAndFewRequestsAreKept) {
    portal::PortalService portal(std::vector<portal::User>{{"P001", "One"}});
    const int port = portal.Start();
    httplib::Client client("127.0.0.1", port);
    // The body is (1 << 20) + 1 = 1048577 bytes, one byte over 1 MiB, and must be answered with
    // 413, not dropped.
    auto big = client.Post("/portal?method=PORTAL.getAllUser", std::string((1u << 20) + 1, 'x'), "text/xml");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    // After 300 requests the portal holds exactly kKeptRequests of them, and the last one is
    // "...299", so the newest request sits at the back.
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(client.Post("/portal?method=PORTAL.getAllUser", kAsk + std::to_string(i), "text/xml"));
    const std::vector<std::string> kept = portal.Requests();
    ASSERT_EQ(kept.size(), portal::PortalService::kKeptRequests);
    EXPECT_EQ(kept.back(), kAsk + std::string("299"));
}

}  // namespace
}  // namespace znp::test
