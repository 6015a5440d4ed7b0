/*
 * Tests the module that maps panel input to simulator offsets and simulator values to panel
 * reports. FakeSim is an offset space that records writes, commands and the number of read or
 * write calls, and can act as unlinked or gone. FakePanels records each report with its pause, and
 * reports presence and a plug counter for each panel. Rig builds one enabled module on both with
 * panel power on. Tests feed panel state as text with one character per bit, bit 1 first, then
 * call SaitekPoll to drive the displays and lights.
 */
#include "saitek/saitek.h"

#include "link/ipc_server.h"
#include "saitek/saitek_values.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace mervo::saitek {
namespace {

using Bytes = std::vector<uint8_t>;

// The simulator: an offset space whose writes and commands are recorded in order.
struct FakeSim final : SaitekSim {
    OffsetSpace space;
    bool linked = true;
    bool gone = false; // FSUIPC does not answer
    struct Write {
        uint32_t offset, size, value;
        bool operator==(const Write&) const = default;
    };
    std::vector<Write> writes;
    std::vector<std::string> commands;
    // Counts every read and every write call, so a test can check that one poll reads in a single
    // batch.
    int batches = 0;

    bool connected() override { return linked; }
    bool read(std::span<SimValue> values) override {
        ++batches;
        for (SimValue& v : values)
            v.value = gone ? 0 : uint32_t(space.value(v.offset, v.size));
        return !gone;
    }
    void write(uint32_t offset, uint32_t size, uint32_t value) override {
        ++batches;
        if (gone)
            return;
        writes.push_back({offset, size, value});
        space.setValue(offset, size, value);
    }
    void sendCommand(const std::string& c) override { commands.push_back(c); }

    // set and get touch the space directly, outside writes and batches, to stage and inspect
    // simulator state.
    void set(uint32_t offset, uint32_t size, uint32_t value) {
        space.setValue(offset, size, value);
    }
    uint32_t get(uint32_t offset, uint32_t size) const {
        return uint32_t(space.value(offset, size));
    }
    std::vector<uint32_t> writesTo(uint32_t offset) const {
        std::vector<uint32_t> out;
        for (const auto& w : writes)
            if (w.offset == offset)
                out.push_back(w.value);
        return out;
    }
};

// The panels: presence by kind, every report recorded with its pause.
struct FakePanels final : SaitekPanels {
    // Indexed by int(Panel); every panel starts present.
    bool has[3] = {true, true, true};
    struct Report {
        Panel panel;
        Bytes bytes;
        int pauseMs;
    };
    std::vector<Report> reports;

    bool present(Panel p) override { return has[int(p)]; }
    uint64_t plug[3] = {1, 1, 1}; // a new value: unplugged and plugged in again
    // An absent panel reports 0 whatever its counter holds.
    uint64_t plugOf(Panel p) override { return has[int(p)] ? plug[int(p)] : 0; }
    void write(Panel p, Bytes report, int pauseMs) override {
        reports.push_back({p, std::move(report), pauseMs});
    }
    void forget() override { has[0] = has[1] = has[2] = false; }

