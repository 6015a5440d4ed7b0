/*
 * Exercises ButtonRelay end to end with fakes around it. The fixture links a fake HID controller
 * and the device list in both directions and forwards each input report from the list to
 * ButtonRelay::jvHIDDeviceData. It records the relay's output from three places: commands through
 * a recording channel, page moves through the hooks, and disabled-device states through the panel
 * handler. Each test first plugs a stick, then writes and reloads the registry, fallback and
 * module files, then sends reports built from the parsed descriptor. Each report is delivered by
 * pumping the controller.
 */
#include "hid/relay.h"

#include "hid/hid_config.h"
#include "hid/hid_devices.h"
#include "hid/hid_hooks.h"
#include "hid/panel_input.h"
#include "hid/report_builder.h"
#include "support/fake_clock.h"
#include "support/fake_hid.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mervo;
using namespace mervo::hid;
namespace fs = std::filesystem;

namespace {

// Eight buttons and two hats (usages 0x39 and 0x24; 0..7 over 0..315 degrees, 8 = null), no
// report IDs.
DeviceDescription twoHatStick(uint16_t vid = 0x1234, uint16_t buttons = 8) {
    // The vendor ID becomes the leading hex digits of the device ID the relay prints, so 0x1234
    // gives "1234…" as in kId and 0x0417 gives "0417…".
    DeviceDescription d;
    d.vendorId = vid;
    d.productId = 0x0001;
    d.name = "Test Stick";
    d.descriptor = {0x05, 0x01, 0x09, 0x04,
                    0xA1, 0x01, 0x05, 0x09,
                    0x19, 0x01, 0x29, uint8_t(buttons),
                    0x15, 0x00, 0x25, 0x01,
                    0x75, 0x01, 0x95, uint8_t(buttons),
                    0x81, 0x02, 0x05, 0x01,
                    0x09, 0x39, 0x09, 0x24,
                    0x15, 0x00, 0x25, 0x07,
                    0x35, 0x00, 0x46, 0x3B,
                    0x01, 0x75, 0x04, 0x95,
                    0x02, 0x81, 0x42, 0xC0};
    return d;
}

// Answers the relay's page questions from plain fields, which a test may change between reports,
// and logs every focus or switch request as text for comparison.
struct Hooks : HidHooks {
    HidDevice* shown = nullptr;
    bool minimized = false, unsaved = false;
    std::vector<std::string> calls;
    HidDevice* shownDevice() override { return shown; }
    bool mainWindowMinimized() override { return minimized; }
    bool unsavedAssignmentChanges() override { return unsaved; }
    void focusButtonRow(int n) override { calls.push_back("focus " + std::to_string(n)); }
    void focusHatRow(int h, int d) override {
        calls.push_back("focus hat " + std::to_string(h) + "/" + std::to_string(d));
    }
    void switchToButtonRow(int p, int n) override {
        calls.push_back("switch " + std::to_string(p) + " " + std::to_string(n));
    }
    void switchToHatRow(int p, int h, int d) override {
        calls.push_back("switch " + std::to_string(p) + " hat " + std::to_string(h) + "/" +
                        std::to_string(d));
    }
};

// Records the commands as "Q text" (bounded queue) or "S text" (never dropped).
struct Channel : RelayChannel {
    std::vector<std::string> sent;
    void queueCommand(std::string_view t) override { sent.push_back("Q " + std::string(t)); }
    void sendCommand(std::string_view t) override { sent.push_back("S " + std::string(t)); }
};

// Members are constructed in declaration order, and later members take earlier ones. devices needs
// config and clock, and relay needs config and devices, so this order must be kept.
struct RelayFixture {
    test::TempDir dir;
    test::FakeClock clock;
    HidConfig config;
    HidDevices devices{config, clock};
    test::FakeHidController controller;
    Hooks hooks;
    Channel channel;
    ButtonRelay relay{config, devices};
    // The relay reads these through the lambdas set in the constructor at each report, so a test
    // can change them after construction.
    bool sync = true, saitek = false;
    std::vector<std::string> panel;
    // Both stay empty until plug(); report() dereferences builder, so every test must plug before
    // it reports.
    std::optional<InputReportBuilder> builder;
    std::optional<ReportDescriptor> descriptor;
    uint64_t uid = 0;

