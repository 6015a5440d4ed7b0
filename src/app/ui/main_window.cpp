/*
 * Builds and runs the application's main window: a header of picture buttons, a module bar, a
 * stack of pages (start page, joysticks, MCP, CDU, tracer) and a status row, all inside a
 * fixed-width scroll area. The constructor builds the widgets, starts the tracer and panel timers
 * and loads the settings with aLoadConfigs. The first activation (or first show) starts
 * aStartupActions, which goes on through timed link steps into startupAfterVersions and then
 * startupAfterRestart, and that arms the single-shot main timer whose mainTick polls the link and
 * re-arms itself. Closing runs aShutdownActions once, and shutdownDone_ stops every later start-up
 * callback and the main timer.
 */
#include "app/ui/main_window.h"

#include "app/rtf_text.h"
#include "app/ui/fonts.h"
#include "app/ui/link_bridge.h"
#include "app/ui/manual_link.h"
#include "app/ui/sim_hot_keys.h"
#include "app/ui/system_settings_view.h"
#include "app/ui/viewer_window.h"
#include "app/window_rules.h"
#include "console/console_hooks.h"
#include "console/ui/console_window.h"
#include "console/ui/tracer_page.h"
#include "editor/ui/editor_window.h"
#include "hid/hid_config.h"
#include "hid/hid_devices.h"
#include "hid/ui/hid_setup_page.h"
#include "hid/ui/joystick_page.h"
#include "link/sim_link.h"
#include "log/event_log.h"
#include "maintenance/ui/maintenance_page.h"
#include "modules/module_files.h"
#include "modules/ui/action_menu_view.h"
#include "modules/ui/input_dialog.h"
#include "modules/ui/macros_window.h"
#include "modules/ui/module_bar.h"
#include "modules/ui/new_module_dialog.h"
#include "modules/ui/sim_controls_window.h"
#include "platform/file_association.h"
#include "platform/instance_message.h"
#include "saitek/saitek_runtime.h"
#include "settings/config_files.h"
#include "settings/config_sys.h"
#include "settings/settings_stores.h"
#include "state/folders.h"
#include "state/ui/app_windows.h"
#include "state/version.h"
#include "util/dialogs.h"
#include "util/files.h"
#include "util/text.h"
#include "util/ui/open_document.h"
#include "util/ui/picture_button.h"
#include "util/ui/qt_text.h"
#include "vri/ui/cdu_page.h"
#include "vri/ui/mcp_page.h"
#include "vri/ui/vri_setup_page.h"
#include "vri/ui/vri_summary.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace mervo {
namespace {

// Every read and write of the GUI settings in this file goes through this reference to the store
// that guiIni() points at.
IniStore& gui() {
    return *guiIni();
}
// Spells a flag for the log lines written by the settings handlers.
const char* boolText(bool v) {
    return v ? "true" : "false";
}

// One settings check box. checkBox() finds it again by its object name, and the key and default
// are used by the load and save loops. A null key keeps the box out of both loops, as with
// cbStartWithSim, whose state lives in the RunIf entries of the other ini.
struct CheckBoxDef {
    const char* objectName;
    const char* caption;
    const char* key; // in section General
    // Value that readBool returns when the key is absent from section General.
    bool def;
};

// The settings page's check boxes, in the order they are shown.
constexpr CheckBoxDef kCheckBoxes[] = {
    {"cbMinToTray", "Minimize to tray", "MinToTray", false},
    {"cbStartMin", "Start minimized", "StartMin", false},
    {"cbStartWithSim", "Start GUI with Sim", nullptr, false},
    {"cbSplash", "Display Splash", "DisplaySplash", true},
    {"cbDynamicHid", "Dynamic HID", "DynamicHID", true},
    {"cbVas", "Display VAS", "DisplayVAS", false},
    {"cbSaitek", "Saitek Panels", "SaitekEnabled", false},
    {"cbBaro", "Default Baro Reference", "Baro", false},
    {"cbDeveloper", "Developer mode", "Developer", false},
    {"cbAssociateLua", "Associate with *.lua", "AssociateLua", true},
};

// The index in this list is the level number stored as MervoLogLevel and put into
// eventLog().settings().level, so Off is 0 and DEBUG is 4. That 0..4 range is what the loaders
// accept.
const QStringList kLevels = {"Off", "Standard", "Detailed", "Verbose", "DEBUG"};

// The stored shortcut code; no setting, or one that names no real key, is no hot key.
QKeySequence hotKeyFromSetting(long code) {
    // Zero is the default passed to readInt when HotKey is absent. Negative numbers hold no
    // combined key. Both give an empty sequence, which means no hot key.
    if (code <= 0)
        return {};
    // The stored number is a combined modifiers-and-key value as written by toCombined().
    // fromCombined splits it again, so the value stored for Ctrl+Alt+M gives back key M with Ctrl
    // and Alt.
    QKeyCombination c = QKeyCombination::fromCombined(static_cast<int>(code));
    // A stored number that holds only modifier bits decodes to key 0, and an unknown key gives no
    // usable shortcut, so both are treated as no hot key.
    if (c.key() == Qt::Key_unknown || c.key() == 0)
        return {};
    return QKeySequence(c);
}

// The news file as HTML with paragraphs, bold and italic.
QString rtfToHtml(const std::string& rtf) {
    // Each paragraph becomes a <p> element. Each run is escaped before tags are added, so text
    // such as a < b stays text. A run that is bold, italic and underlined nests as
    // <u><i><b>text</b></i></u>.
    QString html;
    for (const auto& para : readRtf(rtf)) {
        html += "<p>";
        for (const auto& run : para) {
            QString t = QString::fromStdString(run.text).toHtmlEscaped();
            if (run.bold)
                t = "<b>" + t + "</b>";
            if (run.italic)
                t = "<i>" + t + "</i>";
            if (run.underline)
                t = "<u>" + t + "</u>";
            html += t;
        }
        html += "</p>";
    }
    return html;
}

} // namespace

// The order of these steps matters. buildUi creates every widget that the timers, hooks and
// navigator use. aLoadConfigs runs last, so the toggled handlers connected in connectSettings fire
// against widgets that already exist.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    // The window's object name comes from kMainWindowClass, so lookups by name can find this
    // window.
    setObjectName(QString::fromLatin1(kMainWindowClass));
    // Closing hides the window but does not delete it, so its members stay valid after closeEvent
    // until the object itself is destroyed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildUi();

    // The main timer is single shot. mainTick stops it, and its Rearm guard starts it again on the
    // way out, so a slow tick never overlaps the next one. It is first started by
    // startupAfterRestart, not here.
    timerMain_ = new QTimer(this);
    timerMain_->setInterval(1000);
    timerMain_->setSingleShot(true);
    connect(timerMain_, &QTimer::timeout, this, &MainWindow::mainTick);
    // Every 50 ms, tracerTick pumps the command queue while linked and ticks the tracer page while
    // the tracer is shown.
    timerHunter_ = new QTimer(this);
    timerHunter_->setInterval(50);
    connect(timerHunter_, &QTimer::timeout, this, &MainWindow::tracerTick);
    // Every 200 ms, saitekTick pumps the command queue and then polls the panels.
    timerSaitek_ = new QTimer(this);
    timerSaitek_->setInterval(200);
    connect(timerSaitek_, &QTimer::timeout, this, &MainWindow::saitekTick);
    // No slot is connected here. The timer is handed to the joystick page below through
    // setSliderTimer.
    timerSlider_ = new QTimer(this);
    timerSlider_->setInterval(200);
    // These two timers run from construction on, before the start-up sequence has opened the link.
    timerHunter_->start();
    timerSaitek_->start();
    // The console hooks are set before any console can call back. The destructor clears the hooks
    // that read this window's state.
    wireConsoleHooks();
    saitek::installSaitek();

    (new QtSystemSettingsView(this))->connectControls();
    joyPage_->setSliderTimer(timerSlider_);
    // The navigator gets the page stacks, the header buttons and the pages it switches between,
    // plus two callbacks into this window: one opens the summary sub-page and one reruns the
    // aircraft selection.
    PageNavigator::Parts parts;
    parts.pages = pages_;
    parts.home = btnHome_;
    parts.vri = btnVri_;
    parts.cdu = btnCdu_;
    parts.joysticks = btnJoysticks_;
    parts.save = btnSave_;
    parts.revert = btnRevert_;
    parts.savedTick = savedTick_;
    parts.setupRequest = setupRequest_;
    parts.joystickPage = joyPage_;
    parts.mcpPage = mcpPage_;
    parts.cduPage = cduPage_;
    parts.showSummary = [this] { showSetupPage(Summary); };
    parts.rerunSelection = [this] { moduleBar_->controller().AircraftSelectorChange(); };
    navigator_ = new PageNavigator(parts, this);
    // After the VRI setup page saves, the header's VRI buttons are refreshed. When the MCP page is
    // showing, it is entered again so that it follows the new settings.
    connect(vriSetup_, &vri::VriSetupPage::settingsSaved, this, [this] {
        navigator_->refreshVriButtons();
        if (currentPage() == McpPage)
            mcpPage_->GotoVRI();
    });
    // The module bar calls back into this window through the host set here, and the HID code
    // through the hooks set on the next line. The destructor unsets both.
    moduleBar_->setPagesHost(this);
    hid::setHidHooks(this);
    aLoadConfigs();
}

