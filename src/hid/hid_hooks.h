// What the HID core asks of the pages and the main window. The joystick page, the setup page,
// the summary lists and the main window implement it; every call has a harmless default, so
// the core runs (and is tested) before those pages exist.
#pragma once

#include <optional>
#include <string>

namespace mervo::hid {

class HidDevice;

// What one setup row (list position k) currently shows.
struct SetupRowValues {
    std::string shortName;
    int typeIndex = 9; // the type choice; the type code is this + 1
    bool enabled = true;
};

class HidHooks {
public:
    virtual ~HidHooks() = default;

    // Main window and settings.
    virtual bool dynamicHid() { return true; }
    virtual void stopMainTimer() {}
    virtual void restartMainTimer() {}
    virtual void setAutoSync(bool /*on*/) {}
    virtual void requestConfigReload() {}
    virtual void goToStartPage() {}
    virtual void closeMainWindow() {}
    // Reselects the aircraft of the current-aircraft setting; false when the selector lacks it.
    virtual bool reselectCurrentAircraft() { return true; }

    // Joystick page.
    virtual void setJoystickPageAvailable(bool /*available*/) {}
    virtual void setJoystickButtonEnabled(bool /*enabled*/) {}
    virtual void setSettingsButtonEnabled(bool /*enabled*/) {}
    virtual void rebuildSwitchers() {}
    virtual HidDevice* shownDevice() { return nullptr; }
    virtual void forgetShownDevice() {}
    virtual void fillGrid() {} // hidTreeFill
    virtual void repaintGrid() {}
    virtual void selectUnshiftedPage() {}
    virtual void saveButtonsInactive() {} // Save and Revert back to their inactive state

    // Relay: what a press asks of the joystick page. Rows are those of the grid: button `n`
    // (1-based), or hat `hat` (1-based) at position `position` (1 north .. 8 north-west).
    virtual bool mainWindowMinimized() { return false; }
    virtual bool unsavedAssignmentChanges() { return false; }
    // On the shown device: focus and select the row, keeping the grid's scroll position.
    virtual void focusButtonRow(int /*n*/) {}
    // On the shown device; when that scrolls the grid, 100 pixels further the same way.
    virtual void focusHatRow(int /*hat*/, int /*position*/) {}
    // HIDSwitchDevice to list position `p` with the row focused (n 0: none), then the shift
    // page's columns.
    virtual void switchToButtonRow(int /*p*/, int /*n*/) {}
    virtual void switchToHatRow(int /*p*/, int /*hat*/, int /*position*/) {}

    // Setup page and summary lists.
    virtual void clearSummaryList() {}
    virtual void rebuildSummaryLists() {}
    virtual void clearSummaryLists() {}
    virtual void rebuildSetupRows() {} // CreatHidTable
    virtual void removeSetupRows() {}
    virtual void showNoJoysticks() {}
    // true: "→ Setup required!" shown, Save enabled, "Ok!" hidden; false: "Everything is ok!",
    // Save disabled, "Ok!" shown.
    virtual void showSetupState(bool /*required*/) {}
    virtual bool setupStateShowsRequired() { return false; }
    virtual bool setupRowsExist() { return false; }
    virtual std::optional<SetupRowValues> setupRow(int /*k*/) { return std::nullopt; }
};

// The hooks in use (a do-nothing set unless the GUI installed its own).
HidHooks& hidHooks();
void setHidHooks(HidHooks* hooks);

} // namespace mervo::hid
