// While a backup, restore or install runs, the rest of the window is locked and nothing may
// choose a module; a backup that failed says so and leaves nothing to restore.
#include "maintenance/ui/maintenance_page.h"

#include "maintenance/tree_copy.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "state/tree_work.h"
#include "support/qt/ui_test.h"
#include "util/dialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

using namespace mervo;
using namespace mervo::maintenance;
namespace fs = std::filesystem;

namespace {

// Records the text of every message and answers OK whatever buttons are offered; text input is
// always declined with nullopt. The tests read texts.back() as the last dialog the page showed.
class KeepingDialogs : public Dialogs {
public:
    DialogButton message(DialogKind, std::string_view, std::string_view text, unsigned,
                         DialogButton) override {
        texts.emplace_back(text);
        return ButtonOk;
    }
    std::optional<std::string> inputText(std::string_view, std::string_view,
                                         std::string_view) override {
        return std::nullopt;
    }
    std::vector<std::string> texts;
};

// Creates the parent folders first, because the stream does not. It writes in binary so the text
// lands byte for byte.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

} // namespace

class MaintenanceLockTest : public QObject {
    Q_OBJECT
private slots:
    // Builds the smallest working tree the backup needs and points programFolders() at it. It
    // clears the module selection, since a selected module locks the backup button. It registers
    // dialogs_ before any page in the slots below is created.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        base_ = fs::path(dir_.path().toStdString());
        const fs::path working = base_ / "Modules";
        write(working / "mervo.exe", "program");
        write(working / "mervo/aircrafts/FSX Default/actions.lua", "-- a");
        write(working / "mervo-cfg/system/config-sys.lua", "CFG = {}");
        programFolders() = Folders::build(working);
        currentModule() = ModuleSelection{};
        setDialogs(&dialogs_);
    }
    // Resets the copy fault to the value the faulted test restores. It also unregisters dialogs_,
    // so the global pointer does not outlive this member.
    void cleanupTestCase() {
        setCopyWriteFault(-1);
        setDialogs(nullptr);
    }

    // The selector and the page buttons sit beside the page in the window: they are locked
    // while the job runs and come back after it.
    void theRestOfTheWindowIsLockedWhileAJobRuns() {
        // Every widget ends up owned by window through the layout and the stack. The selector and
        // the hidden "other" page are outside MaintenancePage, so their enabled state shows that
        // the lock reaches beyond the page.
        QWidget window;
        auto* h = new QHBoxLayout(&window);
        auto* selector = new QPushButton("selector");
        auto* pages = new QStackedWidget;
        auto* other = new QPushButton("other page");
        auto* page = new MaintenancePage;
        pages->addWidget(other);
        pages->addWidget(page);
        pages->setCurrentWidget(page);
        h->addWidget(selector);
        h->addWidget(pages);
        window.show();
        // The target must be an existing folder that is not an installation, or btnBackup stays
        // disabled.
        const fs::path to = base_ / "backups";
        fs::create_directories(to);
        page->findChild<QLineEdit*>("edBackupTarget")->setText(QString::fromStdString(to.string()));

        // The click only starts the job, so the checks right after it see the job still running.
        QTest::mouseClick(page->findChild<QPushButton*>("btnBackup"), Qt::LeftButton);
        QVERIFY(page->busy());
        QVERIFY(!selector->isEnabled());
        QVERIFY(!other->isEnabled());
        QVERIFY(treeWorkRunning());
        // QTRY polls while the event loop runs, for up to 20 s, so the job's completion can reach
        // the page.
        QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 20000);
        QVERIFY(selector->isEnabled());
        QVERIFY(other->isEnabled());
        QVERIFY(!treeWorkRunning());
        QVERIFY(!dialogs_.texts.empty());
        QVERIFY2(dialogs_.texts.back().find("successful") != std::string::npos,
                 dialogs_.texts.back().c_str());
    }

    // Copy write fault 1 makes the backup's tree copy fail. The fault is reset as soon as the page
    // is idle, so later copies run normally.
    void aBackupToAFullDiskSaysBackupFailed() {
        const fs::path to = base_ / "full";
        fs::create_directories(to);
        // The page is never shown; the backup, busy() and the dialogs work on a hidden page too.
        MaintenancePage page;
        page.findChild<QLineEdit*>("edBackupTarget")->setText(QString::fromStdString(to.string()));
        setCopyWriteFault(1);
        QTest::mouseClick(page.findChild<QPushButton*>("btnBackup"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        setCopyWriteFault(-1);
        // rfind(…, 0) == 0 is a starts-with test on the last dialog text.
        QVERIFY2(dialogs_.texts.back().rfind("Backup failed", 0) == 0,
                 dialogs_.texts.back().c_str());
        // The folder stays empty, so the failed backup removed whatever it had started to write.
        QVERIFY(fs::is_empty(to));
    }

private:
    QTemporaryDir dir_;
    fs::path base_;
    KeepingDialogs dialogs_;
};

MERVO_UI_TEST(MaintenanceLockTest)
#include "maintenance_lock_test.moc"
