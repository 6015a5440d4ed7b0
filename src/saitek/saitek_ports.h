// What the Saitek panel logic needs from outside: the simulator (values through FSUIPC, "FC:"
// commands through the framework channel) and the panels (presence, feature reports). The
// program gives it the real ones; tests give fakes that record every byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mervo::saitek {

enum class Panel { Switch, Multi, Radio };

// One simulator value: read as `size` little-endian bytes, zero-extended.
struct SimValue {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t value = 0;
};

class SaitekSim {
public:
    virtual ~SaitekSim() = default;
    // The link's connected flag.
    virtual bool connected() = 0;
    // Reads every value in one request batch; when FSUIPC does not answer, every value is 0
    // and the result is false.
    virtual bool read(std::span<SimValue> values) = 0;
    virtual void write(uint32_t offset, uint32_t size, uint32_t value) = 0;
    // A framework command ("FC:...").
    virtual void sendCommand(const std::string& command) = 0;
};

class SaitekPanels {
public:
    virtual ~SaitekPanels() = default;
    // The panel kind was found by the device enumeration.
    virtual bool present(Panel panel) = 0;
    // Which plug of the panel the reports go to: 0 while none is plugged in, another value
    // after every unplug and plug. A panel plugged in anew shows nothing until written whole.
    virtual uint64_t plugOf(Panel panel) = 0;
    // Writes one feature report (report ID 0 first) on the panel's device object, then keeps
    // the next write `pauseMs` away. Failures are the panel's business: they are ignored.
    virtual void write(Panel panel, std::vector<uint8_t> report, int pauseMs) = 0;
    // Forgets the panels (shutdown): their presence flags are cleared.
    virtual void forget() = 0;
};

} // namespace mervo::saitek
