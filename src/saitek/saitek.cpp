/*
 * Connects the switch, multi and radio panels to the simulator. panelInput turns a panel's state
 * string of '0' and '1' characters into 1-based flag arrays, and the action methods turn those
 * flags into reads and writes of simulator offsets and into commands. SaitekPoll reads one batch
 * of values and rebuilds the multi display and lights, the two radio rows and the gear lights.
 * Each sender remembers its last bytes and writes only a change. A panel without input shows an
 * idle pattern, SaitekReset returns the panels to that state, and SaitekShutdown blanks them and
 * stops input.
 */
#include "saitek/saitek.h"

#include "log/event_log.h"
#include "saitek/saitek_values.h"

#include <algorithm>
#include <cmath>

namespace mervo::saitek {

namespace {

constexpr double kFeetPerMetre = 3.2808399;

// Every value a poll may show, read in one request batch.
constexpr std::pair<uint32_t, uint32_t> kPollValues[] = {
    {soff::PanelPower, 1},  {soff::ApLightsOn, 4},    {soff::ApMaster, 4},
    {soff::ApHdg, 4},       {soff::ApNav, 4},         {soff::ApIas, 4},
    {soff::ApAlt, 4},       {soff::ApVs, 4},          {soff::ApApr, 4},
    {soff::ApRev, 4},       {soff::Altitude, 4},      {soff::VerticalSpeed, 2},
    {soff::Airspeed, 2},    {soff::Heading, 2},       {soff::Course, 2},
    {soff::GearKind, 2},    {soff::GearNose, 4},      {soff::GearLeft, 4},
    {soff::GearRight, 4},   {soff::Com1, 2},          {soff::Com1Standby, 2},
    {soff::Com2, 2},        {soff::Com2Standby, 2},   {soff::Nav1, 2},
    {soff::Nav1Standby, 2}, {soff::Nav2, 2},          {soff::Nav2Standby, 2},
    {soff::Adf1, 2},        {soff::Adf1Extension, 2}, {soff::DmeDistance, 2},
    {soff::DmeSpeed, 2},    {soff::Transponder, 2},   {soff::Altimeter, 2},
};

// The multi panel's toggle buttons, bits 8 to 15, with their light values.
struct Toggle {
    // bit is the 1-based position in multi_. light is the bit this toggle adds to the multi
    // panel's light byte when its offset reads 1.
    int bit;
    uint32_t offset;
    const char* log;
    uint8_t light;
};
// The lights are distinct powers of two, so their sum acts as a bitwise or: HDG and ALT on give 2
// + 16 = 18.
constexpr Toggle kToggles[] = {
    {8, soff::ApMaster, "AutopilotEngaged write=", 1},
    {9, soff::ApHdg, "AutopilotInHDG write=", 2},
    {10, soff::ApNav, "AutopilotInNAV write=", 4},
    {11, soff::ApIas, "AutopilotInSPD write=", 8},
    {12, soff::ApAlt, "AutopilotInALT write=", 16},
    {13, soff::ApVs, "AutopilotInVS write=", 32},
    {14, soff::ApApr, "AutopilotInAPR write=", 64},
    {15, soff::ApRev, "AutopilotInREV write=", 128},
};

// The gear idle pattern: "010001", "001100", "100010" with the leftmost character as bit 5.
constexpr uint8_t kGearIdle[] = {0x11, 0x0C, 0x22};
// The multi idle pattern's light at idle counter 2, 4, ... 16.
constexpr uint8_t kMultiIdle[] = {1, 2, 4, 8, 16, 32, 128, 64};

struct RadioFrequency {
    uint32_t active, standby;
};
// Indexed with int(mode), so the order follows RadioMode's Com1, Com2, Nav1, Nav2.
constexpr RadioFrequency kFrequencies[] = {{soff::Com1, soff::Com1Standby},
                                           {soff::Com2, soff::Com2Standby},
                                           {soff::Nav1, soff::Nav1Standby},
                                           {soff::Nav2, soff::Nav2Standby}};

// Radio rows: first selector bit, ACT/STBY bit, first knob bit.
struct Row {
    int selector, act, knob;
};
// Row 0 uses selector bits 1 to 7, ACT bit 15 and knob bits 17 to 20. Row 1 uses bits 8 to 14, 16
// and 21 to 24.
constexpr Row kRows[] = {{1, 15, 17}, {8, 16, 21}};

int altitudeMetres(uint32_t raw) {
    // raw is signed fixed point with 16 fractional bits: 6553600 / 65536 gives 100 m. The int32_t
    // cast keeps negative altitudes negative.
    return int(roundEven(int32_t(raw) / 65536.0));
}
int metresToFeet(int metres) {
    return int(roundEven(metres * kFeetPerMetre));
}

std::string flagText(bool on) {
    return on ? "-1" : "0";
}

} // namespace

struct Saitek::Values {
    std::vector<SimValue> values;
    // A linear search; an offset not in the batch reads as 0.
    uint32_t get(uint32_t offset) const {
        for (const SimValue& v : values)
            if (v.offset == offset)
                return v.value;
        return 0;
    }
};

Saitek::Saitek(SaitekSim& sim, SaitekPanels& panels) : sim_(sim), panels_(panels) {}

Saitek::Values Saitek::noValues() {
    // Has the same offsets and sizes as a read batch with every value 0, so get behaves as it does
    // after a failed read.
    Values v;
    for (auto [offset, size] : kPollValues)
        v.values.push_back({offset, size, 0});
    return v;
}

Saitek::Values Saitek::readValues() {
    Values v = noValues();
    // FSUIPC gone reads as zeros: panel power off blanks the displays, gear kind 0 puts the
    // lights out, and the next poll that reaches FSUIPC shows the values again.
    if (!sim_.read(v.values))
        for (SimValue& s : v.values)
            s.value = 0;
    return v;
}

uint32_t Saitek::readOne(uint32_t offset, uint32_t size) {
    // A failed read gives 0, as in readValues.
    SimValue v{offset, size, 0};
    if (!sim_.read(std::span(&v, 1)))
        return 0;
    return v.value;
}

// ---------------------------------------------------------------------------------------------
// Input

void Saitek::panelInput(const std::string& id, const std::string& state) {
    // Each handler returns early unless id is its own panel's. The actions run only when the
    // matching handler accepted the input.
    switchPanelInput(id, state);
    if (multiPanelInput(id, state))
        multiPanelActions();
    if (radioPanelInput(id, state))
        radioPanelActions();
}

void Saitek::switchPanelInput(const std::string& id, const std::string&) {
    if (shutDown_ || !enabled_ || !panels_.present(Panel::Switch) || id != kSwitchPanelId)
        return;
    // The switch panel's state is not decoded. Any input only ends its idle pattern and lets the
    // gear lights show.
    switchUsed_ = true;
}

bool Saitek::multiPanelInput(const std::string& id, const std::string& state) {
    if (shutDown_ || !enabled_ || !panels_.present(Panel::Multi) || id != kMultiPanelId)
        return false;
    // An unchanged state leaves the flags as the actions last left them. The actions clear the
    // toggle and knob flags, so repeating a state does not repeat their effect.
    if (state != multiState_) {
        multiState_ = state;
        // bit(n) is character n - 1 of state, and a shorter string reads as 0. For example,
        // "0000010" sets only flag 6.
        auto bit = [&](int n) { return size_t(n) <= state.size() && state[size_t(n - 1)] == '1'; };
        for (int n = 1; n <= 18; ++n)
            multi_[size_t(n)] = bit(n);
        // The wheel's two directions exclude each other.
        if (bit(19)) {
            multi_[19] = true;
            multi_[20] = false;
        } else {
            multi_[19] = false;
        }
        // Tested second, so a state with both 19 and 20 set keeps only 20.
        if (bit(20)) {
            multi_[20] = true;
            multi_[19] = false;
        } else {
            multi_[20] = false;
        }
    }
    // Set even for a repeated state, so the first input of any kind ends the idle pattern.
    multiUsed_ = true;
    return true;
}

bool Saitek::radioPanelInput(const std::string& id, const std::string& state) {
    if (shutDown_ || !enabled_ || !panels_.present(Panel::Radio) || id != kRadioPanelId)
        return false;
    if (state != radioState_) {
        radioState_ = state;
        for (int n = 1; n <= 24; ++n)
            radio_[size_t(n)] = size_t(n) <= state.size() && state[size_t(n - 1)] == '1';
    }
    radioUsed_ = true;
    return true;
}

// The every-second-event rule for direction `self` of a group of `count` directions whose
// flags and parities are given: acts on the 1st, 3rd, 5th... event of a run, and on the first
// event after a change of direction. The multi panel's directions also clear each other's flag.
bool Saitek::everySecond(bool* flags, bool* parities, int self, int count, bool clearOthers) {
    if (!flags[self])
        return false;
    flags[self] = false;
    // Clears every flag of the group, so the multi panel also drops a pending event in the other
    // direction.
    if (clearOthers)
        for (int k = 0; k < count; ++k)
            flags[k] = false;
    // A run up, up, up acts on the first event (parity set), skips the second (parity cleared) and
    // acts on the third. A run up, down acts twice, because the new direction's parity is false.
    if (parities[self]) {
        parities[self] = false;
        return false;
    }
    for (int k = 0; k < count; ++k)
        parities[k] = k == self;
    return true;
}

MultiMode Saitek::multiMode() const {
    // Bit n, for n from 1 to 5, selects MultiMode(n - 1). The first set bit wins, and no set bit
    // gives Alt.
    for (int n = 1; n <= 5; ++n)
        if (multi_[size_t(n)])
            return MultiMode(n - 1);
    return MultiMode::Alt;
}

RadioMode Saitek::radioMode(int row) const {
    // The row's seven selector bits map in order to RadioMode 0 to 6; no set bit gives Com1.
    const int first = kRows[row].selector;
    for (int k = 0; k < 7; ++k)
        if (radio_[size_t(first + k)])
            return RadioMode(k);
    return RadioMode::Com1;
}

// Runs on each accepted multi panel input. The knob's two directions are multi_[6] and multi_[7],
// and the wheel's are multi_[19] and multi_[20]. In each pair, index 0 steps up or sends the first
// command.
void Saitek::multiPanelActions() {
    // 2. Knob.
    for (int dir = 0; dir < 2; ++dir)
        if (everySecond(&multi_[6], knobParity_, dir, 2, true))
            multiChange(dir == 0);
    // 3. Toggle buttons.
    for (const Toggle& t : kToggles) {
        if (!multi_[size_t(t.bit)])
            continue;
        toggle(t.offset, t.log);
        if (t.bit == 14)
            toggle(soff::ApGs, "AutopilotInGS write=");
        // Cleared so that a repeated state does not toggle the same press again.
        multi_[size_t(t.bit)] = false;
    }
    // 4. Control senders, for as long as they are held.
    if (multi_[17])
        sim_.sendCommand("FC:65759:0");
    if (multi_[18])
        sim_.sendCommand("FC:65758:0");
    // 5. Autothrottle.
    sim_.write(soff::AutoThrottle, 4, multi_[16] ? 1 : 0);
    // 6. Wheel.
    for (int dir = 0; dir < 2; ++dir)
        if (everySecond(&multi_[19], wheelParity_, dir, 2, true))
            sim_.sendCommand(dir == 0 ? "FC:65607:0" : "FC:65615:0");
}

void Saitek::toggle(uint32_t offset, const char* logText) {
    // Reads the flag and writes its opposite: 1 becomes 0, and any other value becomes 1. The log
    // shows -1 for on, as in "AutopilotInHDG write=-1".
    const uint32_t written = readOne(offset, 4) == 1 ? 0 : 1;
    sim_.write(offset, 4, written);
    _log(logText + flagText(written == 1), 4, 0);
}

void Saitek::multiChange(bool up) {
    switch (multiMode()) {
    case MultiMode::Alt: {
        // Stepped in feet but stored in metres. For example, 100 m reads as 328 ft; up gives 428,
        // which lies within 0 to 60000, and 428 / 3.2808399 = 130.45 writes 130 m.
        const int metres = altitudeMetres(readOne(soff::Altitude, 4));
        const int feet = metresToFeet(metres);
        const int stepped = feet + (up ? 100 : -100);
        const int limited = std::clamp(stepped, 0, 60000);
        const int written = int(roundEven(limited / kFeetPerMetre));
        if (!up) {
            _log("[MAIN] MP_dec Alt read = " + std::to_string(metres), 3, 0);
            _log("[MAIN] MP_dec Alt conv = " + std::to_string(feet), 3, 0);
            _log("[MAIN] MP_dec Alt mins = " + std::to_string(stepped), 3, 0);
            _log("[MAIN] MP_dec Alt save = " + std::to_string(written), 3, 0);
        }
        // Converted back to fixed point: 130 m becomes 130 * 65536.
        sim_.write(soff::Altitude, 4, uint32_t(int32_t(written) * 65536));
        break;
    }
    case MultiMode::Vs: {
        // Read as signed, rounded to tens, stepped by 100 within ±6000, and stored as 16-bit two's
        // complement, so -200 is written as 65336.
        const int vs = int(roundEven(int16_t(readOne(soff::VerticalSpeed, 2)) / 10.0)) * 10;
        sim_.write(soff::VerticalSpeed, 2,
                   uint16_t(std::clamp(vs + (up ? 100 : -100), -6000, 6000)));
        break;
    }
    case MultiMode::Ias: {
        const int ias = int(readOne(soff::Airspeed, 2));
        // Up adds 10, to at most 500; down subtracts 1, to at least 0.
        sim_.write(soff::Airspeed, 2,
                   uint32_t(up ? std::min(ias + 10, 500) : std::max(ias - 1, 0)));
        break;
    }
    case MultiMode::Hdg: {
        // The heading word is a fraction of a circle, with 65536 as 360°. For example, 16384 reads
        // as 90°, and up gives 91°, which writes 16566. Rounding 65535 gives 360, which is taken
        // as 0.
        int deg = int(roundEven(readOne(soff::Heading, 2) / 65536.0 * 360));
        if (deg >= 360)
            deg = 0;
        deg += up ? 1 : -1;
        // Wraps 360 to 0 and -1 to 359.
        deg = deg > 359 ? 0 : deg < 0 ? 359 : deg;
        sim_.write(soff::Heading, 2, uint32_t(roundEven(deg * 65536.0 / 360)));
        break;
    }
    case MultiMode::Crs: {
        int deg = int(readOne(soff::Course, 2));
        if (deg >= 360)
            deg = 0;
        deg += up ? 1 : -1;
        deg = deg > 359 ? 0 : deg < 0 ? 359 : deg;
        sim_.write(soff::Course, 2, uint32_t(deg));
        break;
    }
    }
    // Rebuilds the multi display from a fresh read after the change.
    multiDisplayUpdate(readValues());
}

void Saitek::radioPanelActions() {
    for (int row = 0; row < 2; ++row) {
        const Row& r = kRows[row];
        // Cleared after use, so a repeated state swaps only once.
        if (radio_[size_t(r.act)]) {
            radio_[size_t(r.act)] = false;
            radioSwap(row);
        }
        // Four knob flags per row, each row with its own parity array. clearOthers is false, so a
        // pending event in another direction is kept.
        for (int dir = 0; dir < 4; ++dir)
            if (everySecond(&radio_[size_t(r.knob)], radioParity_[row], dir, 4, false))
                radioStep(row, dir);
    }
}

void Saitek::radioStep(int row, int direction) {
    const auto step = Step(direction);
    const RadioMode mode = radioMode(row);
    switch (mode) {
    case RadioMode::Com1:
    case RadioMode::Com2:
    case RadioMode::Nav1:
    case RadioMode::Nav2: {
        // Only the standby frequency is stepped, and it is written only when the step function
        // reports a change.
        const uint32_t offset = kFrequencies[int(mode)].standby;
        auto word = uint16_t(readOne(offset, 2));
        const bool com = mode == RadioMode::Com1 || mode == RadioMode::Com2;
        if (com ? stepCom(word, step) : stepNav(word, step))
            sim_.write(offset, 2, word);
        break;
    }
    case RadioMode::Adf: {
        SimValue v[] = {{soff::Adf1, 2, 0}, {soff::Adf1Extension, 2, 0}};
        // Both words are read in one batch; a failed read changes nothing.
        if (!sim_.read(v))
            break;
        auto main = uint16_t(v[0].value), ext = uint16_t(v[1].value);
        if (stepAdf(main, ext, step)) {
            sim_.write(soff::Adf1, 2, main);
            sim_.write(soff::Adf1Extension, 2, ext);
        }
        break;
    }
    case RadioMode::Dme:
        break;
    case RadioMode::Xpdr:
        // The fine steps change the transponder digit under cursor_; the coarse steps change the
        // altimeter setting.
        if (step == Step::FineUp || step == Step::FineDown) {
            const auto code = uint16_t(readOne(soff::Transponder, 2));
            sim_.write(soff::Transponder, 2, stepTransponder(code, cursor_, step == Step::FineUp));
        } else {
            const auto word = uint16_t(readOne(soff::Altimeter, 2));
            sim_.write(soff::Altimeter, 2, stepAltimeter(word, step == Step::CoarseUp));
        }
        break;
    }
}

void Saitek::radioSwap(int row) {
    const RadioMode mode = radioMode(row);
    switch (mode) {
    case RadioMode::Com1:
    case RadioMode::Com2:
    case RadioMode::Nav1:
    case RadioMode::Nav2: {
        const RadioFrequency f = kFrequencies[int(mode)];
        SimValue v[] = {{f.active, 2, 0}, {f.standby, 2, 0}};
        // Both values are read before either write, so the swap exchanges the old pair.
        if (!sim_.read(v))
            break;
        sim_.write(f.standby, 2, v[0].value);
        sim_.write(f.active, 2, v[1].value);
        break;
    }
    case RadioMode::Adf: {
        SimValue v[] = {{soff::Adf1, 2, 0},
                        {soff::Adf1Extension, 2, 0},
                        {soff::Adf2, 2, 0},
                        {soff::Adf2Extension, 2, 0}};
        if (!sim_.read(v))
            break;
        // ADF1 and ADF2 exchange both their main and extension words.
        sim_.write(soff::Adf2, 2, v[0].value);
        sim_.write(soff::Adf2Extension, 2, v[1].value);
        sim_.write(soff::Adf1, 2, v[2].value);
        sim_.write(soff::Adf1Extension, 2, v[3].value);
        break;
    }
    case RadioMode::Dme:
        // Switches the unit in which the transponder row shows the altimeter setting.
        baroHpa_ = !baroHpa_;
        break;
    case RadioMode::Xpdr:
        // Cycles cursor_ through 0 to 3, with 3 wrapping to 0.
        cursor_ = (cursor_ + 1) % 4;
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Poll

void Saitek::noticeReplugs() {
    // No display or light byte is ever 0xFF: the next comparison always differs.
    constexpr uint8_t kNever = 0xFF;
    // The panels found at start keep the remembered bytes of the start.
    const bool first = !plugsSeen_;
    plugsSeen_ = true;
    for (Panel p : {Panel::Switch, Panel::Multi, Panel::Radio}) {
        const uint64_t plug = panels_.plugOf(p);
        uint64_t& seen = plugs_[size_t(p)];
        // A plug value that differs from the remembered one marks a panel connected anew since the
        // last call.
        if (plug == seen)
            continue;
        seen = plug;
        if (first)
            continue;
        switch (p) {
        case Panel::Switch:
            // Setting the remembered bytes to kNever makes the next update send its bytes in full
            // to the new connection.
            lightByte_ = kNever;
            break;
        case Panel::Multi:
            multiDisplay_.fill(kNever);
            multiLight_ = kNever;
            break;
        case Panel::Radio:
            radioDisplay_.fill(kNever);
            break;
        }
    }
}

void Saitek::SaitekPoll() {
    if (!live())
        return;
    noticeReplugs();
    // Values are read only when some present panel has had input; unused panels show idle patterns
    // that need no values.
    const bool needValues = (multiUsed_ && panels_.present(Panel::Multi)) ||
                            (radioUsed_ && panels_.present(Panel::Radio)) ||
                            (switchUsed_ && panels_.present(Panel::Switch));
    const Values v = needValues ? readValues() : noValues();
    multiDisplayUpdate(v);
    radioDisplayUpdate(v);
    switchLights(v);
}

void Saitek::sendMulti(const std::array<uint8_t, 10>& display, uint8_t light, int pauseMs) {
    // The multi report is 13 bytes: a leading 0, ten display bytes, the light byte and a trailing
    // 0.
    std::vector<uint8_t> report{0};
    report.insert(report.end(), display.begin(), display.end());
    report.push_back(light);
    report.push_back(0);
    panels_.write(Panel::Multi, std::move(report), pauseMs);
}

void Saitek::multiIdleStep() {
    // Sends one frame on every second call: counter 2 sends light 1, and counter 16 sends 64 and
    // restarts the cycle from 0.
    ++multiIdleCounter_;
    if (multiIdleCounter_ % 2 != 0)
        return;
    std::array<uint8_t, 10> display;
    display.fill(kIdle);
    display[0] = 0;
    sendMulti(display, kMultiIdle[multiIdleCounter_ / 2 - 1], 50);
    if (multiIdleCounter_ >= 16)
        multiIdleCounter_ = 0;
}

void Saitek::multiBlank() {
    std::array<uint8_t, 10> blank;
    blank.fill(kBlank);
    if (multiDisplay_ == blank)
        return;
    multiDisplay_ = blank;
    multiLight_ = 0;
    sendMulti(blank, 0, 50);
}

void Saitek::multiDisplayUpdate(const Values& v) {
    if (!live() || !panels_.present(Panel::Multi))
        return;
    if (!multiUsed_) {
        multiIdleStep();
        return;
    }
    // The counter wraps past 10000 to 0, and frames go out only on even counts, that is on every
    // second call. The power check comes before the parity check, so a powered-off panel blanks at
    // once.
    if (++refreshCounter_ > 10000)
        refreshCounter_ = 0;
    if (v.get(soff::PanelPower) != 1) {
        multiBlank();
        return;
    }
    if (refreshCounter_ % 2 != 0)
        return;
    Display upper, lower;
    upper.fill(kBlank);
    lower.fill(kBlank);
    switch (multiMode()) {
    case MultiMode::Alt:
    case MultiMode::Vs: {
        const int feet = metresToFeet(altitudeMetres(v.get(soff::Altitude)));
        // Feet are rounded to tens, so 328 ft shows as 330.
        upper = numberDisplay(roundEven(feet / 10.0) * 10, 48);
        const int64_t vs = roundEven(int16_t(v.get(soff::VerticalSpeed)) / 10.0) * 10;
        // The vertical speed shows when the VS mode is on or the value is not 0; otherwise the
        // lower row shows dashes.
        if (v.get(soff::ApVs) == 1 || vs != 0)
            lower = numberDisplay(vs, kBlank);
        else
            lower.fill(kDash);
        break;
    }
    case MultiMode::Ias: {
        // A negative airspeed is no speed to show.
        const auto ias = int16_t(v.get(soff::Airspeed));
        if (ias >= 0)
            upper = numberDisplay(ias, kBlank);
        break;
    }
    case MultiMode::Hdg: {
        int64_t deg = roundEven(v.get(soff::Heading) / 65536.0 * 360);
        upper = numberDisplay(deg >= 360 ? 0 : deg, 48);
        break;
    }
    case MultiMode::Crs: {
        const uint32_t deg = v.get(soff::Course);
        upper = numberDisplay(deg >= 360 ? 0 : deg, 48);
        break;
    }
    }
    std::array<uint8_t, 10> display;
    std::copy(upper.begin(), upper.end(), display.begin());
    std::copy(lower.begin(), lower.end(), display.begin() + 5);
    uint8_t light = 0;
    // With ApLightsOn at 1, each toggle whose offset reads 1 adds its light; otherwise every light
    // stays off.
    if (v.get(soff::ApLightsOn) == 1)
        for (const Toggle& t : kToggles)
            if (v.get(t.offset) == 1)
                light = uint8_t(light + t.light);
    // A report goes out only when the display or the lights changed since the last one sent.
    if (display == multiDisplay_ && light == multiLight_)
        return;
    multiDisplay_ = display;
    multiLight_ = light;
    sendMulti(display, light, 20);
}

void Saitek::sendRadioIfChanged(const std::array<uint8_t, 20>& display, int pauseMs) {
    if (display == radioDisplay_)
        return;
    radioDisplay_ = display;
    // The radio report is 23 bytes: a leading 0, twenty display bytes and two trailing 0s.
    std::vector<uint8_t> report{0};
    report.insert(report.end(), display.begin(), display.end());
    report.push_back(0);
    report.push_back(0);
    panels_.write(Panel::Radio, std::move(report), pauseMs);
}

// Fills ten bytes of out: the left window's text from out and the right window's from out + 5. ADF
// leaves the left text empty.
void Saitek::radioRowDisplay(const Values& v, int row, uint8_t* out) const {
    std::string left, right;
    const RadioMode mode = radioMode(row);
    switch (mode) {
    case RadioMode::Com1:
    case RadioMode::Com2:
    case RadioMode::Nav1:
    case RadioMode::Nav2: {
        const RadioFrequency f = kFrequencies[int(mode)];
        const bool com = mode == RadioMode::Com1 || mode == RadioMode::Com2;
        left = com ? comText(uint16_t(v.get(f.active))) : navText(uint16_t(v.get(f.active)));
        right = com ? comText(uint16_t(v.get(f.standby))) : navText(uint16_t(v.get(f.standby)));
        break;
    }
    case RadioMode::Adf:
        right = adfText(uint16_t(v.get(soff::Adf1)), uint16_t(v.get(soff::Adf1Extension)));
        break;
    case RadioMode::Dme:
        left = dmeDistanceText(uint16_t(v.get(soff::DmeDistance)));
        right = dmeSpeedText(uint16_t(v.get(soff::DmeSpeed)));
        break;
    case RadioMode::Xpdr:
        left = altimeterText(uint16_t(v.get(soff::Altimeter)), baroHpa_);
        right = transponderText(uint16_t(v.get(soff::Transponder)), cursor_);
        break;
    }
    const Display l = radioDisplay(left), r = radioDisplay(right);
    std::copy(l.begin(), l.end(), out);
    std::copy(r.begin(), r.end(), out + 5);
}

void Saitek::radioDisplayUpdate(const Values& v) {
    if (!panels_.present(Panel::Radio))
        return;
    std::array<uint8_t, 20> display;
    if (!radioUsed_) {
        // While the radio panel is unused, it gets the idle bytes once; sendRadioIfChanged skips
        // repeats, so there is no animation here.
        display.fill(kIdle);
        sendRadioIfChanged(display, 50);
        return;
    }
    display.fill(kBlank);
    if (v.get(soff::PanelPower) == 1) {
        radioRowDisplay(v, 0, display.data());
        radioRowDisplay(v, 1, display.data() + 10);
    }
    sendRadioIfChanged(display, 20);
}

void Saitek::sendLights(uint8_t light) {
    // Skipped when the byte matches the last one sent, unless noticeReplugs has set it to kNever.
    if (light == lightByte_)
        return;
    lightByte_ = light;
    panels_.write(Panel::Switch, {0, light}, 0);
}

void Saitek::sendLightsOff() {
    // Sent even when the remembered byte is already 0.
    lightByte_ = 0;
    panels_.write(Panel::Switch, {0, 0}, 0);
}

void Saitek::gearIdleStep() {
    ++gearCounter_;
    // Frames go out on even counts: counts 2, 4 and 6 send the three patterns, and count 6
    // restarts the cycle.
    if (gearCounter_ % 2 != 0)
        return;
    const uint8_t light = kGearIdle[gearCounter_ / 2 - 1];
    if (gearCounter_ >= 6)
        gearCounter_ = 0;
    sendLights(light);
}

void Saitek::switchLights(const Values& v) {
    // Needs only a simulator connection, not live(), unlike multiDisplayUpdate.
    if (!sim_.connected() || !panels_.present(Panel::Switch))
        return;
    if (!switchUsed_) {
        if (enabled_)
            gearIdleStep();
        return;
    }
    // A gear kind of 0 in the low byte turns every light off.
    if ((v.get(soff::GearKind) & 0xFF) == 0) {
        sendLightsOff();
        return;
    }
    uint8_t light = 0;
    const uint32_t gears[] = {soff::GearNose, soff::GearLeft, soff::GearRight};
    for (int k = 0; k < 3; ++k) {
        // Gear k sets bit k when down, and bit k + 3 at any other nonzero position. For example,
        // nose down with both mains at other nonzero positions gives 1 + 16 + 32 = 49.
        const uint32_t pos = v.get(gears[k]) & 0xFFFF;
        if (pos == soff::GearDown)
            light |= uint8_t(1 << k);
        else if (pos != 0)
            light |= uint8_t(1 << (k + 3));
    }
    sendLights(light);
}

// ---------------------------------------------------------------------------------------------
// Reset and shutdown

void Saitek::SaitekReset() {
    if (!live())
        return;
    sim_.write(soff::ResetWord, 2, 0);
    const bool multi = panels_.present(Panel::Multi);
    const bool radio = panels_.present(Panel::Radio);
    const bool lights = panels_.present(Panel::Switch);
    // The blanks and lights-off are sent before the idle bytes and dashes.
    if (multi)
        multiBlank();
    std::array<uint8_t, 20> radioBytes;
    if (radio) {
        radioBytes.fill(kBlank);
        sendRadioIfChanged(radioBytes, 50);
    }
    if (lights)
        sendLightsOff();
    if (radio) {
        radioBytes.fill(kIdle);
        sendRadioIfChanged(radioBytes, 50);
    }
    if (multi) {
        std::array<uint8_t, 10> dashes;
        dashes.fill(kDash);
        if (dashes != multiDisplay_) {
            multiDisplay_ = dashes;
            multiLight_ = 0;
            sendMulti(dashes, 0, 50);
        }
    }
    // Advanced only for a switch panel that had no input, before the used flags are cleared.
    if (lights && !switchUsed_)
        gearIdleStep();
    // With every used flag false, later polls show the idle patterns again.
    switchUsed_ = multiUsed_ = radioUsed_ = false;
}

void Saitek::SaitekShutdown() {
    if (shutDown_)
        return;
    // Blanking needs the simulator connection. Forgetting the panels and setting shutDown_ happen
    // either way, and after that every input handler returns early.
    if (sim_.connected()) {
        if (panels_.present(Panel::Multi))
            multiBlank();
        if (panels_.present(Panel::Radio)) {
            std::array<uint8_t, 20> blank;
            blank.fill(kBlank);
            sendRadioIfChanged(blank, 50);
        }
        if (panels_.present(Panel::Switch))
            sendLightsOff();
    }
    panels_.forget();
    shutDown_ = true;
}

} // namespace mervo::saitek
