// The MCP and CDU pages on the demo's Boeing: entering shows the file's slots adapted to the
// panel type, a menu choice marks the slot and Save writes it, Revert asks first, the mode-3
// box and the switcher lock gate their lines, and lines and hotspots light each other.
#include "vri/ui/cdu_page.h"
#include "vri/ui/mcp_page.h"

#include "app/program_state.h"
#include "link/fpc_user.h"
#include "link/ipc_transport.h"
#include "link/sim_link.h"
#include "modules/ui/action_menu_view.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "util/atomic_file.h"
#include "util/text.h"
#include "util/ui/qt_text.h"
#include "vri/vri_config.h"

#include "link/fake_fsuipc.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPixmapCache>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

using namespace mervo;
using namespace mervo::vri;
namespace fs = std::filesystem;

namespace {

// kRed is the colour of a changed line, kHighlight the colour of a lit line, and kEmpty the colour
// of a resting line whose slot is empty.
const QColor kRed(Qt::red), kHighlight(0x00, 0x66, 0xD7), kEmpty(0xA6, 0xB0, 0xBB);

// The demo's FSUIPC folder with the built pictures, the Boeing selected as the simulator's.
struct Demo {
    QTemporaryDir dir;
    // Declared after dir, so it is initialised from the temporary folder's path.
    fs::path main = fs::path(dir.path().toStdString()) / "Modules";
    Demo(int type = 2) {
        fs::copy(fs::path(MERVO_SHARE_DIR) / "demo" / "Prepar3D v5" / "Modules", main,
                 fs::copy_options::recursive);
        initialiseProgramState(main);
        std::error_code ec;
        // The error_code keeps a missing pictures folder from throwing. Tests that need the
        // pictures skip themselves instead.
        fs::copy(fs::path(MERVO_BINARY_DIR) / "pictures", programFolders().imagesFolder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        VriConfig& c = vriConfig();
        // The config is reset before the flags and the panel type are set, so no earlier test's
        // state leaks in.
        c = VriConfig();
        c.mcpEnabled = c.cduEnabled = true;
        c.panelType = type;
        ModuleSelection& s = currentModule();
        s.moduleName = "Boeing 737-800";
        // matchedText is what marks the module as the simulator's. Tests that change only
        // matchedText see the simulator-only actions stop.
        s.selectedText = s.matchedText = "  Boeing 737-800";
    }
    // The global config and module selection are restored so that the next test starts clean.
    ~Demo() {
        vriConfig() = VriConfig();
        currentModule() = ModuleSelection();
    }
    fs::path mcpFile(const char* name = "config-mcp2.lua") const {
        return programFolders().aircraftConfigFolder / "Boeing 737-800" / name;
    }
    std::string read(const fs::path& p) const {
        auto bytes = text::readFileBytes(p);
        // A missing file reads as an empty string.
        return bytes ? *bytes : std::string();
    }
};

// Returns null with a warning when there is no child of that name, so a missing widget shows in
// the log before a check fails.
template <typename T> T* child(QWidget& page, const char* name) {
    T* w = page.findChild<T*>(name);
    if (!w)
        qWarning("no %s", name);
    return w;
}

// Line colours are read from the label's WindowText palette role, which is where the page puts
// them.
QColor colour(QLabel* l) {
    return l->palette().color(QPalette::WindowText);
}

void enter(QWidget* w) {
    // The event is sent straight to the widget, so hovering needs no real cursor.
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// A menu choice for the line or hotspot last clicked, as pmMain's entry click makes it.
void choose(const std::string& caption) {
    actionMenuHub().controller().menuEntryClick(caption);
    // The press that opened the menu leaves the popup shown, so it is hidden after the choice.
    actionMenuHub().pmMain()->hide();
}

// A linked FSUIPC played in the test, to count the framework's reload requests.
struct LinkedFsuipc {
    test::FakeFsuipc fsuipc;
    LinkedFsuipc() {
        // The fake transport stands in for the IPC link, and one poll connects it.
        fpcUser().setTransport(std::make_unique<test::FakeTransport>(fsuipc));
        uint32_t r = 0;
        LinkPoll(r);
    }
    ~LinkedFsuipc() {
        // The link is disconnected and the platform transport put back, so later tests talk to no
        // fake.
        LinkDisconnect();
        fpcUser().close();
        fpcUser().setTransport(makePlatformIpcTransport());
    }
    // Counts the writes to the reload offset, one for each request to the framework to reload.
    size_t reloads() const { return fsuipc.writesTo(linkoff::Reload).size(); }
};

} // namespace

class McpPageTest : public QObject {
    Q_OBJECT
private slots:
    void entersTheModuleAdaptedToThePanelType() {
        Demo demo(2);
        McpPage page;
        page.resize(900, 700);
        QVERIFY(page.GotoVRI());
        auto* fpv = child<SlotLineLabel>(page, "lbEFIS1_FPV");
        QVERIFY(fpv);
        QCOMPARE(fpv->text(), QString("EFIS MAP mode"));
        QCOMPARE(page.identBox(kEfis, 1)->text(), QString("B738"));
        // Lines are built as their block and mode are shown.
        QVERIFY(!page.findChild<SlotLineLabel*>("lbMCP1_HDGSEL"));
        page.showBlock(kMcp);
        // Selecting mode 2 while MCP is shown builds mode 2's lines, including lbMCP2_CRS_A_plus.
        page.selectMode(2);
        page.showBlock(kUser);
        page.showBlock(kEfis);
        auto* sel = child<SlotLineLabel>(page, "lbMCP1_HDGSEL");
        auto* crs = child<SlotLineLabel>(page, "lbMCP2_CRS_A_plus");
        auto* dme = child<SlotLineLabel>(page, "lbRADIOS_DME_A_plus");
        QCOMPARE(sel->caption->text(), QString("SEL:"));
        QCOMPARE(crs->text(), QString("n/a"));
        // On type 2 the CRS A plus line reads "n/a" and is disabled, while the DME knob line is
        // enabled.
        QVERIFY(!crs->isEnabled());
        QVERIFY(dme->isEnabled());
        // Building lines on demand does not count as a change.
        QVERIFY(!page.panelChanged());
        QCOMPARE(page.block(), kEfis);
        QVERIFY(page.modeTabs(kMcp)->isHidden());

        // The original panel: "HDGSEL:", CRS back, the DME knob gone with its notice.
        vriConfig().panelType = 1;
        // Re-entering with type 1 reuses the same widgets, so the pointers taken above stay valid
        // and show the new type's captions and availability.
        QVERIFY(page.GotoVRI());
        QCOMPARE(sel->caption->text(), QString("HDGSEL:"));
        QVERIFY(crs->isEnabled());
        QCOMPARE(crs->text(), QString("empty"));
        QVERIFY(!dme->isEnabled());
        QCOMPARE(dme->text(), QString("n/a"));
        QVERIFY(!child<QLabel>(page, "lbDmeNotice")->isHidden());
        page.showBlock(kMcp);
        QVERIFY(page.hotspot("shpMCP_CRS"));
        // Entering with type 1 uses, and leaves in place, that type's own file "config-mcp.lua".
        QVERIFY(fs::exists(demo.mcpFile("config-mcp.lua")));

        // The Airbus panel has its own lines and pictures.
        vriConfig().panelType = 3;
        QVERIFY(page.GotoVRI());
        page.showBlock(kMcp);
        QVERIFY(child<SlotLineLabel>(page, "lbAFCU1_SPD_pull"));
        QVERIFY(page.hotspot("shpAEFIS_ADF1/VOR1"));

        vriConfig().mcpEnabled = false;
        // With the MCP disabled, entering fails.
        QVERIFY(!page.GotoVRI());
    }

