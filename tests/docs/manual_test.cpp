// The user's manual as the build makes it, read back with pdftotext: every chapter and every
// option of --help in it, a table of contents whose page numbers are right, page numbers on
// the pages, every picture there and newer than the program's last change to its page; and
// the manual page listing the same options.
#ifndef _WIN32
#include "docs/manual_pictures.h"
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

// The source root is taken as the share folder's parent; docs/manual and every path in
// kPictureSources are resolved against it.
const fs::path kBuild = MERVO_BINARY_DIR;
const fs::path kSource = fs::path(MERVO_SHARE_DIR).parent_path();
const fs::path kManualDir = kSource / "docs" / "manual";

// What a program printed on its standard output; nullopt when it did not run or failed.
std::optional<std::string> run(const std::vector<std::string>& args) {
    // The child writes its output to files in a temporary folder, which are read back only after
    // waitpid reports a normal exit with code zero. A failed spawn, a signal or a nonzero exit
    // code all give nullopt.
    test::TempDir tmp;
    const pid_t pid = test::spawnChild(args, kSource, {}, {tmp / "out", tmp / "err"});
    if (pid <= 0)
        return std::nullopt;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text::readFileBytes(tmp / "out");
}

// Drops every whitespace character, so text that pdftotext wrapped or padded into columns still
// matches. For example, "Sim  control\n lists" becomes "Simcontrollists".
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
        // Only .md files of at least three characters whose name starts with a digit count as
        // chapters. The sort by path then orders them by their names as text, so those leading
        // digits set the chapter order.
        if (e.path().extension() != ".md" || name.size() < 3 || !std::isdigit(name[0]))
            continue;
        const std::string body = text::readFileBytes(e.path()).value_or("");
        std::smatch m;
        std::string heading;
        // ECMAScript's ^ matches only at the start of the input, so the \n alternative finds
        // headings on later lines. "## " never matches, because '#' must be followed by a space.
        // Only the first match is kept, and a file without one keeps an empty heading.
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
    // An option must follow the start of a line, a space or a comma. Group 2 is the option itself,
    // so "  -h, --help" yields "-h" and "--help".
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
        // Each page is the text up to its form feed. Anything after the last form feed is not a
        // page.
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
    // Only the first line of the --version output is sought. When the program cannot be run, "?"
    // is sought instead.
    EXPECT_NE(pages[0].find("Version " + version.substr(0, version.find('\n'))), std::string::npos)
        << pages[0];
    EXPECT_NE(pages[1].find("Contents"), std::string::npos) << pages[1];
    // The title page, pages[0], is exempt. The page at index i must show its one-based number, so
    // pages[1] shows "Page 2".
    for (size_t i = 1; i < pages.size(); ++i)
        EXPECT_NE(pages[i].find("Page " + std::to_string(i + 1)), std::string::npos)
            << "page " << i + 1 << " carries its number";
}

TEST_F(ManualTest, ContentsNameEveryChapterWithTheRightPage) {
    const auto list = chapters();
    ASSERT_GE(list.size(), 13u) << "one file per chapter";
    // "Heading .... 12": the contents line, then the chapter on that page.
    auto entry = [](const std::string& heading) {
        // Regex metacharacters in the heading are escaped ($& re-inserts the match after a
        // backslash), so the heading matches literally before " +number". For example, "Setup
        // (HID)" becomes "Setup \(HID\) +([0-9]+)".
        return std::regex(
            std::regex_replace(heading, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
            R"( +([0-9]+))");
    };
    // The contents run from page 2 up to the first chapter.
    std::smatch first;
    // The first chapter's page number, read from page 2, marks where the contents end.
    ASSERT_TRUE(std::regex_search(pages[1], first, entry(list.front().second))) << pages[1];
    std::string contents;
    // Takes pages 2 up to the page before the first chapter. If the first chapter is on page 5, i
    // runs 1, 2, 3, which are pages 2, 3 and 4.
    for (size_t i = 1; i + 1 < std::stoul(first[1]) && i < pages.size(); ++i)
        contents += pages[i];
    EXPECT_NE(contents.find("Contents"), std::string::npos);
    for (const auto& [file, heading] : list) {
        ASSERT_FALSE(heading.empty()) << file << " has no '# ' heading";
        const std::regex line = entry(heading);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(contents, m, line)) << heading << " in:\n" << contents;
        // The number is one-based, hence pages[page - 1] below.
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
        // Roff writes hyphens as "\-" and bold as \fB...\fR, so "--backup" is sought as
        // "\fB\-\-backup\fR".
        o = std::regex_replace(o, std::regex("-"), "\\-");
        EXPECT_NE(page.find("\\fB" + o + "\\fR"), std::string::npos) << o;
    }
}

// --- The pictures -----------------------------------------------------------------------------

TEST(ManualPictures, EveryPictureExistsAndIsNewerThanItsPage) {
    std::set<std::string> referenced;
    for (const auto& [file, heading] : chapters()) {
        const std::string body = text::readFileBytes(file).value_or("");
        // Matches the target of a Markdown link into pictures/: in "](pictures/tracer.png)", group
        // 1 is "tracer.png".
        const std::regex picture(R"(\]\(pictures/([^)]+)\))");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), picture);
             it != std::sregex_iterator(); ++it)
            referenced.insert((*it)[1]);
    }
    ASSERT_FALSE(referenced.empty());
    const std::string retake = ": take the pictures again with ./run-demo.sh --screenshots "
                               "docs/manual/pictures";
    const auto stamp = text::readFileBytes(kManualDir / "pictures" / manual::kPictureStamp);
    ASSERT_TRUE(stamp) << "no record of what the pictures were taken from" << retake;
    const auto taken = manual::readPictureStamp(*stamp);
    // Each referenced picture must exist and be listed in kPictureSources. Each of its source
    // files must appear in the stamp with the same digest it has now.
    for (const auto& name : referenced) {
        const std::string relative = "docs/manual/pictures/" + name;
        ASSERT_TRUE(fs::exists(kSource / relative)) << relative << " is missing" << retake;
        const auto sources = manual::kPictureSources.find(name);
        ASSERT_NE(sources, manual::kPictureSources.end())
            << name << ": name the program's files that make this page in kPictureSources";
        for (const auto& source : sources->second) {
            const auto recorded = taken.find(source);
            ASSERT_NE(recorded, taken.end()) << source << " is not in the record" << retake;
            // A digest that differs from the record means the source's content changed after the
            // picture was taken.
            EXPECT_EQ(recorded->second, manual::fileDigest(kSource / source))
                << relative << " is older than the last change to " << source << retake;
        }
    }
}

// The record tells a changed page from one that is as it was when its picture was taken.
TEST(ManualPictures, TheRecordSeesAChangedPage) {
    // Builds a throwaway tree in which each source file holds its own path as content, so the
    // files have distinct, known bytes.
    test::TempDir root;
    for (const auto& [picture, sources] : manual::kPictureSources)
        for (const auto& f : sources) {
            fs::create_directories((root / f).parent_path());
            std::ofstream(root / f) << f;
        }
    const auto taken = manual::readPictureStamp(manual::pictureStamp(root.path()));
    const std::string page = "src/console/ui/tracer_page.cpp";
    // Just after stamping, the record matches the file. A single appended space changes the
    // digest, and so it differs from the record.
    EXPECT_EQ(taken.at(page), manual::fileDigest(root / page));
    std::ofstream(root / page, std::ios::app) << " ";
    EXPECT_NE(taken.at(page), manual::fileDigest(root / page));
}

} // namespace
} // namespace mervo
#endif
