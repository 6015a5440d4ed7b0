// The Saitek panels' input entry points as the relay sees them: the relay hands every decoded
// report (device ID and button state text) over, and the Saitek module, when it is built in,
// installs the handler. Without one the call does nothing.
#pragma once

#include <functional>
#include <string>

namespace mervo::hid {

using PanelInputHandler = std::function<void(const std::string& id, const std::string& state)>;

void setPanelInputHandler(PanelInputHandler handler);
// Passes one report's state to the switch, multi and radio panel entry points.
void panelInput(const std::string& id, const std::string& state);

} // namespace mervo::hid