    void aMenuChoiceOnAHotspotMarksItsSlotAndSaveWritesIt() {
        Demo demo;
        test::ScriptedDialogs dialogs;
        McpPage page;
        QVERIFY(page.GotoVRI());
        QSignalSpy unsaved(&page, &PanelPage::unsavedChanged);
        QSignalSpy saved(&page, &PanelPage::saved);
        Hotspot* h = page.hotspot("shpEFIS_FPV");
        QVERIFY(h);

        // The same action as the slot holds changes nothing.
        QTest::mousePress(h, Qt::LeftButton);
        QCOMPARE(page.currentLabel()->objectName(), QString("lbEFIS1_FPV"));
        QCOMPARE(actionMenuHub().data().entries.front().caption, std::string("EFIS FPV button"));
        choose("EFIS MAP mode");
        QVERIFY(unsaved.isEmpty());
        QVERIFY(!page.panelChanged());

        QTest::mousePress(h, Qt::LeftButton);
        choose("MCP HDG inc");
        auto* fpv = child<SlotLineLabel>(page, "lbEFIS1_FPV");
        QCOMPARE(fpv->text(), QString("MCP HDG inc"));
        QCOMPARE(colour(fpv), kRed);
        QVERIFY(page.panelChanged());
        QCOMPARE(unsaved.last().at(0).toBool(), true);

        // A slow knob step fills its empty fast step with the module's fast variant.
        auto* hdgPlus = child<SlotLineLabel>(page, "lbEFIS1_MINS_A_plus");
        QTest::mousePress(hdgPlus, Qt::LeftButton);
        QCOMPARE(actionMenuHub().data().entries.front().caption,
                 std::string("EFIS MINS A plus button"));
        choose("MCP HDG inc");
        QCOMPARE(child<SlotLineLabel>(page, "lbEFIS1_MINS_A_plusfast")->text(),
                 QString("MCP HDG incfast"));

        page.save(false);
        const std::string file = demo.read(demo.mcpFile());
        // Values are written with spaces turned into underscores.
        QVERIFY2(file.find("[\"FPV.\"] = \"MCP_HDG_inc\"") != std::string::npos, file.c_str());
        QVERIFY(file.find("\"MCP_HDG_incfast\"") != std::string::npos);
        QVERIFY(!page.panelChanged());
        QCOMPARE(unsaved.last().at(0).toBool(), false);
        QCOMPARE(saved.size(), 1);
        // After the save the line leaves red for the normal text colour.
        QCOMPARE(colour(fpv), QColor(0x43, 0x4E, 0x54));
    }

