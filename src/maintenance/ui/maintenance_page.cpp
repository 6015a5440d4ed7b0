/*
 * The Maintenance page: backing up and restoring the working folder, installing the core program
 * (or, in the developer variant, exporting it), and importing or exporting an aircraft module.
 * Each long piece of work goes through runJob onto a worker thread, which fills a shared
 * MaintenanceJob. A 100 ms timer copies its counters into the progress bar; once the finished flag
 * is set, waitForJob joins the worker, unlocks the window and runs the done callback on the GUI
 * thread. Program versions are read on a second thread, and request ids make sure only the newest
 * request reaches the labels. The refresh methods work out which buttons are enabled from the
 * field text and the selected module, and they do nothing while busy() is true.
 */
#include "maintenance/ui/maintenance_page.h"

#include "link/sim_link.h"
#include "log/event_log.h"
#include "maintenance/backup_manifest.h"
#include "maintenance/module_package.h"
#include "maintenance/package_export.h"
#include "maintenance/package_import.h"
#include "maintenance/zip_package.h"
#include "settings/config_backup.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "state/tree_work.h"
#include "state/version.h"
#include "util/dialogs.h"
#include "util/files.h"
#include "util/text.h"
#include "util/ui/qt_text.h"
#include "vri/conversion.h"
#include "vri/vri_config.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <ctime>

namespace mervo::maintenance {
namespace {

std::string str(const QString& s) {
    return s.toStdString();
}
// Builds the path from UTF-16 text, so a folder name with non-ASCII characters reaches
// std::filesystem unchanged.
fs::path toPath(const QString& s) {
    return fs::path(s.toStdU16String());
}

// Replaces the label's whole style sheet, so any earlier style on it is lost.
void colour(QLabel* l, const char* c) {
    l->setStyleSheet(QString("color: %1;").arg(c));
}

QPushButton* button(const char* name, const QString& text) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    return b;
}
QLabel* label(const char* name, const QString& text = {}) {
    auto* l = new QLabel(text);
    l->setObjectName(name);
    return l;
}

// "Old Ver = 2.0.0.1 (13 Dec 26)"-style text of a program file; "" when it has no version.
std::string versionWithDate(const fs::path& program) {
    // A file whose version can't be read gives an empty optional, and the caller then shows only
    // its prefix such as "Old Ver = ".
    const auto v = readProgramVersion(program);
    if (!v)
        return "";
    // The date is the file's last-modified time, not something stored in the version itself. The C
    // locale keeps month names such as "Dec" the same on every system.
    const QDateTime when = QFileInfo(qpath(program)).lastModified();
    const std::string date = str(QLocale::c().toString(when, "d MMM yy"));
    return v->longText() + " (" + date + ")";
}

// The file manager showing `file` selected (Windows Explorer's /select); elsewhere its folder.
void showInFileManager(const fs::path& file) {
#ifdef _WIN32
    // "/select," and the path are passed as separate arguments, and the separators are made native
    // so Explorer can find the file to highlight.
    QProcess::startDetached("explorer.exe", {"/select,", QDir::toNativeSeparators(qpath(file))});
#else
    QDesktopServices::openUrl(QUrl::fromLocalFile(qpath(file.parent_path())));
#endif
}

// Formats the size with the C locale's default data-size format, so the text does not depend on
// the user's language.
QString fileSize(uint64_t bytes) {
    return QLocale::c().formattedDataSize(qint64(bytes));
}

} // namespace

// The poll timer is only created here. runJob starts it and waitForJob stops it.
MaintenancePage::MaintenancePage(QWidget* parent) : QWidget(parent) {
    setObjectName("MaintenancePage");
    build();
    poll_ = new QTimer(this);
    poll_->setInterval(100);
    connect(poll_, &QTimer::timeout, this, &MaintenancePage::pollJob);
}

// The version reader is joined first because it posts a queued call that captures this. Setting
// cancel only shortens work that checks the flag: a restore, install or import is still waited for
// in full. The tree-work flag is cleared here because waitForJob, which would normally clear it,
// will not run.
MaintenancePage::~MaintenancePage() {
    if (coreReader_.joinable())
        coreReader_.join();
    if (job_)
        job_->cancel = true;
    if (worker_ && worker_->joinable()) {
        worker_->join();
        setTreeWorkRunning(false);
    }
}

fs::path MaintenancePage::working() const {
    return programFolders().mainFolder;
}