MainWindow::~MainWindow() {
    // The HID hooks are unset only while they still name this window, so a registration made by
    // another object is left alone.
    if (&hid::hidHooks() == this)
        hid::setHidHooks(nullptr);
    if (moduleBar_)
        moduleBar_->setPagesHost(nullptr);
    ConsoleHooks& h = consoleHooks();
    h.moduleLoaded = nullptr;
    h.tracerActive = nullptr;
    h.toggleTracer = nullptr;
    h.openEditor = nullptr;
    h.raiseMainWindow = nullptr;
    // The timers are stopped before the members go away. A failure is written to the log and not
    // thrown out of the destructor.
    try {
        for (QTimer* t : {timerSaitek_, timerSlider_, timerHunter_, timerMain_})
            if (t)
                t->stop();
    } catch (const std::exception& e) {
        eventLog().writeRaw(std::string("[MAIN]  Main FormDestroy - Problem disabling Timers ") +
                            e.what());
    }
    eventLog().writeRaw("[MAIN]  Terminating Application");
    eventLog().writeRaw("[MAIN]  MERVO Terminated ");
}

// ---------------------------------------------------------------------------------------------
// Layout

void MainWindow::buildUi() {
    // Builds the whole widget tree before any setting is read. The title shows only the short
    // version until startupAfterVersions adds the simulator kind.
    setWindowTitle(qs("MERVO " + programVersion().shortText()));
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(12, 8, 12, 8);
    v->setSpacing(8);
    v->addWidget(buildHeader());
    // Aircraft selector, module header and module buttons; the header's sync button drives it.
    moduleBar_ = new ModuleBar;
    // The module bar's own sync button is hidden. The header's btnSync_ calls syncClick instead,
    // and lockChanged switches its look between active and inactive.
    moduleBar_->setOwnSyncButtonVisible(false);
    connect(moduleBar_, &ModuleBar::moduleChanged, this, [this](const QString& m) {
        // navigator_ is created only after buildUi returns, so a module change signalled during
        // the build is ignored here. An empty module name means none is selected.
        if (navigator_)
            navigator_->setModuleSelected(!m.isEmpty());
    });
    connect(moduleBar_, &ModuleBar::lockChanged, this, [this](bool locked) {
        if (btnSync_)
            btnSync_->apply(locked ? LookOp::Active : LookOp::Inactive);
    });
    v->addWidget(moduleBar_);

    // The order of insertion gives each page its index in pages_. The page constants that are
    // compared with currentIndex(), such as TracerPage and McpPage, must match this order.
    pages_ = new QStackedWidget;
    pages_->addWidget(buildStartPage());
    joyPage_ = new hid::JoystickPage;
    pages_->addWidget(joyPage_);
    mcpPage_ = new vri::McpPage;
    pages_->addWidget(mcpPage_);
    cduPage_ = new vri::CduPage;
    pages_->addWidget(cduPage_);
    tracerPage_ = new mervo::TracerPage;
    pages_->addWidget(tracerPage_);
    simHotKeys_ = new mervo::SimHotKeys(tracerPage_, this);
    // Stretch factor 1 lets the page stack take all spare height, and the status row keeps its
    // natural height.
    v->addWidget(pages_, 1);

    auto* status = new QHBoxLayout;
    versionLabel_ = new QLabel(qs(programVersion().longText()));
    versionLabel_->setObjectName("lblVersion");
    reloadLabel_ = new QLabel("Reload LUA engine");
    reloadLabel_->setObjectName("lblReload");
    reloadLabel_->setCursor(Qt::PointingHandCursor);
    // The label acts as a link: eventFilter turns a mouse release on it into restart(false).
    reloadLabel_->installEventFilter(this);
    manualLabel_ = new ManualLink;
    pollingLabel_ = new QLabel("Polling devices");
    // The label stays hidden until firstActivation finds level 4 (DEBUG) with GUI events logged.
    pollingLabel_->setVisible(false);
    // tracerTick shows the queue length here while the tracer is active, and clears it when the
    // tracer ends.
    queueLabel_ = new QLabel;
    status->addWidget(versionLabel_);
    status->addSpacing(16);
    status->addWidget(reloadLabel_);
    status->addStretch();
    status->addWidget(queueLabel_);
    status->addWidget(pollingLabel_);
    status->addSpacing(16);
    status->addWidget(manualLabel_);
    v->addLayout(status);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(body);
    // The body has a minimum height of 810, so a shorter window scrolls it vertically. resizeEvent
    // decides whether the vertical bar may appear.
    body->setMinimumHeight(810);
    setCentralWidget(scroll_);
    // The width is fixed, and only the height changes, under the rules of mainWindowHeight.
    setFixedWidth(kMainWindowWidth);
    resize(kMainWindowWidth, kMainWindowFullHeight);

    // When the window has no icon, the tray falls back to the logo label's pixmap. logo_ exists
    // because buildHeader ran above, but it holds no pixmap when the logo file failed to load.
    tray_ =
        new QSystemTrayIcon(windowIcon().isNull() ? QIcon(logo_->pixmap()) : windowIcon(), this);
    auto* trayMenu = new QMenu(this);
    trayMenu->addAction("Show MERVO", this, &MainWindow::activationRequest);
    trayMenu->addAction("Exit", this, &QWidget::close);
    tray_->setContextMenu(trayMenu);
    // A single or double click on the tray icon brings the window back. Other activation reasons,
    // such as the context menu, do nothing here.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            activationRequest();
    });

    // Ctrl+Alt+R works from any window of the application (ApplicationShortcut) and restarts the
    // framework as a hot-key restart, which is logged as such.
    restartKey_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), this);
    restartKey_->setContext(Qt::ApplicationShortcut);
    connect(restartKey_, &QShortcut::activated, this, [this] { restart(true); });
    // The activation shortcut starts without a key. aLoadConfigs and the hot-key editor give it
    // one.
    activationKey_ = new QShortcut(this);
    activationKey_->setContext(Qt::ApplicationShortcut);
    connect(activationKey_, &QShortcut::activated, this, &MainWindow::toggleActivation);
    // connectSettings looks its check boxes up by name, so it must run after buildSetupMervoPage
    // has created them.
    connectSettings();
}

QWidget* MainWindow::buildHeader() {
    auto* header = new QWidget;
    header->setObjectName("header");
    header->setStyleSheet("#header { background: #24364a; border-radius: 6px; }");
    // Left to right: logo, four page buttons, stretch, save, revert, saved tick, setup link and
    // sync button.
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(10, 6, 10, 6);
    h->setSpacing(6);
    const QString iface = qpath(programFolders().interfaceImagesFolder);
    logo_ = new QLabel;
    logo_->setObjectName("logo");
    logo_->installEventFilter(this); // a double click opens the Console
    // devicePixelRatioF keeps the picture sharp on scaled screens. When the file cannot be loaded,
    // the logo becomes styled text instead.
    QPixmap logo = loadPicture(iface + "/logo.png", devicePixelRatioF());
    if (!logo.isNull())
        logo_->setPixmap(logo);
    else
        logo_->setText("<span style='color:#e8eef4;font-size:20px;font-weight:bold'>MERVO</span>");
    h->addWidget(logo_);
    h->addSpacing(12);

    // Each picture button takes its images from the interface folder by its name and is appended
    // at the current layout position, so the order of the calls is the on-screen order.
    auto make = [&](const char* name, const char* hint) {
        auto* b = new PictureButton(name, iface, header);
        b->setToolTip(hint);
        h->addWidget(b);
        return b;
    };
    btnHome_ = make("btn_home", "Goto MERVO Settings page");
    btnVri_ = make("btn_vri", "Goto VRI MCP Combo assignments page");
    btnCdu_ = make("btn_cdu", "Goto VRI CDU assignments page");
    btnJoysticks_ = make("btn_joysticks", "Goto Joysticks assignment page");
    h->addStretch();
    btnSave_ = make("btn_save", "Save changes to assignments");
    btnRevert_ = make("btn_revert", "Revert to previous assignments");
    // The tick starts hidden. It is handed to the navigator as savedTick.
    savedTick_ = new QLabel(header);
    savedTick_->setObjectName("imgSaved");
    savedTick_->setPixmap(loadPicture(iface + "/saved.png", devicePixelRatioF()));
    savedTick_->setVisible(false);
    h->addWidget(savedTick_);
    // The link starts hidden and is handed to the navigator as setupRequest.
    setupRequest_ = new QLabel(
        "<a href=\"setup\" style=\"color:#ff8a80;font-weight:bold;text-decoration:none\">"
        "\u2192 Setup required!</a>",
        header);
    setupRequest_->setObjectName("lbSetupRequest");
    setupRequest_->setToolTip("A new device needs its setup: save or revert your changes, then "
                              "set it up on the start page.");
    setupRequest_->setVisible(false);
    h->addWidget(setupRequest_);
    btnSync_ = make("btn_fsx_sync", "Synchronise MERVO with current aircraft");

    // The header's sync button only forwards its click to the module bar.
    connect(btnSync_, &PictureButton::clicked, this, [this] {
        if (moduleBar_)
            moduleBar_->syncClick();
    });
    return header;
}