    void ctrlSavePropagatesTheUnsavedPageToTheOtherTypes() {
        Demo demo(1);
        test::ScriptedDialogs dialogs;
        McpPage page;
        QVERIFY(page.GotoVRI());
        // Only the original panel's file: the others come from Ctrl+Save.
        fs::remove(demo.mcpFile("config-mcp2.lua"));
        QVERIFY(page.GotoVRI());
        QVERIFY(fs::exists(demo.mcpFile("config-mcp.lua")));
        QVERIFY(!fs::exists(demo.mcpFile("config-mcp2a.lua")));
        // WPT is a button every type has, so the choice is carried to each file.
        QVERIFY(page.hotspot("shpEFIS_WPT"));
        QTest::mousePress(page.hotspot("shpEFIS_WPT"), Qt::LeftButton);
        choose("MCP HDG inc");
        QSignalSpy saved(&page, &PanelPage::saved);
        // save(true) is the Ctrl+Save path: it writes the page's own file and converted files for
        // the other two types, with one message for each converted file.
        page.save(true);
        QCOMPARE(saved.size(), 1);
        QVERIFY(!page.panelChanged());
        std::vector<std::string> texts;
        for (const auto& a : dialogs.asked)
            texts.push_back(a.text);
        QCOMPARE(texts,
                 (std::vector<std::string>{"Config saved as VRi MCP Combo II (Boeing) version!",
                                           "Config saved as VRi MCP Combo II (Airbus) version!"}));
        // The unsaved choice reached the page's own file and both converted ones.
        for (const char* f : {"config-mcp.lua", "config-mcp2.lua", "config-mcp2a.lua"}) {
            const std::string text = demo.read(demo.mcpFile(f));
            QVERIFY2(text.find("\"MCP_HDG_inc\"") != std::string::npos, f);
        }
    }

    void revertAsksAndNoKeepsTheChanges() {
        Demo demo;
        test::ScriptedDialogs dialogs;
        McpPage page;
        QVERIFY(page.GotoVRI());
        QSignalSpy revert(&page, &PanelPage::revertRequested);
        page.identBox(kEfis, 1)->setText("X");
        // setText does not emit textEdited, so the signal is emitted by hand as a user edit would.
        emit page.identBox(kEfis, 1)->textEdited("X");
        QVERIFY(page.panelChanged());
        dialogs.answers = {ButtonNo};
        // Answering No keeps the changes and emits no revertRequested.
        page.revert();
        QCOMPARE(dialogs.asked.back().text, std::string("Revert back to saved config?"));
        QVERIFY(page.panelChanged());
        QVERIFY(revert.isEmpty());
        dialogs.answers = {ButtonYes};
        page.revert();
        // Answering Yes only emits revertRequested and clears the change flag. Reloading is left
        // to whoever listens, as the later test does by connecting GotoVRI.
        QCOMPARE(revert.size(), 1);
        QVERIFY(!page.panelChanged());
    }

    void modeThreeBoxGatesTheTabAndIsSaved() {
        Demo demo;
        test::ScriptedDialogs dialogs;
        McpPage page;
        QVERIFY(page.GotoVRI());
        page.showBlock(kMcp);
        // The mode tabs are shown for the MCP block and not for the EFIS block.
        QVERIFY(page.modeTabs(kMcp)->isVisibleTo(&page));
        QVERIFY(!page.modeTabs(kEfis)->isVisibleTo(&page));
        page.selectMode(3);
        QCOMPARE(page.mode(), 3);
        page.mode3Box(kMcp)->setChecked(false);
        // Unchecking the box while mode 3 is shown falls back to mode 1 and disables the third
        // tab, index 2.
        QCOMPARE(page.mode(), 1); // mode 3 was shown: back to mode 1
        QVERIFY(!page.modeTabs(kMcp)->isTabEnabled(2));
        page.selectMode(3);
        // A disabled mode 3 cannot be selected; the page stays on mode 1.
        QCOMPARE(page.mode(), 1);
        QVERIFY(page.panelChanged());
        page.save(false);
        // The save carries the unchecked box into the config's mode3Enabled for the Boeing MCP
        // block.
        QVERIFY(!vriConfig().block(Family::Boeing, kMcp).mode3Enabled);
        QVERIFY(!page.mode3Box(kMcp)->isChecked());
        // Every block's switch counts as a change.
        page.mode3Box(kEfis)->setChecked(false);
        QVERIFY(page.panelChanged());
    }

    void switchersLockFromTheFileAndUnlockForAllModes() {
        Demo demo;
        McpPage page;
        QVERIFY(page.GotoVRI()); // the demo's button 6 holds "EFIS MODE toggle"
        // The lock comes from the file, because button 6 holds "EFIS MODE toggle".
        QVERIFY(page.switchersLocked());
        page.showBlock(kUser);
        // Mode 2 is shown once and mode 1 again, so that both modes' lines exist.
        page.selectMode(2);
        page.selectMode(1);
        auto* six = child<SlotLineLabel>(page, "lbUSER1_BTN6");
        auto* sixOfMode2 = child<SlotLineLabel>(page, "lbUSER2_BTN6");
        QVERIFY(!six->isEnabled() && !sixOfMode2->isEnabled());
        // Locked lines look locked: grey, and their hint names the box that unlocks them.
        QCOMPARE(six->palette().color(QPalette::Disabled, QPalette::WindowText),
                 QColor(0xB8, 0xBE, 0xC4));
        QVERIFY(!six->caption->isEnabled());
        // While locked, the tooltip names the "Unlock" box.
        QVERIFY2(six->toolTip().contains("\"Unlock\""), qPrintable(six->toolTip()));
        auto* unlock = child<QCheckBox>(page, "cbUnlockUSER2");
        QVERIFY(!unlock->isChecked());
        unlock->click();
        // Clicking mode 2's box unlocks the lines of both modes and checks mode 1's box too. The
        // tooltip falls back to the line's text.
        QVERIFY(six->isEnabled() && sixOfMode2->isEnabled());
        QVERIFY(six->caption->isEnabled());
        QCOMPARE(six->toolTip(), six->text());
        QVERIFY(child<QCheckBox>(page, "cbUnlockUSER1")->isChecked());

        // Other actions on the switchers load unlocked.
        for (const char* b : {"BTN6.", "BTN7.", "BTN8."}) {
            std::string t = demo.read(demo.mcpFile());
            const std::string key = std::string("[\"") + b + "\"] = ";
            for (size_t at = t.find(key); at != std::string::npos; at = t.find(key, at + 1)) {
                const size_t end = t.find(',', at);
                t.replace(at + key.size(), end - at - key.size(), "\"Gear_toggle\"");
            }
            std::ofstream(demo.mcpFile(), std::ios::binary) << t;
        }
        // Re-entering reads the rewritten file, in which no switcher holds the locking action.
        QVERIFY(page.GotoVRI());
        QVERIFY(!page.switchersLocked());
        QVERIFY(six->isEnabled());
    }

