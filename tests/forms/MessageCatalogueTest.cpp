// The host's message catalogues (simplified Chinese, English, traditional Chinese) hold every
// message the program names, with the same placeholders, each in its own language; and the
// language packs and the traditional catalogue shipped are what the generator writes today.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "fixture/TestPaths.h"
#include "platform/SystemInfo.h"
#include "runtime/TranslatorTestSupport.h"
#include "runtime/TranslatorU.h"
#include "Kvtr42C/Variant.h"

using namespace znp;
using namespace znp::test;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "type number" -> text (UTF-8) of one catalogue; numbers as six digits.
using Catalogue = std::map<std::string, std::string>;

Catalogue ReadCatalogue(const fs::path& path) {
    Catalogue entries;
    std::istringstream in(ReadFile(path));
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string number = line.substr(0, eq);
        number = std::string(6 - std::min<size_t>(6, number.size()), '0') + number;
        entries[section + " " + number] = line.substr(eq + 1);
    }
    return entries;
}

// Every message the program's sources name: literal identifiers ("E;000038", "I;-000004;") and
// the type and number handed to GetMessageText and ShowMessageFmt.
std::set<std::string> MessagesUsed() {
    std::set<std::string> used;
    const std::regex literal("\"([CDWEIQR]);-?(\\d{6})");
    const std::regex call("(?:GetMessageText|ShowMessageFmt)\\(\"([A-Z])\", \"(\\d{6})\"");
    // The footer and sign-off checks name their "R" message by a number they are given.
    const std::regex textSet("TypedTextSet\\([^;]*\"(\\d{6})\"\\)");
    for (const auto& entry : fs::recursive_directory_iterator(SourceDir() / "src")) {
        if (entry.path().extension() != ".cpp") continue;
        const std::string text = ReadFile(entry.path());
        for (const std::regex* r : {&literal, &call})
            for (std::sregex_iterator m(text.begin(), text.end(), *r), end; m != end; ++m)
                used.insert((*m)[1].str() + " " + (*m)[2].str());
        for (std::sregex_iterator m(text.begin(), text.end(), textSet), end; m != end; ++m) used.insert("R " + (*m)[1].str());
    }
    return used;
}

int Placeholders(const std::string& text) {
    int count = 0;
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2)) ++count;
    return count;
}

const char* const kCatalogues[] = {"messages.ini", "messages.ENG.ini", "messages.CHT.ini"};

TEST(MessageCatalogues, EveryMessageTheProgramNamesIsInEveryLanguage) {
    const std::set<std::string> used = MessagesUsed();
    ASSERT_TRUE(used.count("E 000038")) << "the scan finds the identifiers";
    ASSERT_TRUE(used.count("W 000004") && used.count("R 100236")) << "and the numbers of ShowMessageFmt and the text sets";
    for (const char* file : kCatalogues) {
        const Catalogue catalogue = ReadCatalogue(SourceDir() / "data" / file);
        for (const std::string& id : used) EXPECT_TRUE(catalogue.count(id)) << file << " has no message " << id;
    }
}

TEST(MessageCatalogues, EachLanguageKeepsThePlaceholdersAndSpeaksItsLanguage) {
    ScopedTranslatorPath path;
    TTranslator translator;
    const Catalogue simplified = ReadCatalogue(SourceDir() / "data" / "messages.ini");
    const Catalogue english = ReadCatalogue(SourceDir() / "data" / "messages.ENG.ini");
    const Catalogue traditional = ReadCatalogue(SourceDir() / "data" / "messages.CHT.ini");
    for (const auto& [id, text] : simplified) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(english.count(id) && traditional.count(id));
        EXPECT_EQ(Placeholders(english.at(id)), Placeholders(text));
        EXPECT_EQ(Placeholders(traditional.at(id)), Placeholders(text));
        for (unsigned char c : english.at(id)) EXPECT_LT(c, 0x80) << "English in plain ASCII: " << english.at(id);
        // A traditional text stays as it is under the GB-to-Big5 conversion the interface uses.
        const std::u16string wide = BytesToWide(traditional.at(id), "65001");
        const std::string big5 = WideToBytes(wide, "950");
        EXPECT_EQ(BytesToWide(big5, "950"), wide) << "every character has a Big5 form: " << traditional.at(id);
        EXPECT_EQ(translator.GBToBig5Text(WideToBytes(wide, "936")), big5)
            << "no simplified characters: " << traditional.at(id);
    }
    for (const auto& [id, text] : english) EXPECT_TRUE(simplified.count(id)) << "an English message nobody has: " << id;
}

// The shipped packs and the traditional catalogue are the generator's output for today's forms:
// a form text without an English translation makes the generator fail, a pack not brought up to
// date after a form changed differs.
TEST(LanguagePackGenerator, TheShippedPacksAreWhatTheGeneratorWrites) {
    const TempDir out("kvpacks");
    const std::string command = "python3 '" + (SourceDir() / "tools" / "make_langpacks.py").string() + "' '" +
                                out.Path().string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) said.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;

    const fs::path shipped = SourceDir() / "data";
    std::set<std::string> written, kept;
    for (const auto& e : fs::recursive_directory_iterator(out.Path() / "MultiLanguage"))
        if (e.is_regular_file()) written.insert(fs::relative(e.path(), out.Path()).string());
    for (const auto& e : fs::recursive_directory_iterator(shipped / "MultiLanguage"))
        if (e.is_regular_file()) kept.insert(fs::relative(e.path(), shipped).string());
    EXPECT_EQ(kept, written) << "the packs shipped are the packs the forms give";
    written.insert("messages.CHT.ini");
    for (const std::string& file : written)
        EXPECT_EQ(ReadFile(shipped / file), ReadFile(out.Path() / file)) << file << " is stale: run tools/make_langpacks.py";
}

}  // namespace
