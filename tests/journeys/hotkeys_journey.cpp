// The global hot keys as a module developer uses them: Shift+Ctrl+Alt+F11 pressed on the X
// server by another client (as if the simulator had the focus) repeats the tracer's offset
// Set, and the window tools, which have no simulator windows here, say so in the log.
#include "journeys/journey.h"
#include "journeys/x_keyboard.h"

namespace mervo::journey {
namespace {

void typeInto(Mervo& m, const std::string& field, const std::string& text) {
    ASSERT_TRUE(m.click(field)) << field;
    ASSERT_TRUE(m.key("Ctrl+A"));
    ASSERT_TRUE(m.key("Backspace"));
    std::string typed;
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        const char key = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        ASSERT_TRUE(m.key((upper ? "Shift+" : "") + std::string(1, key)));
        typed += c;
        ASSERT_TRUE(m.waitFor(field, [&](const Widget& f) { return f.text == typed; }));
    }
}

TEST_F(JourneyTest, GlobalHotKeysRepeatTheOffsetSetAndTheWindowToolsSayTheyHaveNoWindows) {
    XKeyboard keyboard;
    ASSERT_TRUE(keyboard.ready()) << "needs an X server with the XTEST extension";
    Mervo& m = startMervo("hotkeys");
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& s) { return s.text.find("Airbus") != std::string::npos; },
        15000));

    m.mark("F1: save the 2D panels");
    keyboard.pressWithShiftCtrlAlt(XK_F1);
    EXPECT_TRUE(waitUntil(
        [&] {
            return countIn(demo->mervoLog(), "The simulator's windows do not exist on this "
                                             "platform") == 1;
        },
        10000))
        << "the window tools did not answer the hot key";

    m.mark("the tracer's offset");
    ASSERT_TRUE(m.click("lblSetup4"));
    ASSERT_TRUE(m.click("cbDeveloper"));
    ASSERT_TRUE(m.waitFor("cbDeveloper", [](const Widget& w) { return w.checked; }));
    ASSERT_TRUE(m.key("Ctrl+F1"));
    ASSERT_TRUE(m.waitFor("pgTracer", [](const Widget& w) { return w.visible; }));
    ASSERT_TRUE(standin->control({"set", "0x0BC8", "2", "1234"}));
    typeInto(m, "edtOffset", "0BC8");
    ASSERT_TRUE(m.click("spbUW"));
    typeInto(m, "edtOffsetValue", "16383");

    m.mark("F11: offset Set");
    keyboard.pressWithShiftCtrlAlt(XK_F11);
    std::string value;
    EXPECT_TRUE(offsetReads("0x0BC8", 2, "16383", &value))
        << "the stand-in's offset reads " << value;
    EXPECT_GE(countIn(demo->fsuipcLog(), "[S] Command: OS:0BC8:UW:DEC:16383"), 1);
    EXPECT_EQ(countIn(demo->mervoLog(), "Unable to assign Ctrl+Alt+Shift+F"), 0);
}

} // namespace
} // namespace mervo::journey
