// The Windows HID backend's discovery under Wine. Wine has no game devices, only its own
// virtual HID keyboard and mouse, which (unlike on Windows) may be opened: they show that
// SetupAPI discovery, the HidD attribute and string calls and the preparsed data work.
#include "platform/win/hid_win.h"

#include <gtest/gtest.h>

namespace mervo::hid {
namespace {

struct Recorder : HidEvents {
    void hidArrival(HidDevice&) override { ++arrivals; }
    void hidDeviceChange() override { ++changes; }
    bool hidEnumerate(HidDevice&, int) override {
        ++enumerated;
        return true;
    }
    int arrivals = 0, changes = 0, enumerated = 0;
};

TEST(WinHid, FindsOnlyWinesOwnDevicesAndStopsCleanly) {
    auto controller = createWindowsHidController();
    ASSERT_TRUE(controller);
    Recorder events;
    controller->setEvents(&events);
    controller->start();
    for (int i = 0; i < 50 && events.changes == 0; ++i) {
        controller->waitForEvents(100);
        controller->pump();
    }
    EXPECT_EQ(events.changes, 1);
    EXPECT_EQ(events.arrivals, static_cast<int>(controller->devices().size()));
    controller->enumerate();
    EXPECT_EQ(events.enumerated, events.arrivals);
    for (const auto& d : controller->devices()) {
        EXPECT_EQ(d->productName().rfind("Wine HID ", 0), 0u) << d->productName();
        EXPECT_EQ(d->vendorName(), "The Wine Project");
    }
    controller->stop();
    controller->pump();
}

} // namespace
} // namespace mervo::hid