void MaintenancePage::build() {
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel("<h2>Maintenance</h2>");
    banner_ = label("lblDeveloperMode", "DEVELOPER MODE");
    colour(banner_, "red");
    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addStretch();
    top->addWidget(banner_);
    v->addLayout(top);

    // backup and restore
    auto* backupBox = new QGroupBox("Backup/Restore Modules Folder (including FSUIPC, MERVO, MERVO "
                                    "configuration and associated files)");
    auto* bg = new QGridLayout(backupBox);
    selectTarget_ = button("btnSelectBackupTarget", "Select Backup Target");
    target_ = new QLineEdit;
    target_->setObjectName("edBackupTarget");
    backup_ = button("btnBackup", "Backup Modules Folder && MERVO");
    restore_ = button("btnRestore", "Restore Modules Folder && MERVO");
    progressLabel_ = label("lblBackupProgress");
    progress_ = new QProgressBar;
    progress_->setObjectName("progressMaintenance");
    // A range of 0 to 1000 gives tenths of a percent; pollJob scales its counters to it.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(true);
    progress_->hide();
    cancel_ = button("btnMaintenanceCancel", "Cancel");
    cancel_->hide();
    bg->addWidget(selectTarget_, 0, 0);
    bg->addWidget(target_, 0, 1, 1, 3);
    bg->addWidget(backup_, 1, 0);
    bg->addWidget(restore_, 1, 1);
    bg->addWidget(progressLabel_, 1, 2, 1, 2);
    bg->addWidget(progress_, 2, 0, 1, 3);
    bg->addWidget(cancel_, 2, 3);
    v->addWidget(backupBox);

    // core software
    auto* coreBox = new QGroupBox;
    auto* cg = new QGridLayout(coreBox);
    coreCaption_ = label("lblCoreCaption", "Install MERVO Core Software");
    coreSource_ = button("btnCoreSource", "Select MERVO Source");
    coreField_ = new QLineEdit;
    coreField_->setObjectName("edCoreSource");
    oldVersion_ = label("lblOldVersion", "Old Ver = ");
    newVersion_ = label("lblNewVersion", "New Ver = ");
    coreAction_ = button("btnCoreAction", "Install Main MERVO Core Software");
    coreStatus_ = label("lblCoreStatus");
    cg->addWidget(coreCaption_, 0, 0, 1, 4);
    cg->addWidget(coreSource_, 1, 0);
    cg->addWidget(coreField_, 1, 1, 1, 3);
    cg->addWidget(oldVersion_, 2, 0, 1, 2);
    cg->addWidget(newVersion_, 2, 2, 1, 2);
    cg->addWidget(coreAction_, 3, 0, 1, 2);
    cg->addWidget(coreStatus_, 3, 2, 1, 2);
    v->addWidget(coreBox);

    // modules
    auto* modBox = new QGroupBox;
    auto* mg = new QGridLayout(modBox);
    moduleCaption_ = label("lblModuleCaption", "Import Aircraft Module");
    moduleFolder_ = button("btnModuleFolder", "Select Source Folder");
    moduleField_ = new QLineEdit;
    moduleField_->setObjectName("edModuleFolder");
    modName_ = label("lblModName", "--");
    modVersion_ = label("lblModVersion", "--");
    modDate_ = label("lblModDate", "--");
    moduleStatus_ = label("lblModuleStatus", "Nothing Selected");
    moduleAction_ = button("btnModuleAction", "Import Module");
    mg->addWidget(moduleCaption_, 0, 0, 1, 4);
    mg->addWidget(moduleFolder_, 1, 0);
    mg->addWidget(moduleField_, 1, 1, 1, 3);
    mg->addWidget(modName_, 2, 0);
    mg->addWidget(modVersion_, 2, 1);
    mg->addWidget(modDate_, 2, 2);
    mg->addWidget(moduleStatus_, 2, 3);
    mg->addWidget(moduleAction_, 3, 0, 1, 2);
    exportZip_ = new QCheckBox("as a .zip file");
    exportZip_->setObjectName("cbExportZip");
    mg->addWidget(exportZip_, 3, 2);
    v->addWidget(modBox);

    // fault diagnosis (the main window's settings view drives it by its name) and developer
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(button("btnFaultDiagnosis", "OFF - Turn Fault Diagnosis Mode On"));
    bottom->addStretch();
    v->addLayout(bottom);
    developerRow_ = new QWidget;
    auto* dr = new QHBoxLayout(developerRow_);
    dr->setContentsMargins(0, 0, 0, 0);
    auto* mcpConfig = button("btnMcpConfig", "Create MCP Config Files");
    // Does nothing when no aircraft module is selected, since the file paths are built from the
    // module's name.
    connect(mcpConfig, &QPushButton::clicked, this, [] {
        if (!currentModule().hasModule())
            return;
        vri::VriConfig& c = vri::vriConfig();
        c.setAircraftPaths(currentModule().moduleName, c.panelType);
        vri::ConversionReport report;
        vri::createOtherTypeFiles(c, &report);
        // No message here: the Console shows what was written and what had no match.
        for (const auto& p : report.written)
            _log("Create MCP Config Files - " + text::pathToUtf8(p), 1);
        for (const auto& u : report.unmatched)
            _log("Create MCP Config Files - no match: " + u, 2);
    });
    dr->addWidget(mcpConfig);
    auto* mcpDefault = button("btnMcpDefault", "Create MCP Default Files");
    connect(mcpDefault, &QPushButton::clicked, this, [] {
        vri::vriConfig().createDefaultFiles(currentModule().moduleName,
                                            currentModule().hasModule());
    });
    dr->addWidget(mcpDefault);
    auto* uipc = button("btnTestUipc", "Test UIPC");
    // Stays disabled, and setButtonsLocked never records it, so unlocking does not turn it on.
    uipc->setEnabled(false);
    uipc->setToolTip("Comes with the FSUIPC link tools.");
    dr->addWidget(uipc);
    auto* clean = button("btnTestCleanBackup", "Test Clean Backup");
    dr->addWidget(clean);
    dr->addStretch();
    v->addWidget(developerRow_);
    v->addStretch();

    connect(selectTarget_, &QPushButton::clicked, this, &MaintenancePage::pickBackupTarget);
    connect(backup_, &QPushButton::clicked, this, &MaintenancePage::backup);
    connect(restore_, &QPushButton::clicked, this, &MaintenancePage::restore);
    // Only raises the flag and disables the button; the worker stops when it next reads the flag,
    // and waitForJob hides the button when the job ends.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (job_)
            job_->cancel = true;
        cancel_->setEnabled(false);
    });
    connect(target_, &QLineEdit::textChanged, this, [this] { refreshBackup(); });
    connect(coreSource_, &QPushButton::clicked, this, &MaintenancePage::pickCoreSource);
    // Each keystroke only restarts the wait; the path is looked at once it stops changing.
    coreSettle_ = new QTimer(this);
    coreSettle_->setSingleShot(true);
    coreSettle_->setInterval(400);
    connect(coreSettle_, &QTimer::timeout, this, [this] { refreshCore(); });
    // Ignored while a job runs, because the field is then read-only and its text belongs to that
    // job. Outside developer mode the action is disabled at once, so a half-typed path can't be
    // installed before refreshCore checks it again.
    connect(coreField_, &QLineEdit::textChanged, this, [this] {
        if (busy())
            return;
        ++coreReadId_; // a read under way was for another text
        if (!developer_) {
            coreAction_->setEnabled(false);
            newVersion_->setText("New Ver = ");
        }
        coreSettle_->start();
    });
    connect(coreAction_, &QPushButton::clicked, this, &MaintenancePage::coreAction);
    connect(moduleFolder_, &QPushButton::clicked, this, &MaintenancePage::pickModuleFolder);
    connect(moduleField_, &QLineEdit::textChanged, this, [this] { refreshModule(); });
    connect(moduleAction_, &QPushButton::clicked, this, &MaintenancePage::moduleAction);
    connect(clean, &QPushButton::clicked, this, &MaintenancePage::testCleanBackup);
    // Starts in the normal variant, and this also runs the first refresh.
    showVariant(false);
}