    void linesAndHotspotsLightEachOther() {
        Demo demo;
        McpPage page;
        QVERIFY(page.GotoVRI());
        const QString folder = qpath(programFolders().mcpImagesFolder);
        auto key = [&](const char* name) {
            // Cache keys are compared with panelPixmap's results, which relies on panelPixmap
            // handing out one pixmap per picture.
            return panelPixmap(folder, name, "", page.devicePixelRatioF()).cacheKey();
        };
        if (!QFile::exists(folder + "/eknob_A_plus.png"))
            QSKIP("the pictures are not built");
        Hotspot* ctr = page.hotspot("shpEFIS_CTR");
        auto* plus = child<SlotLineLabel>(page, "lbEFIS1_CTR_A_plus");
        enter(plus);
        // Entering a line shows its action's picture on the hotspot, underlines the line and
        // lights it. Leaving restores the inactive picture.
        QCOMPARE(ctr->pixmap().cacheKey(), key("eknob_A_plus.png"));
        QCOMPARE(colour(plus), kHighlight);
        QVERIFY(plus->font().underline());
        leave(plus);
        QCOMPARE(ctr->pixmap().cacheKey(), key("eknob_inactive.png"));
        QVERIFY(colour(plus) != kHighlight);

        Hotspot* sw = page.hotspot("shpEFIS_VOR1 ADF1");
        enter(child<SlotLineLabel>(page, "lbEFIS1_ADF1"));
        QCOMPARE(sw->pixmap().cacheKey(), key("switch_down.png"));

        // A knob's hotspot lights all its lines; a missing picture is logged, nothing more.
        test::LogCapture log;
        fs::remove(programFolders().mcpImagesFolder / "knob_hover.png");
        // With the hover picture deleted and the cache cleared, the next load of that picture
        // fails.
        clearPanelPixmaps();
        Hotspot* mins = page.hotspot("shpEFIS_MINS");
        enter(mins);
        for (const char* n : {"lbEFIS1_MINS_A_show", "lbEFIS1_MINS_press"})
            QCOMPARE(colour(child<SlotLineLabel>(page, n)), kHighlight);
        QVERIFY(log.fileHas("shpKnobMouseEnter - Error changing image "));
        leave(mins);
        QCOMPARE(colour(child<SlotLineLabel>(page, "lbEFIS1_MINS_A_show")), kEmpty);

        // Knobs only light up: a click opens no menu.
        QTest::mousePress(mins, Qt::LeftButton);
        // A press on a knob hotspot opens no action menu.
        QVERIFY(!actionMenuHub().pmMain()->isVisible());

        // An FCU knob's pull line lights the small pull button too.
        vriConfig().panelType = 3;
        QVERIFY(page.GotoVRI());
        page.showBlock(kMcp);
        auto* pullLine = child<SlotLineLabel>(page, "lbAFCU1_SPD_pull");
        auto* pullButton = child<QLabel>(page, "shpAFCU_SPD_pull");
        enter(pullLine);
        // The small pull button has a picture only while its line is lit.
        QVERIFY(!pullButton->pixmap().isNull());
        leave(pullLine);
        QVERIFY(pullButton->pixmap().isNull());
    }

    void theMenusLineOrHotspotRestsOnceTheMenuClosesElsewhere() {
        Demo demo;
        McpPage page;
        page.resize(900, 700);
        page.show();
        QVERIFY(page.GotoVRI());
        const QString folder = qpath(programFolders().mcpImagesFolder);
        if (!QFile::exists(folder + "/btn_hover.png"))
            QSKIP("the pictures are not built");
        auto key = [&](const char* name) {
            return panelPixmap(folder, name, "", page.devicePixelRatioF()).cacheKey();
        };
        QMenu* menu = actionMenuHub().pmMain();
        // The menu takes the mouse: the window system sends no leave to what opened it, and
        // the user chooses far away from it.
        auto openAndCloseElsewhere = [&](QWidget* w) {
            enter(w);
            QTest::mousePress(w, Qt::LeftButton);
            QVERIFY(menu->isVisible());
            QCursor::setPos(page.mapToGlobal(QPoint(880, 690)));
            menu->hide();
        };
        auto* fpv = child<SlotLineLabel>(page, "lbEFIS1_FPV");
        openAndCloseElsewhere(fpv);
        // After the menu closes elsewhere, the line loses its underline and highlight without any
        // leave event.
        QVERIFY(!fpv->font().underline());
        QVERIFY(colour(fpv) != kHighlight);

        Hotspot* wx = page.hotspot("shpEFIS_WX");
        openAndCloseElsewhere(wx);
        QCOMPARE(wx->pixmap().cacheKey(), key("btn_inactive.png"));
        QVERIFY(colour(child<SlotLineLabel>(page, "lbEFIS1_WX")) != kHighlight);

        // Closed with the mouse still on it, the hotspot stays lit until the mouse leaves.
        enter(wx);
        QTest::mousePress(wx, Qt::LeftButton);
        // This time the cursor sits on the hotspot's centre when the menu hides.
        QCursor::setPos(wx->mapToGlobal(wx->rect().center()));
        menu->hide();
        // With the mouse still on it, the hotspot keeps its hover picture until the leave event.
        QCOMPARE(wx->pixmap().cacheKey(), key("btn_hover.png"));
        leave(wx);
        QCOMPARE(wx->pixmap().cacheKey(), key("btn_inactive.png"));
    }