QWidget* MainWindow::buildStartPage() {
    // A 150-pixel menu of six labels on the left and a stack of sub-pages on the right. Each
    // label's index equals its sub-page's index, which showSetupPage relies on: Summary 0,
    // joysticks 1, VRI 2, About 3, MERVO setup 4, Maintenance 5.
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);

    auto* menu = new QVBoxLayout;
    menu->setSpacing(10);
    const char* labels[] = {"Summary", "Setup Joysticks", "Setup VRI Panels",
                            "About",   "Setup MERVO",     "Maintenance"};
    // The same count of six is looped over in showSetupPage.
    for (int i = 0; i < 6; ++i) {
        setupLabels_[i] = new MenuLabel(labels[i]);
        // The labels are named lblSetup0 to lblSetup5 in menu order.
        setupLabels_[i]->setObjectName(QString("lblSetup%1").arg(i));
        // i is captured by value, so each label opens its own sub-page.
        connect(setupLabels_[i], &MenuLabel::clicked, this, [this, i] { showSetupPage(i); });
        menu->addWidget(setupLabels_[i]);
    }
    menu->addStretch();
    auto* menuBox = new QWidget;
    menuBox->setLayout(menu);
    menuBox->setFixedWidth(150);
    h->addWidget(menuBox);

    setupPages_ = new QStackedWidget;
    news_ = new QTextBrowser;
    news_->setObjectName("news");
    // The browser does not follow links. Mouse releases on its viewport go to eventFilter, where
    // Ctrl opens the news file and Shift loads it again.
    news_->setOpenLinks(false);
    news_->viewport()->installEventFilter(this);
    auto* summary = new QWidget;
    auto* sv = new QVBoxLayout(summary);
    sv->setContentsMargins(0, 0, 0, 0);
    vriSummary_ = new vri::VriSummary;
    connect(vriSummary_, &vri::VriSummary::setupRequested, this,
            [this] { showSetupPage(SetupVri); });
    // The HID setup page lends its summary widget to the summary sub-page, and the page itself is
    // added as sub-page 1 below.
    hidSetup_ = new hid::HidSetupPage(hid::hidDevices(), hid::hidConfig());
    sv->addWidget(hidSetup_->summaryWidget());
    connect(hidSetup_, &hid::HidSetupPage::setupRequested, this,
            [this] { showSetupPage(SetupJoysticks); });
    sv->addWidget(vriSummary_);
    sv->addWidget(new QLabel("<b>News</b>"));
    sv->addWidget(news_);
    setupPages_->addWidget(summary);
    setupPages_->addWidget(hidSetup_);
    vriSetup_ = new vri::VriSetupPage;
    // The VRI setup page is given the summary widget that sub-page 0 shows.
    vriSetup_->setSummary(vriSummary_);
    setupPages_->addWidget(vriSetup_);
    setupPages_->addWidget(buildAboutPage());
    setupPages_->addWidget(buildSetupMervoPage());
    maintenance_ = new maintenance::MaintenancePage;
    // The maintenance page is given the Maintenance menu label to watch.
    maintenance_->watchMenuEntry(setupLabels_[Maintenance]);
    // A change to the module files refills the module bar's list.
    connect(maintenance_, &maintenance::MaintenancePage::modulesChanged, this, [this] {
        if (moduleBar_)
            moduleBar_->refill();
    });
    // Each change of the selected module makes the maintenance page refresh.
    if (moduleBar_)
        connect(moduleBar_, &ModuleBar::moduleChanged, maintenance_,
                [this] { maintenance_->refresh(); });
    // A close requested by maintenance goes through close() and therefore through all of
    // closeEvent's checks.
    connect(maintenance_, &maintenance::MaintenancePage::closeRequested, this, [this] { close(); });
    setupPages_->addWidget(maintenance_);
    h->addWidget(setupPages_, 1);
    return page;
}

QWidget* MainWindow::buildPlaceholderPage(const QString& title, const QString& text) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    // Only the title is escaped. The body text is passed as is, so QLabel may read it as rich
    // text.
    auto* t = new QLabel("<h2>" + title.toHtmlEscaped() + "</h2>");
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    v->addWidget(t);
    v->addWidget(l);
    v->addStretch();
    return w;
}

QWidget* MainWindow::buildAboutPage() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->addWidget(new QLabel("<h2>MERVO " + qs(programVersion().longText()) + "</h2>"));
    auto* l = new QLabel("Configures and watches the MERVO Lua framework running inside the "
                         "simulator through FSUIPC: joystick and hat assignments in three shift "
                         "layers, VRInsight MCP and CDU panels, Saitek panels, a live console, a "
                         "tracer and a Lua editor.");
    l->setWordWrap(true);
    v->addWidget(l);
    v->addStretch();
    return w;
}

QWidget* MainWindow::buildSetupMervoPage() {
    // The settings page has three groups (General, hot key, logging) and a row of tool links.
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setSpacing(12);
    auto* general = new QGroupBox("General");
    auto* grid = new QGridLayout(general);
    grid->setHorizontalSpacing(24);
    int i = 0;
    // The kCheckBoxes entries fill a two-column grid in table order: entry i goes to row i/2,
    // column i%2, so the ten boxes take rows 0 to 4.
    for (const auto& def : kCheckBoxes) {
        auto* cb = new QCheckBox(def.caption);
        cb->setObjectName(def.objectName);
        grid->addWidget(cb, i / 2, i % 2);
        ++i;
    }
    runawayLabel_ = new QLabel("-");
    cbRunaway_ = new QCheckBox;
    cbRunaway_->setObjectName("cbRunaway");
    // The box stays hidden. onDeveloper shows the protection text only while the box is visible.
    cbRunaway_->setVisible(false);
    auto* runaway = new QHBoxLayout;
    runaway->addWidget(cbRunaway_);
    runaway->addWidget(runawayLabel_);
    runaway->addStretch();
    // After the loop i is 10, so the runaway row lands in row 6, spanning both columns.
    grid->addLayout(runaway, i / 2 + 1, 0, 1, 2);
    v->addWidget(general);

    auto* keys = new QGroupBox("Activation hot key");
    auto* kf = new QFormLayout(keys);
    // The editor records any sequence. connectSettings reduces it to Ctrl+Alt plus the first key
    // pressed.
    hotKeyEdit_ = new QKeySequenceEdit;
    hotKeyEdit_->setObjectName("hotKey");
    kf->addRow("Show or hide MERVO (Ctrl+Alt+key):", hotKeyEdit_);
    v->addWidget(keys);

    auto* logging = new QGroupBox("Logging");
    auto* lf = new QFormLayout(logging);
    levelList_ = new QComboBox;
    levelList_->setObjectName("levelList");
    levelList_->addItems(kLevels);
    cbGui_ = new QCheckBox("Log GUI events");
    cbGui_->setObjectName("cbLogGui");
    cbLua_ = new QCheckBox("Log Lua events");
    cbLua_->setObjectName("cbLogLua");
    lf->addRow("Logging level:", levelList_);
    lf->addRow(cbGui_);
    lf->addRow(cbLua_);
    v->addWidget(logging);

    auto* tools = new QHBoxLayout;
    // The hrefs only make the labels clickable. linkActivated is connected below, and its href
    // argument is not used.
    editorLabel_ = new QLabel("<a href=\"e\">MERVO Editor</a>");
    tracerLabel_ = new QLabel("<a href=\"t\">MERVO Tracer</a>");
    consoleLabel_ = new QLabel("<a href=\"c\">MERVO Console</a>");
    consoleLabel_->setObjectName("lblConsole");
    connect(consoleLabel_, &QLabel::linkActivated, this, [this] { toggleConsole(); });
    editorLabel_->setObjectName("lblEditor");
    tracerLabel_->setObjectName("lblTracer");
    connect(editorLabel_, &QLabel::linkActivated, this, [this] { openEditor(); });
    connect(tracerLabel_, &QLabel::linkActivated, this, [this] { toggleTracer(); });
    tools->addWidget(consoleLabel_);
    tools->addSpacing(24);
    tools->addWidget(editorLabel_);
    tools->addSpacing(24);
    tools->addWidget(tracerLabel_);
    tools->addStretch();
    v->addLayout(tools);
    v->addStretch();
    return w;
}

QCheckBox* MainWindow::checkBox(const QString& objectName) const {
    // Searches all descendants by object name and returns null when no box has that name. The
    // names used in this file are those from kCheckBoxes.
    return findChild<QCheckBox*>(objectName);
}

PictureButton* MainWindow::pageButton(const QString& name) const {
    return findChild<PictureButton*>(name);
}

