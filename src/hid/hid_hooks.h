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
