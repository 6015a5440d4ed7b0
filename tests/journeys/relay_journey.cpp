// The button relay and the joystick setup page, driven as a user drives them: set the devices
// up, save, switch synchronisation on, press a stick button, and the framework runs the action.
#include "journeys/journey.h"

#include <fstream>
#include <sstream>

namespace mervo::journey {
namespace {

constexpr const char* kX52 = "06A3075C0";

// The list position of a device on the setup page; 0 when it has no row.
int setupRowOf(Mervo& m, const std::string& id) {
    for (int k = 1; k <= 50; ++k) {
        const Widget w = m.get("_hid_lb_id_" + std::to_string(k));
        if (!w.found)
            return 0;
        if (w.text == id)
            return k;
    }
    return 0;
}

bool logHas(const fs::path& file, const std::string& text) {
    return waitUntil([&] { return countIn(file, text) > 0; }, 10000);
}

TEST_F(JourneyTest, SetUpTheDevicesThenAPressRunsTheAssignedAction) {
    // The fallback module's joystick file names actions for the X52's trigger, on press and on
    // release, and for its hat pushed right (added to what the demo ships).
    const fs::path fallback = demo->config / "aircrafts" / "FSX Default" / "config-hid.lua";
    {
        std::ofstream f(fallback, std::ios::binary | std::ios::app);
        f << "\r\nJSTK[\"" << kX52 << "\"][1]=\"Landing_lights_on\"\r\n"
          << "JSTKrl[\"" << kX52 << "\"][1]=\"Landing_lights_off\"\r\n"
          << "JSTK[\"" << kX52 << "\"][303]=\"Strobes_toggle\"\r\n";
    }
    Mervo& m = startMervo("relay");

    // The setup page: a row for each device. New devices make the program ask for it first;
    // known ones are listed too, and a change enables Save.
    m.mark("setup page");
    ASSERT_TRUE(m.waitFor(
        "_hid_lb_id_1", [](const Widget& w) { return w.found; }, 20000));
    ASSERT_TRUE(m.click("lblSetup1"));
    ASSERT_TRUE(m.waitFor("btnHidSave", [](const Widget& w) { return w.visible; }));
    const int x52 = setupRowOf(m, kX52);
    ASSERT_GT(x52, 0) << "no setup row for the X52";
    const int other = x52 == 1 ? 2 : 1;
    const std::string otherId = m.get("_hid_lb_id_" + std::to_string(other)).text;
    ASSERT_TRUE(m.select("_hid_cbb_type_" + std::to_string(x52), "Joystick"));
    ASSERT_TRUE(m.click("_hid_chk_enabled_" + std::to_string(other)));
    ASSERT_TRUE(m.waitFor("_hid_chk_enabled_" + std::to_string(other),
                          [](const Widget& w) { return !w.checked; }));
    ASSERT_TRUE(m.click("btnHidSave"));
    Widget ok;
    EXPECT_TRUE(m.waitFor(
        "lbHidOk", [](const Widget& w) { return w.visible; }, 10000, &ok))
        << ok.answer;
    EXPECT_FALSE(m.get("btnHidSave").enabled);
    EXPECT_FALSE(m.get("lbHidSetupRequired").visible);

    // The registry holds the choices, as Lua reads it.
    std::string error;
    auto entry = registryEntry(demo->hidRegistry(), kX52, &error);
    ASSERT_TRUE(entry) << error;
    EXPECT_EQ(entry->fields[2], "1") << "type";
    EXPECT_EQ(entry->fields[3], "1") << "enabled";
    auto disabled = registryEntry(demo->hidRegistry(), otherId, &error);
    ASSERT_TRUE(disabled) << error;
    EXPECT_EQ(disabled->fields[3], "0") << "enabled";

    // Synchronisation on; a press and a release of the trigger run the actions.
    m.mark("relay");
    // (Set-up devices keep it on from the start; new ones had it switched off.)
    if (m.get(kSelector).enabled) {
        ASSERT_TRUE(m.click("btn_fsx_sync"));
    }
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& w) { return !w.enabled; }, 15000))
        << m.get(kSelector).answer;
    ASSERT_TRUE(standin->control({"hid", "press", kX52, "1"}));
    EXPECT_TRUE(
        logHas(demo->fsuipcLog(), std::string("[L] ") + kX52 + " #1 press: Landing_lights_on"))
        << readFile(demo->fsuipcLog());
    ASSERT_TRUE(standin->control({"hid", "release", kX52, "1"}));
    EXPECT_TRUE(
        logHas(demo->fsuipcLog(), std::string("[L] ") + kX52 + " #1 release: Landing_lights_off"));
    EXPECT_GT(countIn(demo->mervoLog(), std::string("[MAIN] pr: ") + kX52 + "-"), 0);
    // Hat 1 pushed right: number 303.
    ASSERT_TRUE(standin->control({"hid", "hat", kX52, "1", "3"}));
    EXPECT_TRUE(
        logHas(demo->fsuipcLog(), std::string("[L] ") + kX52 + " #303 press: Strobes_toggle"));
    ASSERT_TRUE(standin->control({"hid", "hat", kX52, "1", "0"}));

    // The disabled device tells the framework nothing.
    ASSERT_TRUE(standin->control({"hid", "press", otherId, "1"}));
    pause(1500);
    EXPECT_EQ(countIn(demo->fsuipcLog(), "[L] " + otherId + " #"), 0);
    standin->control({"hid", "release", otherId, "1"});

    // On the joystick page with another device shown, a press of the X52 switches to it.
    m.mark("page follows the press");
    ASSERT_TRUE(m.click("btn_joysticks"));
    ASSERT_TRUE(m.waitFor("_hid_devimage_" + std::to_string(other),
                          [](const Widget& w) { return w.visible; }));
    ASSERT_TRUE(m.click("_hid_devimage_" + std::to_string(other)));
    const std::string switched = "HIDSwitchDevice " + std::to_string(x52);
    const int before = countIn(demo->mervoLog(), switched);
    ASSERT_TRUE(standin->control({"hid", "press", kX52, "3"}));
    EXPECT_TRUE(waitUntil([&] { return countIn(demo->mervoLog(), switched) > before; }, 10000))
        << "the joystick page did not switch to the X52";
    standin->control({"hid", "release", kX52, "3"});

    // The listing from the command line, for the module the framework runs.
    m.mark("listing");
    ChildProcess list;
    const fs::path out = demo->root / "listing.out";
    ASSERT_TRUE(list.start(
        {(fs::path(MERVO_BINARY_DIR) / "mervo").string(), "--hid-assign-list", "FSX Default"},
        demo->modules, {{"QT_QPA_PLATFORM", "offscreen"}}, out));
    EXPECT_EQ(list.waitExit(20000), 0) << readFile(out);
    const std::string listing = readFile(demo->modules / "mervo" / "aircrafts" / "FSX Default" /
                                         "FSX Default-HIDAssign.txt");
    EXPECT_NE(listing.find("MERVO HID Assignments - FSX DEFAULT"), std::string::npos);
    EXPECT_NE(listing.find("Landing lights on"), std::string::npos) << listing;
}

