/*
 * Checks that the system settings check boxes in the main window take their state from
 * config-sys.lua and write it back. A copied demo Modules tree serves as the main folder, and a
 * four-line config file sets the boxes. The GUI settings file also marks the Saitek box before the
 * config file is read, so the test shows that neither that nor the load rewrites the file; only a
 * user's change does.
 */
#include "app/program_state.h"
#include "app/ui/main_window.h"
#include "settings/config_sys.h"
#include "util/atomic_file.h"
#include "util/text.h"

#include "support/log_capture.h"
#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace mervo;
namespace fs = std::filesystem;

class SystemSettingsViewTest : public QObject {
    Q_OBJECT
private slots:
    void configSysSetsTheBoxesAndTheBoxesSaveIt() {
        QTemporaryDir dir;
        const fs::path main = dir.path().toStdString();
        fs::copy(fs::path(MERVO_SHARE_DIR) / "demo" / "Prepar3D v5" / "Modules", main,
                 fs::copy_options::recursive);
        const fs::path cfg = main / "mervo-cfg" / "system" / "config-sys.lua";
        writeFileAtomic(cfg, "CFG[\"DEFACFT\"]=\"B737\"\r\nCFG[\"SAITEK\"]=1\r\nCFG[\"BARO\"]="
                             "1\r\nCFG[\"VAS\"]=0\r\n");
        // The GUI settings set the Saitek box before the file is read: that must not save.
        writeFileAtomic(main / "mervo-cfg" / "system" / "mervo-gui.ini",
                        "[General]\r\nSaitekEnabled=1\r\n");
        // The scripted dialogs and log capture exist before start-up, so whatever initialisation
        // or the window says goes to them.
        test::ScriptedDialogs dialogs;
        test::LogCapture log;
        initialiseProgramState(main);
        // Emptying the in-memory settings means the boxes can only get their state from what the
        // window reads out of config-sys.lua.
        systemSettings() = {};
        {
            MainWindow w;
            auto* saitek = w.findChild<QCheckBox*>("cbSaitek");
            auto* baro = w.findChild<QCheckBox*>("cbBaro");
            auto* vas = w.findChild<QCheckBox*>("cbVas");
            QVERIFY(saitek && baro && vas);
            QVERIFY(saitek->isChecked());
            QVERIFY(baro->isChecked());
            QVERIFY(!vas->isChecked());
            // The load itself leaves the file alone.
            QCOMPARE(text::readTextLines(cfg)->size(), size_t(4));

            // This is the first change a user makes, and it saves. The file now has 11 lines, so
            // the save writes a full set of keys rather than only the four that were read; the
            // checks pick DEFACFT at index 0, SAITEK at index 5 and VAS at index 7.
            vas->setChecked(true);
            auto lines = *text::readTextLines(cfg);
            QCOMPARE(lines.size(), size_t(11));
            // DEFACFT names what the selector shows: nothing is selected yet.
            QCOMPARE(QString::fromStdString(lines[0]), QString("CFG[\"DEFACFT\"]=\"notset\""));
            QCOMPARE(QString::fromStdString(lines[5]), QString("CFG[\"SAITEK\"]=1"));
            QCOMPARE(QString::fromStdString(lines[7]), QString("CFG[\"VAS\"]=1"));
        }
    }
};

MERVO_UI_TEST(SystemSettingsViewTest)
#include "system_settings_view_test.moc"
