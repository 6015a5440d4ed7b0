// The user's manual as the build makes it, read back with pdftotext: every chapter and every
// option of --help in it, a table of contents whose page numbers are right, page numbers on
// the pages, every picture there and newer than the program's last change to its page; and
// the manual page listing the same options.
#ifndef _WIN32
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <thread>

namespace mervo {
namespace {

namespace fs = std::filesystem;

const fs::path kBuild = MERVO_BINARY_DIR;
const fs::path kSource = fs::path(MERVO_SHARE_DIR).parent_path();
const fs::path kManualDir = kSource / "docs" / "manual";

// What a program printed on its standard output; nullopt when it did not run or failed.
std::optional<std::string> run(const std::vector<std::string>& args) {
    test::TempDir tmp;
    const pid_t pid = test::spawnChild(args, kSource, {}, {tmp / "out", tmp / "err"});
    if (pid <= 0)
        return std::nullopt;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text::readFileBytes(tmp / "out");
}

std::string squeezed(const std::string& s) {
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

// The chapter files in their order, with their first-level heading.
std::vector<std::pair<fs::path, std::string>> chapters() {
    std::vector<std::pair<fs::path, std::string>> out;
    for (const auto& e : fs::directory_iterator(kManualDir)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".md" || name.size() < 3 || !std::isdigit(name[0]))
            continue;
        const std::string body = text::readFileBytes(e.path()).value_or("");
        std::smatch m;
        std::string heading;
        if (std::regex_search(body, m, std::regex("(^|\n)# ([^\n]+)")))
            heading = m[2];
        out.emplace_back(e.path(), heading);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Every option --help names ("--backup", "-h").
std::set<std::string> helpOptions() {
    std::set<std::string> out;
    const std::string help = run({(kBuild / "mervo").string(), "--help"}).value_or("");
    const std::regex option("(^|[ ,])(--[a-z][a-z-]*|-h)\\b");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it)
        out.insert((*it)[2]);
    return out;
}

class ManualTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBuild / "docs" / "manual.pdf")) << "the build makes the manual";
        auto text =
            run({"/usr/bin/pdftotext", "-layout", (kBuild / "docs" / "manual.pdf").string(), "-"});
        ASSERT_TRUE(text) << "pdftotext (poppler-utils, installed by setup.sh) reads the manual";
        // pdftotext ends each page with a form feed.
        size_t from = 0;
        for (size_t ff; (ff = text->find('\f', from)) != std::string::npos; from = ff + 1)
            pages.push_back(text->substr(from, ff - from));
        all = *text;
    }

    std::string all;
    std::vector<std::string> pages;
};

TEST_F(ManualTest, HasATitlePageContentsAndPageNumbers) {
    ASSERT_GT(pages.size(), 10u);
    const std::string version = run({(kBuild / "mervo").string(), "--version"}).value_or("?");
    EXPECT_NE(pages[0].find("User's manual"), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("Version " + version.substr(0, version.find('\n'))), std::string::npos)
        << pages[0];
    EXPECT_NE(pages[1].find("Contents"), std::string::npos) << pages[1];
    for (size_t i = 1; i < pages.size(); ++i)
        EXPECT_NE(pages[i].find("Page " + std::to_string(i + 1)), std::string::npos)
            << "page " << i + 1 << " carries its number";
}

TEST_F(ManualTest, ContentsNameEveryChapterWithTheRightPage) {
    const auto list = chapters();
    ASSERT_GE(list.size(), 13u) << "one file per chapter";
    // "Heading .... 12": the contents line, then the chapter on that page.
    auto entry = [](const std::string& heading) {
        return std::regex(
            std::regex_replace(heading, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
            R"( +([0-9]+))");
    };
    // The contents run from page 2 up to the first chapter.
    std::smatch first;
    ASSERT_TRUE(std::regex_search(pages[1], first, entry(list.front().second))) << pages[1];
    std::string contents;
    for (size_t i = 1; i + 1 < std::stoul(first[1]) && i < pages.size(); ++i)
        contents += pages[i];
    EXPECT_NE(contents.find("Contents"), std::string::npos);
    for (const auto& [file, heading] : list) {
        ASSERT_FALSE(heading.empty()) << file << " has no '# ' heading";
        const std::regex line = entry(heading);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(contents, m, line)) << heading << " in:\n" << contents;
        const size_t page = std::stoul(m[1]);
        ASSERT_LE(page, pages.size()) << heading;
        // A long heading may wrap on its page.
        EXPECT_NE(squeezed(pages[page - 1]).find(squeezed(heading)), std::string::npos)
            << heading << " is not on page " << page;
    }
}

TEST_F(ManualTest, NamesEveryOptionOfTheHelp) {
    const auto options = helpOptions();
    ASSERT_GT(options.size(), 15u);
    const std::string flat = squeezed(all);
    for (const auto& o : options)
        EXPECT_NE(flat.find(o + (o == "-h" ? "," : "")), std::string::npos) << o;
}

