// What the VRInsight journeys share: the demo's Boeing and its module, the way a user brings
// its MCP page up, and the panel press that shows the framework running a slot's action.
#pragma once

#include "journeys/journey.h"

#include <cstdlib>

namespace mervo::journey {

inline constexpr const char* kBoeing = "SimObjects/Airplanes/Boeing 737-800 Demo/aircraft.cfg";
inline constexpr const char* kBoeingModule = "Boeing 737-800";

inline std::string trimmed(const std::string& s) {
    const size_t from = s.find_first_not_of(' ');
    return from == std::string::npos ? std::string() : s.substr(from);
}

class VriJourney : public JourneyTest {
protected:
    // The Boeing loaded in the simulator: true once the selector shows its module and the MCP
    // header button takes clicks.
    bool followBoeing(Mervo& m) {
        if (!standin->loadAircraft(kBoeing))
            return false;
        return m.waitFor(
                   kSelector, [](const Widget& s) { return trimmed(s.text) == kBoeingModule; },
                   20000) &&
               m.waitFor(
                   "btn_vri", [](const Widget& w) { return w.enabled; }, 15000);
    }

    // The header's MCP button clicked: true once the EFIS block shows the demo file's FPV line.
    bool enterMcpPage(Mervo& m, Widget* last = nullptr) {
        return m.click("btn_vri") &&
               m.waitFor(
                   "lbEFIS1_FPV",
                   [](const Widget& w) { return w.visible && w.text == "EFIS MAP mode"; }, 10000,
                   last);
    }

    // Clicks a hotspot and chooses the module's first function from the menu that opens. The
    // menu's last entries are Remove, Do nothing, the three pickers, then the module's user and
    // module functions: up to the module's functions, its first section, its first.
    bool chooseFirstModuleFunction(Mervo& m, const std::string& hotspot) {
        return m.click(hotspot) && chooseFirstModuleFunctionInMenu(m, 7);
    }

    // Presses a panel control on the stand-in until the framework's log says it ran `action`
    // (it runs the module's file only once it has reloaded).
    bool panelRuns(const std::string& control, const std::string& action, int ms = 10000) {
        const std::string ran = "[L] VRI " + control + ": " + action;
        return waitUntil(
            [&] {
                standin->control({"vri", control});
                return countIn(demo->fsuipcLog(), ran) > 0;
            },
            ms);
    }

    fs::path boeingConfig() const { return demo->config / "aircrafts" / kBoeingModule; }

    // A picture of the main window, when the journey is asked for them (MERVO_SCREENSHOTS
    // names the folder; the README's screenshots are taken this way).
    void grab(Mervo& m, const std::string& name) {
        const char* folder = std::getenv("MERVO_SCREENSHOTS");
        if (!folder)
            return;
        pause(500);
        EXPECT_EQ(m.probe("grab " + (fs::path(folder) / name).string()), "ok");
    }
};

} // namespace mervo::journey