    // Every config path lies inside the temporary directory, so each fixture starts from files
    // only it wrote.
    RelayFixture() {
        config.paths.systemConfigFolder = dir / "system";
        config.paths.registryFile = dir / "system" / "config-hid.lua";
        config.paths.registryBackupFile = dir / "system" / "backup" / "config-hid.lua";
        config.paths.aircraftConfigFolder = dir / "aircrafts";
        config.paths.defaultFile = dir / "aircrafts" / "FSX Default" / "config-hid.lua";
        config.setModule("Test Module");
        controller.setEvents(&devices);
        devices.setController(&controller);
        devices.onInputReport = [this](HidDevice& d, int p, uint8_t id,
                                       std::span<const uint8_t> r) {
            relay.jvHIDDeviceData(d, p, id, r);
        };
        relay.setChannel(&channel);
        relay.setSettings({[this] { return sync; }, [this] { return saitek; }});
        // The hooks and the panel handler are process-wide. The destructor clears both so that
        // nothing calls into a fixture that has been destroyed.
        setHidHooks(&hooks);
        setPanelInputHandler([this](const std::string& id, const std::string& state) {
            panel.push_back(id + " " + state);
        });
    }
    ~RelayFixture() {
        setHidHooks(nullptr);
        setPanelInputHandler(nullptr);
    }
    // Parent folders are created first; binary mode keeps the "\r\n" line ends exactly as given.
    void write(const fs::path& p, const std::string& s) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << s;
    }
    // Registers `id` (enabled or not), with `fallback` and `module` lines as the two files; after
    // the plug, whose device change writes the registry from the device list.
    void configure(const std::string& id, bool enabled, const std::string& fallback = "",
                   const std::string& module = "") {
        // Places the device at index 1 of the registry; the quoted "1" or "0" in entry 4 is the
        // enabled flag.
        write(config.paths.registryFile, "J={}\r\nJ[0]=1\r\nJ[1]={}\r\nJ[1][1]=\"" + id +
                                             "\"\r\nJ[1][4]=\"" + (enabled ? "1" : "0") + "\"\r\n");
        write(config.paths.defaultFile, fallback);
        write(config.moduleFile, module);
        // The system registry is loaded before the module and fallback files are reloaded.
        config.hidSysConfigLoad();
        config.hidConfigReload();
    }
    void plug(const DeviceDescription& d) {
        // Only the first returned uid is kept; pumping delivers the arrival, after which exactly
        // one device must be listed.
        uid = controller.plug(d)[0];
        controller.pump();
        ASSERT_EQ(devices.list.count, 1);
        // The same descriptor bytes are parsed here so the builder lays out reports exactly as the
        // device declared them.
        descriptor = parseReportDescriptor(d.descriptor);
        builder.emplace(*descriptor);
    }
    HidDevice* device() { return controller.find(uid); }
    // Sends the report with these buttons pressed and hat positions.
    void report(std::vector<int> pressed, int hat1 = 0, int hat2 = 0, uint8_t reportId = 0) {
        // The builder keeps state between reports, so buttons 1..8 are cleared before the pressed
        // ones are set; higher usages are never reset here.
        for (int n = 1; n <= 8; ++n)
            builder->setButton(9, uint16_t(n), false);
        for (int n : pressed)
            builder->setButton(9, uint16_t(n), true);
        // Position 0 is the centred, null state and 1..8 are directions.
        builder->setHat(1, hat1);
        builder->setHat(2, hat2);
        // The body is built without an ID byte; the report ID travels separately to the
        // controller.
        controller.report(uid, reportId, builder->report(0));
        controller.pump();
    }
};

constexpr const char* kId = "123400010";

struct Case {
    const char* name;
    bool sync;
    std::string fallback, module;
    // A button of 0 means nothing is pressed.
    std::vector<std::array<int, 3>> reports; // button (0 none), hat 1, hat 2
    std::vector<std::string> sent;
    const char* logLine = nullptr;
};

} // namespace

