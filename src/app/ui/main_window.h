#pragma once

#include "app/ui/page_navigator.h"
#include "hid/hid_hooks.h"
#include "modules/aircraft_selector.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QScrollArea;
class QShortcut;
class QStackedWidget;
class QSystemTrayIcon;
class QTextBrowser;
class QTimer;

namespace mervo::hid {
class HidSetupPage;
}

namespace mervo {

class PictureButton;
class MenuLabel;
class ModuleBar;
namespace hid {
class JoystickPage;
}
namespace vri {
class CduPage;
class McpPage;
class VriSetupPage;
class VriSummary;
} // namespace vri
class TracerPage;
class SimHotKeys;
namespace maintenance {
class MaintenancePage;
}

// The main window: it owns the timers that keep the link alive and follow the aircraft,
// loads the settings when created, starts up on first activation and shuts down on close.
class MainWindow : public QMainWindow, public ModulePagesHost, public hid::HidHooks {
    Q_OBJECT
public:
    using Page = PageNavigator::Page;
    static constexpr Page StartPage = PageNavigator::StartPage;
    static constexpr Page JoystickPage = PageNavigator::JoystickPage;
    static constexpr Page McpPage = PageNavigator::McpPage;
    static constexpr Page CduPage = PageNavigator::CduPage;
    static constexpr Page TracerPage = PageNavigator::TracerPage;
    enum SetupPage { Summary = 0, SetupJoysticks, SetupVri, About, SetupMervo, Maintenance };

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // A second copy asked to be brought forward.
    void activationRequest();
    // A second copy handed over its parameters; true when they were taken.
    bool parameterRequest(const QStringList& params);
    // Same for the raw parameter message: refused unless the identifier is ours.
    bool copyDataRequest(uint32_t id, const QStringList& params);

    // The sequences, public so that tests can run them step by step.
    void aLoadConfigs();
    void firstActivation();
    void aStartupActions();
    void mainTick();
    void tracerTick();
    void saitekTick();
    // Starts the framework restart; what follows it runs when it has finished. A request while
    // one is under way is ignored.
    void restart(bool fromHotKey);
    void aShutdownActions();

    // Navigation (the page host).
    PageNavigator* navigator() const { return navigator_; }
    void gotoMainPage(Page page) { navigator_->gotoMainPage(page); }
    void goHome() { navigator_->goHome(); }
    void showSetupPage(int n);
    int pageState() const { return navigator_->pageState(); }
    Page currentPage() const { return navigator_->currentPage(); }
    int currentSetupPage() const;

    // Flags set by the assignment pages.
    void setUnsavedJoystickChanges(bool v) { navigator_->setUnsavedJoystickChanges(v); }
    void setUnsavedPanelChanges(bool v) { navigator_->setUnsavedPanelChanges(v); }
    bool moduleSelected() const { return navigator_->moduleSelected(); }
    // A module chosen in the aircraft selector; enables the joystick page button.
    void setModuleSelected(bool v) { navigator_->setModuleSelected(v); }

    bool firstActivationPending() const { return firstActivationPending_; }
    bool shutdownDone() const { return shutdownDone_; }
    QTimer* timerMain() const { return timerMain_; }
    QTimer* timerHunter() const { return timerHunter_; }
    QTimer* timerSaitek() const { return timerSaitek_; }
    QTimer* timerSlider() const { return timerSlider_; }
    QCheckBox* checkBox(const QString& objectName) const;
    PictureButton* pageButton(const QString& name) const;
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QTextBrowser* newsView() const { return news_; }
    QKeySequenceEdit* hotKeyEdit() const { return hotKeyEdit_; }
    QComboBox* levelList() const { return levelList_; }
    ModuleBar* moduleBar() const { return moduleBar_; }
    hid::JoystickPage* joystickPage() const { return joyPage_; }
    vri::McpPage* mcpPage() const { return mcpPage_; }
    vri::CduPage* cduPage() const { return cduPage_; }

    // ModulePagesHost: the selection's settings and the main timer.
    void saveSettings() override;
    void refreshVriSetup() override;
    void stopMainTimer() override;
    void startMainTimer() override;
    // The joystick part of a module selection.
    bool hasUnsavedChanges() override { return navigator_->hasUnsavedChanges(); }
    void ensureModuleConfigFiles(const std::string& module) override;
    bool joystickConfigCheck() override;
    void moduleSelected() override;
    void reloadAssignments() override;
    void rebuildActionMenu() override;

    // HidHooks: what device changes ask of the main window.
    bool dynamicHid() override;
    void restartMainTimer() override { startMainTimer(); }
    void setAutoSync(bool on) override;
    void requestConfigReload() override;
    // A device change that needs the setup: the start page, once no page holds edits.
    void goToStartPage() override { navigator_->requestStartPage(); }
    void closeMainWindow() override { close(); }
    void setJoystickButtonEnabled(bool enabled) override;
    // HidHooks: the joystick page's part.
    void rebuildSwitchers() override;
    hid::HidDevice* shownDevice() override;
    void forgetShownDevice() override;
    void fillGrid() override;
    void repaintGrid() override;
    void selectUnshiftedPage() override;
    void saveButtonsInactive() override;
    bool mainWindowMinimized() override { return isMinimized(); }
    bool unsavedAssignmentChanges() override;
    void focusButtonRow(int n) override;
    void focusHatRow(int hat, int position) override;
    void switchToButtonRow(int p, int n) override;
    void switchToHatRow(int p, int hat, int position) override;

