// A mode of the MCP page that is first shown long after entering: the USER block's mode 2,
// reached through the block jump and its tab, takes the module's slots and ident, its preset
// list offers the demo's USER preset, and what it applies is saved into the file's USER2 table.
#include "journeys/vri_fixture.h"

namespace mervo::journey {
namespace {

// The text of one table of the file, up to its closing brace.
std::string table(const std::string& text, const std::string& name) {
    const size_t from = text.find(name + " = {");
    return from == std::string::npos ? std::string()
                                     : text.substr(from, text.find('}', from) - from);
}

TEST_F(VriJourney, VriLateModeTakesAPresetAndSavesIt) {
    Mervo& m = startMervo("vri-late-mode");
    ASSERT_TRUE(followBoeing(m));
    ASSERT_TRUE(enterMcpPage(m));

    m.mark("the USER block, then its mode 2");
    ASSERT_TRUE(m.click("btnJump2_1_3"));
    ASSERT_TRUE(m.waitFor("lbUSER1_BTN6", [](const Widget& w) { return w.visible; }));
    EXPECT_EQ(m.get("lbUSER1_BTN6").text, "EFIS MODE toggle");
    EXPECT_FALSE(m.get("lbUSER1_BTN6").enabled); // the switchers load locked
    ASSERT_TRUE(m.click("tsUSER"));              // the middle of three tabs
    Widget line;
    ASSERT_TRUE(m.waitFor(
        "lbUSER2_BTN1", [](const Widget& w) { return w.visible; }, 10000, &line))
        << line.answer;
    EXPECT_EQ(m.get("lbUSER2_BTN1").text, "empty");
    EXPECT_EQ(m.get("lbUSER2_BTN6").text, "EFIS MODE toggle");
    EXPECT_FALSE(m.get("lbUSER2_BTN6").enabled);
    EXPECT_TRUE(m.get("edtUSER2_Ident").visible);
    EXPECT_TRUE(m.get("btnPresetNewUSER2").enabled);
    EXPECT_FALSE(m.get("btnPresetRenameUSER2").enabled);
    EXPECT_FALSE(m.get("btn_save").enabled);

    m.mark("apply the USER preset to mode 2");
    ASSERT_TRUE(m.select("cbbPresetListUSER2", "Lights and APU"));
    EXPECT_TRUE(m.waitFor("lbUSER2_BTN1", [](const Widget& w) {
        return w.text == "Landing lights on";
    })) << m.get("lbUSER2_BTN1").answer;
    EXPECT_TRUE(m.waitFor("btn_save", [](const Widget& w) { return w.enabled; }));
    EXPECT_TRUE(m.get("btnPresetRenameUSER2").enabled);

    m.mark("save");
    ASSERT_TRUE(m.click("btn_save"));
    const fs::path file = boeingConfig() / "config-mcp2.lua";
    EXPECT_TRUE(waitUntil(
        [&] {
            return table(readFile(file), "USER2").find("[\"BTN1.\"] = \"Landing_lights_on\"") !=
                   std::string::npos;
        },
        10000))
        << readFile(file);
    const std::string text = readFile(file);
    EXPECT_NE(table(text, "USER2").find("[\"BTN4.\"] = \"APU_start\""), std::string::npos);
    EXPECT_NE(table(text, "USER1").find("[\"BTN4.\"] = \"empty\""), std::string::npos);
    EXPECT_TRUE(m.waitFor("btn_save", [](const Widget& w) { return !w.enabled; }));
}

} // namespace
} // namespace mervo::journey