    void eachBlockScrollsOnItsOwnAndOpensAtItsTop() {
        Demo demo(2);
        McpPage page;
        page.resize(900, 700);
        page.show();
        QVERIFY(page.GotoVRI());
        auto areaOf = [&](int block) {
            QWidget* w = page.identBox(block, 1);
            // Walks up from the block's mode-1 ident box to the scroll area that holds the block.
            while (w && !qobject_cast<QScrollArea*>(w))
                w = w->parentWidget();
            return qobject_cast<QScrollArea*>(w);
        };
        page.showBlock(kUser);
        QScrollArea* user = areaOf(kUser);
        QVERIFY(user);
        // Posted layout events are flushed, and the check is retried until the scroll range
        // exists.
        QCoreApplication::sendPostedEvents();
        QTRY_VERIFY(user->verticalScrollBar()->maximum() > 0);
        user->verticalScrollBar()->setValue(user->verticalScrollBar()->maximum());
        page.showBlock(kEfis);
        QScrollArea* efis = areaOf(kEfis);
        QVERIFY(efis);
        QCOMPARE(efis->verticalScrollBar()->value(), 0);
        page.showBlock(kUser);
        // Scrolled to its bottom and shown again, the USER block opens back at its top.
        QCOMPARE(user->verticalScrollBar()->value(), 0);

        // Room for the EFIS block but not for the USER block with its radios: only the USER
        // block has a scroll bar.
        const int efisHeight = efis->widget()->sizeHint().height();
        QVERIFY(efisHeight < user->widget()->sizeHint().height());
        // The page gets exactly enough height for the EFIS content plus 20 px, assuming the rest
        // of the page keeps its size. For example, a 700 px page with a 500 px viewport and a 600
        // px EFIS content becomes 700 − 500 + 600 + 20 = 820 px.
        page.resize(900, page.height() - efis->viewport()->height() + efisHeight + 20);
        page.showBlock(kEfis);
        QCoreApplication::sendPostedEvents();
        QTRY_VERIFY(!efis->verticalScrollBar()->isVisible());
        page.showBlock(kUser);
        QTRY_VERIFY(user->verticalScrollBar()->isVisible());
    }

    void blockJumpsShowTheTypesPictureAndRestAfterTheMouse() {
        Demo demo(2);
        McpPage page;
        QVERIFY(page.GotoVRI());
        const QString folder = qpath(programFolders().mcpImagesFolder);
        if (!QFile::exists(folder + "/efis_mcp2_hover.png"))
            QSKIP("the pictures are not built");
        auto look = [](QLabel* l) {
            return l->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        };
        auto picture = [&](const char* name) {
            return QImage(folder + "/" + name).convertToFormat(QImage::Format_ARGB32);
        };
        // The names follow panel type 2, block 1, and target block 2 or 3, and the buttons show
        // that type's pictures.
        auto* toMcp = child<QLabel>(page, "btnJump2_1_2");
        auto* toUser = child<QLabel>(page, "btnJump2_1_3");
        QCOMPARE(look(toMcp), picture("efis_mcp2_inact.png"));
        QCOMPARE(look(toUser), picture("user_inact.png"));
        enter(toMcp);
        QCOMPARE(look(toMcp), picture("efis_mcp2_hover.png"));
        QTest::mouseClick(toMcp, Qt::LeftButton);
        QCOMPARE(page.block(), kMcp);
        page.showBlock(kEfis);
        // Back on EFIS, the jump button rests again even though no leave event was sent after the
        // click.
        QCOMPARE(look(toMcp), picture("efis_mcp2_inact.png"));
        // And on entering again, wherever the mouse left it.
        enter(toUser);
        // Re-entering also resets a jump button that the mouse entered and never left.
        QVERIFY(page.GotoVRI());
        QCOMPARE(look(toUser), picture("user_inact.png"));
    }

    void aPictureIsReadOnceHoweverFullQtsPixmapCacheIs() {
        Demo demo;
        const QString folder = qpath(programFolders().mcpImagesFolder);
        if (!QFile::exists(folder + "/panel_efis.png"))
            QSKIP("the pictures are not built");
        const int limit = QPixmapCache::cacheLimit();
        // A 1 KiB limit leaves QPixmapCache unable to hold the picture, so equal keys show that
        // panelPixmap keeps its own copy.
        QPixmapCache::setCacheLimit(1); // KiB: less than any panel picture
        const qint64 first = panelPixmap(folder, "panel_efis.png", "", 1).cacheKey();
        const qint64 again = panelPixmap(folder, "panel_efis.png", "", 1).cacheKey();
        // The limit is restored before the comparison so that a failure cannot leave it at 1 KiB.
        QPixmapCache::setCacheLimit(limit);
        QCOMPARE(again, first);
    }

