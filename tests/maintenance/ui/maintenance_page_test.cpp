/*
 * Drives the Maintenance page's widgets through a copy of the demo Modules tree. The widgets are
 * found by object name. The tree and a globally registered AnsweringDialogs are shared by all
 * slots, and each slot restores what it adds. The slots cover how the target and the selection
 * enable backup and restore, and cancelling or closing during a long backup. They also cover the
 * developer variant and its module export, finding an install source, and importing a zip package
 * that is read without unpacking. Long jobs are awaited with QTRY on busy(), and results are
 * checked through files on disk and the texts the page showed.
 */
#include "maintenance/ui/maintenance_page.h"

#include "maintenance/zip_package.h"

#include "state/current_module.h"
#include "state/folders.h"
#include "support/qt/ui_test.h"
#include "util/dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

using namespace mervo;
using namespace mervo::maintenance;
namespace fs = std::filesystem;

namespace {

// Answers every question with its first offered button of OK / Yes and keeps the texts.
class AnsweringDialogs : public Dialogs {
public:
    // OK wins whenever it is offered; otherwise the answer is Yes or No as `yes` says. For
    // example, a Yes/No question with yes false gets ButtonNo, which refuses the close in
    // closingDuringABackupAsksAndStopsIt.
    DialogButton message(DialogKind, std::string_view, std::string_view text, unsigned buttons,
                         DialogButton) override {
        texts.emplace_back(text);
        return (buttons & ButtonOk) ? ButtonOk : yes ? ButtonYes : ButtonNo;
    }
    std::optional<std::string> inputText(std::string_view, std::string_view,
                                         std::string_view) override {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    bool yes = false; // the answer to Yes/No questions
};

// Fills the file with `bytes` copies of 'x'. Only the size matters: 400 files of 256 KiB make a
// tree of about 100 MiB.
void write(const fs::path& p, size_t bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
}

} // namespace

class MaintenanceUiTest : public QObject {
    Q_OBJECT
private slots:
    // The tests change a copy of the demo tree, never the shared one. The slots restore working_
    // themselves, since it lives for the whole test object.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        base_ = fs::path(dir_.path().toStdString());
        working_ = base_ / "Modules";
        fs::copy(MERVO_SHARE_DIR "/demo/Prepar3D v5/Modules", working_,
                 fs::copy_options::recursive);
        programFolders() = Folders::build(working_);
        currentModule() = ModuleSelection{};
        setDialogs(&dialogs_);
    }
    // Clears the shared selection and unregisters the member dialogs_ before the object is
    // destroyed.
    void cleanupTestCase() {
        currentModule() = ModuleSelection{};
        setDialogs(nullptr);
    }

    // Backup wants an existing folder that is no installation, restore an installation; both
    // are locked while a module is selected.
    void buttonsFollowTheTargetAndTheSelection() {
        MaintenancePage page;
        auto* target = page.findChild<QLineEdit*>("edBackupTarget");
        auto* backup = page.findChild<QPushButton*>("btnBackup");
        auto* restore = page.findChild<QPushButton*>("btnRestore");
        // With an empty target, both buttons start disabled.
        QVERIFY(!backup->isEnabled() && !restore->isEnabled());
        // A plain existing folder enables backup only.
        fs::create_directories(base_ / "plain");
        target->setText(QString::fromStdString((base_ / "plain").string()));
        QVERIFY(backup->isEnabled() && !restore->isEnabled());
        // A folder holding mervo, mervo-cfg and mervo.exe counts as an installation here, so only
        // restore is enabled.
        const fs::path install = base_ / "MERVO-2001-64-2612131200";
        fs::create_directories(install / "mervo");
        fs::create_directories(install / "mervo-cfg");
        write(install / "mervo.exe", 1);
        target->setText(QString::fromStdString(install.string()));
        QVERIFY(!backup->isEnabled() && restore->isEnabled());

        // The shared selection is changed by assignment, and the test calls refresh() before
        // checking the page.
        currentModule().moduleName = "Boeing 737-800";
        page.refresh();
        QVERIFY(!restore->isEnabled());
        QVERIFY(!page.findChild<QPushButton*>("btnSelectBackupTarget")->isEnabled());
        QCOMPARE(page.findChild<QLabel*>("lblModuleStatus")->text(),
                 QString("Select --Aircrafts-- first"));
        // The selection is reset so later slots start with no module.
        currentModule() = ModuleSelection{};
    }