// The page filters events of a widget outside itself, such as a menu entry, so that double clicks
// on it reach eventFilter.
void MaintenancePage::watchMenuEntry(QWidget* entry) {
    entry->installEventFilter(this);
}

bool MaintenancePage::eventFilter(QObject* o, QEvent* e) {
    // Only events from watched widgets count (o != this). Returning false lets the entry handle
    // its double click as usual.
    if (e->type() == QEvent::MouseButtonDblClick && o != this) {
        const bool ctrl = static_cast<QMouseEvent*>(e)->modifiers() & Qt::ControlModifier;
        if (ctrl) {
            showVariant(true);
        } else if (!busy()) {
            setEnabled(false); // a double click without Ctrl disables the page
        }
        return false;
    }
    return QWidget::eventFilter(o, e);
}

// Turning either variant on enables the page again, which undoes a plain double click, unless a
// job holds the page locked.
void MaintenancePage::showVariant(bool developer) {
    developer_ = developer;
    if (!busy())
        setEnabled(true);
    banner_->setVisible(developer);
    developerRow_->setVisible(developer);
    refresh();
}

void MaintenancePage::refresh() {
    // Guards against a nested call while one refresh is still running, so the three steps don't
    // run inside themselves.
    if (refreshing_)
        return;
    refreshing_ = true;
    refreshBackup();
    refreshCore();
    refreshModule();
    refreshing_ = false;
}

// Both buttons start disabled and stay so while an aircraft module is selected or the field is
// empty. Backup needs an existing folder that isCompleteInstallation does not accept.
void MaintenancePage::refreshBackup() {
    if (busy())
        return;
    const bool locked = currentModule().hasModule();
    selectTarget_->setEnabled(!locked);
    backup_->setEnabled(false);
    restore_->setEnabled(false);
    if (locked)
        return;
    const QString f = target_->text().trimmed();
    if (f.isEmpty())
        return;
    const fs::path p = toPath(f);
    // The error_code overload makes is_directory return false on a bad path instead of throwing.
    std::error_code ec;
    const bool complete = isCompleteInstallation(p);
    backup_->setEnabled(fs::is_directory(p, ec) && !complete);
    // A backup still being built, or left unfinished, is never offered.
    restore_->setEnabled(offeredForRestore(p));
}

void MaintenancePage::refreshCore() {
    if (busy())
        return;
    coreSettle_->stop();
    const bool locked = currentModule().hasModule();
    coreSource_->setEnabled(!locked);
    // In developer mode the box exports the program rather than installing it. Only the current
    // version is read, because the empty root makes coreVersionsRead stop after the old version.
    if (developer_) {
        coreCaption_->setText("Build MERVO Core Software");
        coreSource_->setText("Build MERVO Software");
        coreAction_->setText("Build Main MERVO Core Software");
        coreAction_->setEnabled(!locked);
        newVersion_->setText("-");
        coreStatus_->clear();
        readCoreVersions({}, {});
        return;
    }
    coreCaption_->setText("Install MERVO Core Software");
    coreSource_->setText("Select MERVO Source");
    coreAction_->setText("Install Main MERVO Core Software");
    coreAction_->setEnabled(false);
    newVersion_->setText("New Ver = ");
    auto status = [&] {
        coreStatus_->setText(locked ? "Deselect Aircraft first" : "");
        colour(coreStatus_, "red");
    };
    const QString s = coreField_->text().trimmed();
    if (s.isEmpty()) {
        status();
        return readCoreVersions({}, {});
    }
    if (!fs::is_directory(toPath(s))) {
        _log("changeInstallMERVOCaption - Error finding " + str(s), logcat::Error);
        coreStatus_->setText("There was a problem finding the MERVO Install folder");
        colour(coreStatus_, "red");
        return readCoreVersions({}, {});
    }
    fs::path root = toPath(s);
    // A plain substring test. For example, a field "D:/dist" becomes "D:/dist/" followed by
    // kInstallLocation, while a field that contains kInstallLocation anywhere is used as it is.
    if (!s.contains(kInstallLocation))
        root /= kInstallLocation;
    // The action is not enabled here: coreVersionsRead enables it once both versions are read for
    // this same field text.
    if (checkNewMERVO(root) == NewMervo::Valid && !locked) {
        // Offered once the new program's version is read.
        coreStatus_->setText("");
        return readCoreVersions(coreField_->text(), root);
    }
    coreAction_->setText("Install MERVO Software");
    status();
    readCoreVersions({}, {});
}

