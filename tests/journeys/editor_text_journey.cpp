// The editor keeps a module file's text: a Windows-1252 file and a UTF-8 file opened in the
// real program, edited and saved, keep every byte but the edit; a character the file's encoding
// cannot hold is refused with the file left as it was; a renamed module takes its open tab, edit
// and all, along.
#include "journeys/journey.h"

#include <fstream>

namespace mervo::journey {
namespace {

constexpr const char* kBoeing = "SimObjects/Airplanes/Boeing 737-800 Demo/aircraft.cfg";

// "mervo FILE.lua" beside the running copy: the file opens in its editor.
bool openInEditor(const DemoCopy& demo, Mervo& m, const fs::path& file) {
    if (runSecondCopy(demo, file) != std::optional<int>(0))
        return false;
    return m.waitFor(
        "lbEditorFile", [&](const Widget& w) { return w.text == file.string(); }, 15000);
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A comment line typed at the top of the file, as a user types it.
void typeCommentOnTop(Mervo& m, const std::string& word) {
    ASSERT_TRUE(m.key("Ctrl+Home"));
    ASSERT_TRUE(m.type("--"));
    ASSERT_TRUE(m.key("Space"));
    ASSERT_TRUE(m.type(word));
    ASSERT_TRUE(m.key("Return"));
}

bool savedAs(const fs::path& file, const std::string& bytes) {
    return waitUntil([&] { return readFile(file) == bytes; }, 15000);
}

std::string luaError(const DemoCopy& demo, const fs::path& file) {
    return loadLikeFramework(file, demo.config / "system");
}

} // namespace

TEST_F(JourneyTest, EditorKeepsTheTextOfWindows1252AndUtf8Files) {
    const fs::path aircrafts = demo->modules / "mervo" / "aircrafts";
    const fs::path boeing = fs::canonical(aircrafts / "Boeing 737-800" / "actions.lua");
    const fs::path kingAir = fs::canonical(aircrafts / "Beech King Air 350" / "actions.lua");
    // "Größe: 90° café" as a Windows program writes it, and as UTF-8 with an arrow.
    const std::string cp1252 = "-- Gr\xF6\xDF"
                               "e: 90\xB0 caf\xE9\r\nlocal grad = \"90\xB0\"\r\n" +
                               readFile(boeing);
    const std::string utf8 = "-- Gr\xC3\xB6\xC3\x9F"
                             "e \xE2\x86\x92 H\xC3\xB6he\r\n-- \xE2\x86\x92\r\n" +
                             readFile(kingAir);
    writeBytes(boeing, cp1252);
    writeBytes(kingAir, utf8);

    Mervo& m = startMervo("editor-text");

    m.mark("edit and save the Windows-1252 file");
    ASSERT_TRUE(openInEditor(*demo, m, boeing));
    EXPECT_EQ(m.get("lbEditorEncoding").text, "Windows-1252");
    typeCommentOnTop(m, "first");
    ASSERT_TRUE(m.key("Ctrl+S"));
    const std::string boeingSaved = "-- first\r\n" + cp1252;
    EXPECT_TRUE(savedAs(boeing, boeingSaved)) << readFile(boeing);

    m.mark("edit and save the UTF-8 file");
    ASSERT_TRUE(openInEditor(*demo, m, kingAir));
    EXPECT_EQ(m.get("lbEditorEncoding").text, "UTF-8");
    typeCommentOnTop(m, "second");
    ASSERT_TRUE(m.key("Ctrl+S"));
    EXPECT_TRUE(savedAs(kingAir, "-- second\r\n" + utf8)) << readFile(kingAir);

    // The arrow of the UTF-8 file, copied into the Windows-1252 one, cannot be saved there.
    m.mark("paste a character Windows-1252 lacks");
    ASSERT_TRUE(m.key("Ctrl+Home"));
    ASSERT_TRUE(m.key("Down, Down, End"));
    ASSERT_TRUE(m.key("Shift+Left, Ctrl+C"));
    ASSERT_TRUE(openInEditor(*demo, m, boeing));
    ASSERT_TRUE(m.key("Ctrl+Home"));
    ASSERT_TRUE(m.type("--"));
    ASSERT_TRUE(m.key("Space, Ctrl+V, Return"));
    ASSERT_TRUE(m.key("Ctrl+S"));
    std::string windows;
    EXPECT_TRUE(m.waitForMessage("Line 1 holds", 15000, &windows)) << windows;
    EXPECT_NE(windows.find("Windows-1252 file cannot hold"), std::string::npos) << windows;
    ASSERT_EQ(m.probe("button OK").substr(0, 2), "ok");
    EXPECT_EQ(readFile(boeing), boeingSaved);
    EXPECT_TRUE(m.waitFor("lbSave", [](const Widget& w) { return w.enabled; }));

    // Revert drops the refused edit; the file is as the last save left it.
    ASSERT_TRUE(m.click("lbRevert"));
    ASSERT_TRUE(m.waitForMessage("Revert to the saved file?", 15000));
    ASSERT_EQ(m.probe("button OK").substr(0, 2), "ok");
    EXPECT_TRUE(m.waitFor("lbSave", [](const Widget& w) { return !w.enabled; }));

    ASSERT_EQ(m.close(), 0);
    EXPECT_EQ(readFile(boeing), boeingSaved);
    EXPECT_EQ(readFile(kingAir), "-- second\r\n" + utf8);
    EXPECT_EQ(luaError(*demo, boeing), "");
    EXPECT_EQ(luaError(*demo, kingAir), "");
}

TEST_F(JourneyTest, RenamingAModuleTakesItsOpenEditorTabAlong) {
    Mervo& m = startMervo("editor-rename");
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& s) { return s.count > 1; }, 15000));
    ASSERT_TRUE(standin->loadAircraft(kBoeing));
    ASSERT_TRUE(m.waitFor(
        kSelector,
        [](const Widget& s) { return s.text.find("Boeing 737-800") != std::string::npos; }, 15000));

    const fs::path aircrafts = fs::canonical(demo->modules / "mervo" / "aircrafts");
    const fs::path actions = aircrafts / "Boeing 737-800" / "actions.lua";
    const std::string before = readFile(actions);
    m.mark("an unsaved edit");
    ASSERT_TRUE(openInEditor(*demo, m, actions));
    typeCommentOnTop(m, "unsaved");

    m.mark("rename the module");
    ASSERT_TRUE(m.waitFor("btnEditModule", [](const Widget& w) { return w.enabled; }));
    ASSERT_TRUE(m.click("btnEditModule"));
    ASSERT_TRUE(m.waitFor(
        "frmNewModule", [](const Widget& w) { return w.visible; }, 10000));
    ASSERT_TRUE(m.click("edtModuleName"));
    ASSERT_TRUE(m.key("End, Space, Shift+X"));
    ASSERT_TRUE(m.waitFor(
        "btnCreate", [](const Widget& w) { return w.enabled && w.text == "Edit Actions"; }, 15000));
    ASSERT_TRUE(m.click("btnCreate"));
    ASSERT_TRUE(m.waitFor("frmNewModule", [](const Widget& w) { return !w.visible; }));

    // Edit Actions shows the renamed module's file: the tab that holds the edit.
    const fs::path renamed = aircrafts / "Boeing 737-800 X" / "actions.lua";
    Widget file;
    EXPECT_TRUE(m.waitFor(
        "lbEditorFile", [&](const Widget& w) { return w.text == renamed.string(); }, 10000, &file))
        << file.answer;
    EXPECT_TRUE(m.waitFor("lbSave", [](const Widget& w) { return w.enabled; }));
    ASSERT_TRUE(m.key("Ctrl+S"));
    EXPECT_TRUE(savedAs(renamed, "-- unsaved\r\n" + before)) << readFile(renamed);
    EXPECT_FALSE(fs::exists(actions.parent_path()));

    ASSERT_EQ(m.close(), 0);
    EXPECT_EQ(luaError(*demo, renamed), "");
}

} // namespace mervo::journey
