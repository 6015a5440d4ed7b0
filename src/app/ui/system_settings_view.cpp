/*
 * Ties named controls under root (check boxes, the level list and the fault button) to the shared
 * system settings and, through the SystemSettingsView interface, sets those controls from the
 * settings. The constructor registers this object as the program's view, and the destructor
 * withdraws it only while it is still the registered one. A control that does not exist under root
 * is skipped in both directions.
 */
#include "app/ui/system_settings_view.h"

#include "console/ui/console_window.h"
#include "log/event_log.h"
#include "state/ui/app_windows.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QWidget>

namespace mervo {
namespace {

// Before the first load the settings held are defaults; saving them would lose the file.
bool saveConfigSys() {
    // Returns true without writing anything until the file has been loaded once.
    return configSysLoaded() ? ConfigSysSave() : true;
}

} // namespace

QtSystemSettingsView::QtSystemSettingsView(QWidget* root) : QObject(root), root_(root) {
    setSystemSettingsView(this);
}

QtSystemSettingsView::~QtSystemSettingsView() {
    // A view registered after this one is left in place.
    if (&systemSettingsView() == this)
        setSystemSettingsView(nullptr);
}

void QtSystemSettingsView::connectControls() {
    // findChild searches all descendants by object name. Controls created after connectControls
    // are not connected, and a second call connects the handlers again, so each change would then
    // run them twice.
    auto onToggle = [this](const char* name, auto&& fn) {
        if (auto* cb = root_->findChild<QCheckBox*>(name))
            connect(cb, &QCheckBox::toggled, this, fn);
    };
    // Only this handler catches save errors, logging them as an error line.
    onToggle("cbSaitek", [](bool on) {
        systemSettings().saitek = on;
        try {
            saveConfigSys();
        } catch (const std::exception& e) {
            eventLog().errorLine(std::string("aSaitekCheckedExecute ConfigSysSave ") + e.what());
        }
    });
    onToggle("cbBaro", [](bool on) {
        systemSettings().baro = on;
        saveConfigSys();
    });
    onToggle("cbVas", [](bool on) {
        systemSettings().vas = on;
        saveConfigSys();
    });
    // These two settings change in memory only; nothing is saved on their toggle.
    onToggle("cbGlobal", [](bool on) { systemSettings().global = on; });
    onToggle("cbRunaway", [](bool on) { systemSettings().runaway = on; });
    // The framework's debug level follows these.
    onToggle("cbDeveloper", [](bool) { saveConfigSys(); });
    onToggle("cbLogLua", [](bool) { saveConfigSys(); });
    if (auto* list = root_->findChild<QComboBox*>("levelList"))
        connect(list, &QComboBox::currentIndexChanged, this, [] { saveConfigSys(); });
    if (auto* button = root_->findChild<QAbstractButton*>("btnFaultDiagnosis"))
        connect(button, &QAbstractButton::clicked, this, [] { ToggleFaultDiagnosisMode(); });
}

// setChecked emits toggled when the state changes, so setting a box runs its handler. For example,
// setBaroChecked(true) on an unchecked box sets baro and saves the file.
void QtSystemSettingsView::check(const char* name, bool on) {
    if (auto* cb = root_->findChild<QCheckBox*>(name))
        cb->setChecked(on);
}

void QtSystemSettingsView::setGlobalChecked(bool on) {
    check("cbGlobal", on);
}
void QtSystemSettingsView::setSaitekChecked(bool on) {
    check("cbSaitek", on);
}
void QtSystemSettingsView::setBaroChecked(bool on) {
    check("cbBaro", on);
}
void QtSystemSettingsView::setVasChecked(bool on) {
    check("cbVas", on);
}
void QtSystemSettingsView::setRunawayChecked(bool on) {
    check("cbRunaway", on);
}

void QtSystemSettingsView::setFaultButtonCaption(std::string_view caption) {
    if (auto* button = root_->findChild<QAbstractButton*>("btnFaultDiagnosis"))
        button->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

void QtSystemSettingsView::setDeveloperChecked(bool on) {
    check("cbDeveloper", on);
}

// cbLogGui has no handler connected here, so setting it only changes the box.
void QtSystemSettingsView::setLoggingChecks(bool gui, bool lua) {
    check("cbLogGui", gui);
    check("cbLogLua", lua);
}

void QtSystemSettingsView::setLevelListIndex(int index) {
    // A changed index emits currentIndexChanged, which saves the file through the handler above.
    if (auto* list = root_->findChild<QComboBox*>("levelList"))
        list->setCurrentIndex(index);
}

void QtSystemSettingsView::showConsole(bool on) {
    // Does nothing when no console window exists.
    if (QWidget* console = appWindows().console)
        console->setVisible(on);
}

} // namespace mervo
