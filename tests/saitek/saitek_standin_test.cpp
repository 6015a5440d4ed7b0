// The panels against the stand-in: virtual Saitek panels found by MERVO's hidraw backend, their
// reports handed to the Saitek module as the relay hands them, the simulator's values read and
// written through the stand-in's FSUIPC, and the feature reports read back from the panels.
#include "hid/hid_config.h"
#include "hid/hid_devices.h"
#include "hid/input_decode.h"
#include "link/fpc_user.h"
#include "link/ipc_local_socket.h"
#include "link/sim_link.h"
#include "platform/hidraw_controller.h"
#include "saitek/saitek_runtime.h"
#include "state/folders.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/standin_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

namespace mervo::saitek {
namespace {

namespace fs = std::filesystem;

struct ConnectedLink {
    bool saved = linkState().connected;
    ConnectedLink() { linkState().connected = true; }
    ~ConnectedLink() { linkState().connected = saved; }
};

TEST(SaitekStandin, KnobsButtonsAndGearReachTheSimulatorAndThePanels) {
    test::LogCapture log;
    test::TempDir dir;
    test::StandinProcess standin(dir.path(), dir / "ep");
    ASSERT_TRUE(standin.start());
    ASSERT_TRUE(standin.waitForLog("Ready to go, Captain!"));
    for (const char* panel : {"saitek_switch_panel", "saitek_multi_panel", "saitek_radio_panel"}) {
        auto r = standin.control(
            {"hid", "plug", std::string(MERVO_SHARE_DIR) + "/demo/hid-devices/" + panel + ".json"});
        ASSERT_EQ(r.code, 0) << r.output;
    }
    auto control = [&](std::vector<std::string> words) {
        auto r = standin.control(words);
        EXPECT_EQ(r.code, 0) << r.output;
        return r.output;
    };

    // MERVO's side: the stand-in's devices, its FSUIPC, and the module between them.
    const Folders folders = Folders::build(dir.path());
    hid::HidConfig config;
    config.paths = {folders.systemConfigFolder, folders.configHidFile, folders.joystickBackupFile,
                    folders.aircraftConfigFolder, folders.defaultJoystickFile};
    config.setModule("FSX Default");
    test::FakeClock clock;
    hid::HidDevices devices(config, clock);
    const fs::path root = dir / hid::kStandinHidFolder;
    hid::HidrawController controller(root / "sys", root / "dev");
    controller.setEvents(&devices);
    devices.setController(&controller);

    ConnectedLink link;
    FpcUser user(std::make_unique<LocalSocketIpcTransport>(dir / "ep"));
    uint32_t result = 0;
    ASSERT_TRUE(user.open(0, result)) << result;
    FsuipcSaitekSim sim(user);
    PanelWriter writer;
    HidSaitekPanels panels(writer, devices);
    Saitek saitek(sim, panels);
    saitek.setEnabled(true);
    // The relay's hand-over, reduced to what the panels need.
    devices.onInputReport = [&](hid::HidDevice& d, int position, uint8_t reportId,
                                std::span<const uint8_t> data) {
        if (const hid::MyHidDevices* rec = devices.list.at(position))
            saitek.panelInput(rec->ID,
                              hid::buttonStateText(d.caps(), rec->Buttons, reportId, data));
    };
    controller.start();

    // Polls as the 200 ms timer does (faster), delivering the devices' events between polls.
    auto runUntil = [&](const std::function<bool()>& done) {
        // A generous budget: a sanitizer build on a loaded machine is many times slower.
        for (int i = 0; i < 3000; ++i) {
            controller.waitForEvents(10);
            controller.pump();
            saitek.SaitekPoll();
            writer.drain();
            if (done())
                return true;
        }
        return false;
    };
    // Nothing written yet answers an error, which the waits below simply wait out.
    auto feature = [&](const char* id) { return standin.control({"hid", "feature", id}).output; };
    auto pulse = [&](const char* id, const char* bit, const std::function<bool()>& done) {
        control({"hid", "press", id, bit});
        const bool pressed = runUntil(done);
        control({"hid", "release", id, bit});
        runUntil([] { return true; });
        return pressed;
    };
    ASSERT_TRUE(runUntil([&] { return devices.list.count == 3; }));

    // Untouched, the radio panel shows its idle pattern.
    std::string radioIdle = "00";
    for (int i = 0; i < 20; ++i)
        radioIdle += " E0";
    radioIdle += " 00 00\n";
    EXPECT_TRUE(runUntil([&] { return feature("06A30D050") == radioIdle; }))
        << feature("06A30D050");

    // The upper knob one step up: COM1 standby 118.00 becomes 118.02, and the display
    // shows it beside the active 122.80.
    EXPECT_TRUE(pulse("06A30D050", "17", [&] {
        return control({"get", "0x311A", "2"}) == std::to_string(0x1802) + "\n";
    }));
    EXPECT_TRUE(runUntil([&] {
        return feature("06A30D050").rfind("00 01 02 D2 08 00 01 01 D8 00 02 ", 0) == 0;
    })) << feature("06A30D050");

    // The multi panel's AP button engages the autopilot.
    EXPECT_TRUE(pulse("06A30D060", "8", [&] { return control({"get", "0x07BC", "4"}) == "1\n"; }));

    // Once the switch panel is used, the gear lights follow the simulator's gear.
    control({"set", "0x0BEC", "4", "0"});
    control({"set", "0x0BF4", "4", "0"});
    control({"set", "0x0BF0", "4", "0"});
    pulse("06A30D670", "1", [] { return true; });
    EXPECT_TRUE(runUntil([&] { return feature("06A30D670") == "00 00\n"; }))
        << feature("06A30D670");
    control({"set", "0x0BEC", "4", "16383"});
    control({"set", "0x0BF4", "4", "16383"});
    control({"set", "0x0BF0", "4", "16383"});
    EXPECT_TRUE(runUntil([&] { return feature("06A30D670") == "00 07\n"; }))
        << feature("06A30D670");

    saitek.SaitekShutdown();
    writer.drain();
    controller.stop();
}

} // namespace
} // namespace mervo::saitek
