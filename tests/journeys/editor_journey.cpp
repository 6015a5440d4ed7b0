// The editor journey: a Lua file named to a second copy of the program opens in the running
// copy's editor, and the editor's syntax check runs the demo's interpreter there.
#include "journeys/journey.h"

namespace mervo::journey {
TEST_F(JourneyTest, EditorOpensAFileHandedOverByASecondCopy) {
    Mervo& first = startMervo("first");
    const fs::path actions =
        fs::canonical(demo->modules / "mervo" / "aircrafts" / "Boeing 737-800" / "actions.lua");
    const std::string before = readFile(actions);

    first.mark("second copy with a Lua file");
    EXPECT_EQ(runSecondCopy(*demo, actions), std::optional<int>(0));
    EXPECT_EQ(countIn(demo->mervoLog(), "MERVO already running - application terminating"), 1);

    // The running copy's editor shows the file in its tab, captioned with the module.
    Widget file;
    EXPECT_TRUE(first.waitFor(
        "lbEditorFile", [&](const Widget& w) { return w.text == actions.string(); }, 15000, &file))
        << file.answer;
    EXPECT_TRUE(first.get("frmEditor").visible);
    // The check ran through the demo's interpreter and found the module sound.
    Widget output;
    EXPECT_TRUE(first.waitFor(
        "edtOutput",
        [&](const Widget& w) { return w.text.find("Syntax Ok!") != std::string::npos; }, 15000,
        &output))
        << output.answer;

    // A second hand-over of the same file keeps one tab for it.
    EXPECT_EQ(runSecondCopy(*demo, actions), std::optional<int>(0));
    EXPECT_TRUE(
        first.waitFor("lbEditorFile", [&](const Widget& w) { return w.text == actions.string(); }));

    ASSERT_EQ(first.close(), 0);
    EXPECT_EQ(readFile(actions), before);
    // No check file is left in the interpreter's folder.
    for (const auto& e : fs::directory_iterator(demo->modules / "mervo" / "lua"))
        EXPECT_FALSE(e.path().filename().string().starts_with("tmp")) << e.path();
}

} // namespace mervo::journey
