// `hid feature ID [--all]`: what a virtual panel was last told to display, in hex.
#pragma once

#include "control.h"

#include <ostream>

namespace standin {

class VirtualHid;

// Prints the device's last feature report, or with "--all" every one written since the
// previous call, one report a line.
int hidFeatureCommand(VirtualHid& hid, int node, const ControlArgs& args, std::ostream& out);

} // namespace standin
