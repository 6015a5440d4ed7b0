// The journeys: the real program, driven as a user drives it, against the stand-in.
#include "journeys/journey.h"

#include <fstream>

namespace mervo::journey {
namespace {

// The stand-in loads the first aircraft of the demo simulator at start.
constexpr const char* kFirstModule = "Airbus A320neo";
constexpr const char* kBoeing = "SimObjects/Airplanes/Boeing 737-800 Demo/aircraft.cfg";
constexpr const char* kBoeingModule = "Boeing 737-800";
constexpr const char* kHandModule = "Bell 206 JetRanger";

// A framework start in FSUIPC's log: one at the stand-in's start, one per restart after.
constexpr const char* kFrameworkStart = "*** STARTING MERVO ***";

// The selector's text without the indent of its entries.
std::string shownModule(const Widget& w) {
    // A text that is empty or all spaces gives npos and so an empty name; "  Bell 206 JetRanger"
    // gives "Bell 206 JetRanger".
    const size_t from = w.text.find_first_not_of(' ');
    return from == std::string::npos ? std::string() : w.text.substr(from);
}

// The journeys read a disabled selector as automatic synchronisation being on, so locked means the
// right module and not enabled.
bool lockedOn(const Widget& w, const std::string& module) {
    return shownModule(w) == module && !w.enabled;
}

// Unlike lockedOn, this ignores whether the selector is enabled, so it holds with synchronisation
// on or off.
bool showing(Mervo& m, const std::string& module) {
    return m.waitFor(
        kSelector, [&](const Widget& s) { return shownModule(s) == module; }, 15000);
}

// The selector follows the loaded aircraft and locks while automatic synchronisation is on.
void expectFollows(Mervo& m, const std::string& module) {
    // Keeps the last reading so that a failure shows the probe's whole answer.
    Widget w;
    EXPECT_TRUE(m.waitFor(
        kSelector, [&](const Widget& s) { return lockedOn(s, module); }, 15000, &w))
        << "selector: " << w.answer;
}

// One restart request: exactly one framework start follows, and no second one.
void expectOneRestart(const DemoCopy& demo, const std::function<bool()>& request,
                      const char* what) {
    // Counted before the request so that earlier starts are not counted. With before = 2, the wait
    // ends at 3, and after the 2.5 s pause a late second start would make the count 4 and fail the
    // EXPECT_EQ.
    const int before = countIn(demo.fsuipcLog(), kFrameworkStart);
    ASSERT_TRUE(request()) << what;
    EXPECT_TRUE(
        waitUntil([&] { return countIn(demo.fsuipcLog(), kFrameworkStart) > before; }, 15000))
        << what << ": the framework did not restart";
    pause(2500);
    EXPECT_EQ(countIn(demo.fsuipcLog(), kFrameworkStart), before + 1) << what;
}

TEST_F(JourneyTest, SelectLockRestartAndShutDownKeepTheSettings) {
    // Keys that other pages and earlier sessions leave in the settings file.
    {
        // Appended in binary with CRLF line ends, as a Windows INI file has them. The snapshot
        // taken below includes these keys, so they are checked after the close.
        std::ofstream ini(demo->guiIni(), std::ios::binary | std::ios::app);
        ini << "\r\n[Tracer]\r\nBoeing 737-800=L:GEAR_LEVER,L:APU_MASTER\r\n"
            << "\r\n[Boeing 737-800]\r\nOverhead #Left=40\r\nOverhead #Top=60\r\n"
            << "\r\n[EditorFiles]\r\nFile1=mervo\\libs\\lib-user.lua\r\n";
    }
    const auto iniBefore = iniKeys(demo->guiIni());
    const auto fsuipcBefore = iniKeys(demo->modules / "fsuipc6.ini");
    // An empty snapshot would make every "lost" check below pass without checking anything.
    ASSERT_FALSE(iniBefore.empty());
    Mervo& m = startMervo("main");
    ASSERT_TRUE(m.running());

    m.mark("follow aircraft");
    expectFollows(m, kFirstModule);
    ASSERT_TRUE(standin->loadAircraft(kBoeing));
    expectFollows(m, kBoeingModule);

    m.mark("restart by hot key");
    expectOneRestart(
        *demo, [&] { return m.key("Ctrl+Alt+R"); }, "Ctrl+Alt+R");
    // One key press must log exactly one start and one completion.
    EXPECT_EQ(countIn(demo->mervoLog(), "[MERVO] Ctrl+Alt+R Restart Hotkey initiated"), 1);
    EXPECT_EQ(countIn(demo->mervoLog(), "[MERVO] Ctrl+Alt+R Restart Hotkey completed"), 1);
    m.mark("restart by label");
    expectOneRestart(
        *demo, [&] { return m.click("lblReload"); }, "Reload LUA engine");
    expectFollows(m, kBoeingModule);

    // Synchronisation off (the lock is undone), and a module of the user's choice.
    m.mark("choose module");
    // The selector is only clicked when it is locked, because clicking btn_fsx_sync while
    // synchronisation is already off would turn it back on.
    if (!m.get(kSelector).enabled) {
        ASSERT_TRUE(m.click("btn_fsx_sync"));
    }
    EXPECT_TRUE(m.waitFor(kSelector, [](const Widget& w) { return w.enabled; }));
    ASSERT_TRUE(m.select(kSelector, kHandModule));
    EXPECT_TRUE(
        m.waitFor(kSelector, [](const Widget& w) { return shownModule(w) == kHandModule; }));
    pause(1500); // a main tick, which must leave the user's choice alone
    const Widget shown = m.get(kSelector);
    EXPECT_EQ(shownModule(shown), kHandModule);
    // Records whether synchronisation was on after the tick. It is compared with the FSXSYNC value
    // saved at the close.
    const bool syncShown = !shown.enabled;

    ASSERT_EQ(m.close(), 0);

    const auto iniAfter = iniKeys(demo->guiIni());
    // Every key present before the program ran must still be there. The listed keys below must
    // also keep their values.
    for (const auto& [key, value] : iniBefore)
        EXPECT_TRUE(iniAfter.count(key)) << "mervo-gui.ini lost " << key;
    for (const auto& [key, value] : fsuipcBefore)
        EXPECT_TRUE(iniKeys(demo->modules / "fsuipc6.ini").count(key))
            << "fsuipc6.ini lost " << key;
    // "(missing)" stands in for an absent key, so the mismatch shows in the message instead of
    // at() throwing.
    for (const char* key :
         {"General/DisplaySplash", "General/DynamicHID", "Logging/MervoLogLevel", "Logging/LUA",
          "Tracer/Boeing 737-800", "Boeing 737-800/Overhead #Left", "EditorFiles/File1"})
        EXPECT_EQ(iniAfter.count(key) ? iniAfter.at(key) : "(missing)", iniBefore.at(key)) << key;

    std::string error;
    const auto cfg = configSysValues(demo->configSys(), &error);
    ASSERT_EQ(error, "");
    for (const char* key : {"DEFACFT", "DEFDEV", "FSXSYNC", "GLOBAL", "DEBUG", "SAITEK", "BARO",
                            "VAS", "RUNAWAY", "FAULT", "PATH_USER"})
        EXPECT_TRUE(cfg.count(key)) << "config-sys.lua lost " << key;
    // The saved default module must be the one the selector showed, so the user's choice survives
    // the shutdown.
    EXPECT_EQ(cfg.count("DEFACFT") ? cfg.at("DEFACFT") : "", shownModule(shown));
    EXPECT_EQ(cfg.count("FSXSYNC") ? cfg.at("FSXSYNC") : "", syncShown ? "1" : "0");
    EXPECT_EQ(countIn(demo->mervoLog(), "MERVO Terminated"), 1);
}

TEST_F(JourneyTest, SecondCopyDuringRestartHandsOverAndEnds) {
    Mervo& first = startMervo("first");
    ASSERT_TRUE(first.running());
    EXPECT_TRUE(showing(first, kFirstModule));
    // The first copy logs this once at its start, and the later copies must never log it.
    const std::string firstStart = "initialising (@";
    ASSERT_EQ(countIn(demo->mervoLog(), firstStart), 1);
    // What the first copy has logged so far stays at the head of the log.
    const std::string firstLines = readFile(demo->mervoLog());
    // The log's head must match what was logged before, byte for byte. The later copies may only
    // add to the log, not truncate or rewrite it.
    auto keepsFirstLines = [&] {
        return readFile(demo->mervoLog()).compare(0, firstLines.size(), firstLines) == 0;
    };

    first.mark("restart with a second copy");
    const int restarts = countIn(demo->fsuipcLog(), kFrameworkStart);
    // The second copy is launched while the first copy's framework restart is under way. It must
    // end by itself with exit code 0 within 15 s.
    ASSERT_TRUE(first.click("lblReload"));
    Mervo& second = newMervo("second");
    ASSERT_TRUE(second.launch());
    EXPECT_EQ(second.waitExit(15000), std::optional<int>(0)) << "the second copy did not end";
    EXPECT_TRUE(
        waitUntil([&] { return countIn(demo->fsuipcLog(), kFrameworkStart) > restarts; }, 15000));
    EXPECT_EQ(countIn(demo->mervoLog(), "MERVO already running - application terminating"), 1);

    // The first copy runs on and is still the one that answers.
    ASSERT_TRUE(first.running());
    // The first copy's probe still answers, so the later copies did not take its probe socket.
    EXPECT_EQ(first.probe("ping", 5000), "ok");
    first.mark("third copy");
    Mervo& third = newMervo("third");
    ASSERT_TRUE(third.launch());
    EXPECT_EQ(third.waitExit(15000), std::optional<int>(0)) << "the third copy did not end";
    EXPECT_TRUE(first.running());
    EXPECT_EQ(countIn(demo->mervoLog(), "MERVO already running - application terminating"), 2);
    // Still one start line after the third copy as well.
    EXPECT_EQ(countIn(demo->mervoLog(), firstStart), 1);
    EXPECT_TRUE(keepsFirstLines()) << "the first copy's log was replaced";

    ASSERT_EQ(first.close(), 0);
    EXPECT_EQ(countIn(demo->mervoLog(), firstStart), 1);
    EXPECT_TRUE(keepsFirstLines());
    EXPECT_EQ(countIn(demo->mervoLog(), "MERVO already running - application terminating"), 2);
    // Only the first copy reaches the normal end; the others log only their refusal.
    EXPECT_EQ(countIn(demo->mervoLog(), "MERVO Terminated"), 1);
}

TEST_F(JourneyTest, LostSimulatorResetsTheSelectorAndReconnects) {
    Mervo& m = startMervo("main");
    ASSERT_TRUE(m.running());
    expectFollows(m, kFirstModule);
    EXPECT_TRUE(m.waitFor("btn_fsx_sync", [](const Widget& w) { return w.enabled; }));
    EXPECT_TRUE(m.waitFor("btn_joysticks", [](const Widget& w) { return w.enabled; }));

    // The simulator shuts down: FSUIPC's window goes, the joysticks stay plugged.
    m.mark("simulator gone");
    ASSERT_TRUE(standin->control({"fsuipc", "off"}));
    Widget w;
    // Index 0 with the selector enabled means it was reset to its first entry and unlocked.
    EXPECT_TRUE(m.waitFor(
        kSelector, [](const Widget& s) { return s.index == 0 && s.enabled; }, 10000, &w))
        << "selector: " << w.answer;
    // While FSUIPC is gone, nothing that needs it can be used.
    for (int i = 0; i < 3; ++i) {
        // Three readings about 700 ms apart check that the state lasts and is not a passing
        // moment.
        EXPECT_FALSE(m.get("btn_fsx_sync").enabled) << "sync button, reading " << i;
        EXPECT_FALSE(m.get("btn_joysticks").enabled) << "joystick page button, reading " << i;
        EXPECT_EQ(m.get(kSelector).index, 0);
        pause(700);
    }

    m.mark("simulator back");
    ASSERT_TRUE(standin->control({"fsuipc", "on"})) << "FSUIPC did not come back";
    // After FSUIPC returns, the selector must follow the loaded aircraft and lock again.
    expectFollows(m, kFirstModule);
    EXPECT_TRUE(m.waitFor("btn_fsx_sync", [](const Widget& s) { return s.enabled; }));
    ASSERT_EQ(m.close(), 0);
}

TEST_F(JourneyTest, HostileDeviceTextsSurviveTheFrameworkAndARestart) {
    // A device whose texts carry a quote, a backslash and a control character.
    const std::string id = "123456780";
    // The serial as Lua should read it back: a quote, a backslash and a tab. The JSON written
    // below escapes the same characters.
    const std::string serial = "SN\"12\\\t7";
    const fs::path device = demo->root / "hostile.json";
    {
        // Copies the X52's whole "report_descriptor_hex" line, without its newline, so the new
        // device has a working descriptor.
        const std::string descriptor = readFile(demo->devices / "saitek_x52.json");
        const size_t from = descriptor.find("\"report_descriptor_hex\"");
        const size_t to = descriptor.find('\n', from);
        ASSERT_NE(from, std::string::npos);
        std::ofstream out(device, std::ios::binary);
        out << "{\n  \"name\": \"Hostile Stick\",\n"
            << "  \"product\": \"Stick \\\"Mk2\\\" C:\\\\Sim\",\n"
            << "  \"vendor\": \"Journey\",\n  \"vendor_id\": \"1234\",\n"
            << "  \"product_id\": \"5678\",\n  \"serial\": \"SN\\\"12\\\\\\t7\",\n  "
            << descriptor.substr(from, to - from) << "\n}\n";
    }

    Mervo& m = startMervo("before");
    ASSERT_TRUE(m.running());
    m.mark("hostile device");
    ASSERT_TRUE(standin->plug(device));

    std::string error;
    std::optional<RegistryEntry> written;
    // Each try stores its reading in `written`, and `error` keeps the last failure for the
    // message.
    EXPECT_TRUE(waitUntil(
        [&] { return (written = registryEntry(demo->hidRegistry(), id, &error)).has_value(); },
        15000))
        << "the device registry: " << error;
    ASSERT_TRUE(written.has_value());
    // fields is zero-based, so fields[7] is J[index][8].
    EXPECT_EQ(written->fields[7], serial) << "serial as Lua reads it";
    EXPECT_NE(written->fields[1], "") << "short name";

    // The framework loads what MERVO wrote when the user restarts it.
    const char* ready = "[S] Ready to go, Captain!";
    // Counted before the click, so only a new "Ready" line proves the restart.
    const int starts = countIn(demo->fsuipcLog(), ready);
    ASSERT_TRUE(m.click("lblReload"));
    EXPECT_TRUE(waitUntil([&] { return countIn(demo->fsuipcLog(), ready) > starts; }, 15000))
        << "the framework did not start again";
    const std::string log = readFile(demo->fsuipcLog());
    // Any error line anywhere in FSUIPC's log fails the journey, not just one after the restart.
    EXPECT_EQ(log.find("[e]ERROR"), std::string::npos) << "the framework failed:\n" << log;

    ASSERT_EQ(m.close(), 0);
    // Taken after the close, so a newer write time can only come from the next copy.
    const auto stamp = fs::last_write_time(demo->hidRegistry());

    // MERVO reads the registry back at its next start and writes it again unchanged.
    Mervo& again = startMervo("after");
    ASSERT_TRUE(again.running());
    again.mark("registry read back");
    EXPECT_TRUE(waitUntil([&] { return fs::last_write_time(demo->hidRegistry()) != stamp; }, 15000))
        << "the registry was not written again";
    // Gives the rewrite time to finish before the file is read.
    pause(1000);
    std::optional<RegistryEntry> reread = registryEntry(demo->hidRegistry(), id, &error);
    ASSERT_TRUE(reread.has_value()) << error;
    // The same index and fields show a round trip without change to the entry.
    EXPECT_EQ(reread->index, written->index);
    EXPECT_EQ(reread->fields, written->fields);
    // Reading back its own entry must not be reported as a second device with the same serial.
    EXPECT_EQ(countIn(demo->mervoLog(), "duplicate serial"), 0);
    ASSERT_EQ(again.close(), 0);
    // The log is checked again to cover the second start.
    const std::string after = readFile(demo->fsuipcLog());
    EXPECT_EQ(after.find("[e]ERROR"), std::string::npos) << "the framework failed:\n" << after;
}

} // namespace
} // namespace mervo::journey