// Synchronisation on, as a user has it once the devices are set up.
void followTheSimulator(Mervo& m) {
    if (m.get(kSelector).enabled) {
        ASSERT_TRUE(m.click("btn_fsx_sync"));
    }
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& w) { return !w.enabled; }, 15000))
        << m.get(kSelector).answer;
}

TEST_F(JourneyTest, TheFirstPressAfterAStartReleasesNoOtherButton) {
    // The fallback's release actions of buttons 5 and 6 move the flaps; button 3 has a press.
    const fs::path fallback = demo->config / "aircrafts" / "FSX Default" / "config-hid.lua";
    {
        std::ofstream f(fallback, std::ios::binary | std::ios::app);
        f << "\r\nJSTK[\"" << kX52 << "\"][3]=\"Landing_lights_on\"\r\n"
          << "JSTKrl[\"" << kX52 << "\"][5]=\"Flaps_dnfast\"\r\n"
          << "JSTKrl[\"" << kX52 << "\"][6]=\"Flaps_up\"\r\n";
    }
    Mervo& m = startMervo("first press");
    m.mark("sync");
    followTheSimulator(m);
    m.mark("first press");
    ASSERT_TRUE(standin->control({"hid", "press", kX52, "3"}));
    ASSERT_TRUE(
        logHas(demo->fsuipcLog(), std::string("[L] ") + kX52 + " #3 press: Landing_lights_on"));
    ASSERT_TRUE(standin->control({"hid", "release", kX52, "3"}));
    // The release of 3 reaches the framework after any release the first report sent.
    EXPECT_TRUE(waitUntil(
        [&] { return countIn(demo->mervoLog(), std::string("[MAIN] rl: ") + kX52) > 0; }, 10000));
    pause(1000);
    EXPECT_EQ(countIn(demo->fsuipcLog(), std::string("[L] ") + kX52 + " #5 release"), 0)
        << readFile(demo->fsuipcLog());
    EXPECT_EQ(countIn(demo->fsuipcLog(), std::string("[L] ") + kX52 + " #6 release"), 0);
    // A button seen pressed still runs its release action.
    ASSERT_TRUE(standin->control({"hid", "press", kX52, "5"}));
    ASSERT_TRUE(standin->control({"hid", "release", kX52, "5"}));
    EXPECT_TRUE(
        logHas(demo->fsuipcLog(), std::string("[L] ") + kX52 + " #5 release: Flaps_dnfast"));
    m.close();
}