void MainWindow::connectSettings() {
    // Connects a check box found by name to a member slot taking its new state. Each name here is
    // one from kCheckBoxes.
    auto hook = [this](const char* name, void (MainWindow::*fn)(bool)) {
        connect(findChild<QCheckBox*>(name), &QCheckBox::toggled, this, fn);
    };
    hook("cbMinToTray", &MainWindow::onMinToTray);
    hook("cbStartMin", &MainWindow::onStartMinimized);
    hook("cbStartWithSim", &MainWindow::onStartWithSim);
    hook("cbSplash", &MainWindow::onDisplaySplash);
    hook("cbDynamicHid", &MainWindow::onDynamicHid);
    hook("cbVas", &MainWindow::onDisplayVas);
    hook("cbSaitek", &MainWindow::onSaitek);
    hook("cbBaro", &MainWindow::onBaro);
    hook("cbDeveloper", &MainWindow::onDeveloper);
    hook("cbAssociateLua", &MainWindow::onAssociateLua);

    // Only the first key of the recorded sequence counts. A Shift combination puts back the
    // shortcut's current key. Otherwise the key is rebuilt with Ctrl and Alt, shown in the editor
    // if it differs, set on the activation shortcut and stored.
    connect(hotKeyEdit_, &QKeySequenceEdit::keySequenceChanged, this,
            [this](const QKeySequence& k) {
                if (k.isEmpty())
                    return;
                // Ctrl+Alt combinations only; Shift is not accepted.
                QKeyCombination c = k[0];
                if (c.keyboardModifiers() & Qt::ShiftModifier) {
                    hotKeyEdit_->setKeySequence(activationKey_->key());
                    return;
                }
                // Any other modifiers are replaced, so Alt+Q and plain Q both become Ctrl+Alt+Q.
                // Meta is dropped as well.
                QKeySequence key(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, c.key()));
                if (key != hotKeyEdit_->keySequence())
                    hotKeyEdit_->setKeySequence(key);
                setActivationHotKey(key);
                // The combined number written here is what hotKeyFromSetting turns back into a
                // sequence at the next load.
                gui().writeInt("General", "HotKey", key.isEmpty() ? 0 : key[0].toCombined());
            });

    // The framework follows the level while Lua events are logged.
    auto sendDebugLevel = [this] {
        sendCommand(QString("DD:%1").arg(frameworkDebugLevel(eventLog().settings())));
    };
    connect(levelList_, &QComboBox::currentIndexChanged, this, [sendDebugLevel](int i) {
        // A cleared list (developer mode off) shows no level; the level itself stays.
        if (i < 0)
            return;
        // The list index is the level itself, from Off 0 to DEBUG 4.
        eventLog().settings().level = static_cast<uint8_t>(i);
        gui().writeInt("Logging", "MervoLogLevel", i);
        sendDebugLevel();
    });
    connect(cbGui_, &QCheckBox::toggled, this, [](bool on) {
        // The GUI flag only changes local logging, so no command is sent for it.
        eventLog().settings().guiEvents = on;
        gui().writeBool("Logging", "GUI", on);
    });
    connect(cbLua_, &QCheckBox::toggled, this, [sendDebugLevel](bool on) {
        eventLog().settings().luaEvents = on;
        gui().writeBool("Logging", "LUA", on);
        sendDebugLevel();
    });
}

// ---------------------------------------------------------------------------------------------
// Sequences

void MainWindow::aLoadConfigs() {
    // Loads the settings at construction. Each later block catches its own errors, so one failure
    // does not stop the rest. A missing ini closes the window on the next event-loop turn, and
    // closeAfterLoad_ keeps activation and the unsaved-changes question out of that close.
    std::error_code ec;
    // 1.
    if (!fsuipcIni() || !std::filesystem::exists(programFolders().fsuipcIniFile, ec)) {
        const char* msg = "No FSUIPCX.ini found [Programs]. Check MERVO in correct folder.";
        dialogs().message(DialogKind::Error, "MERVO", msg, ButtonOk);
        _log(msg, 99, 1);
        closeAfterLoad_ = true;
        // The close is queued with a zero timer because the constructor is still running. It
        // happens once the event loop runs.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // 2.
    try {
        RunIfValues values;
        // RunIf1 to RunIf8 in section Programs fill slots 0 to 7. When an entry for this program
        // is found, Start GUI with Sim is ticked.
        for (int i = 0; i < 8; ++i)
            values[i] = fsuipcIni()->readString("Programs", "RunIf" + std::to_string(i + 1), "");
        // onStartWithSim returns at once while firstActivationPending_ is set, so ticking the box
        // here writes nothing back.
        if (findProgramRunIf(values))
            checkBox("cbStartWithSim")->setChecked(true);
    } catch (const std::exception& e) {
        std::string msg =
            std::string("aLoadConfigsExecute - error reading FSUIPC [Programs] ") + e.what();
        dialogs().message(DialogKind::Error, "MERVO", msg, ButtonOk);
        _log(msg, 99, 1);
    }
    // 4. (the OOM check of 3. needs the VAS flag, so it follows)
    try {
        // Only the logging controls are blocked. The kCheckBoxes boxes still emit toggled for
        // every value that differs from unchecked, so their handlers run and write the same value
        // back.
        const QSignalBlocker b1(levelList_), b2(cbGui_), b3(cbLua_);
        // The table order matters here. cbMinToTray is applied before cbStartMin, so onMinToTray
        // shows the tray without hiding. onStartMinimized then queues a minimise, and changeEvent
        // turns that minimise into a hide to the tray.
        for (const auto& def : kCheckBoxes)
            if (def.key)
                checkBox(def.objectName)->setChecked(gui().readBool("General", def.key, def.def));
        // Read directly as well, because the box emits nothing when the stored value is false.
        vasFlag_ = gui().readBool("General", "DisplayVAS", false);
        QKeySequence key = hotKeyFromSetting(gui().readInt("General", "HotKey", 0));
        {
            // With the editor's signals blocked, loading the key does not run the Ctrl+Alt rewrite
            // and store it again.
            const QSignalBlocker b(hotKeyEdit_);
            hotKeyEdit_->setKeySequence(key);
        }
        setActivationHotKey(key);
        long level = gui().readInt("Logging", "MervoLogLevel", -1);
        // A missing (-1) or out-of-range level leaves the list empty. A stored 7, for example,
        // shows no selection.
        levelList_->setCurrentIndex(level >= 0 && level <= 4 ? static_cast<int>(level) : -1);
        cbGui_->setChecked(gui().readBool("Logging", "GUI", false));
        cbLua_->setChecked(gui().readBool("Logging", "LUA", false));
        // Read from the box after the loop, so the log follows the value just loaded.
        eventLog().settings().developer = checkBox("cbDeveloper")->isChecked();
        // From here on, saveGuiSettings may write the controls back to the file.
        guiSettingsLoaded_ = true;
    } catch (const std::exception& e) {
        dialogs().message(DialogKind::Error, "MERVO",
                          std::string("Error loading CFG Configurations ") + e.what(), ButtonOk);
    }
    // 3.
    if (!std::filesystem::exists(programFolders().fsuipcIniFile, ec)) {
        const char* msg = "No FSUIPCX.ini found (OMM). Check MERVO in correct folder.";
        dialogs().message(DialogKind::Error, "MERVO", msg, ButtonOk);
        _log(msg, 99, 1);
        closeAfterLoad_ = true;
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    try {
        // This runs after the GUI settings block so that vasFlag_ is known. checkOomSetting does
        // nothing while the flag is off.
        checkOomSetting("[MAIN] FSUIPC OOMCheck set to YES");
    } catch (const std::exception& e) {
        _log(std::string("Error reading FSUIPC OOM ") + e.what(), 99, 1);
    }
    // 5.
    QStringList args = QCoreApplication::arguments().mid(1);
    // The first command-line argument, if there is one, is handed to the editor as a Lua file.
    if (!args.isEmpty())
        openLuaParameters({args.first()});
    // 8.
    try {
        ConfigSysLoad();
    } catch (const std::exception& e) {
        const std::string msg = std::string("aLoadConfigsExecute - Error loading ") + e.what();
        dialogs().message(DialogKind::Error, "MERVO", msg, ButtonOk);
        eventLog().errorLine(msg);
    }
    try {
        // A failure to register the simulator hot keys is logged without a dialog.
        simHotKeys_->registerKeys();
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("aLoadConfigsExecute - Error with HotKeys ") + e.what());
    }
}

void MainWindow::checkOomSetting(const char* consoleText) {
    // Acts only while the VAS display is on. An OOMcheck value of NO, in any letter case, becomes
    // YES and the given text is written to the console. Any other value, or none, is left as it
    // is.
    if (!fsuipcIni() || !vasFlag_)
        return;
    if (text::iequals(fsuipcIni()->readString("General", "OOMcheck", ""), "NO")) {
        fsuipcIni()->writeString("General", "OOMcheck", "YES");
        eventLog().consoleLineAbove2(consoleText);
    }
}

void MainWindow::firstActivation() {
    // Runs on every WindowActivate and once from the first show. The one-time part (the height for
    // the screen, the start-up sequence, the page buttons) runs only while firstActivationPending_
    // is set. The logging, developer controls and fault mode are applied again on every
    // activation.
    if (shutdownDone_)
        return;
    if (firstActivationPending_) {
        // firstActivationHeight gives a height only for some screen heights. For the others the
        // size stays as it is.
        if (QScreen* screen = this->screen())
            if (auto rule = firstActivationHeight(screen->geometry().height())) {
                resize(kMainWindowWidth, rule->height);
            }
        // aStartupActions only starts the timed sequence. The flag is cleared right after, while
        // the rest of the start-up goes on from event-loop callbacks.
        aStartupActions();
        navigator_->refreshPageButtons();
        firstActivationPending_ = false;
    }
    // An absent GUI key reads as off and an absent LUA key as on.
    applyLoggingSettings(false, true);
    pollingLabel_->setVisible(eventLog().settings().level == 4 && eventLog().settings().guiEvents);
    applyDeveloperControls();
    SetFaultDiagnosisMode(systemSettings().fault);
}

void MainWindow::applyLoggingSettings(bool guiDefault, bool luaDefault) {
    // Puts the three logging keys into the log settings and into the controls, with signals
    // blocked so nothing is written back or sent to the framework. A level outside 0..4 leaves the
    // list with no selection.
    const QSignalBlocker b1(levelList_), b2(cbGui_), b3(cbLua_);
    long level = gui().readInt("Logging", "MervoLogLevel", -1);
    LogSettings& s = eventLog().settings();
    s.level = static_cast<uint8_t>(level);
    s.guiEvents = gui().readBool("Logging", "GUI", guiDefault);
    s.luaEvents = gui().readBool("Logging", "LUA", luaDefault);
    levelList_->setCurrentIndex(level >= 0 && level <= 4 ? static_cast<int>(level) : -1);
    cbGui_->setChecked(s.guiEvents);
    cbLua_->setChecked(s.luaEvents);
}

void MainWindow::applyDeveloperControls() {
    // Developer mode enables the Lua association box, the logging controls and the editor and
    // tracer links. The console link and the other settings are enabled either way.
    bool dev = checkBox("cbDeveloper")->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{checkBox("cbAssociateLua"), levelList_,
                                                      cbGui_, cbLua_, editorLabel_, tracerLabel_})
        w->setEnabled(dev);
}

