/*
 * Keeps one process-wide panel input handler, which setPanelInputHandler replaces; panelInput
 * passes each report to it only while one is set.
 */
#include "hid/panel_input.h"

#include <utility>

namespace mervo::hid {

namespace {
PanelInputHandler& handler() {
    static PanelInputHandler h;
    return h;
}
} // namespace

void setPanelInputHandler(PanelInputHandler h) {
    handler() = std::move(h);
}

void panelInput(const std::string& id, const std::string& state) {
    if (handler())
        handler()(id, state);
}

} // namespace mervo::hid
