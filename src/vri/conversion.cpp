#include "vri/conversion.h"

namespace mervo::vri {

const std::array<VRIMatch, kVriMatchCount>& vriMatchTable() {
    static const std::array<VRIMatch, kVriMatchCount> table{};
    return table;
}

bool convertBoeing(VriConfig&, int, int, ConversionReport*) {
    return false;
}

bool convertToAirbus(VriConfig&, ConversionReport*) {
    return false;
}

bool propagate(VriConfig&, int, const std::function<void(const std::string&)>&) {
    return false;
}

bool createOtherTypeFiles(VriConfig&, ConversionReport*) {
    return false;
}

void registerBoeingConversion(VriConfig&) {}

} // namespace mervo::vri
