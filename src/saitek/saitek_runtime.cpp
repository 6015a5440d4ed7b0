/*
 * Connects the Saitek module to the program. FsuipcSaitekSim turns each read or write into FSUIPC
 * request batches and counts them. HidSaitekPanels answers presence and plug identity from the HID
 * device list and hands reports to the shared panel writer. Function-local statics build the sim,
 * the panels and the module on first use, and the free operations forward to that one module. The
 * first panel write installs a removal guard on the HID controller, so the writer forgets a
 * removed device object before the device list's own removal handler runs.
 */
#include "saitek/saitek_runtime.h"

#include "hid/hid_devices.h"
#include "hid/hid_runtime.h"
#include "hid/panel_input.h"
#include "link/fpc_user.h"
#include "link/sim_link.h"

#include <array>

namespace mervo::saitek {

bool FsuipcSaitekSim::connected() {
    return linkState().connected;
}

// All values are queued into one batch and sent with a single process call. Sizes above 4 are cut
// to 4 bytes, and the buffers start zeroed, so shorter values come out zero-extended: a 2-byte
// read of 0x34 0x12 gives 0x1234. Queueing stops at the first failure.
bool FsuipcSaitekSim::read(std::span<SimValue> values) {
    std::vector<std::array<uint8_t, 4>> buffers(values.size(), std::array<uint8_t, 4>{});
    uint32_t r = 0;
    bool ok = true;
    for (size_t i = 0; i < values.size() && ok; ++i)
        ok = user_.queueRead(values[i].offset, std::min<uint32_t>(values[i].size, 4),
                             buffers[i].data(), r);
    ++roundTrips_;
    // process sits left of the && so it still runs when queueing already failed; any failure makes
    // every value 0.
    ok = user_.process(r) && ok;
    for (size_t i = 0; i < values.size(); ++i) {
        const auto& b = buffers[i];
        values[i].value = ok ? uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24) : 0;
    }
    return ok;
}

// The value goes out little-endian, and only its first min(size, 4) bytes are queued. When
// queueing fails, nothing is sent and the counter stays.
void FsuipcSaitekSim::write(uint32_t offset, uint32_t size, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    uint32_t r = 0;
    if (!user_.queueWrite(offset, std::min<uint32_t>(size, 4), bytes, r))
        return;
    ++roundTrips_;
    user_.process(r);
}

void FsuipcSaitekSim::sendCommand(const std::string& command) {
    SendCommand(command);
}

namespace {

hid::HidDevice* deviceOf(const hid::PanelPresence& p, Panel panel) {
    switch (panel) {
    case Panel::Switch:
        return p.switchPanelDevice;
    case Panel::Multi:
        return p.multiPanelDevice;
    case Panel::Radio:
        return p.radioPanelDevice;
    }
    return nullptr;
}

// Built once, wrapping the program's device list as the inner events, so every event still reaches
// that list after the writer has had its say.
PanelRemovalGuard& removalGuard() {
    static PanelRemovalGuard g(saitekWriter(), hid::hidDevices());
    return g;
}

} // namespace

void PanelRemovalGuard::install(hid::HidController& controller) {
    // Repeated calls with the same controller do nothing; a different controller gets the guard as
    // its events instead.
    if (&controller == controller_)
        return;
    controller_ = &controller;
    controller.setEvents(this);
}

void PanelRemovalGuard::hidRemoval(hid::HidDevice& d) {
    writer_.forget(&d);
    inner_.hidRemoval(d);
}

bool HidSaitekPanels::present(Panel panel) {
    const hid::PanelPresence& p = devices_.panels;
    switch (panel) {
    case Panel::Switch:
        return p.switchPanel;
    case Panel::Multi:
        return p.multiPanel;
    case Panel::Radio:
        return p.radioPanel;
    }
    return false;
}

uint64_t HidSaitekPanels::plugOf(Panel panel) {
    const hid::HidDevice* d = deviceOf(devices_.panels, panel);
    return d ? d->uid() : 0;
}

// The guard is installed only when this object reads the program-wide device list. deviceOf may
// give null here, which goes to the writer as it is.
void HidSaitekPanels::write(Panel panel, std::vector<uint8_t> report, int pauseMs) {
    if (hid::HidController* c = hid::hidController(); c && &devices_ == &hid::hidDevices())
        removalGuard().install(*c);
    // A panel unplugged since the enumeration has no device object: nothing to write to.
    writer_.post(deviceOf(devices_.panels, panel), std::move(report), pauseMs);
}

// Only the presence flags are cleared; the device pointers stay, so plugOf still answers as
// before.
void HidSaitekPanels::forget() {
    hid::PanelPresence& p = devices_.panels;
    p.switchPanel = p.multiPanel = p.radioPanel = false;
}

PanelWriter& saitekWriter() {
    static PanelWriter w;
    return w;
}

// Static locals are destroyed in reverse order of construction, so the module goes before the sim
// and panels it refers to.
Saitek& saitekModule() {
    static FsuipcSaitekSim sim(fpcUser());
    static HidSaitekPanels panels(saitekWriter(), hid::hidDevices());
    static Saitek module(sim, panels);
    return module;
}

void installSaitek() {
    hid::setPanelInputHandler([](const std::string& id, const std::string& state) {
        saitekModule().panelInput(id, state);
    });
}

void setSaitekEnabled(bool on) {
    saitekModule().setEnabled(on);
}

void setSaitekBaro(bool hectopascals) {
    saitekModule().setBaroHectopascals(hectopascals);
}

void SaitekPoll() {
    saitekModule().SaitekPoll();
}

void SaitekReset() {
    saitekModule().SaitekReset();
}

void SaitekShutdown() {
    saitekModule().SaitekShutdown();
}

void finishPanelReports() {
    saitekWriter().drain();
}

} // namespace mervo::saitek