    void rightClickTestsTheSlotOnlyInTheSimulatorsModule() {
        Demo demo;
        McpPage page;
        QVERIFY(page.GotoVRI());
        // A link whose last command went out just now: what is sent waits in the queue.
        test::FakeClock clock(1000);
        setLinkClock(&clock);
        LinkState& link = linkState();
        const LinkState saved = link;
        link.connected = link.sentOnce = true;
        // The last send is stamped with the current time, so new commands wait in commandQueue
        // where the test can read them.
        link.lastSendMs = clock.tickMs();
        commandQueue().clear();

        QTest::mousePress(page.hotspot("shpEFIS_FPV"), Qt::RightButton);
        // A middle-button press on a knob line tests its slot just as a right-click does.
        QTest::mousePress(child<SlotLineLabel>(page, "lbEFIS1_CTR_A_plus"), Qt::MiddleButton);
        // The WX slot is empty, so the press queues nothing.
        QTest::mousePress(child<SlotLineLabel>(page, "lbEFIS1_WX"), Qt::RightButton); // empty
        const std::vector<std::string> sent = commandQueue();
        // Another module than the simulator's runs nothing.
        commandQueue().clear();
        // Changing only matchedText makes the Boeing no longer the simulator's module.
        currentModule().matchedText = "  Airbus A320neo";
        QTest::mousePress(page.hotspot("shpEFIS_FPV"), Qt::RightButton);
        const std::vector<std::string> other = commandQueue();

        commandQueue().clear();
        // The link state and clock are restored before the checks, so a failure cannot leak them
        // into later tests.
        link = saved;
        setLinkClock(nullptr);
        QCOMPARE(sent, (std::vector<std::string>{"EFIS_MAP_mode", "EFIS_range_inc"}));
        QVERIFY(other.empty());
        // Testing a slot opens no action menu.
        QVERIFY(!actionMenuHub().pmMain()->isVisible());
    }

    void aPresetAppliesToAModeFirstShownAfterEntering() {
        Demo demo;
        test::ScriptedDialogs dialogs;
        std::string text = demo.read(demo.mcpFile());
        // Gives EFIS mode 2 its own ident "E2" in the file, so the check below can tell that the
        // ident survives the preset.
        const size_t efis2 = text.find("EFIS2 = {");
        text.replace(text.find("[\"IDENT\"] = \"\"", efis2), 13, "[\"IDENT\"] = \"E2\"");
        std::ofstream(demo.mcpFile(), std::ios::binary) << text;
        McpPage page;
        QVERIFY(page.enterFromHeader());
        // The mode-2 ident box does not exist yet, so the selection below is the mode's first
        // showing.
        QVERIFY(!page.identBox(kEfis, 2)); // so what follows is the first showing

        page.selectMode(2);
        QCOMPARE(page.identBox(kEfis, 2)->text(), QString("E2"));
        auto* list = child<QComboBox>(page, "cbbPresetListEFIS2");
        QCOMPARE(list->count(), child<QComboBox>(page, "cbbPresetListEFIS1")->count());
        // The list for the first-shown mode holds the same presets as mode 1, starts at index 0
        // with no preset chosen, and has Rename disabled.
        QCOMPARE(list->currentIndex(), 0);
        QVERIFY(!child<QPushButton>(page, "btnPresetRenameEFIS2")->isEnabled());
        const int preset = list->findText("EFIS map and range");
        QVERIFY(preset > 0);
        list->setCurrentIndex(preset);
        // setCurrentIndex does not emit activated, so the signal is emitted as a user choice would
        // emit it.
        emit list->activated(preset);
        auto* fpv = child<SlotLineLabel>(page, "lbEFIS2_FPV");
        QCOMPARE(fpv->text(), QString("EFIS MAP mode"));
        QCOMPARE(colour(fpv), kRed);
        QVERIFY(page.panelChanged());
        // The preset changes mode 2's slots but keeps the ident from the file.
        QCOMPARE(page.identBox(kEfis, 2)->text(), QString("E2"));

        // A change under the selected preset enables its Save; the header Save writes mode 2.
        QTest::mousePress(page.hotspot("shpEFIS_WX"), Qt::LeftButton);
        QCOMPARE(page.currentLabel()->objectName(), QString("lbEFIS2_WX"));
        choose("MCP HDG inc");
        QVERIFY(child<QPushButton>(page, "btnPresetSaveEFIS2")->isEnabled());
        page.save(false);
        // The header Save returns the preset list to index 0.
        QCOMPARE(list->currentIndex(), 0);
        const std::string saved = demo.read(demo.mcpFile());
        // The check looks only at the first 400 characters from the EFIS2 table's start.
        const std::string mode2 = saved.substr(saved.find("EFIS2 = {"), 400);
        QVERIFY2(mode2.find("[\"FPV.\"] = \"EFIS_MAP_mode\"") != std::string::npos, mode2.c_str());
        QVERIFY(mode2.find("[\"WX.\"] = \"MCP_HDG_inc\"") != std::string::npos);
        QVERIFY(mode2.find("[\"IDENT\"] = \"E2\"") != std::string::npos);
    }