// Each case gets a fresh fixture and log capture, so cases cannot affect one another. Hat commands
// carry a number made from the hat and its position: hat 2 at position 3 is sent as 323, hat 1 at
// position 1 as 301.
TEST(ButtonRelay, RelaysPressesReleasesAndHatsAsTheRulesSay) {
    const std::string id = kId;
    const Case cases[] = {
        {"sync off sends nothing", false, "", "", {{3, 0, 0}, {0, 0, 0}}, {}},
        {"press only: no release",
         true,
         "",
         "JSTK[\"" + id + "\"][3]=\"Gear_Up\"\r\n",
         {{3, 0, 0}, {0, 0, 0}},
         {"Q PR:123400010:3"},
         "[MAIN] rl: 123400010-1=00100000>>>00000000 bit 3 2"},
        {"fallback's shift-2 repeat makes a release",
         true,
         "JSTK2rp[\"" + id + "\"][3]=\"Flaps_Up\"\r\n",
         "",
         {{3, 0, 0}, {0, 0, 0}},
         {"Q PR:123400010:3", "Q RL:123400010:3"},
         "[MAIN] rl: 123400010-1=00100000>>>00000000 bit 3 1"},
        {"an \"empty\" release entry still counts",
         true,
         "",
         "JSTK3rl[\"" + id + "\"][5]=\"nil\"\r\n",
         {{5, 0, 0}, {0, 0, 0}},
         {"Q PR:123400010:5", "Q RL:123400010:5"}},
        {"hat 2 right and back",
         true,
         "",
         "",
         {{0, 0, 3}, {0, 0, 0}},
         {"S PR:123400010:323", "S RL:123400010:323"}},
        {"hat moved on without centring: one release, for the last position",
         true,
         "",
         "",
         {{0, 1, 0}, {0, 2, 0}, {0, 0, 0}},
         {"S PR:123400010:301", "S PR:123400010:302", "S RL:123400010:302"}},
        {"first report counts every pressed button",
         true,
         "",
         "",
         {{2, 0, 0}},
         {"Q PR:123400010:2"},
         "[MAIN] btn 123400010-1=>>>01000000"},
        {"first report: released buttons with release actions stay silent until pressed",
         true,
         "JSTKrl[\"" + id + "\"][5]=\"Flaps_dnfast\"\r\nJSTK3rp[\"" + id +
             "\"][6]=\"Flaps_Up\"\r\n",
         "",
         {{3, 0, 0}, {0, 0, 0}, {5, 0, 0}, {0, 0, 0}},
         {"Q PR:123400010:3", "Q PR:123400010:5", "Q RL:123400010:5"}},
        {"a repeated state sends nothing more",
         true,
         "",
         "",
         {{2, 0, 0}, {2, 0, 0}},
         {"Q PR:123400010:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        RelayFixture f;
        f.sync = c.sync;
        f.plug(twoHatStick());
        f.configure(id, true, c.fallback, c.module);
        for (const auto& r : c.reports)
            f.report(r[0] ? std::vector<int>{r[0]} : std::vector<int>{}, r[1], r[2]);
        EXPECT_EQ(f.channel.sent, c.sent);
        if (c.logLine) {
            EXPECT_TRUE(log.fileHas(c.logLine)) << c.logLine;
        }
    }
}

// For vendor 0x0417, a report with ID 1 is dropped while ID 0 is relayed. A disabled device sends
// no commands and moves no page, but the panel handler still gets its ID and button bits: button 4
// pressed gives "00010000".
TEST(ButtonRelay, IgnoresVriReportOneAndKeepsDisabledDevicesToThePanels) {
    {
        RelayFixture f;
        f.plug(twoHatStick(0x0417));
        f.configure("041700010", true);
        f.report({1}, 0, 0, 1);
        EXPECT_TRUE(f.channel.sent.empty());
        f.report({1}, 0, 0, 0);
        EXPECT_EQ(f.channel.sent, std::vector<std::string>{"Q PR:041700010:1"});
    }
    RelayFixture f;
    f.saitek = true;
    f.plug(twoHatStick());
    f.configure(kId, false);
    f.report({4}, 3, 0);
    EXPECT_TRUE(f.channel.sent.empty());
    EXPECT_TRUE(f.hooks.calls.empty());
    EXPECT_EQ(f.panel, std::vector<std::string>{"123400010 00010000"});
}

TEST(ButtonRelay, MovesTheJoystickPageOnlyWhenItMay) {
    RelayFixture f;
    f.plug(twoHatStick());
    f.configure(kId, true);
    f.report({1}, 2, 0); // not shown: switch to the device
    f.hooks.shown = f.device();
    f.report({1, 2}, 2, 5); // shown: focus in place
    f.hooks.shown = nullptr;
    f.hooks.unsaved = true;
    f.report({1, 2, 3}); // unsaved edits keep the page where it is
    f.hooks.unsaved = false;
    f.hooks.minimized = true;
    f.report({1, 2, 3, 4}, 0, 1);
    // Only changes move the page. At the second report, button 1 and hat 1 at position 2 are
    // unchanged, so only button 2 and hat 2/5 are focused. The unsaved and minimized reports add
    // no calls.
    EXPECT_EQ(f.hooks.calls, (std::vector<std::string>{"switch 1 1", "switch 1 hat 1/2", "focus 2",
                                                       "focus hat 2/5"}));
    EXPECT_EQ(f.channel.sent.size(), 9u); // 4 presses, hat 1 in and out, hat 2 in, out, in
}

TEST(ButtonRelay, SurvivesReportsThatDoNotMatchTheDevice) {
    RelayFixture f;
    // The descriptor declares 16 buttons; the record is cut to 8, as a registry entry that
    // knows fewer would not change what the device sends.
    f.plug(twoHatStick(0x1234, 16));
    f.configure(kId, true);
    // Shrinking the record after configuring makes the relay track fewer buttons than the
    // descriptor declares.
    f.devices.list.at(1)->Buttons = 8;
    // An all-ones report sets every declared button, including usages 9..16, which the record no
    // longer counts.
    std::vector<uint8_t> full(3, 0xFF);
    f.controller.report(f.uid, 0, full);
    f.controller.pump();
    f.controller.report(f.uid, 0, {}); // shorter than the descriptor: all released, hats null
    f.controller.pump();
    // A report far longer than the descriptor's input length.
    f.controller.report(f.uid, 0, std::vector<uint8_t>(4096, 0x01));
    f.controller.pump();
    ASSERT_FALSE(f.channel.sent.empty());
    for (const auto& s : f.channel.sent) {
        if (s[0] != 'Q')
            continue; // hat events
        // A queued command ends in the button number after its last colon; it must stay within the
        // record's 8 buttons.
        const int n = std::stoi(s.substr(s.rfind(':') + 1));
        EXPECT_TRUE(n >= 1 && n <= 8) << s;
    }
}
