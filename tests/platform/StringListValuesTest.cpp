#include <gtest/gtest.h>

#include "platform/Strings.h"

using namespace znp;

// An entry "name=value" is found by the name before its first '=', letters compared without
// regard to case; SetValue replaces the first entry of that name or adds one, an empty value
// deletes it.
TEST(StringListValues, AreFoundByTheNameBeforeTheFirstEquals) {
    TStringList list;
    list.SetText("Alpha=1\r\nbeta=2=3\r\n=empty name\r\nno equals\r\nalpha=second\r\nA=b=c\r\n\xC4\xE3=gbk");
    struct Case {
        const char* name;
        int index;
        const char* value;
    } cases[] = {
        {"alpha", 0, "1"},  {"ALPHA", 0, "1"},        {"beta", 1, "2=3"},   {"beta=2", -1, ""},
        {"", 2, "empty name"}, {"no equals", -1, ""}, {"no", -1, ""},       {"A", 5, "b=c"},
        {"A=b", -1, ""},    {"alph", -1, ""},         {"alphaa", -1, ""},   {"\xC4\xE3", 6, "gbk"},
        {"\xE4\xE3", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list.IndexOfName(c.name), c.index);
        EXPECT_EQ(list.Values(c.name), c.value);
    }

    list.SetValue("BETA", "4");
    EXPECT_EQ(list[1], "BETA=4");
    list.SetValue("gamma", "5");
    EXPECT_EQ(list.IndexOfName("Gamma"), list.Count() - 1);
    list.SetValue("alpha", "");
    EXPECT_EQ(list.Values("alpha"), "second") << "the first entry of the name was deleted";
}
