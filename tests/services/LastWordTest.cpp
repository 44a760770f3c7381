// The last word after a background request, as every shipped catalogue says it: the job number,
// and how the person learns the report is ready and where to open it.
#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "services/ServiceTestSupport.h"

namespace znp::test {
namespace {

TEST(LastWord, EveryCatalogueSaysWhereTheReportWillBeAndHowThePersonLearnsItIsReady) {
    struct Case {
        const char* file;
        const char8_t* center;
        const char8_t* list;
    };
    const Case cases[] = {
        {"messages.ini", u8"消息中心", u8"我的请求"},
        {"messages.CHT.ini", u8"訊息中心", u8"我的請求"},
        {"messages.ENG.ini", u8"message center", u8"My requests"},
    };
    for (const Case& c : cases) {
        IniFile file((DataDir() / c.file).string());
        const std::string text = file.ReadString("I", "000004", "");
        SCOPED_TRACE(c.file);
        const auto arg = text.find("%s");
        ASSERT_NE(arg, std::string::npos) << text;
        EXPECT_EQ(text.find("%s", arg + 1), std::string::npos) << "one argument only, the job number: " << text;
        // The catalogues are UTF-8 whatever the test's own character set.
        EXPECT_NE(text.find(reinterpret_cast<const char*>(c.center)), std::string::npos) << text;
        EXPECT_NE(text.find(reinterpret_cast<const char*>(c.list)), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace znp::test