TEST(ManualPage, ListsEveryOptionOfTheHelp) {
    const std::string page = text::readFileBytes(kBuild / "docs" / "mervo.1").value_or("");
    ASSERT_NE(page.find(".TH MERVO 1"), std::string::npos);
    for (std::string o : helpOptions()) {
        o = std::regex_replace(o, std::regex("-"), "\\-");
        EXPECT_NE(page.find("\\fB" + o + "\\fR"), std::string::npos) << o;
    }
}

// --- The pictures -----------------------------------------------------------------------------

// The program's files that make what each picture shows: a change to one of them is a change
// to the page, after which the picture must be taken again.
const std::map<std::string, std::vector<std::string>> kPictureSources = {
    {"main-window.png", {"src/app/ui/main_window.cpp", "src/modules/ui/module_bar.cpp"}},
    {"start-page.png",
     {"src/app/ui/main_window.cpp", "src/hid/ui/hid_setup_page.cpp", "src/vri/ui/vri_summary.cpp"}},
    {"setup-mervo.png", {"src/app/ui/main_window.cpp"}},
    {"hid-setup.png", {"src/hid/ui/hid_setup_page.cpp"}},
    {"vri-setup.png", {"src/vri/ui/vri_setup_page.cpp", "src/vri/ui/preset_group.cpp"}},
    {"maintenance.png", {"src/maintenance/ui/maintenance_page.cpp"}},
    {"joystick-page.png", {"src/hid/ui/joystick_page.cpp", "src/hid/ui/assignment_model.cpp"}},
    {"mcp-page.png",
     {"src/vri/ui/mcp_page.cpp", "src/vri/ui/panel_page.cpp", "src/vri/panel_layout.cpp"}},
    {"action-menu.png", {"src/modules/ui/action_menu_view.cpp"}},
    {"cdu-page.png", {"src/vri/ui/cdu_page.cpp", "src/vri/ui/panel_page.cpp"}},
    {"module-dialog.png", {"src/modules/ui/new_module_dialog.cpp"}},
    {"console.png", {"src/console/ui/console_window.cpp"}},
    {"editor.png", {"src/editor/ui/editor_window.cpp", "src/editor/ui/editor_pane.cpp"}},
    {"tracer.png", {"src/console/ui/tracer_page.cpp"}},
};

std::optional<std::string> git(const std::vector<std::string>& words) {
    std::vector<std::string> args = {"/usr/bin/git", "-C", kSource.string()};
    args.insert(args.end(), words.begin(), words.end());
    return run(args);
}

// When the file last changed: its commit's time, or its modification time while it has
// changes not yet committed.
std::optional<long long> changedAt(const std::string& relative) {
    const auto status = git({"status", "--porcelain", "--", relative});
    if (!status)
        return std::nullopt;
    if (!status->empty()) {
        const auto t = fs::last_write_time(kSource / relative);
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::file_clock::to_sys(t).time_since_epoch())
            .count();
    }
    const auto time = git({"log", "-1", "--format=%ct", "--", relative});
    if (!time || time->empty())
        return std::nullopt;
    return std::stoll(*time);
}

TEST(ManualPictures, EveryPictureExistsAndIsNewerThanItsPage) {
    std::set<std::string> referenced;
    for (const auto& [file, heading] : chapters()) {
        const std::string body = text::readFileBytes(file).value_or("");
        const std::regex picture(R"(\]\(pictures/([^)]+)\))");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), picture);
             it != std::sregex_iterator(); ++it)
            referenced.insert((*it)[1]);
    }
    ASSERT_FALSE(referenced.empty());
    const bool inGit = git({"rev-parse", "--is-inside-work-tree"}).has_value();
    for (const auto& name : referenced) {
        const std::string relative = "docs/manual/pictures/" + name;
        ASSERT_TRUE(fs::exists(kSource / relative))
            << relative << " is missing: ./run-demo.sh --screenshots docs/manual/pictures";
        const auto sources = kPictureSources.find(name);
        ASSERT_NE(sources, kPictureSources.end())
            << name << ": name the program's files that make this page in kPictureSources";
        if (!inGit)
            continue; // a source tree without its history: nothing to compare
        const auto taken = changedAt(relative);
        ASSERT_TRUE(taken) << relative << " is not in git";
        for (const auto& source : sources->second) {
            const auto changed = changedAt(source);
            ASSERT_TRUE(changed) << source;
            EXPECT_GE(*taken, *changed)
                << relative << " is older than the last change to " << source
                << ": take the pictures again with ./run-demo.sh --screenshots "
                   "docs/manual/pictures";
        }
    }
}

} // namespace
} // namespace mervo
#endif