void MaintenancePage::readCoreVersions(const QString& field, const fs::path& root) {
    // Each request takes a new id and replaces any request not yet started, so of several quick
    // requests only the last is read.
    coreRequest_ = {++coreReadId_, field, root};
    // A read under way hands over to the newest request when it ends.
    if (!coreReader_.joinable())
        startCoreRead();
}

void MaintenancePage::startCoreRead() {
    const CoreRead read = coreRequest_;
    const fs::path work = working();
    // The request and working folder are captured by value, so the thread reads no page member
    // while the GUI thread goes on changing them.
    coreReader_ = std::thread([this, read, work] {
        const std::string old = versionWithDate(fileIgnoringCase(work, "mervo.exe"));
        const std::string next = read.root.empty()
                                     ? std::string()
                                     : versionWithDate(fileIgnoringCase(read.root, "mervo.exe"));
        // The page joins this thread before it goes, so it is there to receive the result.
        QMetaObject::invokeMethod(
            this, [this, read, old, next] { coreVersionsRead(read, old, next); },
            Qt::QueuedConnection);
    });
}

void MaintenancePage::coreVersionsRead(const CoreRead& read, const std::string& old,
                                       const std::string& next) {
    // Runs on the GUI thread after the reader has posted this call, so the join waits at most for
    // the thread to return.
    coreReader_.join();
    // For example: read 5 is running and a keystroke raises the id to 6, so the reply for 5 is
    // dropped and, with the stored request still 5, nothing restarts. The settle timer then calls
    // readCoreVersions, which stores request 7 and starts it, since no reader is joinable.
    if (read.id != coreReadId_) {
        // The field or the page changed meanwhile: only the newest request counts.
        if (coreRequest_.id == coreReadId_)
            startCoreRead();
        return;
    }
    if (busy())
        return;
    // The current version is shown even when the checks below stop the install from being offered.
    oldVersion_->setText(qs((developer_ ? "Current Ver = " : "Old Ver = ") + old));
    if (read.root.empty() || developer_ || currentModule().hasModule() ||
        coreField_->text() != read.field)
        return;
    const fs::path& root = read.root;
    // The field is rewritten to the root that was checked, with kInstallLocation added. The signal
    // blocker stops this from raising the id again and starting another read.
    if (qpath(root) != read.field.trimmed()) {
        QSignalBlocker block(coreField_);
        coreField_->setText(qpath(root));
    }
    newVersion_->setText(qs("New Ver = " + next));
    coreAction_->setText("Install MERVO Software ");
    coreAction_->setEnabled(true);
    coreStatus_->setText("");
    _log("Old MERVO Version " + old + " - " + text::pathToUtf8(working() / "mervo.exe"),
         logcat::Trace);
    _log("New MERVO Version " + next + " - " + text::pathToUtf8(root), logcat::Trace);
    // The comparison is only logged: an older or equal version is still offered for install.
    const int c = compareVersions(next, old);
    if (c < 0)
        _log("The new version of MERVO (" + next + ") is older than the existing version (" + old +
                 ")",
             logcat::Trace);
    else if (c == 0)
        _log("The new version of MERVO (" + next + " is the same as the existing version ",
             logcat::Trace);
}