    std::vector<Bytes> of(Panel p) const {
        std::vector<Bytes> out;
        for (const auto& r : reports)
            if (r.panel == p)
                out.push_back(r.bytes);
        return out;
    }
    Bytes last(Panel p) const {
        auto all = of(p);
        // Returns empty bytes when the panel got no report, which the gear cases treat as nothing
        // sent.
        return all.empty() ? Bytes{} : all.back();
    }
};

// Character b - 1 is set for bit b: stateText(5, {1, 3}) is "10100".
std::string stateText(size_t length, std::initializer_list<int> bits) {
    std::string s(length, '0');
    for (int b : bits)
        s[size_t(b - 1)] = '1';
    return s;
}

// A multi report is id 0, ten display bytes, the light byte and a trailing 0, 13 bytes in all.
Bytes multiReport(std::initializer_list<uint8_t> display, uint8_t light) {
    Bytes b{0};
    b.insert(b.end(), display);
    b.push_back(light);
    b.push_back(0);
    return b;
}

// A radio report is id 0, twenty display bytes and two trailing zeros.
Bytes radioReport(std::initializer_list<uint8_t> display) {
    Bytes b{0};
    b.insert(b.end(), display);
    b.push_back(0);
    b.push_back(0);
    return b;
}

// Multi panel bits are numbered from 1, as panelInput numbers them. Mode bits are held while a
// knob bit pulses.
constexpr int kAlt = 1, kVs = 2, kIas = 3, kHdg = 4, kCrs = 5, kKnobUp = 6, kKnobDown = 7, kAp = 8,
              kApr = 14, kThrottle = 16, kWheelA = 19;
constexpr int kUpperDme = 6, kUpperAct = 15, kUpperFineUp = 17, kUpperFineDown = 18,
              kLowerXpdr = 14, kLowerAct = 16, kLowerFineUp = 21, kLowerCoarseUp = 23;

struct Rig {
    FakeSim sim;
    FakePanels panels;
    // Declared after sim and panels, so both are built before the module that takes them.
    Saitek saitek{sim, panels};