    // Loads "news.rtf" into the news view; false (and why) when it could not be read.
    bool loadNews(std::string* error);
    // Calls made by the shutdown; tests read them.
    QStringList sentCommands() const { return sent_; }

    // HidHooks of the setup page and the summary list, answered by the setup page.
    void clearSummaryList() override;
    void rebuildSummaryLists() override;
    void clearSummaryLists() override;
    void rebuildSetupRows() override;
    void removeSetupRows() override;
    void showNoJoysticks() override;
    void showSetupState(bool required) override;
    bool setupStateShowsRequired() override;
    bool setupRowsExist() override;
    std::optional<hid::SetupRowValues> setupRow(int k) override;
    hid::HidSetupPage* hidSetupPage() const { return hidSetup_; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void buildUi();
    QWidget* buildHeader();
    QWidget* buildStartPage();
    QWidget* buildSetupMervoPage();
    QWidget* buildAboutPage();
    QWidget* buildPlaceholderPage(const QString& title, const QString& text);
    void connectSettings();
    void wireConsoleHooks();
    void applyLoggingSettings(bool guiDefault, bool luaDefault);
    void applyDeveloperControls();
    void setActivationHotKey(const QKeySequence& key);
    void toggleActivation();
    void hideToTrayOrMinimise();
    void toggleConsole();
    void toggleTracer();
    // The tracer page; the hot keys call its LVar toggle, offset Set and control send.
    mervo::TracerPage* tracerPage() const { return tracerPage_; }
    // The six global hot keys and the simulator window tools.
    mervo::SimHotKeys* simHotKeys() const { return simHotKeys_; }
    void openEditor();
    void yieldOnce();
    void saveGuiSettings();
    void linkLost();
    // The start-up's steps after the version query (3 to 13) and after the restart (14 to 16).
    void startupAfterVersions();
    void startupAfterRestart();
    void restartCompleted(bool fromHotKey);
    // Re-initialises the Saitek panels after a framework (re)start.
    void initSaitekPanels();

    // Settings check boxes.
    void onMinToTray(bool on);
    void onStartMinimized(bool on);
    void onStartWithSim(bool on);
    void onDisplaySplash(bool on);
    void onDynamicHid(bool on);
    void onDisplayVas(bool on);
    void onSaitek(bool on);
    void onBaro(bool on);
    void onDeveloper(bool on);
    void onAssociateLua(bool on);
    void checkOomSetting(const char* consoleText);
    void sendCommand(const QString& cmd);

    QScrollArea* scroll_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QStackedWidget* setupPages_ = nullptr;
    std::array<MenuLabel*, 6> setupLabels_{};
    QTextBrowser* news_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QLabel* reloadLabel_ = nullptr;
    QLabel* manualLabel_ = nullptr;
    QLabel* pollingLabel_ = nullptr;
    QLabel* logo_ = nullptr;
    QLabel* queueLabel_ = nullptr;
    PictureButton* btnHome_ = nullptr;
    PictureButton* btnVri_ = nullptr;
    PictureButton* btnCdu_ = nullptr;
    PictureButton* btnJoysticks_ = nullptr;
    PictureButton* btnSave_ = nullptr;
    PictureButton* btnRevert_ = nullptr;
    PictureButton* btnSync_ = nullptr;
    ModuleBar* moduleBar_ = nullptr;
    hid::JoystickPage* joyPage_ = nullptr;
    vri::VriSetupPage* vriSetup_ = nullptr;
    vri::McpPage* mcpPage_ = nullptr;
    vri::CduPage* cduPage_ = nullptr;
    QLabel* savedTick_ = nullptr;    // shown for a while after a page saved
    QLabel* setupRequest_ = nullptr; // a device needs the setup while a page holds edits
    PageNavigator* navigator_ = nullptr;
    vri::VriSummary* vriSummary_ = nullptr;
    maintenance::MaintenancePage* maintenance_ = nullptr;
    QKeySequenceEdit* hotKeyEdit_ = nullptr;
    QComboBox* levelList_ = nullptr;
    QCheckBox* cbGui_ = nullptr;
    QCheckBox* cbLua_ = nullptr;
    QLabel* editorLabel_ = nullptr;
    QLabel* tracerLabel_ = nullptr;
    mervo::TracerPage* tracerPage_ = nullptr;
    mervo::SimHotKeys* simHotKeys_ = nullptr;
    QLabel* consoleLabel_ = nullptr;
    QLabel* runawayLabel_ = nullptr;
    QCheckBox* cbRunaway_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QShortcut* activationKey_ = nullptr;
    QShortcut* restartKey_ = nullptr;

    QTimer* timerMain_ = nullptr;
    QTimer* timerHunter_ = nullptr;
    QTimer* timerSaitek_ = nullptr;
    QTimer* timerSlider_ = nullptr;
    hid::HidSetupPage* hidSetup_ = nullptr;

    bool firstActivationPending_ = true;
    bool startupStarted_ = false;
    bool guiSettingsLoaded_ = false; // only settings that were read are written back
    bool shutdownDone_ = false;
    bool moduleLoaded_ = false;
    bool tracerActive_ = false;
    bool vasFlag_ = false;
    bool closeAfterLoad_ = false;
    QStringList sent_;
};

// Opens every ".lua" parameter in the editor.
void openLuaParameters(const QStringList& params);

} // namespace mervo