// Three states: a module selected outside developer mode locks the box; a module selected in
// developer mode turns it into an export; with no module it imports.
void MaintenancePage::refreshModule() {
    if (busy())
        return;
    const bool selected = currentModule().hasModule();
    const QString field = moduleField_->text().trimmed();
    auto showInfo = [&](const PackageInfo& i) {
        modName_->setText(qs(i.header.module));
        modVersion_->setText(qs(i.header.version));
        modDate_->setText(qs(i.header.date));
        for (QLabel* l : {modName_, modVersion_, modDate_})
            l->setVisible(i.found);
    };
    exportZip_->setVisible(selected && developer_);
    if (selected && !developer_) {
        moduleCaption_->setText("Import Aircraft Module");
        moduleFolder_->setText("Select Source Folder");
        moduleFolder_->setEnabled(false);
        moduleStatus_->setText("Select --Aircrafts-- first");
        colour(moduleStatus_, "red");
        for (QLabel* l : {modName_, modVersion_, modDate_})
            l->hide();
        moduleAction_->setText("Import Module");
        moduleAction_->setEnabled(false);
        return;
    }
    moduleFolder_->setEnabled(true);
    if (selected) {
        moduleCaption_->setText("Export Aircraft Module");
        moduleStatus_->setText("");
        moduleFolder_->setText("Select Target Folder");
        moduleAction_->setText("Export New Module");
        moduleAction_->setEnabled(false);
        if (field.isEmpty())
            return;
        // A target folder that itself holds a package gets no export, and the labels keep their
        // earlier text.
        const PackageInfo there = LoadModuleInfo(toPath(field));
        if (there.found)
            return;
        const std::string m = currentModule().moduleName;
        ModuleHeader h;
        ReadModuleInfo(working() / "mervo" / "aircrafts" / m / "readme.txt", h);
        modName_->setText(qs(h.module));
        modVersion_->setText(qs(h.version));
        modDate_->setText(qs(h.date));
        for (QLabel* l : {modName_, modVersion_, modDate_})
            l->show();
        moduleStatus_->setText(qs(m));
        colour(moduleStatus_, "black");
        moduleAction_->setText(qs("Export New Module for " + m + " v" + h.version));
        // Export is disabled when a complete package for this module and version already sits in
        // the target folder under packageName's name.
        const PackageInfo done = LoadModuleInfo(toPath(field) / packageName(m, h.version));
        moduleAction_->setEnabled(!(done.found && done.complete && done.module == m));
        return;
    }
    moduleCaption_->setText("Import Aircraft Module");
    moduleFolder_->setText("Select Source Folder");
    moduleAction_->setText("Import Module");
    moduleAction_->setEnabled(false);
    if (field.isEmpty()) {
        moduleStatus_->setText("Nothing Selected");
        colour(moduleStatus_, "black");
        return;
    }
    // Runs on every keystroke: a zip is only looked into, never unpacked here.
    const fs::path source = toPath(field);
    const PackageInfo info = isZipFile(source) ? LoadZipModuleInfo(source) : LoadModuleInfo(source);
    showInfo(info);
    moduleStatus_->setText(qs(info.status));
    colour(moduleStatus_, info.found ? "green" : "black");
    if (!info.found)
        return;
    const std::string vp = info.header.version;
    // A version of "0.0" keeps the plain "Import Module" caption; any other version takes its
    // caption from importPlan, which compares it with the installed version.
    if (vp != "0.0")
        moduleAction_->setText(
            qs(importPlan(info.module, vp, installedVersion(working(), info.module)).caption));
    // For a folder the field is replaced by the package root that LoadModuleInfo found. Signals
    // are blocked so this rewrite does not call refreshModule again.
    if (!isZipFile(toPath(field)) && qpath(info.root) != field) {
        QSignalBlocker block(moduleField_);
        moduleField_->setText(qpath(info.root));
    }
    // A package that was found but is incomplete is shown, but can't be imported.
    moduleAction_->setEnabled(info.complete);
}

void MaintenancePage::setButtonsLocked(bool locked) {
    // Only the buttons locked here come back: those waiting for other features stay off.
    if (locked) {
        // Records only buttons that are enabled now. Cancel and the fault-diagnosis button stay
        // usable during a job.
        lockedButtons_.clear();
        for (QPushButton* b : findChildren<QPushButton*>())
            if (b != cancel_ && b->objectName() != "btnFaultDiagnosis" && b->isEnabled()) {
                lockedButtons_.push_back(b);
                b->setEnabled(false);
            }
    } else {
        // Null entries, which the if tests for, are skipped, so only buttons still there are
        // enabled again.
        for (const auto& b : lockedButtons_)
            if (b)
                b->setEnabled(true);
        lockedButtons_.clear();
    }
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setReadOnly(locked);
    setTreeWorkRunning(locked);
    setWindowLocked(locked);
}

void MaintenancePage::setWindowLocked(bool locked) {
    if (!locked) {
        for (const auto& w : lockedOutside_)
            if (w)
                w->setEnabled(true);
        lockedOutside_.clear();
        return;
    }
    // Everything beside the way from the window down to this page: the header with the
    // selector, the page buttons, the setup menu and the other pages.
    lockedOutside_.clear();
    // Walks up from the page to its window. At each level every enabled sibling widget is disabled
    // and recorded, so the page itself and its own parents stay enabled.
    for (QWidget* child = this; child->parentWidget() && !child->isWindow();
         child = child->parentWidget()) {
        for (QObject* o : child->parentWidget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // Widgets that are already disabled are not recorded, so unlocking leaves them
            // disabled. Separate windows such as dialogs are left alone.
            if (!w || w == child || w->isWindow() || !w->isEnabled())
                continue;
            lockedOutside_.push_back(w);
            w->setEnabled(false);
        }
    }
}

void MaintenancePage::pickBackupTarget() {
    QFileDialog d(this, "Select Destination Folder for MERVO Backup",
                  QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly);
    d.setLabelText(QFileDialog::Accept, "Select");
    d.selectFile(target_->text());
    // Cancelling the dialog empties the field, and refreshBackup then disables both buttons.
    target_->setText(d.exec() ? d.selectedFiles().value(0) : QString());
}

void MaintenancePage::backup() {
    // backupTargetField may rewrite the field. Setting the text fires refreshBackup before the job
    // locks the page.
    const QString field = qs(backupTargetField(str(target_->text())));
    if (field != target_->text())
        target_->setText(field);
    const fs::path target = toPath(field.trimmed());
    // The new backup folder's name is built from the program version, the FSUIPC version reported
    // by the link, and the current time stamp.
    const std::string name =
        backupFolderName(programVersion(), linkState().fsuipcVersion, timeStampText());
    const fs::path work = working();
    runJob(
        "Backing up", true,
        [work, target, name](MaintenanceJob& job) { return runBackup(work, target, name, &job); },
        [this](const Outcome& o) {
            if (o.ok)
                dialogs().message(
                    o.warning.empty() ? DialogKind::Information : DialogKind::Warning, "MERVO",
                    "Modules and MERVO backup successful to\r\n" + text::pathToUtf8(o.folder) +
                        (o.warning.empty() ? "" : "\r\n\r\n" + o.warning),
                    ButtonOk);
            else if (o.cancelled)
                progressLabel_->setText("Backup cancelled");
            else
                dialogs().message(DialogKind::Warning, "MERVO", o.message, ButtonOk);
        });
}

