// The panel pages in the main window at its default size: every slot line of the CDU page and
// of every block and mode of the three MCP panel types lies whole inside the page, where a
// user can read and click it (the MCP's long blocks scroll down, never sideways).
#include "app/program_state.h"
#include "app/ui/main_window.h"
#include "vri/ui/cdu_page.h"
#include "vri/ui/mcp_page.h"
#include "vri/vri_config.h"

#include "support/log_capture.h"
#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace mervo;
namespace fs = std::filesystem;

namespace {

// The lines shown on `page` whose caption or action is cut by the page's edges or, for lines
// inside a scroll area, by the area's sides (`scrolls`: its height too).
QStringList cutLines(QWidget* page, bool scrollsDown) {
    // Collects the object names of the cut lines, each name at most once.
    QStringList cut;
    // findChildren searches recursively, so lines placed inside a scroll area's contents are found
    // as well.
    for (auto* l : page->findChildren<vri::SlotLineLabel*>()) {
        // Lines of other blocks or modes stay in the widget tree while hidden; isVisibleTo skips
        // them so that only what is on screen is measured.
        if (!l->isVisibleTo(page))
            continue;
        QWidget* area = page;
        // Walks up to the nearest enclosing scroll area. Its viewport, not the area itself, is the
        // clip rectangle, because the scroll bars sit outside the viewport.
        for (QWidget* p = l->parentWidget(); p && p != page; p = p->parentWidget())
            if (auto* s = qobject_cast<QScrollArea*>(p)) {
                area = s->viewport();
                break;
            }
        const QRect inArea = area->rect();
        // Both the line and its caption widget are measured, since the caption can reach past the
        // line's own edges.
        for (QWidget* w : {static_cast<QWidget*>(l), static_cast<QWidget*>(l->caption)}) {
            const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
            // Both rectangles are mapped to page coordinates so that they can be compared.
            // QRect::right() is left + width - 1; for example, x 10 and width 100 give 109.
            const QRect a(area->mapTo(page, QPoint(0, 0)), inArea.size());
            // The page's own right edge is also checked, in case the viewport itself extends past
            // the page.
            const bool sideways =
                r.left() < a.left() || r.right() > a.right() || r.right() > page->rect().right();
            // The vertical check applies only when the area may not scroll down.
            const bool down = !scrollsDown && (r.top() < a.top() || r.bottom() > a.bottom());
            if (sideways || down) {
                cut << l->objectName();
                // One cut widget is enough; the break keeps a line from being listed twice.
                break;
            }
        }
    }
    return cut;
}

} // namespace

class PanelPagesFitTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<test::ScriptedDialogs> dialogs_;
    std::unique_ptr<test::LogCapture> log_;
    std::unique_ptr<MainWindow> window_;

    // Builds a fresh temporary root holding a copy of the demo modules, initialises the program
    // state on it, then shows the window. Each test calls this once, and cleanup tears it down.
    // The dialogs and the log capture are created before the window so that anything the window
    // raises while starting is caught.
    MainWindow& window() {
        dir_ = std::make_unique<QTemporaryDir>();
        dialogs_ = std::make_unique<test::ScriptedDialogs>();
        log_ = std::make_unique<test::LogCapture>(false);
        const fs::path root = dir_->path().toStdString();
        fs::copy(fs::path(MERVO_SHARE_DIR) / "demo" / "Prepar3D v5" / "Modules", root,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        initialiseProgramState(root);
        window_ = std::make_unique<MainWindow>();
        window_->show();
        window_->firstActivation();
        return *window_;
    }

private slots:
    // Qt Test runs this after each test function. The window is destroyed before the configuration
    // is reset and before the temporary folder is removed. The reset matters because the MCP test
    // changes panelType.
    void cleanup() {
        window_.reset();
        vri::vriConfig() = vri::VriConfig();
        log_.reset();
        dialogs_.reset();
        dir_.reset();
    }

    void everyCduLineIsInsideThePageWithoutScrolling() {
        MainWindow& w = window();
        QVERIFY(vri::vriConfig().cduEnabled);
        w.gotoMainPage(MainWindow::CduPage);
        QCOMPARE(w.currentPage(), MainWindow::CduPage);
        vri::CduPage* page = w.cduPage();
        QVERIFY(page->isVisible());
        // Lets pending layout events run so that the geometry read by cutLines is final.
        QApplication::processEvents();
        // The page is expected to show one slot line fewer than kCduEntries.
        QCOMPARE(page->findChildren<vri::SlotLineLabel*>().size(), qsizetype(vri::kCduEntries - 1));
        const QStringList cut = cutLines(page, false);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(' ')));
    }

    void everyMcpLineOfEveryTypeBlockAndModeIsInsideThePageWidth() {
        MainWindow& w = window();
        vri::McpPage* page = w.mcpPage();
        for (int type : {1, 2, 3}) {
            vri::vriConfig().panelType = type;
            // Must succeed for each panel type before the MCP page is shown.
            QVERIFY(page->GotoVRI());
            w.gotoMainPage(MainWindow::McpPage);
            QCOMPARE(w.currentPage(), MainWindow::McpPage);
            for (int block : {vri::kEfis, vri::kMcp, vri::kUser}) {
                page->showBlock(block);
                // Enabling mode 3 lets the mode loop select and measure that mode too.
                page->setMode3Enabled(block, true);
                for (int mode : {1, 2, 3}) {
                    page->selectMode(mode);
                    QCOMPARE(page->mode(), mode);
                    QApplication::processEvents();
                    const QStringList cut = cutLines(page, true);
                    QVERIFY2(cut.isEmpty(), qPrintable(QString("type %1 block %2 mode %3: %4")
                                                           .arg(type)
                                                           .arg(block)
                                                           .arg(mode)
                                                           .arg(cut.join(' '))));
                }
            }
            // The main window returns home before the next panel type is set.
            w.goHome();
        }
    }
};

MERVO_UI_TEST(PanelPagesFitTest)
#include "panel_pages_fit_test.moc"
