// The Saitek module: MERVO itself runs the switch, multi and radio panels against the
// simulator. Input reports arrive as button state texts; the 200 ms timer polls the
// simulator's values and writes the panels' displays and lights as feature reports, each only
// when it changed. The simulator and the panels stand behind the ports of saitek_ports.h.
#pragma once

#include "saitek/saitek_ports.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mervo::saitek {

inline constexpr const char* kSwitchPanelId = "06A30D670";
inline constexpr const char* kMultiPanelId = "06A30D060";
inline constexpr const char* kRadioPanelId = "06A30D050";

// The simulator's values, FSUIPC offsets.
namespace soff {
inline constexpr uint32_t PanelPower = 0x3103;
inline constexpr uint32_t ApLightsOn = 0x0764;
inline constexpr uint32_t ApMaster = 0x07BC;
inline constexpr uint32_t ApHdg = 0x07C8;
inline constexpr uint32_t ApNav = 0x07C4;
inline constexpr uint32_t ApIas = 0x07DC;
inline constexpr uint32_t ApAlt = 0x07D0;
inline constexpr uint32_t ApVs = 0x07EC;
inline constexpr uint32_t ApApr = 0x0800;
inline constexpr uint32_t ApGs = 0x07FC;
inline constexpr uint32_t ApRev = 0x0804;
inline constexpr uint32_t AutoThrottle = 0x0810;
inline constexpr uint32_t Altitude = 0x07D4;
inline constexpr uint32_t VerticalSpeed = 0x07F2;
inline constexpr uint32_t Airspeed = 0x07E2;
inline constexpr uint32_t Heading = 0x07CC;
inline constexpr uint32_t Course = 0x0C4E;
inline constexpr uint32_t GearKind = 0x060C;
inline constexpr uint32_t GearNose = 0x0BEC;
inline constexpr uint32_t GearLeft = 0x0BF4;
inline constexpr uint32_t GearRight = 0x0BF0;
inline constexpr uint32_t Com1 = 0x034E;
inline constexpr uint32_t Com1Standby = 0x311A;
inline constexpr uint32_t Com2 = 0x3118;
inline constexpr uint32_t Com2Standby = 0x311C;
inline constexpr uint32_t Nav1 = 0x0350;
inline constexpr uint32_t Nav1Standby = 0x311E;
inline constexpr uint32_t Nav2 = 0x0352;
inline constexpr uint32_t Nav2Standby = 0x3120;
inline constexpr uint32_t Adf1 = 0x034C;
inline constexpr uint32_t Adf1Extension = 0x0356;
inline constexpr uint32_t Adf2 = 0x02D4;
inline constexpr uint32_t Adf2Extension = 0x02D6;
inline constexpr uint32_t DmeDistance = 0x0300;
inline constexpr uint32_t DmeSpeed = 0x0302;
inline constexpr uint32_t Transponder = 0x0354;
inline constexpr uint32_t Altimeter = 0x0330;
inline constexpr uint32_t ResetWord = 0x0C18;
inline constexpr uint32_t GearDown = 16383;
} // namespace soff

enum class MultiMode { Alt, Vs, Ias, Hdg, Crs };
enum class RadioMode { Com1, Com2, Nav1, Nav2, Adf, Dme, Xpdr };

class Saitek {
public:
    Saitek(SaitekSim& sim, SaitekPanels& panels);

    // The "Saitek Panels" option: off stops the poll and the input handling.
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    // The baro reference flag: true shows the altimeter setting in hectopascals.
    void setBaroHectopascals(bool on) { baroHpa_ = on; }
    bool baroHectopascals() const { return baroHpa_; }
    int transponderCursor() const { return cursor_; }

    // One input report of any device: the three panels' entry points in turn.
    void panelInput(const std::string& id, const std::string& state);
    void switchPanelInput(const std::string& id, const std::string& state);
    // Return whether the report was accepted.
    bool multiPanelInput(const std::string& id, const std::string& state);
    bool radioPanelInput(const std::string& id, const std::string& state);
    void multiPanelActions();
    void radioPanelActions();

    void SaitekPoll();
    void SaitekReset();
    void SaitekShutdown();

    MultiMode multiMode() const;
    RadioMode radioMode(int row) const; // 0 upper, 1 lower

private:
    struct Values;
    Values readValues();
    Values noValues();
    uint32_t readOne(uint32_t offset, uint32_t size);

    void multiDisplayUpdate(const Values& v);
    void multiIdleStep();
    void multiBlank();
    void sendMulti(const std::array<uint8_t, 10>& display, uint8_t light, int pauseMs);
    void multiChange(bool increase);
    void toggle(uint32_t offset, const char* logText);
    bool everySecond(bool* flags, bool* parities, int self, int count, bool clearOthers);

    void radioDisplayUpdate(const Values& v);
    void radioRowDisplay(const Values& v, int row, uint8_t* out) const;
    void sendRadioIfChanged(const std::array<uint8_t, 20>& display, int pauseMs);
    void radioStep(int row, int direction);
    void radioSwap(int row);

    void switchLights(const Values& v);
    void gearIdleStep();
    void sendLights(uint8_t light);
    void sendLightsOff();

    bool live() { return !shutDown_ && enabled_ && sim_.connected(); }
    // A panel unplugged or plugged in since the last look: what it shows is no longer what
    // was last sent, so the remembered bytes go and the next update writes the whole display.
    void noticeReplugs();

    SaitekSim& sim_;
    SaitekPanels& panels_;
    bool enabled_ = false;
    bool baroHpa_ = false;
    bool shutDown_ = false;

    bool switchUsed_ = false, multiUsed_ = false, radioUsed_ = false;
    std::string multiState_, radioState_;
    std::array<bool, 21> multi_{}; // bits 1 to 20
    bool knobParity_[2] = {};      // bits 6, 7
    bool wheelParity_[2] = {};     // bits 19, 20
    std::array<bool, 25> radio_{}; // bits 1 to 24
    bool radioParity_[2][4] = {};  // row, fine up / fine down / coarse up / coarse down
    int cursor_ = 0;

    uint8_t lightByte_ = 0;
    std::array<uint8_t, 10> multiDisplay_{};
    uint8_t multiLight_ = 0;
    std::array<uint8_t, 20> radioDisplay_{};
    std::array<uint64_t, 3> plugs_{}; // by Panel
    bool plugsSeen_ = false;
    int gearCounter_ = 0, multiIdleCounter_ = 0, refreshCounter_ = 0;
};

} // namespace mervo::saitek
