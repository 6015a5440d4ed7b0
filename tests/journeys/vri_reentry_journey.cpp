// Entering the MCP page again after the module's functions file changed behind the program's
// back: the action menu, kept between entries, offers the new function (the first entry built
// it from the file as it was).
#include "journeys/vri_fixture.h"

#include <fstream>

namespace mervo::journey {
namespace {

TEST_F(VriJourney, VriReentryMenuShowsAChangedFunctionsFile) {
    Mervo& m = startMervo("vri-reentry");
    ASSERT_TRUE(followBoeing(m));
    Widget line;
    ASSERT_TRUE(enterMcpPage(m, &line)) << line.answer;

    m.mark("the functions file gains a first section, then the page is entered again");
    const fs::path actions = demo->modules / "mervo" / "aircrafts" / kBoeingModule / "actions.lua";
    ASSERT_TRUE(fs::exists(actions));
    std::string text = readFile(actions);
    const size_t firstLineEnd = text.find('\n') + 1;
    text.insert(firstLineEnd, "\r\n-- ## Journey ##\r\nfunction Journey_new_fn ()\r\nend\r\n");
    std::ofstream(actions, std::ios::binary) << text;
    ASSERT_TRUE(m.click("btn_cdu"));
    ASSERT_TRUE(m.waitFor(
        "lbCDU2_KEYA", [](const Widget& w) { return w.visible; }, 10000));
    ASSERT_TRUE(m.click("btn_vri"));
    ASSERT_TRUE(m.waitFor(
        "lbEFIS1_FPV", [](const Widget& w) { return w.visible; }, 10000));

    ASSERT_TRUE(chooseFirstModuleFunction(m, "shpEFIS_MTR"));
    EXPECT_TRUE(m.waitFor("lbEFIS1_MTR", [](const Widget& w) {
        return w.text == "Journey new fn";
    })) << m.get("lbEFIS1_MTR").answer;
    EXPECT_EQ(loadLikeFramework(actions, demo->config / "system"), "");
}

} // namespace
} // namespace mervo::journey
