// The Saitek panels driven by the real program: the demo turns the option on, so the panels
// plugged in the stand-in show their idle patterns, and once operated, live values.
#include "journeys/journey.h"

namespace mervo::journey {
namespace {

constexpr const char* kRadio = "06A30D050";
constexpr const char* kMulti = "06A30D060";
constexpr const char* kSwitch = "06A30D670";

std::string repeated(const std::string& byte, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += " " + byte;
    return s;
}

class SaitekJourney : public JourneyTest {
protected:
    std::string feature(const char* id, bool all = false) {
        std::vector<std::string> words{"hid", "feature", id};
        if (all)
            words.push_back("--all");
        return standin->control(words).value_or("");
    }
    std::string get(const char* offset, const char* size) {
        return standin->control({"get", offset, size}).value_or("");
    }
    // Pressed until `taken` holds (the panel's poll took the report and acted on it; a busy
    // machine may poll late), then released. False when either report failed or it never held.
    bool pulse(const char* id, const char* bit, const std::function<bool()>& taken) {
        const bool pressed = standin->control({"hid", "press", id, bit}).has_value();
        const bool acted = pressed && waitUntil(taken, 10000);
        return standin->control({"hid", "release", id, bit}).has_value() && acted;
    }
};

TEST_F(SaitekJourney, UntouchedPanelsShowTheirIdlePatterns) {
    Mervo& m = startMervo("saitek idle");
    ASSERT_TRUE(m.running());
    m.mark("saitek idle");
    EXPECT_TRUE(m.get("cbSaitek").checked);
    const std::string radioIdle = "00" + repeated("E0", 20) + " 00 00\n";
    EXPECT_TRUE(waitUntil([&] { return feature(kRadio) == radioIdle; }, 10000)) << feature(kRadio);
    // The gear lights run their pattern, the multi panel its light chase.
    std::string gear;
    EXPECT_TRUE(waitUntil(
        [&] {
            gear += feature(kSwitch, true);
            return gear.find("00 11\n") != std::string::npos &&
                   gear.find("00 0C\n") != std::string::npos &&
                   gear.find("00 22\n") != std::string::npos;
        },
        10000))
        << gear;
    const std::string chase = feature(kMulti, true);
    EXPECT_NE(chase.find("00 00" + repeated("E0", 9) + " 01 00\n"), std::string::npos) << chase;
    m.close();
}

// The relay hands the panels' reports to their entry points, as a user's knob turn does.
TEST_F(SaitekJourney, KnobsButtonsAndGearReachTheSimulatorAndThePanels) {
    Mervo& m = startMervo("saitek live");
    ASSERT_TRUE(m.running());
    m.mark("saitek live");
    ASSERT_EQ(get("0x311A", "2"), std::to_string(0x1800) + "\n");

    // The radio panel's upper knob one step up: COM1 standby 118.00 becomes 118.02.
    EXPECT_TRUE(pulse(kRadio, "17", [&] {
        return get("0x311A", "2") == std::to_string(0x1802) + "\n";
    })) << get("0x311A", "2");
    EXPECT_TRUE(waitUntil(
        [&] { return feature(kRadio).rfind("00 01 02 D2 08 00 01 01 D8 00 02 ", 0) == 0; }, 15000))
        << feature(kRadio);

    // The multi panel's AP button engages the autopilot, and again disengages it.
    EXPECT_TRUE(pulse(kMulti, "8", [&] { return get("0x07BC", "4") == "1\n"; }));
    EXPECT_TRUE(pulse(kMulti, "8", [&] { return get("0x07BC", "4") == "0\n"; }));

    // The gear up, the switch panel used, then the gear lowered: three green lights.
    for (const char* g : {"0x0BEC", "0x0BF4", "0x0BF0"})
        standin->control({"set", g, "4", "0"});
    EXPECT_TRUE(pulse(kSwitch, "1", [&] { return feature(kSwitch) == "00 00\n"; }))
        << feature(kSwitch);
    for (const char* g : {"0x0BEC", "0x0BF4", "0x0BF0"})
        standin->control({"set", g, "4", "16383"});
    EXPECT_TRUE(waitUntil([&] { return feature(kSwitch) == "00 07\n"; }, 15000))
        << feature(kSwitch);
    m.close();
}

// A panel unplugged and plugged in again shows what it showed, without waiting for a value
// to change.
TEST_F(SaitekJourney, APanelPluggedInAgainShowsItsDisplaysAtOnce) {
    Mervo& m = startMervo("saitek replug");
    ASSERT_TRUE(m.running());
    m.mark("radio used");
    // The selector on COM1: live values.
    ASSERT_TRUE(pulse(kRadio, "1", [&] { return feature(kRadio).rfind("00 01 02 D2 ", 0) == 0; }));
    std::string live;
    ASSERT_TRUE(waitUntil(
        [&] {
            live = feature(kRadio);
            return live.rfind("00 01 02 D2 ", 0) == 0;
        },
        10000))
        << live;
    m.mark("radio replugged");
    ASSERT_TRUE(standin->control({"hid", "unplug", kRadio}));
    pause(500);
    ASSERT_TRUE(standin->plug(demo->devices / "saitek_radio_panel.json"));
    std::string again;
    EXPECT_TRUE(waitUntil(
        [&] {
            again = feature(kRadio);
            return again == live;
        },
        10000))
        << "after the replug: " << again << "before: " << live;
    // The multi panel, never touched, gets its light chase again.
    m.mark("multi replugged");
    ASSERT_TRUE(standin->control({"hid", "unplug", kMulti}));
    pause(500);
    ASSERT_TRUE(standin->plug(demo->devices / "saitek_multi_panel.json"));
    EXPECT_TRUE(waitUntil([&] { return !feature(kMulti, true).empty(); }, 10000));
    m.close();
}

} // namespace
} // namespace mervo::journey
