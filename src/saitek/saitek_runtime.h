// The Saitek module in the program: the simulator through the program's FSUIPC link and
// command channel, the panels through the device objects the HID layer found, with their
// reports written by a worker thread. The main window calls the operations below.
#pragma once

#include "hid/hid_controller.h"
#include "saitek/panel_writer.h"
#include "saitek/saitek.h"
#include "saitek/saitek_ports.h"

namespace mervo {
class FpcUser;
}
namespace mervo::hid {
class HidDevices;
}

namespace mervo::saitek {

// The simulator over an FSUIPC link: every read of one call is one request batch, every write
// one batch of its own.
class FsuipcSaitekSim final : public SaitekSim {
public:
    explicit FsuipcSaitekSim(FpcUser& user) : user_(user) {}
    bool connected() override;
    bool read(std::span<SimValue> values) override;
    void write(uint32_t offset, uint32_t size, uint32_t value) override;
    void sendCommand(const std::string& command) override;
    // Request batches exchanged with FSUIPC since the start.
    uint64_t roundTrips() const { return roundTrips_; }

private:
    FpcUser& user_;
    uint64_t roundTrips_ = 0;
};

// The panels a device list found (its `panels`), written through `writer`.
class HidSaitekPanels final : public SaitekPanels {
public:
    HidSaitekPanels(PanelWriter& writer, hid::HidDevices& devices)
        : writer_(writer), devices_(devices) {}
    bool present(Panel panel) override;
    uint64_t plugOf(Panel panel) override;
    void write(Panel panel, std::vector<uint8_t> report, int pauseMs) override;
    void forget() override;

private:
    PanelWriter& writer_;
    hid::HidDevices& devices_;
};

// Stands between a HID controller and its device list, so that the writer lets go of a
// panel's device object before the controller frees it.
class PanelRemovalGuard final : public hid::HidEvents {
public:
    PanelRemovalGuard(PanelWriter& writer, hid::HidEvents& inner)
        : writer_(writer), inner_(inner) {}
    // Takes the controller's events (once per controller).
    void install(hid::HidController& controller);

    void hidArrival(hid::HidDevice& d) override { inner_.hidArrival(d); }
    void hidRemoval(hid::HidDevice& d) override;
    void hidDeviceChange() override { inner_.hidDeviceChange(); }
    bool hidEnumerate(hid::HidDevice& d, int index) override {
        return inner_.hidEnumerate(d, index);
    }
    void hidDeviceData(hid::HidDevice& d, uint8_t id, std::span<const uint8_t> data) override {
        inner_.hidDeviceData(d, id, data);
    }
    void hidDeviceDataError(hid::HidDevice& d, int error) override {
        inner_.hidDeviceDataError(d, error);
    }
    void hidDeviceUnplug(hid::HidDevice& d) override { inner_.hidDeviceUnplug(d); }
    void hidDeviceCreateError(const hid::DeviceInfo& info, const std::string& reason,
                              bool& retry) override {
        inner_.hidDeviceCreateError(info, reason, retry);
    }

private:
    PanelWriter& writer_;
    hid::HidEvents& inner_;
    hid::HidController* controller_ = nullptr;
};

// The program's module, and its operations.
Saitek& saitekModule();
PanelWriter& saitekWriter();
// Installs the panels' input handler with the relay. The program's panel writer lets go of a
// device object before the HID controller frees it (see the removal guard).
void installSaitek();
void setSaitekEnabled(bool on);
void setSaitekBaro(bool hectopascals);
void SaitekPoll();
void SaitekReset();
// Blanks the panels and forgets them; the reports go out on the worker.
void SaitekShutdown();
// Waits until the panels' last reports are written: before the device objects go.
void finishPanelReports();

} // namespace mervo::saitek