    void modesFirstShownLaterShowTheModuleAfterRevertAndModuleChange() {
        Demo demo;
        test::ScriptedDialogs dialogs;
        // A second module whose file differs in a mode the page has not shown yet.
        std::string text = demo.read(demo.mcpFile());
        // Each replacement has the same length, so searching again from the same position finds
        // the next "B738".
        for (size_t at = text.find("\"B738\""); at != std::string::npos;
             at = text.find("\"B738\"", at))
            text.replace(at, 6, "\"BE35\"");
        text.replace(text.find("\"EFIS_MAP_mode\""), 15, "\"Beech_FPV\"");
        const size_t mcp2 = text.find("MCP2 = {");
        text.replace(text.find("[\"IDENT\"] = \"\"", mcp2), 13, "[\"IDENT\"] = \"BE2\"");
        text.replace(text.find("[\"N1.\"] = \"empty\"", mcp2), 16, "[\"N1.\"] = \"Beech_N1\"");
        // The second module sits beside the Boeing in the aircraft config folder.
        const fs::path beech = demo.mcpFile().parent_path().parent_path() / "Beech King Air 350";
        fs::create_directories(beech);
        std::ofstream(beech / "config-mcp2.lua", std::ios::binary) << text;

        McpPage page;
        // The main window's answer to Revert: the module is selected again and re-entered.
        connect(&page, &PanelPage::revertRequested, &page, [&page] { page.GotoVRI(); });
        QVERIFY(page.GotoVRI());
        QTest::mousePress(page.hotspot("shpEFIS_FPV"), Qt::LeftButton);
        choose("MCP HDG inc");
        dialogs.answers = {ButtonYes};
        page.revert();
        auto* fpv = child<SlotLineLabel>(page, "lbEFIS1_FPV");
        QCOMPARE(fpv->text(), QString("EFIS MAP mode"));
        QVERIFY(colour(fpv) != kRed);
        // A block first shown after the revert: the file's slots and the lock they give.
        page.showBlock(kUser);
        // A block first built after the revert shows the file's values and the switcher lock they
        // imply.
        QCOMPARE(child<SlotLineLabel>(page, "lbUSER1_BTN6")->text(), QString("EFIS MODE toggle"));
        QVERIFY(!child<SlotLineLabel>(page, "lbUSER1_BTN6")->isEnabled());
        QVERIFY(!page.panelChanged());

        // The module changes while the page is shown: built and unbuilt modes follow it.
        currentModule().moduleName = "Beech King Air 350";
        currentModule().selectedText = currentModule().matchedText = "  Beech King Air 350";
        // Re-entering after the module change refills modes already built and those built later
        // with the new file's values, without marking a change.
        QVERIFY(page.GotoVRI());
        QCOMPARE(fpv->text(), QString("Beech FPV"));
        QCOMPARE(page.identBox(kEfis, 1)->text(), QString("BE35"));
        page.showBlock(kMcp);
        QCOMPARE(page.identBox(kMcp, 1)->text(), QString("BE35"));
        page.selectMode(2);
        QCOMPARE(page.identBox(kMcp, 2)->text(), QString("BE2"));
        QCOMPARE(child<SlotLineLabel>(page, "lbMCP2_N1")->text(), QString("Beech N1"));
        QVERIFY(!page.panelChanged());
    }

    void aFailedSaveKeepsTheEditsAndSaveAndReloadsNothing() {
        // Each page's header Save, failing on a missing template or on a file that cannot be
        // written.
        struct Case {
            bool mcp;
            const char* missingTemplate;
            AtomicWriteFault fault;
        };
        // Two cases per page: one save fails on a missing template and one on a write fault
        // injected at create or rename.
        const Case cases[] = {
            {true, "_efis2.txt", AtomicWriteFault::None},
            {true, nullptr, AtomicWriteFault::Create},
            {false, "_cdu2.txt", AtomicWriteFault::None},
            {false, nullptr, AtomicWriteFault::Rename},
        };
        for (const Case& c : cases) {
            const QString what = QString("%1 %2")
                                     .arg(c.mcp ? "MCP" : "CDU")
                                     .arg(c.missingTemplate ? c.missingTemplate : "unwritable");
            // Each case builds its own demo, dialogs and link, so no earlier case's files or
            // faults carry over.
            Demo demo;
            test::ScriptedDialogs dialogs;
            LinkedFsuipc link;
            std::unique_ptr<PanelPage> page;
            SlotLineLabel* line = nullptr;
            fs::path file;
            if (c.mcp) {
                auto* mcp = new McpPage;
                page.reset(mcp);
                QVERIFY(mcp->GotoVRI());
                QTest::mousePress(mcp->hotspot("shpEFIS_FPV"), Qt::LeftButton);
                line = child<SlotLineLabel>(*mcp, "lbEFIS1_FPV");
                file = demo.mcpFile();
            } else {
                auto* cdu = new CduPage;
                page.reset(cdu);
                QVERIFY(cdu->GotoCDU());
                line = child<SlotLineLabel>(*cdu, "lbCDU2_KEYA");
                QTest::mousePress(line, Qt::LeftButton);
                file = demo.mcpFile("config-cdu2.lua");
            }
            choose("MCP HDG inc");
            QVERIFY2(page->panelChanged(), qPrintable(what));
            const std::string before = demo.read(file);
            QSignalSpy saved(page.get(), &PanelPage::saved);
            QSignalSpy unsaved(page.get(), &PanelPage::unsavedChanged);
            if (c.missingTemplate)
                fs::remove(programFolders().vriTemplatesFolder / c.missingTemplate);
            setAtomicWriteFault(c.fault);
            // The two pages' save functions differ in signature, so each is called through its own
            // type.
            const bool ok = c.mcp ? static_cast<McpPage*>(page.get())->save(false)
                                  : static_cast<CduPage*>(page.get())->save();
            // The fault is cleared right after the save, so later writes in this and other tests
            // succeed.
            setAtomicWriteFault(AtomicWriteFault::None);

            QVERIFY2(!ok, qPrintable(what));
            // A failed save leaves the file unchanged, keeps the red edit and the change flag,
            // emits no signal, sends no reload, and shows an error dialog last.
            QCOMPARE(demo.read(file), before);
            QCOMPARE(line->text(), QString("MCP HDG inc"));
            QCOMPARE(colour(line), kRed);
            QVERIFY2(page->panelChanged(), qPrintable(what));
            QVERIFY2(unsaved.isEmpty(), qPrintable(what)); // Save stays enabled
            QCOMPARE(saved.size(), 0);
            QCOMPARE(link.reloads(), size_t(0));
            QVERIFY2(!dialogs.asked.empty() && dialogs.asked.back().kind == DialogKind::Error,
                     qPrintable(what));
        }
    }