    // While a backup runs the window stays live, the buttons are locked and the progress
    // shows; Cancel ends it and leaves no partial folder.
    void backupShowsProgressAndCancels() {
        // i / 50 spreads the 400 files over subfolders 0 to 7, about 100 MiB in all. That keeps
        // the backup running long enough to cancel it.
        for (int i = 0; i < 400; ++i)
            write(working_ / "big" / std::to_string(i / 50) / (std::to_string(i) + ".bin"),
                  256 * 1024);
        fs::create_directories(base_ / "backups");
        MaintenancePage page;
        page.resize(820, 620);
        page.show();
        page.findChild<QLineEdit*>("edBackupTarget")
            ->setText(QString::fromStdString((base_ / "backups").string()));
        auto* backup = page.findChild<QPushButton*>("btnBackup");
        QVERIFY(backup->isEnabled());
        QTest::mouseClick(backup, Qt::LeftButton);
        QVERIFY(page.busy());
        QVERIFY(!backup->isEnabled());
        QVERIFY(!page.findChild<QPushButton*>("btnRestore")->isEnabled());
        auto* progress = page.findChild<QProgressBar*>("progressMaintenance");
        QVERIFY(progress->isVisible());
        // The wait ends when progress has been reported, or when a fast disk finished the job
        // first.
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy() || progress->value() > 0, 10000);
        // A screenshot is taken only when MERVO_SCREENSHOT names a file and the job is still
        // running.
        if (const QByteArray shot = qgetenv("MERVO_SCREENSHOT"); !shot.isEmpty() && page.busy())
            page.grab().save(QString::fromLocal8Bit(shot));
        QTest::mouseClick(page.findChild<QPushButton*>("btnMaintenanceCancel"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QVERIFY(backup->isEnabled());
        QVERIFY(!progress->isVisible());
        // Cancelled (or, on a fast disk, finished): never a half backup left behind.
        for (const auto& e : fs::directory_iterator(base_ / "backups"))
            QVERIFY2(dialogs_.texts.size() == 1 &&
                         dialogs_.texts.back().find("successful") != std::string::npos,
                     e.path().string().c_str());
        // The big files are removed so later copies of working_ stay small.
        fs::remove_all(working_ / "big");
    }

    // A Ctrl double click on the menu entry opens the developer variant; a plain one disables
    // the page until it is opened again.
    void ctrlDoubleClickOpensTheDeveloperVariant() {
        MaintenancePage page;
        QLabel entry("Maintenance");
        // The page watches this label for double clicks.
        page.watchMenuEntry(&entry);
        page.show();
        auto* banner = page.findChild<QLabel*>("lblDeveloperMode");
        QVERIFY(!banner->isVisible());
        QVERIFY(!page.findChild<QPushButton*>("btnTestCleanBackup")->isVisible());
        QTest::mouseDClick(&entry, Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(page.developer() && banner->isVisible());
        QVERIFY(page.findChild<QPushButton*>("btnTestCleanBackup")->isVisible());
        QVERIFY(page.findChild<QPushButton*>("btnMcpConfig")->isEnabled());
        QVERIFY(page.findChild<QPushButton*>("btnMcpDefault")->isEnabled());
        QCOMPARE(page.findChild<QPushButton*>("btnCoreAction")->text(),
                 QString("Build Main MERVO Core Software"));
        // A double click without Ctrl disables the page, and showVariant(false) enables it again.
        QTest::mouseDClick(&entry, Qt::LeftButton);
        QVERIFY(!page.isEnabled());
        page.showVariant(false);
        QVERIFY(page.isEnabled() && !banner->isVisible());
    }

    // Developer export of the selected module: offered once, and no more while the target
    // already holds this module's package.
    void exportIsOfferedUntilTheTargetHoldsThePackage() {
        // A selected module plus the developer variant turns the module field into an export
        // target.
        currentModule().moduleName = "Airbus A320neo";
        const fs::path to = base_ / "exports";
        fs::create_directories(to);
        MaintenancePage page;
        page.showVariant(true);
        auto* action = page.findChild<QPushButton*>("btnModuleAction");
        QCOMPARE(page.findChild<QLabel*>("lblModuleCaption")->text(),
                 QString("Export Aircraft Module"));
        page.findChild<QLineEdit*>("edModuleFolder")->setText(QString::fromStdString(to.string()));
        // Here the package name comes from the module name and version: "Airbus A320neo" v1.3
        // becomes the folder Airbus_A320neo_v1_3.
        QCOMPARE(action->text(), QString("Export New Module for Airbus A320neo v1.3"));
        QVERIFY(action->isEnabled());
        QTest::mouseClick(action, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 10000);
        QVERIFY(fs::exists(to / "Airbus_A320neo_v1_3/mervo/aircrafts/Airbus A320neo/actions.lua"));
        // Once the target holds this module's package, the export is no longer offered.
        QVERIFY(!action->isEnabled());
        QVERIFY(page.findChild<QPushButton*>("btnMcpConfig")->isEnabled());
        QVERIFY(page.findChild<QPushButton*>("btnMcpDefault")->isEnabled());
        QVERIFY(page.findChild<QPushButton*>("btnTestCleanBackup")->isEnabled());
        currentModule() = ModuleSelection{};
    }

    // Closing the window during a backup asks; No keeps it running, Yes stops it and waits.
    void closingDuringABackupAsksAndStopsIt() {
        // The same big tree keeps the backup running while allowClose() asks.
        for (int i = 0; i < 400; ++i)
            write(working_ / "big" / std::to_string(i / 50) / (std::to_string(i) + ".bin"),
                  256 * 1024);
        const fs::path to = base_ / "backups-close";
        fs::create_directories(to);
        MaintenancePage page;
        page.findChild<QLineEdit*>("edBackupTarget")->setText(QString::fromStdString(to.string()));
        page.show();
        QTest::mouseClick(page.findChild<QPushButton*>("btnBackup"), Qt::LeftButton);
        QVERIFY(page.busy());
        // No refuses the close, and the job keeps running.
        dialogs_.yes = false;
        QVERIFY(!page.allowClose());
        QVERIFY(page.busy());
        // Yes stops the job, and allowClose() returns only after it ended, so busy() is already
        // false without any QTRY.
        dialogs_.yes = true;
        QVERIFY(page.allowClose());
        QVERIFY(!page.busy());
        dialogs_.yes = false;
        // Stopped, or finished just before: a folder left behind is a complete backup (with
        // its manifest).
        for (const auto& e : fs::directory_iterator(to))
            QCOMPARE(countTree(e.path()).files, countTree(working_).files + 1);
        fs::remove_all(working_ / "big");
    }

    // The distribution's root and its install folder lead to the same source; a source without
    // ipcReady.lua cannot be installed.
    void installSourceIsFoundFromEitherFolder() {
        const fs::path dist = base_ / "dist";
        const fs::path root = dist / kInstallLocation;
        // A valid source has these three files and both folders under kInstallLocation.
        for (const char* f : {"MERVO.exe", "mervo.lua", "ipcReady.lua"})
            write(root / f, 1);
        fs::create_directories(root / "mervo");
        fs::create_directories(root / "mervo-cfg");
        MaintenancePage page;
        auto* field = page.findChild<QLineEdit*>("edCoreSource");
        auto* action = page.findChild<QPushButton*>("btnCoreAction");
        // Picking either the distribution folder or its install folder rewrites the field to the
        // install folder.
        for (const fs::path& picked : {dist, root}) {
            field->setText(QString::fromStdString(picked.string()));
            QCOMPARE(field->text(), QString::fromStdString(root.string()));
            QVERIFY(action->isEnabled());
            // The trailing space is part of the enabled caption; the disabled one below has none,
            // so the compare is exact.
            QCOMPARE(action->text(), QString("Install MERVO Software "));
        }
        // Without ipcReady.lua the same source is refused.
        fs::remove(root / "ipcReady.lua");
        field->setText(QString::fromStdString(dist.string()));
        QVERIFY(!action->isEnabled());
        QCOMPARE(action->text(), QString("Install MERVO Software"));
    }

    // Typing a .zip package into the import field only looks into it: the page answers with
    // no temporary folder to unpack into (unpacking would throw), and the import itself
    // unpacks on the worker.
    void zipPackageIsReadWithoutUnpackingAndImported() {
        // The package folder gets two code files, a readme and an empty cfg folder. writeZip then
        // packs it into Test_Jet_v1_2.zip.
        const fs::path package = base_ / "zipsource" / "Test_Jet_v1_2";
        const fs::path code = package / "mervo" / "aircrafts" / "Test Jet";
        for (const char* f : {"actions.lua", "ident.lua"})
            write(code / f, 4);
        std::ofstream(code / "readme.txt") << "Module: Test Jet\nVersion: 1.2\nDate: 2026-12-01\n";
        fs::create_directories(package / "mervo-cfg" / "aircrafts" / "Test Jet");
        const fs::path zip = base_ / "Test_Jet_v1_2.zip";
        std::string error;
        QVERIFY2(writeZip(package, zip, &error), error.c_str());

        MaintenancePage page;
        auto* field = page.findChild<QLineEdit*>("edModuleFolder");
        auto* action = page.findChild<QPushButton*>("btnModuleAction");
        {
            // Restores TMPDIR when the block ends, or unsets it when it was unset before; isNull
            // tells unset apart from empty.
            struct NoTemp {
                QByteArray old = qgetenv("TMPDIR");
                ~NoTemp() { old.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", old); }
            } noTemp;
            // Only the setText below runs with the temporary folder missing, so the labels filled
            // from the readme show that the zip was read in place.
            qputenv("TMPDIR", QByteArray::fromStdString((base_ / "no-such-folder").string()));
            field->setText(QString::fromStdString(zip.string()));
        }
        QCOMPARE(page.findChild<QLabel*>("lblModuleStatus")->text(), QString("Test Jet"));
        QCOMPARE(page.findChild<QLabel*>("lblModVersion")->text(), QString("1.2"));
        QCOMPARE(action->text(), QString("Import Test Jet Module v1.2"));
        QVERIFY(action->isEnabled());
        // Unlike the core source field, the import field keeps the zip path as typed.
        QCOMPARE(field->text(), QString::fromStdString(zip.string()));

        // The import runs after TMPDIR was restored, so unpacking on the worker has a real
        // temporary folder.
        QTest::mouseClick(action, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 10000);
        QCOMPARE(QString::fromStdString(dialogs_.texts.back()),
                 QString("Aircraft Module for Test Jet v1.2 installed"));
        QVERIFY(fs::exists(working_ / "mervo" / "aircrafts" / "Test Jet" / "actions.lua"));
        // The imported module is removed so working_ is back to the demo contents.
        fs::remove_all(working_ / "mervo" / "aircrafts" / "Test Jet");
        fs::remove_all(working_ / "mervo-cfg" / "aircrafts" / "Test Jet");
    }

private:
    QTemporaryDir dir_;
    fs::path base_, working_;
    AnsweringDialogs dialogs_;
};

MERVO_UI_TEST(MaintenanceUiTest)
#include "maintenance_page_test.moc"