    Rig() {
        saitek.setEnabled(true);
        sim.set(soff::PanelPower, 1, 1);
    }
    void multi(std::initializer_list<int> bits) {
        saitek.panelInput(kMultiPanelId, stateText(20, bits));
    }
    void radio(std::initializer_list<int> bits) {
        saitek.panelInput(kRadioPanelId, stateText(24, bits));
    }
    // One pulse of a knob or button: its bit on, then off, on top of the held bits.
    void multiPulse(int bit, std::initializer_list<int> held = {}) {
        std::string s = stateText(20, held);
        // Sets the pulsed bit on top of the held ones. The next call sends the held bits alone,
        // releasing only the pulse.
        s[size_t(bit - 1)] = '1';
        saitek.panelInput(kMultiPanelId, s);
        multi(held);
    }
    void radioPulse(int bit, std::initializer_list<int> held = {}) {
        std::string s = stateText(24, held);
        s[size_t(bit - 1)] = '1';
        saitek.panelInput(kRadioPanelId, s);
        radio(held);
    }
    void polls(int n) {
        for (int i = 0; i < n; ++i)
            saitek.SaitekPoll();
    }
};

// Converts feet to the raw value of metres times 65536, rounded half to even. 10000 ft is 3048 m,
// raw 199753728; 50 ft is 15.24 m, which rounds to 15.
uint32_t feetRaw(int feet) {
    return uint32_t(int32_t(roundEven(feet / 3.2808399)) * 65536);
}

// ---------------------------------------------------------------------------------------------

TEST(Saitek, UntouchedPanelsShowTheirIdlePatternsWhileTheSimulatorRuns) {
    Rig r;
    // Sixteen polls give eight gear steps, eight chase steps and one radio report.
    r.polls(16);
    // Gear lights: the next pattern every second poll, sent when it changes.
    const std::vector<Bytes> gear = {{0, 0x11}, {0, 0x0C}, {0, 0x22}, {0, 0x11},
                                     {0, 0x0C}, {0, 0x22}, {0, 0x11}, {0, 0x0C}};
    EXPECT_EQ(r.panels.of(Panel::Switch), gear);
    // Multi panel: a light chase every second poll, always sent.
    const auto multi = r.panels.of(Panel::Multi);
    ASSERT_EQ(multi.size(), 8u);
    // The chase runs from 1 up to 32, then 128 before 64.
    const uint8_t chase[] = {1, 2, 4, 8, 16, 32, 128, 64};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(multi[i],
                  multiReport({0, 224, 224, 224, 224, 224, 224, 224, 224, 224}, chase[i]));
    // Radio panel: all 224 once.
    EXPECT_EQ(r.panels.of(Panel::Radio),
              std::vector<Bytes>{radioReport({224, 224, 224, 224, 224, 224, 224, 224, 224, 224,
                                              224, 224, 224, 224, 224, 224, 224, 224, 224, 224})});
    EXPECT_EQ(r.sim.batches, 0); // nothing live to read
}

TEST(Saitek, NothingHappensWhileTheOptionIsOffOrTheLinkIsDown) {
    Rig off;
    off.saitek.setEnabled(false);
    off.polls(4);
    off.multiPulse(kAp);
    off.saitek.SaitekReset();
    Rig down;
    down.sim.linked = false;
    down.polls(4);
    down.saitek.SaitekReset();
    // Both rigs must stay silent, with no reports and no writes, even after the pulse and
    // SaitekReset.
    for (Rig* r : {&off, &down}) {
        EXPECT_TRUE(r->panels.reports.empty());
        EXPECT_TRUE(r->sim.writes.empty());
    }
}

struct ParityCase {
    std::vector<int> events;
    int changes;
};

TEST(Saitek, KnobEventsActEverySecondTimeInOneDirection) {
    // Events in one direction act on the first and then on every second one: 1 event gives 1
    // write, 2 give 1, 3 give 2, 4 give 2. A change of direction acts at once, so up, down, up
    // gives 3.
    const ParityCase cases[] = {
        {{kKnobUp}, 1},
        {{kKnobUp, kKnobUp}, 1},
        {{kKnobUp, kKnobUp, kKnobUp}, 2},
        {{kKnobUp, kKnobDown, kKnobUp}, 3},
        {{kKnobDown, kKnobDown, kKnobDown, kKnobDown}, 2},
    };
    for (const auto& c : cases) {
        Rig r;
        r.sim.set(soff::Altitude, 4, feetRaw(10000));
        for (int e : c.events)
            r.multiPulse(e);
        EXPECT_EQ(r.sim.writesTo(soff::Altitude).size(), size_t(c.changes))
            << "events " << c.events.size();
    }
    // The radio knobs follow the same rule, each direction of a row against the other three.
    Rig r;
    r.sim.set(soff::Com1Standby, 2, 0x1800);
    for (int e : {kUpperFineUp, kUpperFineUp, kUpperFineUp, kUpperFineDown})
        r.radioPulse(e);
    // Fine up three times writes on the first and third events (0x1802, 0x1805). The first fine
    // down acts at once and steps back to 0x1802.
    EXPECT_EQ(r.sim.writesTo(soff::Com1Standby), (std::vector<uint32_t>{0x1802, 0x1805, 0x1802}));
}

struct ChangeCase {
    int mode;
    uint32_t offset, size, start;
    int direction;
    uint32_t expected;
};

TEST(Saitek, MultiPanelValuesStayWithinTheirLimits) {
    // Heading is stored as 65536 per 360 degrees: 359 * 65536 / 360 = 65353.96, rounded to 65354.
    const uint32_t hdg359 = uint32_t(roundEven(359 * 65536.0 / 360));
    // Altitude clamps at 60000 ft and at 0 and steps 100 ft. Vertical speed clamps at plus and
    // minus 6000. Heading and course wrap between 359 and 0.
    const ChangeCase cases[] = {
        {kAlt, soff::Altitude, 4, feetRaw(60000), kKnobUp, feetRaw(60000)},
        {kAlt, soff::Altitude, 4, feetRaw(50), kKnobDown, 0},
        {kAlt, soff::Altitude, 4, feetRaw(10000), kKnobUp, feetRaw(10100)},
        {kVs, soff::VerticalSpeed, 2, 5950, kKnobUp, 6000},
        {kVs, soff::VerticalSpeed, 2, uint16_t(-6000), kKnobDown, uint16_t(-6000)},
        {kVs, soff::VerticalSpeed, 2, uint16_t(-1234), kKnobUp, uint16_t(-1130)},
        {kIas, soff::Airspeed, 2, 495, kKnobUp, 500},
        {kIas, soff::Airspeed, 2, 250, kKnobDown, 249},
        {kIas, soff::Airspeed, 2, 0, kKnobDown, 0},
        {kHdg, soff::Heading, 2, hdg359, kKnobUp, 0},
        {kHdg, soff::Heading, 2, 0, kKnobDown, hdg359},
        {kCrs, soff::Course, 2, 359, kKnobUp, 0},
        {kCrs, soff::Course, 2, 0, kKnobDown, 359},
        {kCrs, soff::Course, 2, 400, kKnobUp, 1}, // above 360 counts as 0
    };
    for (const auto& c : cases) {
        Rig r;
        r.sim.set(c.offset, c.size, c.start);
        // The mode bit is held while the knob pulses, so the knob acts on that mode's value.
        r.multiPulse(c.direction, {c.mode});
        ASSERT_EQ(r.sim.writesTo(c.offset).size(), 1u) << "mode bit " << c.mode;
        EXPECT_EQ(r.sim.writesTo(c.offset)[0], c.expected)
            << "mode bit " << c.mode << " from " << c.start;
    }
}

TEST(Saitek, AltitudeDecreaseLogsItsSteps) {
    test::LogCapture log(true);
    eventLog().settings() = {4, true, false, true}; // the Console shows every category
    Rig r;
    r.sim.set(soff::Altitude, 4, feetRaw(50));
    r.multiPulse(kKnobDown);
    // The log traces the step: 15 raw metres read, 49 ft, 49 - 100 = -51, then clamped to 0.
    EXPECT_TRUE(log.consoleHas("[MAIN] MP_dec Alt read = 15"));
    EXPECT_TRUE(log.consoleHas("[MAIN] MP_dec Alt conv = 49"));
    EXPECT_TRUE(log.consoleHas("[MAIN] MP_dec Alt mins = -51"));
    EXPECT_TRUE(log.consoleHas("[MAIN] MP_dec Alt save = 0"));
    EXPECT_FALSE(log.fileHas("MP_dec"));
}

TEST(Saitek, ButtonsToggleTheirOffsetsAndSwitchesAct) {
    test::LogCapture log(true);
    eventLog().settings() = {4, true, false, true}; // the Console shows every category
    Rig r;
    r.multiPulse(kAp);
    r.multiPulse(kAp);
    // Each AP pulse toggles ApMaster from its current value, giving 1 and then 0.
    EXPECT_EQ(r.sim.writesTo(soff::ApMaster), (std::vector<uint32_t>{1, 0}));
    // The log shows -1 for the engaging write while the offset receives 1.
    EXPECT_TRUE(log.consoleHas("AutopilotEngaged write=-1"));
    EXPECT_TRUE(log.consoleHas("AutopilotEngaged write=0"));
    // APR toggles the approach and the glide slope hold, each from its own value.
    r.sim.set(soff::ApGs, 4, 1);
    r.multiPulse(kApr);
    // ApApr goes from 0 to 1, while ApGs, staged at 1, goes to 0.
    EXPECT_EQ(r.sim.writesTo(soff::ApApr), std::vector<uint32_t>{1});
    EXPECT_EQ(r.sim.writesTo(soff::ApGs), std::vector<uint32_t>{0});
    // The autothrottle follows its switch on every report; the wheel every second event.
    r.multi({kThrottle});
    EXPECT_EQ(r.sim.writesTo(soff::AutoThrottle).back(), 1u);
    r.multi({});
    EXPECT_EQ(r.sim.writesTo(soff::AutoThrottle).back(), 0u);
    r.multiPulse(kWheelA);
    r.multiPulse(kWheelA);
    r.multiPulse(20);
    // Two wheel A pulses make one command, since knobs act on every second event; the single pulse
    // of bit 20 makes another.
    EXPECT_EQ(r.sim.commands, (std::vector<std::string>{"FC:65607:0", "FC:65615:0"}));
    // A control sender repeats for every report while it is held.
    r.sim.commands.clear();
    r.multi({17});
    r.multi({17});
    // Held bit 17 sends its command on each of the two reports.
    EXPECT_EQ(r.sim.commands, (std::vector<std::string>{"FC:65759:0", "FC:65759:0"}));
}

TEST(Saitek, MultiDisplayShowsTheModesValueAndTheLights) {
    Rig r;
    r.sim.set(soff::Altitude, 4, feetRaw(10000));
    r.sim.set(soff::ApLightsOn, 4, 1);
    r.sim.set(soff::ApMaster, 4, 1);
    r.sim.set(soff::ApAlt, 4, 1);
    r.multi({kAlt});
    r.polls(2); // the displays follow every second poll
    // In ALT mode the upper digits show 10000. ApLightsOn 1 with the master and altitude hold set
    // gives light byte 17.
    EXPECT_EQ(r.panels.last(Panel::Multi), multiReport({1, 0, 0, 0, 0, 14, 14, 14, 14, 14}, 17));
    const size_t sent = r.panels.of(Panel::Multi).size();
    r.polls(4);
    EXPECT_EQ(r.panels.of(Panel::Multi).size(), sent); // unchanged: not sent again

    r.sim.set(soff::VerticalSpeed, 2, uint16_t(-1234));
    r.sim.set(soff::ApLightsOn, 4, 0);
    r.polls(2);
    // The lower digits follow vertical speed, and the light byte drops to 0 once ApLightsOn is 0.
    EXPECT_EQ(r.panels.last(Panel::Multi), multiReport({1, 0, 0, 0, 0, 14, 1, 2, 3, 0}, 0));

    r.multi({kHdg});
    r.sim.set(soff::Heading, 2, uint32_t(roundEven(90 * 65536.0 / 360)));
    r.polls(2);
    // In heading mode the lower digits are blank (10).
    EXPECT_EQ(r.panels.last(Panel::Multi), multiReport({48, 48, 48, 9, 0, 10, 10, 10, 10, 10}, 0));

    // A negative airspeed shows no number.
    r.multi({kIas});
    r.sim.set(soff::Airspeed, 2, uint16_t(-5));
    r.polls(2);
    EXPECT_EQ(r.panels.last(Panel::Multi),
              multiReport({10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 0));
}

TEST(Saitek, RadioKnobsTuneTheStandbyAndTheDisplayFollows) {
    Rig r;
    r.sim.set(soff::Com1, 2, 0x2205);
    r.sim.set(soff::Com1Standby, 2, 0x3697);
    r.radioPulse(kUpperFineUp);
    // Fine up from 0x3697 goes past the top and comes back to 0x1800.
    EXPECT_EQ(r.sim.get(soff::Com1Standby, 2), 0x1800u);
    r.polls(1);
    // Each row is five digits, active then standby, and kDot adds the decimal point: 122.05 and
    // 118.00.
    EXPECT_EQ(r.panels.last(Panel::Radio),
              radioReport({1, 2, 2 + kDot, 0, 5, 1, 1, 8 + kDot, 0, 0,    // upper: COM1
                           1, 2, 2 + kDot, 0, 5, 1, 1, 8 + kDot, 0, 0})); // lower: COM1 too
    // ACT/STBY exchanges active and standby.
    r.radioPulse(kUpperAct);
    EXPECT_EQ(r.sim.get(soff::Com1, 2), 0x1800u);
    EXPECT_EQ(r.sim.get(soff::Com1Standby, 2), 0x2205u);
    // A standby word that is not BCD blanks its display and is not stepped.
    r.sim.set(soff::Com1Standby, 2, 0x1A2B);
    r.radioPulse(kUpperFineDown);
    EXPECT_EQ(r.sim.get(soff::Com1Standby, 2), 0x1A2Bu);
    r.polls(1);
    const Bytes last = r.panels.last(Panel::Radio);
    // Bytes 6 to 10 are the upper row's standby digits, all blank (10).
    EXPECT_EQ(Bytes(last.begin() + 6, last.begin() + 11), Bytes(5, 10));
}

TEST(Saitek, TransponderCursorAltimeterAndBaroReference) {
    Rig r;
    r.sim.set(soff::Transponder, 2, 0x1277);
    r.sim.set(soff::Altimeter, 2, 1080 * 16);
    // With the lower row in XPDR mode, ACT moves the transponder cursor.
    r.radioPulse(kLowerAct, {kLowerXpdr});
    EXPECT_EQ(r.saitek.transponderCursor(), 1);
    r.radioPulse(kLowerFineUp, {kLowerXpdr});
    // Cursor 1 is the second digit, so 1277 becomes 1377.
    EXPECT_EQ(r.sim.get(soff::Transponder, 2), 0x1377u);
    r.radioPulse(kLowerCoarseUp, {kLowerXpdr});
    // Coarse up in XPDR mode leaves the altimeter as it was.
    EXPECT_EQ(r.sim.get(soff::Altimeter, 2), 1080u * 16);
    for (int i = 0; i < 3; ++i)
        r.radioPulse(kLowerAct, {kLowerXpdr});
    // Four ACT presses in all bring the cursor back to 0.
    EXPECT_EQ(r.saitek.transponderCursor(), 0);
    // Inches of mercury unless the baro reference is hectopascals; DME's ACT/STBY flips it.
    r.sim.set(soff::Altimeter, 2, 1013 * 16);
    r.polls(1);
    Bytes last = r.panels.last(Panel::Radio);
    // The altimeter raw value is hPa times 16; 1013 hPa shows as 29.91 inches, beside transponder
    // 1377.
    EXPECT_EQ(Bytes(last.begin() + 11, last.begin() + 21),
              (Bytes{10, 2, 9 + kDot, 9, 1, 10, 1 + kDot, 3, 7, 7}));
    r.radioPulse(kUpperAct, {kUpperDme, kLowerXpdr});
    EXPECT_TRUE(r.saitek.baroHectopascals());
    r.polls(1);
    last = r.panels.last(Panel::Radio);
    // In hectopascals the left field shows 1013.
    EXPECT_EQ(Bytes(last.begin() + 11, last.begin() + 16), (Bytes{10, 1, 0, 1, 3}));
}

struct GearCase {
    uint32_t kind, nose, left, right;
    uint8_t light;
};

TEST(Saitek, GearLightsFollowTheGearOnceTheSwitchPanelIsUsed) {
    // All gear down gives 0x07, all up gives 0x00, and a nose between the two gives 0x0A. The last
    // case takes only each value's low bits.
    const GearCase cases[] = {
        {1, 16383, 16383, 16383, 0x07},
        {1, 0, 0, 0, 0x00},
        {1, 8000, 16383, 0, 0x0A},                 // nose in transit: red
        {0x0101, 16383, 0x10000 | 16383, 1, 0x23}, // low bits only
    };
    for (const auto& c : cases) {
        Rig r;
        // One switch panel report counts as use, which ends the idle gear pattern.
        r.saitek.panelInput(kSwitchPanelId, "0");
        r.sim.set(soff::GearKind, 2, c.kind);
        r.sim.set(soff::GearNose, 4, c.nose);
        r.sim.set(soff::GearLeft, 4, c.left);
        r.sim.set(soff::GearRight, 4, c.right);
        r.polls(1);
        const Bytes expected{0, c.light};
        // A zero light byte expects nothing sent, so last() is empty.
        EXPECT_EQ(r.panels.last(Panel::Switch), c.light ? expected : Bytes{}) << int(c.light);
    }
    // A fixed-gear aircraft sends all-off on every poll; the gear down lights the greens at
    // the next poll.
    Rig r;
    r.saitek.panelInput(kSwitchPanelId, "0");
    for (uint32_t g : {soff::GearNose, soff::GearLeft, soff::GearRight})
        r.sim.set(g, 4, 16383);
    r.polls(2);
    r.sim.set(soff::GearKind, 2, 1);
    r.polls(1);
    // Fixed gear sends 0 on each of the two polls; kind 1 then lights 0x07 at the next poll.
    EXPECT_EQ(r.panels.of(Panel::Switch), (std::vector<Bytes>{{0, 0}, {0, 0}, {0, 7}}));
}

TEST(Saitek, ASecondMultiPanelIsNotRead) {
    Rig r;
    // Input from this second multi panel's id writes nothing.
    r.saitek.panelInput("06A30D061", stateText(20, {kAp}));
    r.saitek.panelInput("06A30D061", stateText(20, {}));
    EXPECT_TRUE(r.sim.writes.empty());
    r.polls(2);
    // Still idle: the light chase, not live values.
    EXPECT_EQ(r.panels.last(Panel::Multi)[1], 0);
    EXPECT_EQ(r.panels.last(Panel::Multi)[2], 224);
}

TEST(Saitek, FsuipcGoneBlanksTheDisplaysAndTheNextPollRecovers) {
    Rig r;
    r.sim.set(soff::Com1, 2, 0x2205);
    r.sim.set(soff::Com1Standby, 2, 0x1800);
    r.sim.set(soff::Altitude, 4, feetRaw(5000));
    r.sim.set(soff::GearKind, 2, 1);
    r.sim.set(soff::GearNose, 4, 16383);
    r.multi({});
    r.radio({});
    r.saitek.panelInput(kSwitchPanelId, "0");
    r.polls(2);
    const Bytes multiLive = r.panels.last(Panel::Multi);
    const Bytes radioLive = r.panels.last(Panel::Radio);
    EXPECT_EQ(r.panels.last(Panel::Switch), (Bytes{0, 1}));

    // When FSUIPC stops answering, one poll blanks both displays (10), turns the gear lights off
    // and sends with no pause.
    r.sim.gone = true;
    r.polls(1);
    EXPECT_EQ(r.panels.last(Panel::Multi),
              multiReport({10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 0));
    EXPECT_EQ(r.panels.last(Panel::Radio), radioReport({10, 10, 10, 10, 10, 10, 10, 10, 10, 10,
                                                        10, 10, 10, 10, 10, 10, 10, 10, 10, 10}));
    EXPECT_EQ(r.panels.last(Panel::Switch), (Bytes{0, 0}));
    EXPECT_EQ(r.panels.reports.back().pauseMs, 0);

    r.sim.gone = false;
    // Two polls after it answers again, every panel is back to its earlier report.
    r.polls(2);
    EXPECT_EQ(r.panels.last(Panel::Multi), multiLive);
    EXPECT_EQ(r.panels.last(Panel::Radio), radioLive);
    EXPECT_EQ(r.panels.last(Panel::Switch), (Bytes{0, 1}));
}

TEST(Saitek, OnePollReadsInOneBatch) {
    Rig r;
    r.multi({});
    r.radio({});
    r.saitek.panelInput(kSwitchPanelId, "0");
    const int before = r.sim.batches;
    r.polls(1);
    // With all three panels in use, there is still one batch per poll.
    EXPECT_EQ(r.sim.batches - before, 1);
}

TEST(Saitek, APanelPluggedInAgainIsWrittenWholeAtTheNextPoll) {
    Rig r;
    r.sim.set(soff::Com1, 2, 0x2205);
    r.multi({});
    r.radio({});
    r.saitek.panelInput(kSwitchPanelId, "0");
    r.sim.set(soff::GearKind, 2, 1);
    for (uint32_t g : {soff::GearNose, soff::GearLeft, soff::GearRight})
        r.sim.set(g, 4, soff::GearDown);
    r.polls(2);
    const Bytes multi = r.panels.last(Panel::Multi), radio = r.panels.last(Panel::Radio),
                lights = r.panels.last(Panel::Switch);
    ASSERT_FALSE(multi.empty());
    ASSERT_FALSE(radio.empty());
    ASSERT_FALSE(lights.empty());
    r.panels.reports.clear();
    r.polls(2);
    ASSERT_TRUE(r.panels.reports.empty()); // nothing changed, nothing sent
    // Each panel unplugged and plugged in again, nothing changed in the simulator.
    for (uint64_t& plug : r.panels.plug)
        ++plug;
    // A changed plug value makes the next polls resend each panel's last report once, though
    // nothing changed.
    r.polls(2);
    EXPECT_EQ(r.panels.of(Panel::Multi), std::vector<Bytes>{multi});
    EXPECT_EQ(r.panels.of(Panel::Radio), std::vector<Bytes>{radio});
    EXPECT_EQ(r.panels.of(Panel::Switch), std::vector<Bytes>{lights});
    // An untouched radio panel gets its idle pattern again after a replug.
    Rig idle;
    idle.polls(1);
    idle.panels.reports.clear();
    idle.panels.plug[int(Panel::Radio)] = 7;
    idle.polls(1);
    EXPECT_EQ(idle.panels.of(Panel::Radio).size(), 1u);
    EXPECT_EQ(idle.panels.last(Panel::Radio)[1], 224);
}

TEST(Saitek, ResetBringsBackTheIdlePatternsAndShutdownBlanksForGood) {
    Rig r;
    r.sim.set(soff::Com1, 2, 0x2205);
    r.multi({});
    r.radio({});
    r.saitek.panelInput(kSwitchPanelId, "0");
    r.polls(2);
    r.panels.reports.clear();
    r.saitek.SaitekReset();
    // The reset word gets 0 as the last simulator write.
    EXPECT_EQ(r.sim.writes.back(), (FakeSim::Write{soff::ResetWord, 2, 0}));
    std::vector<std::pair<Panel, int>> order;
    for (const auto& rep : r.panels.reports)
        order.push_back({rep.panel, rep.pauseMs});
    // Multi blank, radio blank, lights off, radio idle, multi dashes (the switch panel was
    // used, so no gear pattern step).
    EXPECT_EQ(order, (std::vector<std::pair<Panel, int>>{{Panel::Multi, 50},
                                                         {Panel::Radio, 50},
                                                         {Panel::Switch, 0},
                                                         {Panel::Radio, 50},
                                                         {Panel::Multi, 50}}));
    EXPECT_EQ(r.panels.last(Panel::Multi),
              multiReport({14, 14, 14, 14, 14, 14, 14, 14, 14, 14}, 0));
    // Idle again until used.
    r.panels.reports.clear();
    r.polls(2);
    // The module is idle again: the gear pattern restarts at 0x11 and the multi display shows 224.
    EXPECT_EQ(r.panels.last(Panel::Switch), (Bytes{0, 0x11}));
    EXPECT_EQ(r.panels.last(Panel::Multi)[2], 224);

    r.panels.reports.clear();
    r.saitek.SaitekShutdown();
    // Shutdown sends one final report per panel, with the gear lights off.
    EXPECT_EQ(r.panels.of(Panel::Multi).size(), 1u);
    EXPECT_EQ(r.panels.of(Panel::Radio).size(), 1u);
    EXPECT_EQ(r.panels.of(Panel::Switch), std::vector<Bytes>{Bytes({0, 0})});
    r.panels.reports.clear();
    r.multiPulse(kAp);
    r.polls(4);
    r.saitek.SaitekReset();
    // After shutdown, input, polls and reset send nothing.
    EXPECT_TRUE(r.panels.reports.empty());
}

} // namespace
} // namespace mervo::saitek
