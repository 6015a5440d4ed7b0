// The simulator values the Saitek panels show, set to those of an airliner parked with its
// gear down and its radios tuned, so that the panels have something believable to display.
// Writes from MERVO are kept by the offset space like any other.
#include "standin.h"

namespace standin {
namespace {

struct Value {
    uint32_t offset, size, value;
};

constexpr Value kPanelValues[] = {
    {0x3103, 1, 1},             // panel power on
    {0x0764, 4, 1},             // autopilot available: its lights may show
    {0x07D4, 4, 3048u * 65536}, // autopilot altitude 10000 ft (3048 m)
    {0x07F2, 2, 0},             // vertical speed
    {0x07E2, 2, 250},           // airspeed
    {0x07CC, 2, 49152},         // heading 270
    {0x0C4E, 2, 90},            // course
    {0x060C, 2, 1},             // retractable gear
    {0x0BEC, 4, 16383},         // nose, left and right gear down
    {0x0BF4, 4, 16383},
    {0x0BF0, 4, 16383},
    {0x034E, 2, 0x2280}, // COM1 122.80, standby 118.00
    {0x311A, 2, 0x1800},
    {0x3118, 2, 0x2150}, // COM2 121.50, standby 119.10
    {0x311C, 2, 0x1910},
    {0x0350, 2, 0x1050}, // NAV1 110.50, standby 113.90
    {0x311E, 2, 0x1390},
    {0x0352, 2, 0x0890}, // NAV2 108.90, standby 117.30
    {0x3120, 2, 0x1730},
    {0x034C, 2, 0x0234}, // ADF1 234.5
    {0x0356, 2, 0x0005},
    {0x02D4, 2, 0x0352}, // ADF2 352.0
    {0x02D6, 2, 0x0000},
    {0x0300, 2, 125},        // DME 12.5 nm
    {0x0302, 2, 1400},       // at 140 kt
    {0x0354, 2, 0x1200},     // transponder 1200
    {0x0330, 2, 1013u * 16}, // altimeter 1013 hPa
};

const StartHookRegistrar hook([](Standin& s) {
    for (const Value& v : kPanelValues)
        s.offsets().setValue(v.offset, v.size, v.value);
});

} // namespace
} // namespace standin
