// The host shell on an installation laid out as scripts/run.sh lays it out: a condition scheme
// saved in one run is listed and opened in the next, and the request sent after opening carries
// the saved conditions.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <array>
#include <filesystem>
#include <string>

#include "fixture/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// The host shell reads and writes UTF-8 as a terminal does; the tests' own literals are in the
// library's code page.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Single quotes around a text for the shell.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class HostShellSchemes : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = znp::test::MakeTempFolder("kvtr42c-hostshell");
        install_ = root_ / "installation";
        const std::string layout = Quoted((znp::test::SourceDir() / "scripts" / "make-installation.sh").string()) +
                                   " " + Quoted(znp::test::BuildDir().string()) + " " + Quoted(install_.string()) +
                                   " >/dev/null";
        ASSERT_EQ(std::system(layout.c_str()), 0) << layout;
    }
    void TearDown() override { fs::remove_all(root_); }

    // The host shell's output for Args (UTF-8, as a terminal shows it).
    std::string Run(const std::string& args) {
        const std::string inst = Quoted(install_.string());
        const std::string command =
            "env -u LC_ALL LC_CTYPE=zh_CN.GBK " + inst + "/environment.sh " +
            Quoted((znp::test::BuildDir() / "apps" / "hostshell" / "hostshell").string()) + " --plugin " + inst +
            "/C_PKG/Kvtr42C.so " + args + " 2>&1";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return output;
        std::array<char, 4096> buffer;
        while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
        EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0) << output;
        return output;
    }

    fs::path root_;
    fs::path install_;
};

TEST_F(HostShellSchemes, ASchemeSavedInOneRunIsListedAndOpenedInTheNext) {
    const std::string saved =
        Run(U8(u8"--show --execute 0 --value rg04=1 --value cbo08=6 --click btnInsert --scheme-name 月报"));
    EXPECT_NE(saved.find(U8(u8"[modal] TfrmGeneCondition name \"月报\"")), std::string::npos) << saved;
    EXPECT_EQ(saved.find("[box"), std::string::npos) << saved;

    // Without opening, the request carries the form's defaults.
    const std::string plain = Run("--show --execute 2 --job");
    EXPECT_NE(plain.find(U8(u8"[\"1\", \"单据日期\"]")), std::string::npos) << plain;

    const std::string opened = Run(U8(u8"--show --schemes --open-scheme 月报 --execute 2 --job"));
    EXPECT_NE(opened.find(U8(u8"Schemes -> 1\n  月报  ")), std::string::npos) << opened;
    EXPECT_NE(opened.find(U8(u8"OpenScheme(月报)\n")), std::string::npos) << opened;
    // The sort order and the status code come back from the scheme.
    EXPECT_NE(opened.find(U8(u8"[\"2\", \"审核日期\"]")), std::string::npos) << opened;
    EXPECT_EQ(opened.find(U8(u8"[\"0\", \"未处理\"]")), std::string::npos) << opened;

    // Saving the name again asks before replacing it; the list keeps one scheme of the name.
    const std::string again = Run(U8(u8"--show --click btnInsert --scheme-name 月报 --schemes"));
    EXPECT_NE(again.find(U8(u8"此方案名已存在！是否将原来的方案替换为此方案?")), std::string::npos) << again;
    EXPECT_NE(again.find("Schemes -> 1\n"), std::string::npos) << again;

    // A blank name is refused and nothing is saved.
    const std::string blank = Run("--show --click btnInsert --scheme-name '   ' --schemes");
    EXPECT_NE(blank.find(U8(u8"方案名不可空白!")), std::string::npos) << blank;
    EXPECT_NE(blank.find("Schemes -> 1\n"), std::string::npos) << blank;
}

}  // namespace