    void presetSaveAndRenameAskTheFrameworkToReload() {
        Demo demo;
        test::ScriptedDialogs dialogs;
        LinkedFsuipc link;
        McpPage page;
        QVERIFY(page.enterFromHeader());
        auto* list = child<QComboBox>(page, "cbbPresetListEFIS1");
        const int preset = list->findText("EFIS map and range");
        QVERIFY(preset > 0);
        list->setCurrentIndex(preset);
        emit list->activated(preset);
        QTest::mousePress(page.hotspot("shpEFIS_WX"), Qt::LeftButton);
        choose("MCP HDG inc");
        QCOMPARE(link.reloads(), size_t(0));

        // Save writes the preset and the module's file: the framework runs the module.
        child<QPushButton>(page, "btnPresetSaveEFIS1")->click();
        // The preset's Save also writes the module's file and clears the change flag, so the
        // framework is asked once to reload.
        QVERIFY(demo.read(demo.mcpFile()).find("[\"WX.\"] = \"MCP_HDG_inc\"") != std::string::npos);
        QVERIFY(!page.panelChanged());
        QCOMPARE(link.reloads(), size_t(1));

        // Rename does the same.
        dialogs.textAnswers = {std::string("EFIS map renamed")};
        child<QPushButton>(page, "btnPresetRenameEFIS1")->click();
        QCOMPARE(list->currentText(), QString("EFIS map renamed"));
        QCOMPARE(link.reloads(), size_t(2));

        // Another module than the simulator's: the framework is not told.
        currentModule().matchedText = "  Airbus A320neo";
        dialogs.textAnswers = {std::string("EFIS map again")};
        child<QPushButton>(page, "btnPresetRenameEFIS1")->click();
        QCOMPARE(list->currentText(), QString("EFIS map again"));
        QCOMPARE(link.reloads(), size_t(2));
    }

    void cduPageEntersSavesAndMarksItsIdent() {
        Demo demo;
        test::ScriptedDialogs dialogs;
        CduPage page;
        QSignalSpy unsaved(&page, &PanelPage::unsavedChanged);
        QVERIFY(page.GotoCDU());
        auto* a = child<SlotLineLabel>(page, "lbCDU2_KEYA");
        QCOMPARE(a->text(), QString("APU start"));
        QTest::mousePress(a, Qt::LeftButton);
        // The first menu entry names the CDU key.
        QCOMPARE(actionMenuHub().data().entries.front().caption, std::string("CDU2 KEYA key"));
        choose("Do nothing");
        QCOMPARE(colour(a), kRed);
        QVERIFY(page.panelChanged());
        page.save();
        const std::string file =
            demo.read(programFolders().aircraftConfigFolder / "Boeing 737-800" / "config-cdu2.lua");
        // The chosen action is saved with its space turned into an underscore.
        QVERIFY2(file.find("[\"KEYA\"] = \"Do_nothing\"") != std::string::npos, file.c_str());
        QVERIFY(!page.panelChanged());

        page.identBox()->setText("B77");
        emit page.identBox()->textEdited("B77");
        QVERIFY(page.panelChanged());
        // Editing the ident box goes straight into cdu[0] before any save.
        QCOMPARE(vriConfig().cdu[0].value, std::string("B77"));
        // Entering again (a module change) shows the file's slots, unmarked.
        QTest::mousePress(a, Qt::LeftButton);
        choose("APU start");
        QCOMPARE(colour(a), kRed);
        // Re-entering drops the unsaved choice and the edited ident, showing the file's values
        // unmarked.
        QVERIFY(page.GotoCDU());
        QCOMPARE(a->text(), QString("Do nothing"));
        QVERIFY(colour(a) != kRed);
        QCOMPARE(page.identBox()->text(), QString("B738"));
        QVERIFY(!page.panelChanged());
        vriConfig().cduEnabled = false;
        // With the CDU disabled, entering fails.
        QVERIFY(!page.GotoCDU());
    }
};

MERVO_UI_TEST(McpPageTest)
#include "mcp_page_test.moc"
