// The main window's controls as "config-sys.lua" and the fault-diagnosis mode see them. The
// controls are found by object name, so pages that add theirs later ("cbGlobal" on the
// joystick page, a "btnFaultDiagnosis" button) join without changes here.
#pragma once

#include "settings/config_sys.h"

#include <QObject>

class QWidget;

namespace mervo {

class QtSystemSettingsView final : public QObject, public SystemSettingsView {
    Q_OBJECT
public:
    // Becomes the program's view; owned by `root`.
    explicit QtSystemSettingsView(QWidget* root);
    ~QtSystemSettingsView() override;

    // Keeps the shared settings in step with the check boxes and saves "config-sys.lua"
    // after the changes the framework must see. Runs once the controls exist.
    void connectControls();

    void setGlobalChecked(bool on) override;
    void setSaitekChecked(bool on) override;
    void setBaroChecked(bool on) override;
    void setVasChecked(bool on) override;
    void setRunawayChecked(bool on) override;
    void setFaultButtonCaption(std::string_view caption) override;
    void setDeveloperChecked(bool on) override;
    void setLoggingChecks(bool gui, bool lua) override;
    void setLevelListIndex(int index) override;
    void showConsole(bool on) override;

private:
    void check(const char* name, bool on);
    QWidget* root_;
};

} // namespace mervo
