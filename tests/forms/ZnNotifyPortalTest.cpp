// The portal call through the web-service library against a portal on loopback: two users, a
// failure code, a failed call, no address, and the answer file's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/LoopbackHttp.h"
#include "fixture/TestPaths.h"
#include "forms/options/ZnNotifyPortal.h"
#include "forms/options/ZnNotifyXml.h"
#include "platform/DynamicLibrary.h"
#include "runtime/LibStrs.h"

using namespace znp;
using namespace znp::notify;
using namespace znp::test;

namespace {

// Status code 0 followed by two records. ReadPortalAnswer should give Users[0].Id "P01" and
// Users[1].Name "Zhao".
const std::string kTwoUsers =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Response><Status code=\"0\" Description=\"OK\"/><Records>"
    "<Record><Field name=\"Id\" value=\"P01\"/><Field name=\"Name\" value=\"Wang\"/></Record>"
    "<Record><Field name=\"Id\" value=\"P02\"/><Field name=\"Name\" value=\"Zhao\"/></Record></Records></Response>";

// Builds an HTTP/1.0 reply with a matching Content-Length. For example, Http("404 Not Found", "")
// sends "Content-Length: 0" and an empty body.
std::string Http(const std::string& status, const std::string& body) {
    return "HTTP/1.0 " + status + "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// The fixture adds the build folder of the web-service library to the search path so CallPortal
// can load it. boxes_ collects every message-box text CallPortal hands to the callback.
class Portal : public ::testing::Test {
protected:
    Portal() { AddLibrarySearchFolder((BuildDir() / "services" / "callwebservice").string()); }
    std::vector<std::string> boxes_;
    // The callback captures this, so it only stays usable while the fixture lives.
    std::function<void(const std::string&)> Box() {
        return [this](const std::string& text) { boxes_.push_back(text); };
    }
};

TEST_F(Portal, TheLoopbackPortalAnswersTwoUsers) {
    // The portal answers the method it is asked for only.
    LoopbackServer portal([](const std::string& request) {
        // The portal gives the two users only if the request names getAllUser, user U01 with an
        // empty password, and locale zh_TW. With code page "950" passed below, this checks that
        // 950 maps to that locale.
        return request.find("SOAPAction: \"PORTAL.getAllUser\"") != std::string::npos &&
                       request.find("<Authentication user=\"U01\" password=\"\"/>") != std::string::npos &&
                       request.find("<Locale language=\"zh_TW\"/>") != std::string::npos
                   ? Http("200 OK", kTwoUsers)
                   : Http("404 Not Found", "");
    });
    // A successful call shows no box. It returns the answer text, which ReadPortalAnswer then
    // parses.
    const std::string answer = CallPortal(portal.Url("/portal"), "U01", "C01", "950", Box(), nullptr);
    EXPECT_TRUE(boxes_.empty());
    const PortalAnswer read = ReadPortalAnswer(answer);
    ASSERT_TRUE(read.Ok) << read.Error << "\n" << answer;
    ASSERT_EQ(read.Users.size(), 2u);
    EXPECT_EQ(read.Users[0].Id, "P01");
    EXPECT_EQ(read.Users[1].Name, "Zhao");
    EXPECT_NE(answer.find("\r\n"), std::string::npos) << "lines joined by CR LF";
}

TEST_F(Portal, TheRequestIsSentAsTheUtf8ItDeclares) {
    LoopbackServer portal(Http("200 OK", kTwoUsers));
    // The user code is a GBK literal here; the portal gets it in UTF-8.
    CallPortal(portal.Url("/"), "王", "C01", "936", Box(), nullptr);
    // The u8 literal holds the UTF-8 bytes. The cast turns C++20 char8_t into char so find can
    // compare them with the raw request.
    const std::string utf8 = reinterpret_cast<const char*>(u8"<Authentication user=\"王\" password=\"\"/>");
    EXPECT_NE(portal.Request().find(utf8), std::string::npos) << portal.Request();
}

TEST_F(Portal, AFailureCodeShowsTheDescriptionAndGivesNoAnswer) {
    // Status code 7 means failure. CallPortal returns an empty answer and shows one box: the fixed
    // prefix, "\n\r", then the Description as sent.
    LoopbackServer portal(Http("200 OK", "<Response><Status code=\"7\" Description=\"no rights\"/></Response>"));
    EXPECT_EQ(CallPortal(portal.Url("/"), "U01", "C01", "936", Box(), nullptr), "");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Call portal webservice error! \n\rno rights");
}

TEST_F(Portal, AFailedCallShowsTheErrorAndWhatArrived) {
    {
        // A 500 reply gives a box with the status number, then "\n\rResult:" with the body that
        // arrived, ending in CR LF.
        LoopbackServer portal(Http("500 Internal Server Error", "broken"));
        EXPECT_EQ(CallPortal(portal.Url("/"), "U01", "C01", "936", Box(), nullptr), "");
    }
    {
        // The second argument false makes a server that accepts no call. The error wording comes
        // from the library, so only the prefix and the Result part are checked.
        LoopbackServer refusing("", false);
        EXPECT_EQ(CallPortal(refusing.Url("/"), "U01", "C01", "936", Box(), nullptr), "");
    }
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0], "Call portal webservice error! HTTP status 500\n\rResult:broken\r\n");
    EXPECT_TRUE(boxes_[1].rfind("Call portal webservice error! ", 0) == 0) << boxes_[1];
    EXPECT_NE(boxes_[1].find("\n\rResult:"), std::string::npos) << boxes_[1];
}

TEST_F(Portal, AnAnswerThatIsNoXmlOrBringsADocumentTypeIsRefused) {
    // One body is not XML; the other declares a document type with an external entity. Both must
    // give an empty answer and one box each, two boxes in all.
    for (const std::string& body :
         {std::string("not xml"), std::string("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>")}) {
        LoopbackServer portal(Http("200 OK", body));
        EXPECT_EQ(CallPortal(portal.Url("/"), "U01", "C01", "936", Box(), nullptr), "") << body;
    }
    EXPECT_EQ(boxes_.size(), 2u);
}

TEST_F(Portal, WithoutAnAddressNothingIsCalled) {
    // An empty address returns at once: no answer and no box.
    EXPECT_EQ(CallPortal("", "U01", "C01", "936", Box(), nullptr), "");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(Portal, TheAnswerFileIsNamedToTheMillisecond) {
    double date = 0;
    // The encoded date counts whole days; the time of day is added as a fraction of 86400 seconds.
    ASSERT_TRUE(TryEncodeDate(2026, 12, 11, date));
    // 9 h 5 min 7.123 s becomes 32707.123 / 86400 of a day. Written back, it gives "090507123":
    // hours, minutes, seconds and then three digits of milliseconds.
    EXPECT_EQ(AnswerFileName(date + (9 * 3600 + 5 * 60 + 7.123) / 86400.0), "~Velmo_20261211090507123.tmp");
    // 0.9999999999 of a day is 86399.99999136 s. The name keeps 23:59:59.999 of the same day;
    // rounding to the nearest millisecond would have carried over to midnight.
    EXPECT_EQ(AnswerFileName(date + 0.9999999999), "~Velmo_20261211235959999.tmp");
}

}  // namespace
