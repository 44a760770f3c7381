// The reports folder kept in memory: changes are seen by the next call without a scan, a scan
// comes back when the events were lost, and bytes read while the folder changed are not kept.
#include "ReportIndex.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fixture/TestPaths.h"

namespace znp::test {
namespace {

namespace fs = std::filesystem;
using webviewer::ReportIndex;

std::vector<std::string> Names(ReportIndex& index) {
    std::vector<std::string> names;
    for (const auto& r : index.Reports()) names.push_back(r.Name);
    std::sort(names.begin(), names.end());
    return names;
}

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST(ReportIndex, EachChangeIsSeenByTheNextCallWithoutAScan) {
    TempDir dir{"kvindex"};
    const fs::path reports = dir.Path();
    Write(reports / "A.html", "a");
    ReportIndex index(reports.string());
    ASSERT_TRUE(index.Watching());
    const std::size_t scans = index.Scans();
    auto page = index.ListPage();
    EXPECT_EQ(index.ListPage(), page) << "one page shared while nothing changes";

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> listed;
    };
    const Step steps[] = {
        {"a report written", [&] { Write(reports / "B.html", "b"); }, {"A", "B"}},
        {"other files and names", [&] {
             Write(reports / "notes.txt", "x");
             Write(reports / "bad name.html", "x");
             fs::create_directory(reports / "C.html");
         }, {"A", "B"}},
        {"a link", [&] { fs::create_symlink(reports / "A.html", reports / "L.html"); }, {"A", "B"}},
        {"a report moved in", [&] {
             Write(dir.Path() / ".." / (dir.Path().filename().string() + "-D.html"), "d");
             fs::rename(dir.Path() / ".." / (dir.Path().filename().string() + "-D.html"), reports / "D.html");
         }, {"A", "B", "D"}},
        {"a report renamed", [&] { fs::rename(reports / "D.html", reports / "E.html"); }, {"A", "B", "E"}},
        {"a report removed", [&] { fs::remove(reports / "A.html"); }, {"B", "E"}},
        {"a report replaced by a link", [&] {
             fs::remove(reports / "B.html");
             fs::create_symlink(reports / "E.html", reports / "B.html");
         }, {"E"}},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(Names(index), step.listed) << step.what;
        const std::string html = *index.ListPage();
        for (const std::string& name : step.listed)
            EXPECT_NE(html.find("MainTable=" + name + "\""), std::string::npos) << step.what;
        EXPECT_EQ(html.find("MainTable=L\""), std::string::npos) << step.what;
    }
    // A report written again: its size in the list is the new one at once.
    Write(reports / "E.html", std::string(12345, 'e'));
    EXPECT_NE(index.ListPage()->find("<td>12345</td>"), std::string::npos);
    EXPECT_EQ(index.Scans(), scans);
}

// Bytes read of a report are kept only when nothing changed while they were read, and dropped as
// soon as the report is written, touched or removed.
TEST(ReportIndex, KeptBytesGoWithTheFirstChange) {
    TempDir dir{"kvindex"};
    const fs::path file = dir.Path() / "R.html";
    Write(file, "one");
    ReportIndex index(dir.Path().string());
    auto one = std::make_shared<const std::string>("one");

    const std::uint64_t before = index.Changes();
    Write(file, "two");  // while "one" was being read
    index.Keep("R", before, one);
    EXPECT_EQ(index.Cached("R"), nullptr);
    index.Keep("NONE", index.Changes(), one);
    EXPECT_EQ(index.Cached("NONE"), nullptr) << "no such report";

    struct Change {
        const char* what;
        std::function<void()> make;
    } changes[] = {
        {"written again, same size", [&] { Write(file, "owt"); }},
        {"its time set", [&] { ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0); }},
        {"written in place", [&] { std::ofstream(file, std::ios::in | std::ios::out | std::ios::binary) << "x"; }},
        {"removed", [&] { fs::remove(file); }},
    };
    for (const Change& change : changes) {
        if (!fs::exists(file)) Write(file, "two");
        auto two = std::make_shared<const std::string>("two");
        index.Keep("R", index.Changes(), two);
        EXPECT_EQ(index.Cached("R"), two) << change.what;
        EXPECT_EQ(index.QuickCached("R"), two) << change.what;
        change.make();
        EXPECT_EQ(index.QuickCached("R"), nullptr) << change.what;
        EXPECT_EQ(index.Cached("R"), nullptr) << change.what;
    }
}

// When events are lost (the kernel's queue overflowed) or the folder itself goes, the folder is
// scanned once more and nothing is missed.
TEST(ReportIndex, LostEventsAndAReplacedFolderBringAScan) {
    TempDir dir{"kvindex"};
    const fs::path reports = dir.Path() / "Reports";
    ReportIndex index(reports.string());
    EXPECT_FALSE(index.Watching()) << "no folder yet";
    EXPECT_TRUE(index.Reports().empty());
    EXPECT_EQ(index.QuickListPage(), nullptr);
    fs::create_directory(reports);
    Write(reports / "FIRST.html", "1");
    EXPECT_EQ(Names(index), std::vector<std::string>{"FIRST"}) << "the folder made after the start";
    EXPECT_TRUE(index.Watching());

    fs::rename(reports, dir.Path() / "Old");
    fs::create_directory(reports);
    Write(reports / "SECOND.html", "2");
    EXPECT_EQ(Names(index), std::vector<std::string>{"SECOND"}) << "a new folder of that name";
    Write(dir.Path() / "Old" / "OLD.html", "x");
    EXPECT_EQ(Names(index), std::vector<std::string>{"SECOND"}) << "the old folder is no longer watched";

    std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
    std::size_t queued = 0;
    if (!(limit >> queued) || queued > 40000) GTEST_SKIP() << "the event queue is too long to overflow here";
    (void)index.ListPage();
    const std::size_t scans = index.Scans();
    // Each file made and closed is two events.
    const std::size_t count = queued / 2 + 100;
    for (std::size_t i = 0; i < count; ++i) Write(reports / ("R" + std::to_string(i) + ".html"), "");
    EXPECT_EQ(index.QuickListPage(), nullptr) << "a scan is due: not done on the loop";
    EXPECT_EQ(index.Reports().size(), count + 1);
    EXPECT_EQ(index.Scans(), scans + 1);
}

}  // namespace
}  // namespace znp::test
