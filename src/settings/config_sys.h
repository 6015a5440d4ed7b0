// "config-sys.lua": the settings the framework shares with the GUI, and the fault-diagnosis
// mode stored in it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mervo {

// Starting pages stored as DEFDEV.
namespace startpage {
inline constexpr int None = 0;
inline constexpr int VriMcp = 1;
inline constexpr int Joysticks = 2;
inline constexpr int VriCdu = 3;
inline constexpr int Tracer = 254;
} // namespace startpage

// The shared settings as the program holds them. Each owner keeps its field current (the main
// window `startPage` and the check boxes); the module and the synchronisation flag (DEFACFT,
// FSXSYNC) are the aircraft selector's `currentModule()`, and the framework debug level is
// taken from the event log's settings when the file is written.
struct SystemSettings {
    int startPage = startpage::None;
    bool global = false;
    int debugLevel = 0; // as last read from the file
    bool saitek = false;
    bool baro = false;
    bool vas = false;
    bool runaway = false;
    bool fault = false;
    std::string pathUser;
};

SystemSettings& systemSettings();

// What loading the file and the fault-diagnosis mode do to the controls. The main window
// implements it; setting a check box runs that box's own handler there.
class SystemSettingsView {
public:
    virtual ~SystemSettingsView() = default;
    virtual void setGlobalChecked(bool) {}
    virtual void setSaitekChecked(bool) {}
    virtual void setBaroChecked(bool) {}
    virtual void setVasChecked(bool) {}
    virtual void setRunawayChecked(bool) {}

    // Fault-diagnosis mode.
    virtual void setFaultButtonCaption(std::string_view) {}
    virtual void setDeveloperChecked(bool) {}
    virtual void setLoggingChecks(bool /*gui*/, bool /*lua*/) {}
    virtual void setLevelListIndex(int) {}
    // Extras of the "Fault Diagnosis" button: the level-change handling (stores the level,
    // sends "DD:") and the Console shown or hidden.
    virtual void levelChanged() {}
    virtual void showConsole(bool) {}
};
void setSystemSettingsView(SystemSettingsView* view);
SystemSettingsView& systemSettingsView();

// A DEFDEV or DEBUG value that is not a number ends the load with this error; the caller
// logs it ("aLoadConfigsExecute - Error loading " + what()).
class ConfigSysError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the file into systemSettings(), the synchronisation flag and the view; creates it from
// its template when missing (false when that failed or the file could not be read). A line
// whose value cannot be read is reported as an error and skipped; the rest is still read.
bool ConfigSysLoad();
// True once a load has read the whole file. Nothing saves the file before that, so that a
// missing or half-read file is never replaced by defaults.
bool configSysLoaded();
// Writes the eleven lines. False (and logged) when the file could not be written, and false
// without writing while the file has not been loaded.
bool ConfigSysSave();
// The selection (DEFACFT, FSXSYNC) changed: saves when the file holds other values. True when
// DEFACFT changed, so that the framework must reload to run the new module.
bool ConfigSysSaveSelection();
// The eleven lines ConfigSysSave writes, for the given settings and selection.
std::vector<std::string> configSysLines(const SystemSettings& s, const std::string& module,
                                        bool sync, int debugLevel,
                                        const std::filesystem::path& mainFolder);

inline constexpr std::string_view kFaultOnCaption = "ON - Turn Fault Diagnosis Mode Off";
inline constexpr std::string_view kFaultOffCaption = "OFF - Turn Fault Diagnosis Mode On";

// Captions, logging check boxes, level list, and FSUIPC's LogOptionProtect set to NO.
void SetFaultDiagnosisMode(bool on);
// The "Fault Diagnosis" button: toggles the mode, then level handling, Console, and the save.
void ToggleFaultDiagnosisMode();

} // namespace mervo
