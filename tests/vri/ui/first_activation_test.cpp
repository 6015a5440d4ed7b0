// The main window's first activation enters the panel pages for the configured panel type
// while the start page stays shown.
#include "app/program_state.h"
#include "app/ui/main_window.h"
#include "util/atomic_file.h"
#include "vri/ui/mcp_page.h"
#include "vri/vri_config.h"

#include "support/log_capture.h"
#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace mervo;
namespace fs = std::filesystem;

class FirstActivationPanelTest : public QObject {
    Q_OBJECT
private slots:
    void entersThePanelPagesAndKeepsTheStartPage() {
        QTemporaryDir dir;
        test::ScriptedDialogs dialogs;
        test::LogCapture log(false);
        const fs::path root = dir.path().toStdString();
        fs::copy(fs::path(MERVO_SHARE_DIR) / "demo" / "Prepar3D v5" / "Modules", root,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        initialiseProgramState(root);
        MainWindow w;
        auto* page = w.findChild<vri::McpPage*>();
        QVERIFY(page);
        QVERIFY(!page->findChild<vri::SlotLineLabel*>("lbEFIS1_FPV"));
        w.firstActivation();
        QTRY_VERIFY(!w.firstActivationPending());
        // The demo's panel is type 2: its EFIS lines are there, with the type's captions.
        QTRY_VERIFY(page->findChild<vri::SlotLineLabel*>("lbEFIS1_FPV"));
        page->showBlock(vri::kMcp);
        auto* sel = page->findChild<vri::SlotLineLabel*>("lbMCP1_HDGSEL");
        QVERIFY(sel);
        QCOMPARE(sel->caption->text(), QString("SEL:"));
        QCOMPARE(w.currentPage(), MainWindow::StartPage);
        vri::vriConfig() = vri::VriConfig();
    }
};

MERVO_UI_TEST(FirstActivationPanelTest)
#include "first_activation_test.moc"
