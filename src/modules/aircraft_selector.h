// The aircraft selector: its entries, the ident table, matching the loaded aircraft, the lock
// to the simulator and what a change of selection does.
#pragma once

#include "modules/module_info.h"
#include "state/current_module.h"
#include "state/folders.h"

#include <string>
#include <vector>

namespace mervo {

// Entries and ident table, rebuilt together.
class AircraftSelectorModel {
public:
    struct IdentSlot {
        std::string pattern; // empty: the module is never matched
        std::string folder;
    };

    // Rebuilds from mervo/aircrafts; entry 0 is the placeholder.
    void fill(const Folders& f);

    const std::vector<std::string>& entries() const { return entries_; }
    // One slot per module in folder enumeration order; no upper limit.
    const std::vector<IdentSlot>& idents() const { return idents_; }
    int indexOf(const std::string& entryText) const;
    // Selector text of the first module whose pattern matches the path tail, else the
    // fallback entry.
    std::string matchTail(const std::string& tail) const;

private:
    std::vector<std::string> entries_{kSelectorPlaceholder};
    std::vector<IdentSlot> idents_;
};

// The selector widget and the strip beside it, as the selection logic drives them.
class SelectorView {
public:
    virtual ~SelectorView() = default;
    virtual void setEntries(const std::vector<std::string>& entries) = 0;
    virtual int selectorIndex() const = 0;
    virtual std::string selectorText() const = 0;
    // Moves the selection without running the change handler.
    virtual void setSelectorIndex(int index) = 0;
    virtual void setLocked(bool locked) = 0;
    // nullptr hides the header and shows the select-aircraft picture.
    virtual void showModuleHeader(const ModuleHeader* header) = 0;
    virtual void setListFunctionsEnabled(bool enabled) = 0;
    virtual void setEditModuleEnabled(bool enabled) = 0;
};

// What the main window and its pages do when the module changes. Every call has a harmless
// default, so that the selector works before a page takes part.
class ModulePagesHost {
public:
    virtual ~ModulePagesHost() = default;
    virtual bool assignmentPageEnabled() { return true; }
    virtual bool hasUnsavedChanges() { return false; }
    virtual void focusPageArea() {}
    // Placeholder chosen: start page and select picture, page buttons off, settings button on,
    // MCP mode tabs hidden.
    virtual void showNoModule() {}
    virtual void setFallbackLook(bool /*fallback*/) {}
    // The joystick and CDU configuration files of the module (holding files when needed).
    virtual void ensureModuleConfigFiles(const std::string& /*module*/) {}
    // The joystick configuration check; true asks for pending messages to be processed.
    virtual bool joystickConfigCheck() { return false; }
    virtual void processPendingMessages() {}
    virtual void refreshMaintenance() {}
    // Makes the settings page the start page when no page has been shown; true while the
    // settings page is current.
    virtual bool settleStartPage() { return true; }
    // Home and page buttons on, current page re-entered (assignments reloaded, menu rebuilt),
    // save and revert off.
    virtual void moduleSelected() {}
    virtual void reloadAssignments() {}
    virtual void rebuildActionMenu() {}
    virtual void refreshVriSetup() {}
    // The module or the synchronisation flag changed: the framework's settings follow.
    virtual void saveSettings() {}
    virtual void runMainCycleStep() {}
    virtual void stopMainTimer() {}
    virtual void startMainTimer() {}
    virtual void setListingButtonsEnabled(bool /*enabled*/) {}
};

class AircraftSelectorController {
public:
    AircraftSelectorController(const Folders& folders, SelectorView& view,
                               ModulePagesHost* host = nullptr);
    void setHost(ModulePagesHost* host);
    const AircraftSelectorModel& model() const { return model_; }

    // Refills entries and ident table and selects the placeholder.
    void fill();
    bool FindAircraftModule(bool select);
    // The selector's change event.
    void AircraftSelectorChange();
    void syncClick();
    void lock();
    void unlock();
    // Header for the entry at `index`.
    void updateModuleHeader(int index);
    // The main cycle's part: follows the aircraft loaded in the simulator.
    void followAircraft(const std::string& aircraftPath);
    void refreshVriSetup() { host_->refreshVriSetup(); }

private:
    const Folders& folders_;
    SelectorView& view_;
    ModulePagesHost defaultHost_;
    ModulePagesHost* host_;
    AircraftSelectorModel model_;
    bool firstSelection_ = true;
};

} // namespace mervo
