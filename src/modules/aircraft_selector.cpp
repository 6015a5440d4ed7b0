/*
 * Builds the aircraft selector from the module folders and carries out what a selection does.
 * AircraftSelectorModel::fill turns folder names into selector entries and an ident table of
 * patterns, and matchTail with indexOf maps the loaded aircraft's path tail to an entry and its
 * position. The controller pushes entries to the SelectorView, runs the change handler in named
 * steps and tells the ModulePagesHost what to update. State kept between calls lives in
 * currentModule(): selected text, module name, fallback flag, previous index, sync flag and last
 * matched text. Because setSelectorIndex does not run the handler, FindAircraftModule and
 * followAircraft call AircraftSelectorChange themselves after moving the selection.
 */
#include "modules/aircraft_selector.h"

#include "log/event_log.h"
#include "modules/ident.h"
#include "modules/module_files.h"
#include "settings/config_files.h"
#include "state/tree_work.h"
#include "util/dialogs.h"
#include "util/text.h"
#include "vri/vri_config.h"

#include <algorithm>

namespace mervo {
namespace fs = std::filesystem;

namespace {

// Case-insensitive ordering: tolower is applied to each byte taken as unsigned char, so "b737"
// sorts before "C172".
bool lessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Runs one step of the change handler and logs an exception with the step's name instead of
// passing it on, so the steps after a failing one still run.
template <typename F> void changeStep(const char* step, F f) {
    try {
        f();
    } catch (const std::exception& e) {
        const std::string s = step;
        _log("AircraftSelectorChange - " + (s == "no aircraft" ? std::string("no aricraft") : s) +
                 " Error " + e.what(),
             logcat::Error);
    }
}

} // namespace

void AircraftSelectorModel::fill(const Folders& f) {
    // Entry 0 is always the placeholder, whatever else fails below.
    entries_.assign(1, kSelectorPlaceholder);
    idents_.clear();
    try {
        std::vector<std::string> folders;
        std::error_code ec;
        // An unreadable modules folder or an iteration error ends the loop quietly, leaving only
        // the placeholder.
        for (fs::directory_iterator it(f.modulesFolder, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code ec2;
            if (!it->is_directory(ec2))
                continue;
            std::string name = text::pathToUtf8(it->path().filename());
            // Folders starting with '_' or '.' are hidden from the selector and get no ident slot.
            if (name.empty() || name[0] == '_' || name[0] == '.')
                continue;
            folders.push_back(std::move(name));
        }
        // The platform lists folders alphabetically; directory order here is arbitrary.
        std::sort(folders.begin(), folders.end(), lessNoCase);
        // Resulting order: placeholder, then the fallback entry when the fallback folder exists,
        // then every other folder as "  " plus its name.
        std::vector<std::string> ordinary;
        bool haveFallback = false;
        for (const auto& name : folders) {
            const bool fallback = name == kFallbackModule;
            const std::string display = fallback ? std::string("* ") + name : name;
            if (fallback)
                haveFallback = true;
            else
                ordinary.push_back("  " + display);
            bool exists = false;
            const std::string pattern = readIdentPattern(modulePaths(f, name).ident, &exists);
            // Slots follow the sorted folder order, so when several patterns match, matchTail
            // picks the alphabetically first folder.
            idents_.push_back({pattern.empty() ? std::string() : pattern, name});
            // The fallback module needs no ident file, so only ordinary modules are logged when it
            // is absent.
            if (!exists && !fallback)
                _log("No Ident.lua file found for aircraft " + display, logcat::File);
        }
        if (haveFallback)
            entries_.push_back(kSelectorFallback);
        std::sort(ordinary.begin(), ordinary.end(), lessNoCase);
        entries_.insert(entries_.end(), ordinary.begin(), ordinary.end());
    } catch (const std::exception& e) {
        _log(std::string("[MAIN] AircraftSelector Init error ") + e.what(), logcat::Error);
    }
}

int AircraftSelectorModel::indexOf(const std::string& entryText) const {
    auto it = std::find(entries_.begin(), entries_.end(), entryText);
    // -1 when the text is not an entry; FindAircraftModule treats that as not found.
    return it == entries_.end() ? -1 : static_cast<int>(it - entries_.begin());
}

std::string AircraftSelectorModel::matchTail(const std::string& tail) const {
    for (const auto& slot : idents_)
        if (!slot.pattern.empty() && MatchIdent(slot.pattern, tail))
            return "  " + slot.folder;
    return kSelectorFallback;
}

AircraftSelectorController::AircraftSelectorController(const Folders& folders, SelectorView& view,
                                                       ModulePagesHost* host)
    : folders_(folders), view_(view), host_(host ? host : &defaultHost_) {}

void AircraftSelectorController::setHost(ModulePagesHost* host) {
    host_ = host ? host : &defaultHost_;
}

void AircraftSelectorController::fill() {
    model_.fill(folders_);
    view_.setEntries(model_.entries());
    // The view was just given new entries, so the placeholder is selected without running the
    // handler and the selection state is reset to match.
    view_.setSelectorIndex(0);
    // The placeholder is selected: no module until the change handler runs for another entry.
    ModuleSelection& sel = currentModule();
    sel.selectedText = kNoModuleText;
    sel.moduleName.clear();
    sel.fallback = false;
    sel.previousIndex = 0;
}

void AircraftSelectorController::lock() {
    currentModule().sync = true;
    view_.setLocked(true);
    host_->saveSettings();
}

void AircraftSelectorController::unlock() {
    currentModule().sync = false;
    view_.setLocked(false);
    host_->saveSettings();
}

void AircraftSelectorController::updateModuleHeader(int index) {
    // Index 0 is the placeholder, and a negative index means nothing is selected; both hide the
    // header.
    if (index <= 0) {
        view_.showModuleHeader(nullptr);
        return;
    }
    const std::string name = moduleNameFromSelectorText(model_.entries().at(index));
    ReadModuleInfo(modulePaths(folders_, name).readme, moduleHeader());
    view_.showModuleHeader(&moduleHeader());
}

bool AircraftSelectorController::FindAircraftModule(bool select) {
    ModuleSelection& sel = currentModule();
    // The match is always stored, even when select is false and the selector is left alone.
    sel.matchedText = model_.matchTail(aircraftPathTail(sel.aircraftPath));
    if (!select)
        return true;
    const bool fallback = sel.matchedText == kSelectorFallback;
    try {
        const int index = model_.indexOf(sel.matchedText);
        if (index < 0)
            throw std::runtime_error("not in the selector");
        view_.setSelectorIndex(index);
        updateModuleHeader(index);
        // The change handler is run explicitly because setSelectorIndex does not trigger it.
        AircraftSelectorChange();
        host_->reloadAssignments();
        // The handler and reloading may have changed the view; locking again restores the locked
        // look and saves settings when the sync flag is set.
        if (sel.sync)
            lock();
        return true;
    } catch (const std::exception&) {
        _log(fallback ? "ERROR - FSX Default not found" : "Aircraft module not found",
             logcat::Event);
        view_.showModuleHeader(nullptr);
        // A failed search also drops synchronisation, since unlock clears the flag and saves
        // settings.
        unlock();
        return false;
    }
}

void AircraftSelectorController::AircraftSelectorChange() {
    if (!host_->assignmentPageEnabled())
        return;
    ModuleSelection& sel = currentModule();
    // A module chosen now would write its files into the tree being copied or replaced.
    if (treeWorkRunning()) {
        view_.setSelectorIndex(sel.previousIndex);
        return;
    }
    // The lambda cannot return from the handler, so the flag carries a cancelled confirmation out
    // of it.
    bool stop = false;
    changeStep("Saved/revert", [&] {
        if (host_->hasUnsavedChanges() &&
            dialogs().message(DialogKind::Confirmation, "MERVO", "Ignore changes?",
                              ButtonOk | ButtonCancel, ButtonCancel) != ButtonOk) {
            // Declining the confirmation puts the selector back on the previous entry, leaving the
            // module unchanged.
            view_.setSelectorIndex(sel.previousIndex);
            host_->focusPageArea();
            stop = true;
        }
    });
    if (stop)
        return;
    const int index = view_.selectorIndex();
    // The placeholder clears the module state and turns the list and edit functions off.
    if (index <= 0) {
        changeStep("no aircraft", [&] {
            sel.selectedText = kNoModuleText;
            sel.moduleName.clear();
            sel.fallback = false;
            sel.previousIndex = 0;
            host_->showNoModule();
            view_.setListFunctionsEnabled(false);
            view_.setEditModuleEnabled(false);
            view_.showModuleHeader(nullptr);
            host_->refreshMaintenance();
        });
        host_->saveSettings();
        return;
    }
    changeStep("iface buttons", [&] { view_.setEditModuleEnabled(true); });
    std::string name;
    changeStep("read ac selector", [&] {
        name = moduleNameFromSelectorText(view_.selectorText());
        // For the fallback module the list functions stay disabled.
        sel.fallback = name == kFallbackModule;
        sel.moduleName = name;
        host_->setFallbackLook(sel.fallback);
        view_.setListFunctionsEnabled(!sel.fallback);
    });
    changeStep("filesystem", [&] {
        // Not even a holding file could be written: the module cannot run.
        if (ensureUserFiles(folders_, name) == UserFilesResult::Fatal)
            FatalExit("USER Config creation error!");
        host_->ensureModuleConfigFiles(name);
        vri::vriConfig().CreateAircraftCDUConfig(name);
        updateModuleHeader(index);
        host_->refreshMaintenance();
        if (host_->joystickConfigCheck())
            host_->processPendingMessages();
    });
    changeStep("settings", [&] {
        const bool onSettings = host_->settleStartPage();
        // The extra header refresh and menu rebuild happen only once, on the first real selection
        // made while the settings page is current.
        if (firstSelection_ && onSettings) {
            firstSelection_ = false;
            updateModuleHeader(index);
            host_->rebuildActionMenu();
            host_->refreshVriSetup();
        }
    });
    changeStep("ac selector", [&] {
        sel.selectedText = view_.selectorText();
        // previousIndex is updated only at this point, so the rollbacks above return to the last
        // completed selection.
        sel.previousIndex = index;
        host_->moduleSelected();
    });
    host_->saveSettings();
    changeStep("timer", [&] { host_->runMainCycleStep(); });
}

void AircraftSelectorController::syncClick() {
    // The whole toggle runs with the main timer stopped; it restarts at the end on every path.
    host_->stopMainTimer();
    // Already synchronised: clicking releases the lock and disables the listing functions.
    if (currentModule().sync) {
        unlock();
        view_.setListFunctionsEnabled(false);
        host_->setListingButtonsEnabled(false);
    } else if (FindAircraftModule(true)) {
        lock();
        view_.setListFunctionsEnabled(!currentModule().fallback);
        host_->setListingButtonsEnabled(true);
    } else {
        unlock();
        view_.setSelectorIndex(0);
        view_.setListFunctionsEnabled(false);
        host_->setListingButtonsEnabled(false);
    }
    host_->refreshVriSetup();
    host_->saveSettings();
    host_->startMainTimer();
}

void AircraftSelectorController::followAircraft(const std::string& aircraftPath) {
    ModuleSelection& sel = currentModule();
    sel.setAircraftPath(aircraftPath);
    // Nothing happens without a loaded aircraft or while the module tree is being worked on.
    if (sel.aircraftPath.empty() || treeWorkRunning())
        return;
    // No match stored yet: a full search selects the module and rebuilds the action menu on
    // success.
    if (sel.matchedText.empty()) {
        if (FindAircraftModule(true))
            host_->rebuildActionMenu();
        return;
    }
    // When locked, the stored match replaces the shown entry only if they differ; a match missing
    // from the entries is ignored.
    if (sel.sync && sel.matchedText != view_.selectorText()) {
        const int index = model_.indexOf(sel.matchedText);
        if (index < 0)
            return;
        view_.setSelectorIndex(index);
        AircraftSelectorChange();
        lock();
    }
}

} // namespace mervo