void MainWindow::aStartupActions() {
    // The start-up yields to the event loop, where the window's first activation can arrive
    // once more before the pending flag is cleared: it runs once all the same.
    if (startupStarted_)
        return;
    startupStarted_ = true;
    const ProgramVersion v = programVersion();
    // 1.
    versionLabel_->setText(qs(v.longText()));
    _log("MERVO " + v.longText() + " GUI starting...", 2, 1);
    // 2. The version passes are timed steps; the start-up goes on when they are in.
    linkbridge::queryVersions(this, [this] { startupAfterVersions(); });
}

void MainWindow::startupAfterVersions() {
    // The window may have been closed while the version query ran. In that case the rest of the
    // start-up is skipped.
    if (shutdownDone_)
        return;
    const ProgramVersion v = programVersion();
    linkbridge::selectFsuipcFiles();
    linkbridge::readSimFolder();
    // 3.
    std::string simText = linkState().sim64 ? "P3D 64-bit" : "FSX/P3D 32-bit (not compatible)";
    setWindowTitle(qs("MERVO " + v.shortText() + " for " + simText));
    _log("MERVO " + v.shortText() + " and " + simText + " running...", 3, 1);
    // 4.
    addFonts();
    // 5.
    std::error_code ec;
    // The news file is optional. When it is absent nothing is logged. When it is present but
    // unreadable or too large, the error says which.
    if (std::filesystem::exists(programFolders().docsFolder / "news.rtf", ec)) {
        std::string error;
        if (loadNews(&error))
            _log("News added", 0, 1);
        else
            eventLog().errorLine("aStartupActionsExecute - Error loading news " + error);
    }
    // 7.
    applyLoggingSettings(true, true);
    // 8.
    btnSync_->apply(LookOp::Inactive);
    navigator_->resetButtons();
    // 9.
    moduleBar_->initialise();
    _log("Aircraft Selector initialized", 3, 1);
    // 10.
    if (CheckConfigFileSet()) {
        _log("Key MERVO/FSUIPC6 files appear to be correct.", 0, 1);
    } else {
        dialogs().message(DialogKind::Warning, "MERVO",
                          "Some key MERVO/FSUIPC6 files are missing.\r\n\r\nCheck MERVO2.LOG for "
                          "details.",
                          ButtonOk);
        _log("Some key MERVO/FSUIPC6 files are missing.", 0, 1);
    }
    // 11. (the other configuration files are loaded by their subsystems as they join)
    try {
        ConfigSysLoad();
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("aStartupActionsExecute - Error loading ") + e.what());
    }
    vriSetup_->loadSettings();
    // The panel pages are entered once (MCP, then CDU) so they are laid out for the panel type
    // before the first visit; the start page stays shown.
    mcpPage_->GotoVRI();
    cduPage_->GotoCDU();
    // 12.
    if (auto* console = appWindows().console; console && console->isPaused())
        console->resume();
    // 13. The restart runs on the event loop; the start-up goes on when it has finished.
    linkbridge::queueCommand("RS:");
    yieldOnce();
    // restartFramework calls startupAfterRestart at once when the link is down, and after its
    // steps when it is up. It returns false only when a restart is already running.
    if (!linkbridge::restartFramework(this, [this] { startupAfterRestart(); }))
        startupAfterRestart(); // a restart already under way does the framework's part
}

void MainWindow::startupAfterRestart() {
    // The final stage resets the panels, logs the paths and versions, and calls mainTick directly.
    // Its guard starts the main timer, which keeps itself going from then on.
    if (shutdownDone_)
        return;
    const ProgramVersion v = programVersion();
    initSaitekPanels();
    // 14.-15.
    _log("MERVO " + v.longText() + " GUI start completed ...", 0, 1);
    _log("FSUIPC Path " + text::pathToUtf8(programFolders().mainFolder), 2, 1);
    _log("FSUIPC ver  " + linkbridge::fsuipcVersionText(), 2, 1);
    _log("FS Path     " + linkbridge::simFolder(), 2, 1);
    _log("FS Ver      " + linkbridge::simBuildText(), 2, 1);
    // 16.
    yieldOnce();
    mainTick();
    _log("MERVO GUI Main Timer started", 0, 1);
}

void MainWindow::mainTick() {
    // Each tick polls the link, feeds the console, the module bar and the simulator hot keys, and
    // tracks whether a module runs for the current aircraft.
    timerMain_->stop();
    // Whatever fails inside, the timer is armed again so the link keeps being polled.
    struct Rearm {
        QTimer* t;
        bool* done;
        ~Rearm() {
            if (!*done)
                t->start();
        }
    } rearm{timerMain_, &shutdownDone_};
    try {
        bool connected = linkbridge::poll();
        if (ConsoleWindow* console = appWindows().console) {
            // The console's tail timer starts only on a transition: connected, with the tail
            // closed before this tick and open after it.
            const bool wasOpen = console->isTailOpen();
            console->mainTick(connected, programFolders().fsuipcLogFile,
                              linkbridge::fsuipcVersionText());
            if (connected && !wasOpen && console->isTailOpen())
                console->startTimer();
        }
        if (connected) {
            reloadLabel_->setEnabled(true);
            btnSync_->apply(LookOp::Enable);
        } else {
            linkLost();
        }
        // Without a link the aircraft is empty, which the module bar and the reset below treat as
        // no aircraft.
        const std::string aircraft = connected ? linkbridge::aircraftPath() : std::string();
        moduleBar_->followAircraft(aircraft);
        simHotKeys_->mainTick(connected, appWindows().console && appWindows().console->isVisible());
        // Trace: an aircraft is reported, a module is selected and the simulator is 64-bit, so
        // moduleLoaded_ is set. The next tick has no link, so the aircraft is empty while
        // moduleLoaded_ is set: the selection is reset, the buttons are disabled and the flag is
        // cleared. Further empty ticks do nothing.
        if (!aircraft.empty()) {
            // The framework's lines reach the Console once a module runs in a 64-bit simulator.
            if (navigator_->moduleSelected() && linkState().sim64)
                moduleLoaded_ = true;
        } else if (moduleLoaded_) {
            // No aircraft any more: nothing is selected for it.
            moduleBar_->resetSelection();
            for (PictureButton* b : {btnSync_, btnVri_, btnCdu_, btnJoysticks_})
                b->apply(LookOp::Disable);
            navigator_->refreshPageButtons();
            moduleLoaded_ = false;
        }
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("TimerMainTimer - ") + e.what());
    }
}

void MainWindow::linkLost() {
    // Runs on every tick without a link, not only the first. Each step sets the same state again.
    linkbridge::clearAircraftPath();
    // The selector is free while there is no simulator to follow; automatic synchronisation
    // stays on and locks it again once the link is back.
    moduleBar_->showUnlocked();
    btnSync_->apply(LookOp::Inactive);
    btnSync_->apply(LookOp::Disable);
    reloadLabel_->setEnabled(true);
}

void MainWindow::tracerTick() {
    // While linked, the queue is pumped. When the tracer is active on its page, the page ticks and
    // the queue length shows. When the tracer page was left some other way, the tracer ends here
    // and the normal logo returns. Without a link and off the tracer page, a logo that failed to
    // load is tried again.
    try {
        if (linkbridge::connected()) {
            linkbridge::pumpCommands();
            if (tracerActive_) {
                queueLabel_->setText(QString("queue: %1").arg(linkbridge::queuedCommands()));
                if (pages_->currentIndex() != TracerPage) {
                    QPixmap logo =
                        loadPicture(qpath(programFolders().interfaceImagesFolder / "logo.png"),
                                    devicePixelRatioF());
                    if (!logo.isNull())
                        logo_->setPixmap(logo);
                    tracerActive_ = false;
                    queueLabel_->clear();
                    _log("Developer mode OFF", 1, 0);
                } else {
                    tracerPage_->tick();
                }
            }
        } else if (pages_->currentIndex() != TracerPage) {
            std::error_code ec;
            auto file = programFolders().interfaceImagesFolder / "logo.png";
            // Only an empty pixmap is replaced, so a logo that is already shown is not reloaded
            // every 50 ms.
            if (logo_->pixmap().isNull() && std::filesystem::exists(file, ec))
                logo_->setPixmap(loadPicture(qpath(file), devicePixelRatioF()));
        }
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("TimerHunterTimer - ") + e.what());
    }
}