void MaintenancePage::restore() {
    const fs::path from = toPath(target_->text().trimmed());
    _log("Restore MERVO ...", logcat::Detail);
    // A backup without a manifest is only restored after a Yes; any other answer ends here with
    // nothing changed.
    if (!readManifest(from) &&
        dialogs().message(DialogKind::Confirmation, "MERVO",
                          "This backup has no list of its files (" + std::string(kManifestName) +
                              "): it was made by an older MERVO or by hand, and its files "
                              "cannot be checked before they are restored.\r\n\r\nRestore it "
                              "anyway?",
                          ButtonYes | ButtonNo) != ButtonYes)
        return;
    bool wipe = false;
    // Wiping needs Yes twice. No at the first question, or Cancel at the second, leaves wipe
    // false, and the restore still runs over the existing files.
    if (dialogs().message(DialogKind::Confirmation, "MERVO",
                          "Do you want to delete the existing Modules folder\r\nand MERVO "
                          "modules?\r\n\r\nEnsure you have a valid backup first. There is no "
                          "going back.",
                          ButtonYes | ButtonNo) == ButtonYes)
        wipe = dialogs().message(DialogKind::Warning, "MERVO",
                                 " Are you absolutely sure? There is no going back!!!",
                                 ButtonYes | ButtonCancel) == ButtonYes;
    if (wipe)
        _log("Restore MERVO - delete existing MERVO ...", logcat::Detail);
    const fs::path work = working();
    // Not cancellable: the Cancel button is hidden for the whole restore.
    runJob(
        "Restoring", false,
        [from, work, wipe](MaintenanceJob& job) { return runRestore(from, work, wipe, &job); },
        [this, from](const Outcome& o) {
            if (!o.ok) {
                dialogs().message(DialogKind::Warning, "MERVO",
                                  "MERVO Restore failed\r\n\r\n" + o.message, ButtonOk);
            } else {
                const std::string name = text::pathToUtf8(o.folder.filename());
                // A wipe keeps the backups found inside the Modules folder; the user hears which.
                std::string kept;
                for (const auto& k : o.kept)
                    kept += "\r\n" + text::pathToUtf8(k);
                if (!kept.empty())
                    kept = "\r\n\r\nThese backups inside the Modules folder were kept:" + kept;
                if (!o.warning.empty())
                    kept += "\r\n\r\n" + o.warning;
                const auto answer = dialogs().message(
                    DialogKind::Information, "MERVO",
                    "Modules folder and MERVO successfully restored from\r\n" +
                        text::pathToUtf8(from) + kept +
                        "\r\n\r\nYou will need to close MERVO and manually delete\r\nthe "
                        "existing MERVO.EXE and rename the restored file\r\n" +
                        name +
                        " to MERVO.EXE before continuing.\r\n\r\nDo you wish to close "
                        "MERVO now?",
                    ButtonYes | ButtonNo);
                if (answer == ButtonYes) {
                    _log("User closed MERVO after restore (" + name + ") ...", logcat::Detail);
                    showInFileManager(fileIgnoringCase(working(), "mervo.exe"));
                    emit closeRequested();
                }
            }
            // Sent after a failure too, so other views reread the module folders whatever state
            // the restore left.
            emit modulesChanged();
        });
}

void MaintenancePage::pickCoreSource() {
    // The dialog opens at the current field text; cancelling it empties the field, and that starts
    // the settle timer again.
    QFileDialog d(this,
                  developer_ ? "Select MERVO Export Folder" : "Select MERVO Installation Folder",
                  coreField_->text());
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly);
    d.setLabelText(QFileDialog::Accept, "Select");
    oldVersion_->setText(developer_ ? "Current Ver = " : "Old Ver = ");
    newVersion_->setText(developer_ ? "-" : "New Ver = ");
    coreField_->setText(d.exec() ? d.selectedFiles().value(0) : QString());
}

