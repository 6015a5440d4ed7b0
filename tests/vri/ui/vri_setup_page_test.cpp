// The VRI settings group: unsaved edits show red and enable Save, Save writes the file and the
// check, "Make changes for you?" mends FSUIPC's section; the start page's lists follow.
#include "vri/ui/vri_setup_page.h"

#include "app/program_state.h"
#include "state/folders.h"
#include "util/atomic_file.h"
#include "util/text.h"
#include "vri/ui/vri_summary.h"
#include "vri/vri_config.h"

#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace mervo;
namespace fs = std::filesystem;

// Qt test class whose slots each build their own program state in a temporary folder from the demo
// Modules tree. Each slot resets vriConfig() before it returns, because that configuration is
// shared by the whole process.
class VriSetupPageTest : public QObject {
    Q_OBJECT
private slots:
    // Forces the atomic write to fail at create. The file must stay byte-identical, Save must stay
    // enabled, the edited port index must be kept, settingsSaved must not be emitted and exactly
    // one error dialog must appear.
    void aFailedSaveSaysSoAndKeepsTheEditsAndSave() {
        QTemporaryDir dir;
        const fs::path main = dir.path().toStdString();
        // Copies the demo's Modules folder so loadSettings reads a real configuration and saves go
        // to the temporary copy, not the demo files.
        fs::copy(fs::path(MERVO_SHARE_DIR) / "demo" / "Prepar3D v5" / "Modules", main,
                 fs::copy_options::recursive);
        test::ScriptedDialogs dialogs;
        initialiseProgramState(main);
        vri::VriSetupPage page;
        page.loadSettings();
        const auto before = text::readFileBytes(programFolders().configVriFile);
        auto* save = page.findChild<QPushButton*>("btnVriSave");
        auto* port = page.findChild<QComboBox*>("cbbMcpPort");
        QVERIFY(save && port);
        // setCurrentIndex does not emit activated, so the test emits it itself to act like a
        // user's pick, which the page counts as an edit.
        port->setCurrentIndex(6);
        emit port->activated(6);
        QSignalSpy saved(&page, &vri::VriSetupPage::settingsSaved);

        // The fault is cleared straight after the click so later reads and saves run without it.
        setAtomicWriteFault(AtomicWriteFault::Create);
        QTest::mouseClick(save, Qt::LeftButton);
        setAtomicWriteFault(AtomicWriteFault::None);
        QCOMPARE(text::readFileBytes(programFolders().configVriFile), before);
        QVERIFY(save->isEnabled());
        QCOMPARE(port->currentIndex(), 6);
        QCOMPARE(saved.size(), 0);
        QCOMPARE(dialogs.asked.size(), size_t(1));
        QCOMPARE(dialogs.asked[0].kind, DialogKind::Error);
        // Resets the shared configuration so the next slot does not start with this slot's unsaved
        // port edit.
        vri::vriConfig() = vri::VriConfig();
    }

    // Runs one full cycle: dirty tracking while editing, saving, the summary reporting a port
    // mismatch, and Make changes rewriting FSUIPC's VRInsight section until the headline is ok
    // again.
    void editsSaveAndMakeChanges() {
        QTemporaryDir dir;
        const fs::path main = dir.path().toStdString();
        fs::copy(fs::path(MERVO_SHARE_DIR) / "demo" / "Prepar3D v5" / "Modules", main,
                 fs::copy_options::recursive);
        test::ScriptedDialogs dialogs;
        initialiseProgramState(main);

        vri::VriSummary summary;
        vri::VriSetupPage page;
        // The summary is attached before loadSettings, so the headline checked below already
        // reflects the loaded file.
        page.setSummary(&summary);
        page.loadSettings();
        auto* save = page.findChild<QPushButton*>("btnVriSave");
        auto* mcp = page.findChild<QCheckBox*>("cbMcpEnabled");
        auto* port = page.findChild<QComboBox*>("cbbMcpPort");
        auto* caption = page.findChild<QLabel*>("lbMcpEnabled");
        auto* headline = summary.findChild<QLabel*>("lbVriSummary");
        auto* lines = summary.findChild<QLabel*>("lbxVriSummary");
        QVERIFY(save && mcp && port && caption && headline && lines);
        QVERIFY(!save->isEnabled());
        QCOMPARE(port->currentIndex(), 3);
        QCOMPARE(headline->text(), QString("Everything is ok!"));
        QVERIFY(vri::vriConfig().mcpEnabled);

        // Unticking and ticking again: red and Save only while it differs from the file.
        mcp->setChecked(false);
        QVERIFY(save->isEnabled());
        QVERIFY(caption->styleSheet().contains("#C00000"));
        // With the MCP unticked its port choice is disabled as well.
        QVERIFY(!port->isEnabled());
        mcp->setChecked(true);
        QVERIFY(!save->isEnabled());

        port->setCurrentIndex(6);
        emit port->activated(6);
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        const auto text = text::readFileBytes(programFolders().configVriFile);
        // Picking index 6 is saved as a Lua assignment of port 6 with a CRLF line end.
        QVERIFY(text && text->find("VRI[\"COMPORT\"]=6\r\n") != std::string::npos);
        QVERIFY(!save->isEnabled());
        // After the save, the summary's lines report in red that the two port numbers differ, and
        // Make changes is then expected to be enabled.
        QVERIFY(headline->text().contains("Setup required!"));
        QVERIFY(lines->text().contains("FSUIPC and MERVO port numbers do not match!"));
        QVERIFY(lines->text().contains("#C00000"));

        auto* make = page.findChild<QPushButton*>("btnMakeChanges");
        QVERIFY(make && make->isEnabled());
        QTest::mouseClick(make, Qt::LeftButton);
        QCOMPARE(headline->text(), QString("Everything is ok!"));
        const auto ini = text::readFileBytes(programFolders().fsuipcIniFile);
        // The rewritten section must list the new port as its third entry, and the headline must
        // be back to ok.
        QVERIFY(ini &&
                ini->find("[VRInsight]\r\n1=COM3\r\n2=COM4\r\n3=com6\r\n") != std::string::npos);
        vri::vriConfig() = vri::VriConfig();
    }
};

MERVO_UI_TEST(VriSetupPageTest)
#include "vri_setup_page_test.moc"