void MainWindow::wireConsoleHooks() {
    // The link hooks capture nothing. The others capture this. The console's restart passes no
    // context and no callback, so nothing runs after it, and restartFramework refuses it while a
    // restart is running.
    ConsoleHooks& h = consoleHooks();
    h.sendCommand = [](const std::string& cmd) { linkbridge::sendCommand(cmd); };
    h.yieldOnce = [] { QCoreApplication::processEvents(); };
    h.restartFramework = [] { linkbridge::restartFramework(nullptr, {}); };
    h.connected = [] { return linkbridge::connected(); };
    h.moduleLoaded = [this] { return moduleLoaded_; };
    h.tracerActive = [this] { return tracerActive_; };
    h.toggleTracer = [this] {
        // Like Ctrl+F1 or Shift+F1, the console's tracer toggle works only in developer mode.
        if (checkBox("cbDeveloper")->isChecked())
            toggleTracer();
    };
    h.openEditor = [this] { openEditor(); };
    h.loadLvarList = [this] { tracerPage_->loadLvarList(); };
    h.raiseMainWindow = [this] {
        raise();
        activateWindow();
        setFocus();
    };
}

void MainWindow::saitekTick() {
    // Pumps the queue every 200 ms without checking the link first, then polls the panels. A
    // polling error is logged and the timer keeps running.
    linkbridge::pumpCommands();
    try {
        saitek::SaitekPoll();
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("SaitekPoll - ") + e.what());
    }
}

void MainWindow::restart(bool fromHotKey) {
    // Pressing the key again while the framework restarts does not restart it twice.
    if (linkbridge::restartRunning())
        return;
    if (fromHotKey)
        _log("[MERVO] Ctrl+Alt+R Restart Hotkey initiated", 0, 1);
    if (auto* console = appWindows().console; console && console->isPaused())
        console->resume();
    linkbridge::queueCommand("RS:");
    yieldOnce();
    // The return value is not needed, because restartRunning was checked above.
    linkbridge::restartFramework(this, [this, fromHotKey] { restartCompleted(fromHotKey); });
}

void MainWindow::restartCompleted(bool fromHotKey) {
    // Nothing is done once shutdown has run. Each later step logs its own failure, so the next one
    // still runs.
    if (shutdownDone_)
        return;
    initSaitekPanels();
    // The reload label's font goes back to normal weight once the restart is over.
    QFont f = reloadLabel_->font();
    f.setBold(false);
    reloadLabel_->setFont(f);
    try {
        hid::hidConfig().hidConfigLoad();
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("Restart - Error reloading joystick configuration ") +
                             e.what());
    }
    try {
        actionMenuHub().rebuild();
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("Restart - Error rebuilding action menu ") + e.what());
    }
    if (fromHotKey)
        _log("[MERVO] Ctrl+Alt+R Restart Hotkey completed", 0, 1);
}

void MainWindow::initSaitekPanels() {
    try {
        saitek::SaitekReset();
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("SaitekReset - ") + e.what());
    }
}

void MainWindow::aShutdownActions() {
    // Runs once, from closeEvent. The timers stop first, so no tick polls or pumps during
    // teardown. shutdownDone_ is set only at the very end, so the chained start-up callbacks and
    // the main timer's guard see it only after all of this.
    if (shutdownDone_) {
        _log("MERVO GUI Shutdown called again", 0, 1);
        return;
    }
    try {
        for (QTimer* t : {timerMain_, timerHunter_, timerSlider_, timerSaitek_})
            t->stop();
        if (ConsoleWindow* console = appWindows().console)
            console->stopTimer();
        if (EditorWindow* editor = appWindows().editor)
            editor->timer()->stop();
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("[MERVO] Shutdown Actions Timers ") + e.what());
    }
    simHotKeys_->unregisterKeys();
    _log("MERVO Shutting Down", 1, 1);
    // Each closing command goes through sendCommand, which also records it in sent_, with one pass
    // of the event loop after each.
    for (const char* cmd : {"GL:_clear_", "OD:_all_", "ST:", "SC:"}) {
        sendCommand(cmd);
        yieldOnce();
    }
    try {
        saitek::SaitekShutdown();
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("SaitekShutdown - ") + e.what());
    }
    // The timers that pump the queue are stopped: deliver the rest now, for a bounded time and
    // after a restart under way, without freezing the closing window.
    linkbridge::drainCommands(2000);
    try {
        saveGuiSettings();
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("[MERVO] Error saving mervo-gui.lua ") + e.what());
    }
    systemSettings().startPage = navigator_->pageState(); // DEFDEV: the page last shown
    ConfigSysSave();
    try {
        tray_->hide();
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("[MERVO] Error closing Tray Icon ") + e.what());
    }
    removeFonts();
    try {
        AppWindows& w = appWindows();
        // The name is logged even when that window does not exist.
        auto closeOne = [](const char* name, QWidget* widget) {
            _log(std::string("Closing ") + name + " form", 0, 1);
            if (widget)
                widget->close();
        };
        closeOne("Viewer", static_cast<QWidget*>(w.viewer));
        closeOne("Input", static_cast<QWidget*>(w.input));
        closeOne("FSX Controls", static_cast<QWidget*>(w.fsxControls));
        closeOne("Console", static_cast<QWidget*>(w.console));
        closeOne("Macros", static_cast<QWidget*>(w.macros));
        closeOne("New Module", static_cast<QWidget*>(w.newModule));
        // The editor's modified tabs were already settled by prepareClose in closeEvent.
        closeOne("Editor", w.editor);
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("[MERVO] Error Closing Forms ") + e.what());
    }
    _log("MERVO GUI Shutdown actions completed", 0, 1);
    shutdownDone_ = true;
}

void MainWindow::saveGuiSettings() {
    // Controls that never received the file's values would write their defaults over it.
    if (!guiSettingsLoaded_) {
        _log("mervo-gui.ini not saved: it was not loaded", 0, 1);
        return;
    }
    // The position saved is y() and x(), the frame's top-left corner. event() moves the window
    // back there on its first show, with 200,200 when nothing is stored.
    IniStore& g = gui();
    g.writeInt("Windows", "MainTop", y());
    g.writeInt("Windows", "MainLeft", x());
    g.writeBool("Logging", "LUA", cbLua_->isChecked());
    g.writeBool("Logging", "GUI", cbGui_->isChecked());
    // No selection (developer mode off) is no level: the stored one stays.
    if (levelList_->currentIndex() >= 0)
        g.writeInt("Logging", "MervoLogLevel", levelList_->currentIndex());
    // The same table as at load, so only boxes that have a key are written.
    for (const auto& def : kCheckBoxes)
        if (def.key)
            g.writeBool("General", def.key, checkBox(def.objectName)->isChecked());
    QKeySequence key = hotKeyEdit_->keySequence();
    // An empty editor deletes HotKey, which then reads as 0 and gives no hot key at the next
    // start.
    if (key.isEmpty())
        g.deleteKey("General", "HotKey");
    else
        g.writeInt("General", "HotKey", key[0].toCombined());
}

void MainWindow::clearSummaryList() {
    // These members down to setupRow hand their work straight to the HID setup page.
    hidSetup_->clearSummary();
}

void MainWindow::rebuildSummaryLists() {
    hidSetup_->rebuildLists();
}

void MainWindow::clearSummaryLists() {
    hidSetup_->clearSummary();
}

void MainWindow::rebuildSetupRows() {
    hidSetup_->CreatHidTable();
}

void MainWindow::removeSetupRows() {
    hidSetup_->removeRows();
}

void MainWindow::showNoJoysticks() {
    hidSetup_->rebuildLists();
}

void MainWindow::showSetupState(bool required) {
    hidSetup_->showSetupState(required);
}

bool MainWindow::setupStateShowsRequired() {
    return hidSetup_->showsRequired();
}

bool MainWindow::setupRowsExist() {
    return hidSetup_->rowsExist();
}

std::optional<hid::SetupRowValues> MainWindow::setupRow(int k) {
    return hidSetup_->rowValues(k);
}

void MainWindow::saveSettings() {
    // A reload is requested only when ConfigSysSaveSelection reports that it saved.
    if (ConfigSysSaveSelection())
        RequestConfigReload();
}

void MainWindow::stopMainTimer() {
    timerMain_->stop();
}

void MainWindow::startMainTimer() {
    // Before the start-up's first tick and after the shutdown the timer stays off.
    if (!firstActivationPending_ && !shutdownDone_)
        timerMain_->start();
}

bool MainWindow::dynamicHid() {
    return checkBox("cbDynamicHid")->isChecked();
}

void MainWindow::setAutoSync(bool on) {
    // Auto-sync on locks the aircraft selector's controller, and off unlocks it.
    if (on)
        moduleBar_->controller().lock();
    else
        moduleBar_->controller().unlock();
}

void MainWindow::requestConfigReload() {
    RequestConfigReload();
}

void MainWindow::setJoystickButtonEnabled(bool enabled) {
    // The button is enabled only when the caller allows it and a module is selected. Passing true
    // with no module selected still disables it.
    btnJoysticks_->apply(enabled && navigator_->moduleSelected() ? LookOp::Enable
                                                                 : LookOp::Disable);
}

void MainWindow::ensureModuleConfigFiles(const std::string& module) {
    hid::hidConfig().CreateAircraftHidConfig(module);
}

bool MainWindow::joystickConfigCheck() {
    return hid::hidConfig().hidConfigCheck(true);
}