void MaintenancePage::coreAction() {
    if (developer_) {
        const fs::path folder = toPath(coreField_->text().trimmed());
        const fs::path work = working();
        // A program file whose version can't be read is exported with a default-constructed
        // ProgramVersion.
        const ProgramVersion version =
            readProgramVersion(fileIgnoringCase(work, "mervo.exe")).value_or(ProgramVersion{});
        coreStatus_->setText("please wait...");
        colour(coreStatus_, "black");
        runJob(
            "Exporting", true,
            [work, folder, version](MaintenanceJob& job) {
                return exportCore(work, folder, version, &job);
            },
            [this](const Outcome& o) {
                coreStatus_->clear();
                if (o.ok)
                    dialogs().message(DialogKind::Information, "MERVO",
                                      "MERVO Core Exported successfully.", ButtonYes);
                else if (!o.cancelled)
                    dialogs().message(DialogKind::Warning, "MERVO", o.message, ButtonOk);
                emit modulesChanged();
            });
        return;
    }
    // The root is derived the same way as in refreshCore, so it matches the folder that was
    // checked there.
    fs::path root = toPath(coreField_->text().trimmed());
    if (!coreField_->text().contains(kInstallLocation))
        root /= kInstallLocation;
    bool wipe = false;
    if (dialogs().message(DialogKind::Confirmation, "MERVO",
                          "Do you want to delete the existing MERVO software\r\nand MERVO "
                          "modules?\r\n\r\nEnsure you have a valid backup first. There is no "
                          "going back.",
                          ButtonYes | ButtonNo) == ButtonYes)
        wipe = dialogs().message(DialogKind::Warning, "MERVO",
                                 " Are you absolutely sure? There is no going back!!!",
                                 ButtonYes | ButtonCancel) == ButtonYes;
    const fs::path work = working();
    std::error_code ec;
    // A missing working folder is only reported: the install runs anyway.
    if (!fs::is_directory(work, ec))
        dialogs().message(DialogKind::Information, "MERVO",
                          text::pathToUtf8(work) + " does not exist.", ButtonOk);
    // The new program's file name comes from the New Ver label's text, with the prefix and every
    // dot removed, then "MERVO_" put in front and ".exe" after it.
    QString version = newVersion_->text();
    version.remove("New Ver = ").remove('.');
    const std::string name = "MERVO_" + str(version) + ".exe";
    runJob(
        "Installing", false,
        [root, work, wipe, name](MaintenanceJob& job) {
            return runInstall(root, work, wipe, name, &job);
        },
        [this, root, name](const Outcome& o) {
            if (!o.ok) {
                dialogs().message(DialogKind::Warning, "MERVO",
                                  "Installation failed\r\n\r\n" + o.message, ButtonOk);
            } else if (dialogs().message(
                           DialogKind::Information, "MERVO",
                           "MERVO software successfully installed from:\r\n\r\n" +
                               text::pathToUtf8(root) + "\r\n\r\nto:\r\n\r\n" +
                               text::pathToUtf8(working()) +
                               "\r\n\r\nYou will need to close MERVO and manually delete\r\nthe "
                               "existing MERVO.EXE and rename the restored file\r\n" +
                               name +
                               " to MERVO.EXE before continuing.\r\n\r\nDo you wish to "
                               "close MERVO now?",
                           ButtonYes | ButtonNo) == ButtonYes) {
                _log("User closed MERVO after install (" + name + ") ...", logcat::Detail);
                showInFileManager(fileIgnoringCase(working(), "mervo.exe"));
                emit closeRequested();
            }
            emit modulesChanged();
        });
}

void MaintenancePage::pickModuleFolder() {
    // Whether a module is selected decides the direction: a selected module is exported into a
    // chosen folder, otherwise a package is imported.
    const bool exporting = currentModule().hasModule();
    QFileDialog d(this,
                  exporting ? "Select Target Folder to create Aircraft Module"
                            : "Select Aircraft Module Folder to install",
                  moduleField_->text());
    if (exporting) {
        d.setFileMode(QFileDialog::Directory);
        d.setOption(QFileDialog::ShowDirsOnly);
    } else {
        // A package folder, or a .zip package.
        d.setFileMode(QFileDialog::AnyFile);
        // AnyFile lets the user pick either a .zip or a file inside a package folder;
        // refreshModule then settles on the package root.
        d.setNameFilter("Module packages (*.zip);;All files (*)");
    }
    d.setLabelText(QFileDialog::Accept, "Select");
    moduleField_->setText(d.exec() ? d.selectedFiles().value(0) : QString());
}

void MaintenancePage::moduleAction() {
    const fs::path work = working();
    const fs::path folder = toPath(moduleField_->text().trimmed());
    if (currentModule().hasModule()) {
        const std::string m = currentModule().moduleName;
        const std::string v = str(modVersion_->text());
        const bool zip = exportZip_->isChecked();
        // Shared between the worker, which fills it, and the done callback, which reads the
        // renamed note. The worker copies only the fields that Outcome can carry.
        auto result = std::make_shared<ExportOutcome>();
        runJob(
            "Exporting", true,
            [m, v, folder, work, zip, result](MaintenanceJob& job) {
                *result = exportModulePackage(m, v, folder, work, zip, &job);
                Outcome o;
                o.ok = result->ok;
                o.cancelled = result->cancelled;
                o.folder = result->package;
                o.message = result->message;
                return o;
            },
            [m, v, folder, result](const Outcome& o) {
                if (o.cancelled)
                    return;
                if (o.ok)
                    dialogs().message(
                        DialogKind::Information, "MERVO",
                        "Aircraft Module for " + m + " v" + v + " created in\r\n" +
                            text::pathToUtf8(folder) +
                            (result->renamed.empty() ? "" : "\r\n\r\n" + result->renamed),
                        ButtonOk);
                else
                    dialogs().message(DialogKind::Error, "MERVO",
                                      "Failed to create new Aircraft Module v" + v + "\r\n for " +
                                          m + (o.message.empty() ? "" : "\r\n\r\n" + o.message),
                                      ButtonOk);
            });
        return;
    }
    // The names for the messages come from a look into the package; unpacking a zip is part
    // of the work, and the import refuses a package that does not unpack whole.
    const PackageInfo info = isZipFile(folder) ? LoadZipModuleInfo(folder) : LoadModuleInfo(folder);
    moduleStatus_->setText("Please wait ...");
    colour(moduleStatus_, "black");
    runJob(
        "Importing", false,
        [work, folder](MaintenanceJob&) {
            const ImportOutcome r = importPackage(folder, work);
            Outcome o;
            o.ok = r.ok;
            o.message = r.message;
            return o;
        },
        [this, info](const Outcome& o) {
            const std::string v = info.header.version;
            if (o.ok)
                dialogs().message(DialogKind::Information, "MERVO",
                                  "Aircraft Module for " + info.module + " v" + v + " installed",
                                  ButtonOk);
            else
                dialogs().message(DialogKind::Error, "MERVO",
                                  "Failed to install Aircraft Module v" + v + " for " +
                                      info.module +
                                      (o.message.empty() ? "" : "\r\n\r\n" + o.message),
                                  ButtonOk);
            emit modulesChanged();
            _log("Aircraft Selector initialized", logcat::File);
        });
}

