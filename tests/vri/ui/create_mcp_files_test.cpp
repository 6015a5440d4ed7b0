// The maintenance page's "Create MCP Config Files": the selected module's other panel files.
#include "maintenance/ui/maintenance_page.h"
#include "state/current_module.h"
#include "vri/vri_config.h"

#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"
#include "vri/vri_test_util.h"

#include <QPushButton>
#include <QTest>

using namespace mervo;
namespace fs = std::filesystem;

class CreateMcpFilesTest : public QObject {
    Q_OBJECT
private slots:
    // With panel type 2 configured, the button writes the files for the other types into the
    // selected module's aircraft folder.
    void makesTheOtherTypesFilesOfTheSelectedModule() {
        test::VriFolder folder(2);
        test::ScriptedDialogs dialogs;
        const fs::path acft = folder.aircraftFolder("Boeing 737-800");
        maintenance::MaintenancePage page;
        page.showVariant(true);
        auto* button = page.findChild<QPushButton*>("btnMcpConfig");
        QVERIFY(button && button->isEnabled());

        // Without a module nothing is made.
        currentModule() = ModuleSelection{};
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!fs::exists(acft / "config-mcp.lua"));

        currentModule().moduleName = "Boeing 737-800";
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(fs::exists(acft / "config-mcp.lua"));
        QVERIFY(fs::exists(acft / "config-mcp2a.lua"));
        QVERIFY(dialogs.asked.empty()); // no message on this button
        // The page's own type-2 file stays the configured MCP file after the click.
        QCOMPARE(vri::vriConfig().paths.mcpFile, acft / "config-mcp2.lua");
        // The selection is reset so that later tests start without a module.
        currentModule() = ModuleSelection{};
    }
};

MERVO_UI_TEST(CreateMcpFilesTest)
#include "create_mcp_files_test.moc"
