/*
 * Prints a virtual device's feature reports for the hid feature command, one report per line as
 * space-separated two-digit hex bytes.
 */
#include "hid_feature.h"

#include "virtual_hid.h"

#include <cstdio>

namespace standin {

int hidFeatureCommand(VirtualHid& hid, int node, const ControlArgs& a, std::ostream& out) {
    const bool all = a.size() == 3 && a[2] == "--all";
    if (a.size() != 2 && !all) {
        out << "usage: hid feature ID [--all]\n";
        return 2;
    }
    const auto reports = hid.featureReportsOf(node, all);
    // With --all an empty list is not an error: nothing is printed and 0 is returned.
    if (reports.empty() && !all) {
        out << "hid feature: no feature report written to " << a[1] << " yet\n";
        return 1;
    }
    for (const auto& r : reports) {
        std::string line;
        char hex[4];
        for (uint8_t b : r) {
            std::snprintf(hex, sizeof hex, "%02X ", b);
            line += hex;
        }
        // Drops the space that follows the last byte.
        if (!line.empty())
            line.pop_back();
        out << line << "\n";
    }
    return 0;
}

} // namespace standin