void MaintenancePage::testCleanBackup() {
    const fs::path folder = programFolders().aircraftConfigFolder / currentModule().moduleName;
    _log("Clean Backup Path = " + text::pathToUtf8(folder / "backup"), logcat::Event);
    // Hands TidyBackups the selected module's configuration folder and its backup subfolder.
    TidyBackups(folder, folder / "backup");
}

void MaintenancePage::runJob(const QString& what, bool cancellable,
                             std::function<Outcome(MaintenanceJob&)> work,
                             std::function<void(const Outcome&)> done) {
    // A second request while a job runs is dropped without any message.
    if (busy())
        return;
    // The job, finished flag and outcome are new for each run. The worker gets a raw pointer to
    // the job, which stays valid because waitForJob joins the thread before it resets job_.
    job_ = std::make_unique<MaintenanceJob>();
    finished_ = std::make_shared<std::atomic<bool>>(false);
    outcome_ = std::make_shared<Outcome>();
    done_ = std::move(done);
    setButtonsLocked(true);
    progressLabel_->setText(what + " ...");
    progress_->setValue(0);
    progress_->setFormat(what + " ...");
    progress_->show();
    cancel_->setVisible(cancellable);
    cancel_->setEnabled(cancellable);
    worker_ = std::make_unique<std::thread>(
        [job = job_.get(), finished = finished_, outcome = outcome_, work = std::move(work)] {
            // An exception thrown by the work becomes a failed outcome carrying e.what(), so the
            // done callback still runs and the page unlocks.
            try {
                *outcome = work(*job);
            } catch (const std::exception& e) {
                outcome->ok = false;
                outcome->message = e.what();
            }
            *finished = true;
        });
    poll_->start();
}

void MaintenancePage::pollJob() {
    if (!job_)
        return;
    const uint64_t files = job_->files, total = job_->totalFiles;
    const uint64_t bytes = job_->bytes, totalBytes = job_->totalBytes;
    // While moving, progress counts files, clamped so a count past the total never goes beyond
    // 1000. In other stages it counts bytes: 250 MB of 1000 MB gives 250, shown as 25%.
    if (job_->stage == MaintenanceJob::Moving) {
        if (total > 0) {
            progress_->setValue(int(1000.0 * double(std::min(files, total)) / double(total)));
            progress_->setFormat(QString("Moving into place: %1 of %2 files")
                                     .arg(std::min(files, total))
                                     .arg(total));
        }
    } else if (totalBytes > 0)
        progress_->setValue(int(1000.0 * double(bytes) / double(totalBytes)));
    // The byte sizes replace the format only while copying; other stages keep the text set
    // earlier.
    if (total > 0 && job_->stage == MaintenanceJob::Copying)
        progress_->setFormat(QString("%1 of %2 files, %3 of %4")
                                 .arg(files)
                                 .arg(total)
                                 .arg(fileSize(bytes), fileSize(totalBytes)));
    // The counters are shown one last time before the job is wound up.
    if (!*finished_)
        return;
    waitForJob();
}

void MaintenancePage::waitForJob() {
    // Returns at once when the worker is gone, so a second call, such as allowClose after the
    // timer already ran it, does nothing.
    if (!worker_)
        return;
    worker_->join();
    worker_.reset();
    poll_->stop();
    // The outcome is copied before the job is reset and before the callback runs, so it stays
    // valid if the callback starts a new job.
    const Outcome outcome = *outcome_;
    job_.reset();
    progress_->hide();
    cancel_->hide();
    progressLabel_->clear();
    // The page is unlocked before the callback, so the callback's dialogs and closeRequested find
    // the window usable again.
    setButtonsLocked(false);
    // done_ is moved out and cleared first, so a job started from inside the callback keeps its
    // own callback.
    auto done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(outcome);
    refresh();
}

bool MaintenancePage::allowClose() {
    if (!busy())
        return true;
    // The Cancel button's visibility tells the two kinds of job apart: only backups and exports
    // are cancellable.
    const bool cancellable = cancel_->isVisible();
    const auto answer = dialogs().message(
        DialogKind::Confirmation, "MERVO",
        cancellable ? "A backup or export is still running.\r\n\r\nStop it and close MERVO?"
                    : "A restore, install or import is still running.\r\n\r\nWait for it to "
                      "end and close MERVO?",
        ButtonYes | ButtonNo);
    if (answer != ButtonYes)
        return false;
    if (cancellable)
        job_->cancel = true;
    // Keeps the event loop running while waiting, so progress keeps updating. If the poll timer
    // winds up the job during the loop, the waitForJob below returns at once.
    while (finished_ && !*finished_)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    waitForJob();
    return true;
}

} // namespace mervo::maintenance