void MainWindow::moduleSelected() {
    navigator_->moduleChanged();
}

void MainWindow::reloadAssignments() {
    hid::hidConfig().hidConfigReload();
}

void MainWindow::rebuildActionMenu() {
    actionMenuHub().rebuild();
}

void MainWindow::rebuildSwitchers() {
    joyPage_->hidDevSwitchersUpdate();
    // A device came or went: the menu follows the page's device list.
    actionMenuHub().rebuild();
}

hid::HidDevice* MainWindow::shownDevice() {
    return joyPage_->shownDevice();
}

void MainWindow::forgetShownDevice() {
    joyPage_->forgetShownDevice();
}

void MainWindow::fillGrid() {
    joyPage_->hidTreeFill();
}

void MainWindow::repaintGrid() {
    joyPage_->repaintGrid();
}

void MainWindow::selectUnshiftedPage() {
    joyPage_->setLayer(hid::ShiftLayer::Unshifted);
}

void MainWindow::saveButtonsInactive() {
    joyPage_->saveButtonsInactive();
}

bool MainWindow::unsavedAssignmentChanges() {
    return joyPage_->unsavedChanges();
}

void MainWindow::focusButtonRow(int n) {
    joyPage_->focusButtonRow(n);
}

void MainWindow::focusHatRow(int hat, int position) {
    joyPage_->focusHatRow(hat, position);
}

void MainWindow::switchToButtonRow(int p, int n) {
    joyPage_->switchToButtonRow(p, n);
}

void MainWindow::switchToHatRow(int p, int hat, int position) {
    joyPage_->switchToHatRow(p, hat, position);
}

void MainWindow::sendCommand(const QString& cmd) {
    // Every command sent through the window is appended to sent_ before it goes to the link.
    sent_ << cmd;
    linkbridge::sendCommand(cmd.toStdString());
}

void MainWindow::yieldOnce() {
    // One pass over the pending events. Timers and event() may run re-entrantly inside it.
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------------------------
// Window events

bool MainWindow::event(QEvent* e) {
    // Every activation calls firstActivation, except when the window is closing after a failed
    // load.
    if (e->type() == QEvent::WindowActivate && !closeAfterLoad_)
        firstActivation();
    // Only before the start-up is the stored position restored on a show. Later shows leave the
    // position alone.
    if (e->type() == QEvent::Show && firstActivationPending_)
        move(static_cast<int>(gui().readInt("Windows", "MainLeft", 200)),
             static_cast<int>(gui().readInt("Windows", "MainTop", 200)));
    // Without a window manager no activation ever comes: the first show starts up then.
    if (e->type() == QEvent::Show && firstActivationPending_ && !closeAfterLoad_)
        QTimer::singleShot(0, this, [this] {
            // Checked again here, because an activation that arrives before the zero timer fires
            // has already done the start-up.
            if (firstActivationPending_)
                firstActivation();
        });
    return QMainWindow::event(e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // The application's quit asks every window again: the questions were answered already.
    if (shutdownDone_) {
        e->accept();
        return;
    }
    // The maintenance page may refuse the close, so it is asked first.
    if (maintenance_ && !maintenance_->allowClose()) {
        e->ignore();
        return;
    }
    // After a failed load nothing was edited, so the question is not asked.
    if (!closeAfterLoad_ && navigator_->hasUnsavedChanges()) {
        if (dialogs().message(DialogKind::Confirmation, "MERVO", "Ignore changes and exit?",
                              ButtonOk | ButtonCancel) != ButtonOk) {
            e->ignore();
            return;
        }
    }
    // The editor's modified tabs are settled before anything is shut down, so that its Cancel
    // leaves MERVO running as it was.
    if (EditorWindow* editor = appWindows().editor; editor && !editor->prepareClose()) {
        e->ignore();
        return;
    }
    // Shutdown runs before the event is accepted. The close of this window that quit brings about
    // then lands in the shutdownDone_ branch above.
    aShutdownActions();
    e->accept();
    QApplication::quit();
}

void MainWindow::keyPressEvent(QKeyEvent* e) {
    // Only Shift, Ctrl, Alt and Meta count. Ctrl+F1 or Shift+F1 alone toggles the tracer, in
    // developer mode only. Any other F1 (plain, Ctrl+Shift+F1, Alt+F1) toggles the console. F2
    // opens the editor whatever modifiers are held.
    Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                   Qt::AltModifier | Qt::MetaModifier);
    bool exactlyCtrlOrShift = mods == Qt::ControlModifier || mods == Qt::ShiftModifier;
    if (e->key() == Qt::Key_F1) {
        if (exactlyCtrlOrShift) {
            if (checkBox("cbDeveloper")->isChecked())
                toggleTracer();
        } else {
            toggleConsole();
        }
        return;
    }
    if (e->key() == Qt::Key_F2) {
        openEditor();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // Any height set by the user or the system is snapped to the rule's height. The snapping
    // resize calls this method again, and it stops once mainWindowHeight returns the current
    // height.
    HeightRule rule = mainWindowHeight(height());
    if (rule.height != height())
        resize(kMainWindowWidth, rule.height);
    // The rule decides whether the body may scroll vertically at this height.
    scroll_->setVerticalScrollBarPolicy(rule.scrollRange ? Qt::ScrollBarAsNeeded
                                                         : Qt::ScrollBarAlwaysOff);
}

void MainWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // Minimising while the tray icon shows hides the window to the tray. The hide is queued so
    // that the state change completes first.
    if (e->type() == QEvent::WindowStateChange && isMinimized() && tray_->isVisible())
        QTimer::singleShot(0, this, &QWidget::hide);
}

void MainWindow::activationRequest() {
    // Used by the tray, the activation shortcut and toggleActivation. A minimised window is
    // restored first, then shown, raised and focused.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    setFocus();
}

bool MainWindow::parameterRequest(const QStringList& params) {
    // Passes the expected id, so this path always passes the id check and opens the parameters.
    return copyDataRequest(kCopyDataId, params);
}

bool MainWindow::copyDataRequest(uint32_t id, const QStringList& params) {
    // Any other id is logged and rejected.
    if (id != kCopyDataId) {
        eventLog().errorLine("Invalid data structure passed in WM_COPYDATA");
        return false;
    }
    openLuaParameters(params);
    return true;
}

void MainWindow::setActivationHotKey(const QKeySequence& key) {
    activationKey_->setKey(key);
}

void MainWindow::toggleActivation() {
    // A window that is visible and not minimised goes away. A window that is hidden to the tray or
    // minimised comes back.
    if (!isMinimized() && isVisible())
        hideToTrayOrMinimise();
    else
        activationRequest();
}

void MainWindow::hideToTrayOrMinimise() {
    // With the tray icon shown the window is hidden. Otherwise it is minimised.
    if (tray_->isVisible())
        hide();
    else
        showMinimized();
}

void MainWindow::toggleConsole() {
    if (auto* c = appWindows().console)
        c->selectToggle();
}

void MainWindow::toggleTracer() {
    // Toggles on whether the tracer page is current. Leaving the tracer closes a visible console
    // and puts back the normal logo. Entering it locks the selector (auto-sync on), shows the page
    // with the second logo, and opens the console with its bottom and watches panels.
    if (pages_->currentIndex() == TracerPage) {
        navigator_->leaveTracer();
        if (auto* c = appWindows().console; c && c->isVisible())
            c->close();
        tracerActive_ = false;
        queueLabel_->clear();
        QPixmap logo = loadPicture(qpath(programFolders().interfaceImagesFolder / "logo.png"),
                                   devicePixelRatioF());
        if (!logo.isNull())
            logo_->setPixmap(logo);
        _log("Developer mode OFF", 1, 0);
        return;
    }
    setAutoSync(true);
    navigator_->showTracer();
    QPixmap logo = loadPicture(qpath(programFolders().interfaceImagesFolder / "logo2.png"),
                               devicePixelRatioF());
    if (!logo.isNull())
        logo_->setPixmap(logo);
    tracerPage_->opened();
    tracerActive_ = true;
    if (auto* c = appWindows().console) {
        c->setWantedOpen(true);
        c->show();
        c->raise();
        c->setBottomPanelShown(true);
        c->setWatchesPanelShown(true);
        c->applyLayouts();
    }
    // The work goes on in the tracer page; the Console only shows the results.
    raise();
    activateWindow();
    _log("Developer mode ON", 1, 0);
}

void MainWindow::openEditor() {
    // Acts only in developer mode, and only when an editor window exists.
    if (!checkBox("cbDeveloper")->isChecked())
        return;
    if (auto* ed = appWindows().editor)
        ed->toggleShown();
}

// ---------------------------------------------------------------------------------------------
// Settings check boxes

void MainWindow::onMinToTray(bool on) {
    // The tray icon's visibility is what changeEvent and hideToTrayOrMinimise test. During the
    // load, with Start minimized already ticked, the window hides on the next turn.
    if (on) {
        tray_->setToolTip(qs("MERVO " + programVersion().shortText()));
        tray_->show();
        gui().writeBool("General", "MinToTray", true);
        if (firstActivationPending_ && checkBox("cbStartMin")->isChecked())
            QTimer::singleShot(0, this, &QWidget::hide);
    } else {
        tray_->hide();
        gui().writeBool("General", "MinToTray", false);
    }
}

void MainWindow::onStartMinimized(bool on) {
    // Before the first activation, ticking minimises the window on the next turn. With the tray
    // icon shown, changeEvent then hides it.
    if (on) {
        if (firstActivationPending_)
            QTimer::singleShot(0, this, &QWidget::showMinimized);
        gui().writeBool("General", "StartMin", true);
    } else {
        if (isMinimized())
            showNormal();
        gui().writeBool("General", "StartMin", false);
    }
}

void MainWindow::onStartWithSim(bool on) {
    // Edits the RunIf entries of the link's ini, and is ignored during the load. Unticking deletes
    // this program's entry, or warns when there is none. Ticking needs a free slot: index 3, for
    // example, writes RunIf4. Without a free slot the box is unticked with signals blocked, so
    // this handler does not run again.
    if (firstActivationPending_)
        return;
    if (!fsuipcIni())
        return;
    RunIfValues values;
    for (int i = 0; i < 8; ++i)
        values[i] = fsuipcIni()->readString("Programs", "RunIf" + std::to_string(i + 1), "");
    QCheckBox* cb = checkBox("cbStartWithSim");
    auto uncheck = [cb] {
        const QSignalBlocker b(cb);
        cb->setChecked(false);
    };
    if (!on) {
        if (auto i = findProgramRunIf(values))
            fsuipcIni()->deleteKey("Programs", "RunIf" + std::to_string(*i + 1));
        else
            dialogs().message(DialogKind::Warning, "MERVO",
                              "Startup command was not found in FSUIPC config!\r\nYou have to "
                              "make changes yourself...",
                              ButtonOk);
        return;
    }
    auto slot = freeRunIfSlot(values);
    if (!slot) {
        dialogs().message(DialogKind::Information, "MERVO",
                          "Too many programs are running by FSUIPC!\r\nYou have to make changes "
                          "yourself...",
                          ButtonOk);
        uncheck();
        return;
    }
    DialogButton answer = dialogs().message(
        DialogKind::Confirmation, "MERVO",
        "On closing Flt Sim do you want MERVO to:\r\n\r\nClose normally (recommended) [CLOSE] "
        "(click Yes)\r\nTerminate immediately [KILL] (click No)\r\nRemain open (click "
        "Cancel)\r\n\r\nor cancel selection? (click Abort)",
        ButtonYes | ButtonNo | ButtonCancel | ButtonAbort, ButtonYes);
    // Yes gives Close, No gives Kill and Abort gives Remove. Cancel, or any other answer, gives
    // RemainOpen. With Abort the Remove value is still written into the slot, and then the box is
    // unticked.
    RunIfChoice choice = answer == ButtonYes     ? RunIfChoice::Close
                         : answer == ButtonNo    ? RunIfChoice::Kill
                         : answer == ButtonAbort ? RunIfChoice::Remove
                                                 : RunIfChoice::RemainOpen;
    fsuipcIni()->writeString("Programs", "RunIf" + std::to_string(*slot + 1),
                             runIfValue(choice, programFolders().mainFolder));
    if (answer == ButtonAbort)
        uncheck();
}

void MainWindow::onDisplaySplash(bool on) {
    gui().writeBool("General", "DisplaySplash", on);
    _log(std::string("Splash Screen = ") + boolText(on), 2, 1);
}

void MainWindow::onDynamicHid(bool on) {
    gui().writeBool("General", "DynamicHID", on);
    _log(std::string("HID Dynamic = ") + boolText(on), 2, 1);
}

void MainWindow::onDisplayVas(bool on) {
    // Also runs during the load when the stored value is true. It tells the framework DV: 1 or DV:
    // 0, and may set OOMcheck to YES when turned on.
    gui().writeBool("General", "DisplayVAS", on);
    vasFlag_ = on;
    sendCommand(on ? "DV: 1" : "DV: 0");
    checkOomSetting("FSUIPC4 OOMCheck set to YES");
}

void MainWindow::onSaitek(bool on) {
    // Storing and enabling sit in one try block and the SE:/SD: command in another, so a failure
    // in the first still sends the command.
    try {
        gui().writeBool("General", "SaitekEnabled", on);
        saitek::setSaitekEnabled(on);
        _log(std::string("[MERVO] Saitek Display set to ") + (on ? "-1" : "0"), 3, 1);
    } catch (const std::exception& e) {
        _log(std::string("aSaitekCheckedExecute - SaitekEnabled flag ") + e.what(), 99, 1);
    }
    try {
        sendCommand(on ? "SE:" : "SD:");
    } catch (const std::exception& e) {
        _log(std::string("aSaitekCheckedExecute - Send Commands ") + e.what(), 99, 1);
    }
}

void MainWindow::onBaro(bool on) {
    // The baro reference is stored, given to the panels and sent to the framework as SP: or SH:.
    gui().writeBool("General", "Baro", on);
    saitek::setSaitekBaro(on);
    _log(std::string("[MERVO] Saitek Baro Reference set to ") + (on ? "-1" : "0"), 3, 1);
    sendCommand(on ? "SP:" : "SH:");
}

void MainWindow::onDeveloper(bool on) {
    // After the start-up, turning developer mode on selects level 2 (Detailed), which the list's
    // handler stores and sends. Turning it off clears the list, which that handler ignores, so the
    // stored level stays. During the load the list is left to aLoadConfigs.
    gui().writeBool("General", "Developer", on);
    eventLog().settings().developer = on;
    if (!firstActivationPending_) {
        levelList_->setCurrentIndex(on ? 2 : -1);
    }
    // The protection text appears only while the hidden runaway box has been made visible and
    // developer mode is on.
    runawayLabel_->setText(on && cbRunaway_->isVisible() ? "Use Device Runaway Protection" : "-");
    applyDeveloperControls();
}

void MainWindow::onAssociateLua(bool on) {
    // Ignored before the first activation, so the load does not change the file association. On
    // failure the box is unticked with signals blocked, and the stored value stays as it was.
    if (firstActivationPending_)
        return;
    std::string error;
    bool ok;
    if (on) {
        ok = associateLuaFiles(
            std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()), &error);
        _log("Changing Win Registry entry", 3, 0);
    } else {
        ok = removeLuaAssociation(&error);
        _log("Removing Win Registry entry", 3, 0);
    }
    if (ok) {
        gui().writeBool("General", "AssociateLua", on);
        return;
    }
    const char* msg = "Windows Administrator Mode required to Associate Luafile.\r\nExit MERVO and "
                      "run as an Administrator.";
    dialogs().message(DialogKind::Error, "MERVO", msg, ButtonOk);
    _log(msg, 99, 1);
    const QSignalBlocker b(checkBox("cbAssociateLua"));
    checkBox("cbAssociateLua")->setChecked(false);
}