TEST_F(JourneyTest, KnownDevicesPluggedInAgainNeedNoSetup) {
    Mervo& m = startMervo("replug");
    m.mark("sync");
    followTheSimulator(m);
    ASSERT_TRUE(m.waitFor(
        "lbHidEverythingOk", [](const Widget& w) { return w.visible; }, 15000));
    // Every device out: no joysticks, the setup is required and synchronisation goes off.
    m.mark("unplug all");
    const std::string listed = standin->control({"hid", "list"}).value_or("");
    std::vector<std::string> ids; // "hidraw0  06A3075C0  Saitek X52 ..." per line
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find("  ");
        if (line.rfind("hidraw", 0) == 0 && start != std::string::npos)
            ids.push_back(line.substr(start + 2, line.find("  ", start + 2) - start - 2));
    }
    ASSERT_GE(ids.size(), 2u) << listed;
    for (const auto& id : ids)
        ASSERT_TRUE(standin->control({"hid", "unplug", id})) << id;
    Widget required;
    ASSERT_TRUE(m.waitFor(
        "lbHidSetupRequired", [](const Widget& w) { return w.visible; }, 15000, &required))
        << required.answer;
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& w) { return w.enabled; }, 10000));
    // The same devices back: nothing new to set up, synchronisation on again, presses relayed.
    m.mark("plug back");
    standin->plugDemoDevices();
    Widget ok;
    EXPECT_TRUE(m.waitFor(
        "lbHidEverythingOk", [](const Widget& w) { return w.visible; }, 20000, &ok))
        << ok.answer;
    EXPECT_FALSE(m.get("lbHidSetupRequired").visible);
    EXPECT_TRUE(m.waitFor(
        kSelector, [](const Widget& w) { return !w.enabled; }, 10000))
        << m.get(kSelector).answer;
    const int before = countIn(demo->mervoLog(), std::string("[MAIN] pr: ") + kX52 + "-");
    ASSERT_TRUE(standin->control({"hid", "press", kX52, "1"}));
    EXPECT_TRUE(waitUntil(
        [&] { return countIn(demo->mervoLog(), std::string("[MAIN] pr: ") + kX52 + "-") > before; },
        10000));
    standin->control({"hid", "release", kX52, "1"});
    m.close();
}

TEST_F(JourneyTest, NewDevicesAskForTheSetupFirst) {
    // A first start: no device is registered yet.
    {
        std::ofstream f(demo->hidRegistry(), std::ios::binary | std::ios::trunc);
        f << "J={}\r\nJ[0]=0\r\n";
    }
    Mervo& m = startMervo("new");
    m.mark("setup required");
    Widget required;
    ASSERT_TRUE(m.waitFor(
        "lbHidSetupRequired", [](const Widget& w) { return w.visible; }, 20000, &required))
        << required.answer;
    EXPECT_FALSE(m.get("lbHidEverythingOk").visible);
    // Synchronisation waits for the setup.
    EXPECT_TRUE(m.get(kSelector).enabled);
    ASSERT_TRUE(m.click("lbHidSetupRequired"));
    ASSERT_TRUE(m.waitFor("btnHidSave", [](const Widget& w) { return w.visible && w.enabled; }));
    ASSERT_TRUE(m.click("btnHidSave"));
    EXPECT_TRUE(m.waitFor("lbHidOk", [](const Widget& w) { return w.visible; }));
    ASSERT_TRUE(m.click("lblSetup0"));
    EXPECT_TRUE(m.waitFor("lbHidEverythingOk", [](const Widget& w) { return w.visible; }));
    EXPECT_FALSE(m.get("lbHidSetupRequired").visible);
    std::string error;
    auto entry = registryEntry(demo->hidRegistry(), kX52, &error);
    ASSERT_TRUE(entry) << error;
    EXPECT_EQ(entry->fields[3], "1");
}

} // namespace
} // namespace mervo::journey
