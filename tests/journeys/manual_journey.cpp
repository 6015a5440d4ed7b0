// The user's manual as the program offers it: "Manual PDF" says where the manual belongs while
// it is missing, and once it is there asks the desktop's opener for exactly that file (a
// stand-in opener here, so that no viewer starts).
#include "journeys/journey.h"

#include <fstream>

#include <sys/stat.h>

namespace mervo::journey {
namespace {

TEST_F(JourneyTest, ManualPdfSaysWhereTheManualBelongsThenOpensIt) {
    const fs::path manual = demo->modules / "mervo" / "data" / "docs" / "manual.pdf";
    const fs::path built = fs::path(MERVO_BINARY_DIR) / "docs" / "manual.pdf";
    ASSERT_TRUE(fs::exists(built)) << "the build makes the manual";
    fs::remove(manual);

    // The stand-in opener notes each file it is asked to open.
    const fs::path opened = demo->root / "opened.txt";
    const fs::path opener = demo->root / "opener.sh";
    {
        std::ofstream out(opener);
        out << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    }
    ::chmod(opener.c_str(), 0755);

    Mervo& m = newMervo("manual");
    m.extraEnv["MERVO_OPENER"] = opener.string();
    ASSERT_TRUE(m.launch());
    ASSERT_TRUE(m.waitReady());

    m.mark("manual missing");
    ASSERT_TRUE(m.click("lblManual"));
    std::string last;
    ASSERT_TRUE(m.waitForMessage("It belongs here:", 10000, &last)) << last;
    EXPECT_NE(last.find(manual.string()), std::string::npos) << last;
    EXPECT_EQ(m.probe("button OK"), "ok");
    EXPECT_FALSE(fs::exists(opened));
    EXPECT_EQ(countIn(demo->mervoLog(), "Manual PDF - manual not found: " + manual.string()), 1);

    m.mark("manual installed");
    fs::copy_file(built, manual);
    ASSERT_TRUE(m.click("lblManual"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(opened); }, 10000));
    EXPECT_EQ(readFile(opened), manual.string() + "\n");
    EXPECT_EQ(countIn(demo->mervoLog(), "Manual PDF - opened " + manual.string()), 1);
    ASSERT_EQ(m.close(), 0);
}

} // namespace
} // namespace mervo::journey