// ---------------------------------------------------------------------------------------------
// Navigation

int MainWindow::currentSetupPage() const {
    return setupPages_->currentIndex();
}

void MainWindow::refreshVriSetup() {
    if (vriSetup_)
        vriSetup_->runCheck();
}

void MainWindow::showSetupPage(int n) {
    // Accepts 0 to Maintenance only, and marks just the chosen menu label.
    if (n < 0 || n > Maintenance)
        return;
    for (int i = 0; i < 6; ++i)
        setupLabels_[i]->setChosen(i == n);
    // A Ctrl double click's own clicks must not turn the developer variant back to normal.
    const bool opening = setupPages_->currentIndex() != n;
    setupPages_->setCurrentIndex(n);
    // The normal variant is shown only when the page really switches to Maintenance.
    if (n == Maintenance && maintenance_ && opening)
        maintenance_->showVariant(false);
}

bool MainWindow::loadNews(std::string* error) {
    auto file = programFolders().docsFolder / "news.rtf";
    bool tooLarge = false;
    // Returns nothing for a file that cannot be read or is too large, and tooLarge tells which. On
    // success the browser gets the converted HTML.
    auto bytes = readBoundedFile(file, &tooLarge);
    if (!bytes) {
        *error = (tooLarge ? "file too large: " : "cannot read ") + text::pathToUtf8(file);
        return false;
    }
    news_->setHtml(rtfToHtml(*bytes));
    return true;
}

bool MainWindow::eventFilter(QObject* o, QEvent* e) {
    // Handles three watched objects. A double click on the logo toggles the console. A mouse
    // release on the reload label restarts. A release on the news viewport with exactly Ctrl opens
    // the file, and with exactly Shift loads it again. Everything else passes on.
    if (o == logo_ && e->type() == QEvent::MouseButtonDblClick) {
        toggleConsole();
        return true;
    }
    if (e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (o == reloadLabel_) {
            restart(false);
            return true;
        }
        if (o == news_->viewport()) {
            if (me->modifiers() == Qt::ControlModifier) {
                openDocument(programFolders().docsFolder / "news.rtf");
                return true;
            }
            if (me->modifiers() == Qt::ShiftModifier) {
                std::string error;
                if (!loadNews(&error))
                    _log("reNewsClick - Error changing image " + error, 99, 1);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(o, e);
}

void openLuaParameters(const QStringList& params) {
    // Each parameter is resolved against the current directory. Parameters that do not resolve are
    // skipped, and all of them are skipped when no editor window exists.
    const std::string cwd = QDir::currentPath().toStdString();
    for (const auto& p : params) {
        auto file = luaParameterPath(p.toStdString(), cwd);
        if (file && appWindows().editor)
            appWindows().editor->openFile(QString::fromStdString(*file));
    }
}

} // namespace mervo
