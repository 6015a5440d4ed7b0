// The editor window on a copy of the demo installation: tabs, the syntax check through the
// demo's interpreter, saving, closing, the functions list and the search keys.
#include "editor/ui/editor_window.h"

#include "app/program_state.h"
#include "editor/syn_lua.h"
#include "editor/ui/editor_pane.h"
#include "editor/ui/syntax_checker.h"
#include "link/fpc_user.h"
#include "link/ipc_transport.h"
#include "link/sim_link.h"
#include "settings/settings_stores.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "util/text.h"

#include "link/fake_fsuipc.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <fstream>
#include <memory>

using namespace mervo;
namespace fs = std::filesystem;

namespace {

// Going through UTF-8 keeps non-ASCII path characters intact in the QString.
QString qpath(const fs::path& p) {
    return QString::fromStdString(text::pathToUtf8(p));
}

// Missing folders are made first, and binary mode writes "\r\n" as given, with no line-end
// translation on Windows.
void writeText(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// A file that cannot be read gives an empty string.
std::string readText(const fs::path& file) {
    return text::readFileBytes(file).value_or("");
}

// Lines "x1 = 1" ... up to `count`, CR LF after each.
std::string numberedLines(int count) {
    // numberedLines(2) gives "x1 = 1\r\nx2 = 2\r\n", so the next line written after it is line
    // count + 1.
    std::string s;
    for (int i = 1; i <= count; ++i)
        s += "x" + std::to_string(i) + " = " + std::to_string(i) + "\r\n";
    return s;
}

bool hasErrorMarker(EditorPane* p, int line) {
    // errorLine counts from 1 and the editor's lines from 0, hence line - 1. markersAtLine returns
    // a bit mask in which kErrorMarker is a bit number.
    return (p->editor()->markersAtLine(line - 1) & (1 << EditorPane::kErrorMarker)) != 0;
}

} // namespace

class EditorWindowTest : public QObject {
    Q_OBJECT
private:
    // A fresh temporary folder per test holds the copied demo installation, so no test edits the
    // shared demo.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<test::ScriptedDialogs> dialogs_;
    std::unique_ptr<test::LogCapture> log_;
    // The window reads time from this clock, so the idle check's pause passes only when a test
    // advances it.
    std::unique_ptr<test::FakeClock> clock_;
    std::unique_ptr<EditorWindow> w_;
    fs::path modules_;

    fs::path actionsFile() const {
        return modules_ / "mervo" / "aircrafts" / "Boeing 737-800" / "actions.lua";
    }
    fs::path luaFolder() const { return modules_ / "mervo" / "lua"; }

    // openFile adds a tab, or selects the one already open for that file. The pane returned is
    // whichever is current afterwards.
    EditorPane* open(const fs::path& file) {
        w_->openFile(qpath(file));
        return w_->currentPane();
    }
    // The idle check after a pause: runs the check and waits for its answer.
    void checkNow(EditorPane* p) {
        // The clock jump makes the pause long enough, and the changed flag gives idleTick a reason
        // to check even when nothing was typed. A QVERIFY failure here returns from this helper
        // only, though it is still recorded.
        clock_->advance(1000);
        p->changed = true;
        w_->idleTick();
        QVERIFY(w_->waitForCheck(p, 30000));
    }
    // Inserts at the cursor, so text typed into a freshly opened file lands before its first line.
    void type(EditorPane* p, const QString& s) { p->editor()->insert(s); }
    size_t checkFilesLeft() const {
        size_t n = 0;
        // Check files are written into mervo/lua with names beginning "tmp". Any file left there
        // after a check means one was not removed.
        for (const auto& e : fs::directory_iterator(luaFolder()))
            n += e.path().filename().string().starts_with("tmp");
        return n;
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        modules_ = fs::path(dir_->path().toStdString()) / "Modules";
        const fs::path demo = fs::path(MERVO_SHARE_DIR) / "demo" / "Prepar3D v5" / "Modules";
        fs::copy(demo, modules_, fs::copy_options::recursive);
#ifdef _WIN32
        // The framework ships lua.exe; the demo holds the Linux stand-in for it.
        fs::copy_file(fs::path(MERVO_BINARY_DIR) / "lua.exe", luaFolder() / "lua.exe");
#endif
        // Program state is pointed at the copy before the window is built.
        initialiseProgramState(modules_);
        dialogs_ = std::make_unique<test::ScriptedDialogs>();
        log_ = std::make_unique<test::LogCapture>();
        clock_ = std::make_unique<test::FakeClock>(50000);
        w_ = std::make_unique<EditorWindow>();
        w_->setClock(clock_.get());
        w_->show();
        w_->activateWindow();
        // The key and focus tests need the window active.
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        // The test runs the idle check's ticks itself.
        w_->timer()->stop();
    }
    void cleanup() {
        // The window goes first, since it was given the clock. The selected module is global state
        // that the reload test changes, so it is cleared. The folder is removed last.
        w_.reset();
        clock_.reset();
        log_.reset();
        dialogs_.reset();
        currentModule() = {};
        dir_.reset();
    }

    void openingTabsCaptionsAndTheSamePathTwice() {
        // Tab 0 is always Home, which has no functions list.
        QCOMPARE(w_->tabCount(), 1);
        QCOMPARE(w_->tabs()->tabText(0), QString("Home"));
        QVERIFY(!w_->functionsList()->isEnabled());

        EditorPane* a = open(actionsFile());
        QVERIFY(a);
        QCOMPARE(w_->tabs()->tabText(1), QString("Boeing 737-800"));
        // The tooltip holds the canonical path. Paths are compared canonically, which is why a
        // ".." spelling selects the tab already open.
        QCOMPARE(w_->tabs()->tabToolTip(1), qpath(fs::canonical(actionsFile())));
        QVERIFY(a->editor()->text().contains("function MCP_HDG_inc ()"));
        QVERIFY(w_->functionsList()->isEnabled());

        const fs::path lib = modules_ / "mervo" / "libs" / "lib-lights.lua";
        open(lib);
        QCOMPARE(w_->tabs()->tabText(2), QString("lib-lights.lua"));
        // Another spelling of the first path selects its tab.
        w_->openFile(qpath(actionsFile().parent_path() / ".." / "Boeing 737-800" / "actions.lua"));
        QCOMPARE(w_->tabCount(), 3);
        QCOMPARE(w_->tabs()->currentIndex(), 1);
        // A file that is not there opens nothing.
        w_->openFile(qpath(modules_ / "missing.lua"));
        QCOMPARE(w_->tabCount(), 3);

        // Home cannot be closed; an unmodified tab closes without a question.
        QVERIFY(!w_->closeTab(0));
        // closeTab returns whether the tab went away.
        QVERIFY(w_->closeTab(2));
        QCOMPARE(w_->tabCount(), 2);
        QVERIFY(dialogs_->asked.empty());
    }

    void checkMarksTheErrorLineAndLeavesNoCheckFile() {
        const fs::path file = modules_ / "mervo" / "libs" / "broken.lua";
        writeText(file, numberedLines(11) + "x12 = = 12\r\n" + numberedLines(3));
        EditorPane* p = open(file);
        checkNow(p);
        // Line 17 of the check file is editor line 12.
        QCOMPARE(p->errorLine, 12);
        QVERIFY(hasErrorMarker(p, 12));
        const QString out = p->output()->toPlainText();
        QVERIFY2(out.startsWith("\nSyntax error!\nLine 12 "), qPrintable(out));
        // The unique check-file name never reaches the user; at most the plain "tmp.lua" does.
        QVERIFY2(out.contains("tmp.lua") || !out.contains("tmp-"), qPrintable(out));
        QCOMPARE(checkFilesLeft(), size_t(0));

        // A click in the output box goes to the error line.
        p->editor()->setCursorPosition(0, 0);
        QTest::mouseClick(p->output()->viewport(), Qt::LeftButton);
        int line = 0, index = 0;
        p->editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 11);

        // Mended: the mark goes.
        p->editor()->setSelection(11, 0, 11, 10);
        p->editor()->replaceSelectedText("x12 = 12");
        checkNow(p);
        QCOMPARE(p->errorLine, 0);
        QVERIFY(!hasErrorMarker(p, 12));
        QCOMPARE(p->output()->toPlainText(), QString("\nSyntax Ok!"));

        // Without the interpreter the output box says where it was expected.
        SyntaxCheckSetup setup = programSyntaxCheckSetup();
        // Only the interpreter path of the program's setup changes; the rest of the check stays as
        // configured.
        setup.interpreter = luaFolder() / "nothing-here";
        w_->setCheckSetup(setup);
        checkNow(p);
        QCOMPARE(p->output()->toPlainText(),
                 "\nLua.exe is not found!\n\n" + qpath(setup.interpreter));
    }

    void codeThatNeverEndsIsStoppedWithinTheLimit() {
        const fs::path file = modules_ / "mervo" / "libs" / "forever.lua";
        writeText(file, "x = 1\r\nwhile true do end\r\n");
        EditorPane* p = open(file);
        QElapsedTimer t;
        // The check runs beside the window. A 50 ms timer still fires while the loop runs, and the
        // whole wait stays under 7000 ms although the run is stopped only after 5 seconds.
        t.start();
        clock_->advance(1000);
        w_->idleTick();
        QVERIFY(w_->checkRunning(p));
        // The window keeps answering while the interpreter runs.
        bool ticked = false;
        QTimer::singleShot(50, this, [&] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 1000);
        QVERIFY(w_->checkRunning(p));
        QVERIFY(w_->waitForCheck(p, 30000));
        QVERIFY(t.elapsed() < 7000);
        QVERIFY2(p->output()->toPlainText().contains("stopped after 5 seconds"),
                 qPrintable(p->output()->toPlainText()));
        QCOMPARE(checkFilesLeft(), size_t(0));

        // A newer edit cancels a check still running.
        clock_->advance(1000);
        p->changed = true;
        w_->idleTick();
        QVERIFY(w_->checkRunning(p));
        type(p, "-- edit\r\n");
        // The running check ends as soon as the text changes, and its check file is already gone
        // at that moment.
        QVERIFY(!w_->checkRunning(p));
        QCOMPARE(checkFilesLeft(), size_t(0));
    }

    void closingTheWindowAsksForEveryModifiedTab() {
        const fs::path a = modules_ / "mervo" / "libs" / "a.lua";
        const fs::path b = modules_ / "mervo" / "libs" / "b.lua";
        writeText(a, "a = 1\r\n");
        writeText(b, "b = 1\r\n");
        type(open(a), "aa = 2\r\n");
        type(open(b), "bb = 2\r\n");

        // Yes for the first, Cancel for the second: the window stays, the first is saved.
        dialogs_->answers = {ButtonYes, ButtonCancel};
        // Closing asks for each modified tab in tab order. Yes saves a at once; Cancel on b stops
        // the close, leaving b current and unsaved.
        QVERIFY(!w_->close());
        QVERIFY(w_->isVisible());
        QCOMPARE(dialogs_->asked.size(), size_t(2));
        QCOMPARE(dialogs_->asked[0].text, std::string("Save before close?"));
        QCOMPARE(dialogs_->asked[0].buttons, unsigned(ButtonYes | ButtonNo | ButtonCancel));
        QCOMPARE(readText(a), std::string("aa = 2\r\na = 1\r\n"));
        QCOMPARE(readText(b), std::string("b = 1\r\n"));
        QCOMPARE(w_->tabs()->currentIndex(), 2);

        // Closing the modified tab: Cancel keeps it, No drops the edit.
        dialogs_->answers = {ButtonCancel};
        QVERIFY(!w_->closeTab(2));
        dialogs_->answers = {ButtonNo};
        QVERIFY(w_->closeTab(2));
        QCOMPARE(readText(b), std::string("b = 1\r\n"));
        QVERIFY(w_->close());
    }

    void saveWritesAtomicallyAndAsksOnErrors() {
        const fs::path file = modules_ / "mervo" / "libs" / "s.lua";
        writeText(file, "s = 1\n");
        EditorPane* p = open(file);
        type(p, "t = 'caf\u00e9'   \r\n");
        clock_->advance(10);
        // The file ends in a lone LF. Ten clock units and one tick are enough for the tab mark and
        // the Save button to follow the edit.
        w_->idleTick();
        QVERIFY(w_->isTabMarkedModified(1));
        QVERIFY(w_->findChild<QWidget*>("lbSave")->isEnabled());

        const auto filesBeside = [&] {
            return std::distance(fs::directory_iterator(file.parent_path()),
                                 fs::directory_iterator());
        };
        const auto before = filesBeside();
        QVERIFY(w_->save());
        // CR LF, trailing blanks gone, "é" in the ASCII file's Windows-1252; no temporary file
        // left beside it.
        QCOMPARE(readText(file), std::string("t = 'caf\xE9'\r\ns = 1\r\n"));
        QCOMPARE(filesBeside(), before);
        QVERIFY(!w_->isTabMarkedModified(1));
        QVERIFY(!p->modified);
        QVERIFY(!w_->findChild<QWidget*>("lbSave")->isEnabled());

        // An error: the question; No keeps the file and goes to the line.
        type(p, "u = = 2\r\n");
        p->editor()->setCursorPosition(2, 0);
        dialogs_->answers = {ButtonNo};
        QVERIFY(!w_->save());
        QCOMPARE(dialogs_->asked.back().text,
                 std::string("There are some errors in your code!\r\n\r\nAre you sure about "
                             "saving it?"));
        QCOMPARE(readText(file), std::string("t = 'caf\xE9'\r\ns = 1\r\n"));
        int line = 0, index = 0;
        p->editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 0);
        dialogs_->answers = {ButtonYes};
        // Yes writes the text, error and all.
        QVERIFY(w_->save());
        QVERIFY(readText(file).starts_with("u = = 2\r\n"));

        // Revert reloads the saved file after its question.
        type(p, "v = 3\r\n");
        // Cancel keeps the unsaved line; Ok drops it.
        dialogs_->answers = {ButtonCancel};
        w_->revert();
        QVERIFY(p->editor()->text().contains("v = 3"));
        dialogs_->answers = {ButtonOk};
        w_->revert();
        QVERIFY(!p->editor()->text().contains("v = 3"));
        QVERIFY(!p->modified);
    }

    void savingKeepsTheFilesEncodingAndRefusesWhatItCannotHold() {
        const fs::path cp1252 = modules_ / "mervo" / "libs" / "w.lua";
        const fs::path utf8 = modules_ / "mervo" / "libs" / "u.lua";
        const std::string cp1252Bytes = "-- caf\xE9\r\nx = \"90\xB0\"\r\n";
        const std::string utf8Bytes = "-- caf\xC3\xA9\r\nx = \"90\xC2\xB0 \xE2\x86\x92\"\r\n";
        writeText(cp1252, cp1252Bytes);
        writeText(utf8, utf8Bytes);
        // The label shows the encoding of the current tab's file.
        auto* encoding = w_->findChild<QLabel*>("lbEditorEncoding");

        // Both read as the characters they are, each saved back in its own encoding.
        EditorPane* u = open(utf8);
        QCOMPARE(encoding->text(), QString("UTF-8"));
        QVERIFY(u->editor()->text().contains(QString::fromUtf8("caf\u00e9")));
        type(u, "-- \u00fc\r\n");
        QVERIFY(w_->save());
        // Typed "ü" is written as the two UTF-8 bytes C3 BC, ahead of the untouched original
        // bytes.
        QCOMPARE(readText(utf8), "-- \xC3\xBC\r\n" + utf8Bytes);

        EditorPane* p = open(cp1252);
        QCOMPARE(encoding->text(), QString("Windows-1252"));
        QVERIFY(p->editor()->text().contains(QString::fromUtf8("90\u00b0")));
        type(p, "-- \u00fc\r\n");
        QVERIFY(w_->save());
        // In the Windows-1252 file the same "ü" becomes the single byte FC.
        QCOMPARE(readText(cp1252), "-- \xFC\r\n" + cp1252Bytes);
        const std::string saved = readText(cp1252);

        // An arrow has no Windows-1252 byte: refused, naming the line; the file stays as it was
        // and the tab modified.
        p->editor()->setCursorPosition(2, 0);
        type(p, "y = \"\u2192\"\r\n");
        p->editor()->setCursorPosition(0, 0);
        dialogs_->asked.clear();
        QVERIFY(!w_->save());
        QCOMPARE(dialogs_->asked.size(), size_t(1));
        // The refusal is an error dialog, not a question.
        QCOMPARE(dialogs_->asked[0].kind, DialogKind::Error);
        QCOMPARE(dialogs_->asked[0].text,
                 std::string("Line 3 holds \"\u2192\", a character that this Windows-1252 file "
                             "cannot hold.\r\n\r\nThe file was not saved: replace the character "
                             "and save again."));
        QCOMPARE(readText(cp1252), saved);
        QVERIFY(p->modified);
        int line = 0, index = 0;
        p->editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 2);
        // Marked at once, not first at the next tick of the idle check.
        QVERIFY(w_->isTabMarkedModified(w_->tabs()->indexOf(p)));
        QVERIFY(w_->findChild<QWidget*>("lbSave")->isEnabled());
        // Closing the tab with Yes saves nothing either, so the tab stays.
        dialogs_->answers = {ButtonYes};
        // Yes tries the save, which is refused again, so closeTab returns false.
        QVERIFY(!w_->closeTab(w_->tabs()->indexOf(p)));
        QCOMPARE(readText(cp1252), saved);
    }

    void renamedFolderMovesItsTabsWithTheirEdits() {
        const fs::path oldFolder = actionsFile().parent_path();
        const fs::path newFolder = oldFolder.parent_path() / "B738";
        const fs::path lib = modules_ / "mervo" / "libs" / "lib-lights.lua";
        EditorPane* a = open(actionsFile());
        EditorPane* r = open(oldFolder / "readme.txt");
        EditorPane* l = open(lib);
        type(a, "-- edited\r\n");
        // The folder is renamed on disk before moveFolder updates the tabs.
        fs::rename(oldFolder, newFolder);

        // Another spelling of the folder than the tabs hold.
        w_->moveFolder(oldFolder / ".." / "Boeing 737-800", newFolder);
        const fs::path moved = fs::canonical(newFolder / "actions.lua");
        QCOMPARE(a->file(), moved);
        // The actions file's caption follows the folder's new name. readme.txt keeps its own name,
        // and the library outside the folder keeps its path.
        QCOMPARE(w_->tabs()->tabText(1), QString("B738"));
        QCOMPARE(w_->tabs()->tabToolTip(1), qpath(moved));
        QCOMPARE(r->file(), fs::canonical(newFolder / "readme.txt"));
        QCOMPARE(w_->tabs()->tabText(2), QString("readme.txt"));
        QCOMPARE(l->file(), fs::canonical(lib));
        // The edit is still there and saves into the moved file.
        QVERIFY(a->modified);
        w_->tabs()->setCurrentIndex(1);
        // The file label shows the current tab's new path.
        QCOMPARE(w_->findChild<QLabel*>("lbEditorFile")->text(), qpath(moved));
        QVERIFY(w_->save());
        QVERIFY(readText(moved).starts_with("-- edited\r\n"));
        // Saving writes only to the new place; the old folder is not made again.
        QVERIFY(!fs::exists(oldFolder));
        // The same file opened again selects its tab.
        w_->openFile(qpath(newFolder / "actions.lua"));
        // Home plus three files: reopening adds no tab.
        QCOMPARE(w_->tabCount(), 4);
        QCOMPARE(w_->tabs()->currentIndex(), 1);
    }

    void savingModuleActionsReloadsOnlyTheRunningModule() {
        test::FakeFsuipc fsuipc;
        fpcUser().setTransport(std::make_unique<test::FakeTransport>(fsuipc));
        uint32_t r = 0;
        // LinkPoll connects the link through FakeFsuipc, so writes can be counted per offset.
        QVERIFY(LinkPoll(r));
        // Counts writes to the reload offset since the last clear.
        auto reloads = [&] { return fsuipc.writesTo(linkoff::Reload).size(); };

        EditorPane* p = open(actionsFile());
        struct Case {
            const char* selected;
            const char* matched;
            bool fallback;
            size_t reloads;
        };
        // Each row sets the module selection as saveRaisesReload reads it, and expects one reload
        // write only where that rule gives true.
        const Case cases[] = {
            {"  Boeing 737-800", "  Boeing 737-800", false, 1}, // the aircraft's module
            {"  Airbus A320neo", "  Boeing 737-800", false, 0}, // another module selected
            {kSelectorFallback, "", true, 1},                   // entry 1
        };
        for (const Case& c : cases) {
            currentModule().selectedText = c.selected;
            currentModule().matchedText = c.matched;
            currentModule().fallback = c.fallback;
            fsuipc.writes.clear();
            type(p, "-- x\r\n");
            QVERIFY(w_->save(false));
            QCOMPARE(reloads(), c.reloads);
        }
        // The link is closed and the platform transport restored, so later tests do not talk to
        // FakeFsuipc.
        LinkDisconnect();
        fpcUser().close();
        fpcUser().setTransport(makePlatformIpcTransport());
    }

    void rightClickRunsTheFunctionUnderTheMouse() {
        test::FakeFsuipc fsuipc;
        fpcUser().setTransport(std::make_unique<test::FakeTransport>(fsuipc));
        uint32_t r = 0;
        QVERIFY(LinkPoll(r));
        const fs::path file = modules_ / "mervo" / "libs" / "run.lua";
        writeText(file, "function Gear_Up ()\r\nend\r\nGear_Up()\r\nx = y\r\n");
        EditorPane* p = open(file);
        // Scintilla gives the pixel of a text position. The small offset puts the point inside the
        // character, and the event goes to the viewport, as a right-click there would.
        auto rightClick = [&](int line, int index) {
            QsciScintilla* ed = p->editor();
            const long pos = ed->positionFromLineIndex(line, index);
            const QPoint at(
                int(ed->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, pos)) + 2,
                int(ed->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos)) + 4);
            QContextMenuEvent e(QContextMenuEvent::Mouse, at, ed->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(ed->viewport(), &e);
        };
        fsuipc.writes.clear();
        rightClick(2, 2); // "Gear_Up" on its own line: defined above
        QCOMPARE(fsuipc.textsTo(linkoff::Mailbox), std::vector<std::string>{"Gear_Up"});
        QCOMPARE(fsuipc.textsTo(linkoff::MessageText),
                 std::vector<std::string>{"Executing Gear_Up"});
        fsuipc.writes.clear();
        // No function y is defined, so nothing at all is written to the link.
        rightClick(3, 4); // "y": no such function
        QVERIFY(fsuipc.writes.empty());
        LinkDisconnect();
        fpcUser().close();
        fpcUser().setTransport(makePlatformIpcTransport());
    }

    void openTabsComeBackInDeveloperMode() {
        // With the Developer flag set, closing stores each open file's top line and path.
        guiIni()->writeBool("General", "Developer", true);
        const fs::path a = modules_ / "mervo" / "libs" / "one.lua";
        const fs::path b = modules_ / "mervo" / "libs" / "two.lua";
        writeText(a, "a = 1\r\n");
        writeText(b, numberedLines(300));
        open(a);
        open(b)->showLineAtTop(40);
        w_->move(120, 90);
        QVERIFY(w_->close());
        // The entries have the editorFilesEntry form. The unscrolled first file stores 1, so top
        // lines count from 1 here.
        QCOMPARE(guiIni()->readString("EditorFiles", "recent1", ""),
                 "1," + text::pathToUtf8(fs::canonical(a)));
        QCOMPARE(guiIni()->readString("EditorFiles", "recent2", ""),
                 "40," + text::pathToUtf8(fs::canonical(b)));
        // The window position is stored as well.
        QCOMPARE(guiIni()->readInt("Windows", "EditorLeft", 0), 120L);

        // The next window reopens them on its first show, each at its top line.
        w_ = std::make_unique<EditorWindow>();
        w_->show();
        // QTRY allows the reopening to finish after show returns.
        QTRY_COMPARE(w_->tabCount(), 3);
        QCOMPARE(w_->pane(2)->topLine(), 40);
        QCOMPARE(w_->tabs()->tabText(1), QString("one.lua"));
    }

    void colouringFollowsABlockCommentDownTheText() {
        const fs::path file = modules_ / "mervo" / "libs" / "c.lua";
        writeText(file, "x = 1\r\nipc.readUB(2)\r\ny = 'a'\r\n");
        QsciScintilla* ed = open(file)->editor();
        auto styleAt = [&](int line, int index) {
            // Colouring the whole text before each read keeps the styles current after an insert.
            ed->SendScintilla(QsciScintilla::SCI_COLOURISE, 0L, -1L);
            return int(ed->SendScintilla(QsciScintilla::SCI_GETSTYLEAT,
                                         ed->positionFromLineIndex(line, index)));
        };
        // Style numbers are the TSynLua kinds themselves.
        QCOMPARE(styleAt(1, 0), int(TSynLua::FrameworkCall));
        QCOMPARE(styleAt(2, 4), int(TSynLua::String));
        ed->insertAt("--[[ ", 0, 0);
        QCOMPARE(styleAt(1, 0), int(TSynLua::CommentMulti));
        QCOMPARE(styleAt(2, 4), int(TSynLua::CommentMulti));
        ed->insertAt("--]] ", 1, 0);
        QCOMPARE(styleAt(1, 0), int(TSynLua::CommentMulti));
        QCOMPARE(styleAt(1, 6), int(TSynLua::FrameworkCall));
        QCOMPARE(styleAt(2, 4), int(TSynLua::String));
    }

    void functionsListAndItsClicks() {
        const fs::path file = modules_ / "mervo" / "libs" / "f.lua";
        writeText(file, "-- ## Gear ###\r\nx = 1\r\nfunction  Foo_Bar (x)\r\nend\r\n"
                        "-- $$ More\r\nfunction Two ()\r\nend\r\n");
        EditorPane* p = open(file);
        // The list is read after a check has run on the pane.
        checkNow(p);
        QStringList items;
        for (int i = 0; i < w_->functionsList()->count(); ++i)
            items << w_->functionsList()->item(i)->text();
        // As the first entry, "-- ## Gear ###" gives "GEAR" with no empty entry before it. The
        // "$$" header brings the empty entry and then "-- MORE".
        QCOMPARE(items, (QStringList{"GEAR", "     Foo_Bar", "", "-- MORE", "     Two"}));
        QVERIFY(w_->functionsList()->item(0)->font().bold());
        QVERIFY(!w_->functionsList()->item(1)->font().bold());

        // "function  Foo_Bar" (two spaces) is found on the second try.
        w_->functionClicked(1);
        // The search texts are tried in order, and the first, with one blank, does not occur in
        // the file.
        QCOMPARE(p->editor()->selectedText(), QString("function  Foo_Bar"));
        w_->functionClicked(3); // a $$ header: its text itself
        // The text is found ignoring case and selected as the file spells it.
        QCOMPARE(p->editor()->selectedText(), QString("More"));

        // Home: the list is empty and disabled.
        w_->tabs()->setCurrentIndex(0);
        QVERIFY(!w_->functionsList()->isEnabled());
        QCOMPARE(w_->functionsList()->count(), 0);
    }

    void searchFooterKeys() {
        const fs::path file = modules_ / "mervo" / "libs" / "k.lua";
        writeText(file, "alpha = 1\r\nbeta = ALPHA\r\ngamma = 3\r\n");
        EditorPane* p = open(file);
        QsciScintilla* ed = p->editor();
        ed->setFocus();
        ed->setCursorPosition(0, 0);

        // F3 with an empty field goes to the field; Enter there finds (any case) and wraps.
        QTest::keyClick(ed, Qt::Key_F3);
        QCOMPARE(QApplication::focusWidget(), p->searchField());
        QTest::keyClicks(p->searchField(), "alpha");
        QTest::keyClick(p->searchField(), Qt::Key_Return);
        int line = 0, index = 0;
        ed->getCursorPosition(&line, &index);
        QCOMPARE(line, 0);
        QTest::keyClick(p->searchField(), Qt::Key_F3);
        ed->getCursorPosition(&line, &index);
        QCOMPARE(line, 1);
        QTest::keyClick(p->searchField(), Qt::Key_F3);
        ed->getCursorPosition(&line, &index);
        QCOMPARE(line, 0);

        // Not found: the marker, hidden by the next edit of the field.
        p->searchField()->setText("delta");
        QTest::keyClick(p->searchField(), Qt::Key_F3);
        QVERIFY(p->notFoundMarker()->isVisibleTo(p));
        QTest::keyClick(p->searchField(), Qt::Key_Backspace);
        QVERIFY(!p->notFoundMarker()->isVisibleTo(p));

        // Esc goes back to the pane; F4 there with an empty replace field goes to it.
        p->searchField()->setText("alpha");
        QTest::keyClick(p->searchField(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ed));
        QTest::keyClick(ed, Qt::Key_F4);
        QCOMPARE(QApplication::focusWidget(), p->replaceField());
        QTest::keyClicks(p->replaceField(), "omega");
        ed->setCursorPosition(2, 0);
        QTest::keyClick(p->replaceField(), Qt::Key_Return);
        QCOMPARE(ed->text(), QString("alpha = 1\r\nbeta = omega\r\ngamma = 3\r\n"));
        p->replaceAllBox()->setChecked(true);
        p->searchField()->setText("a");
        p->replaceField()->setText("A");
        ed->setCursorPosition(0, 0);
        // With Replace all checked, F4 changes every "a" in the text.
        QTest::keyClick(p->replaceField(), Qt::Key_F4);
        QCOMPARE(ed->text(), QString("AlphA = 1\r\nbetA = omegA\r\ngAmmA = 3\r\n"));

        // Ctrl+F with an empty field takes the selection; F3 outside the pane and fields acts
        // as in the pane.
        p->searchField()->clear();
        ed->setSelection(2, 0, 2, 5);
        ed->setFocus();
        QTest::keyClick(ed, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(p->searchField()->text(), QString("gAmmA"));
        QCOMPARE(QApplication::focusWidget(), p->searchField());
        ed->setCursorPosition(0, 0);
        w_->functionsList()->setFocus();
        QTest::keyClick(w_->functionsList(), Qt::Key_F3);
        ed->getCursorPosition(&line, &index);
        QCOMPARE(line, 2);
    }

    void templatesPlaceTheCaret() {
        const fs::path file = modules_ / "mervo" / "libs" / "t.lua";
        writeText(file, "x = 1\r\n");
        EditorPane* p = open(file);
        QsciScintilla* ed = p->editor();
        // The caret sits at index 5, the end of "x = 1".
        ed->setCursorPosition(0, 5);
        w_->insertTemplate("DspShow");
        QCOMPARE(ed->text(0), QString("x = 1DspShow (\"\", \"\")\r\n"));
        int line = 0, index = 0;
        ed->getCursorPosition(&line, &index);
        // "DspShow (\"" has 10 characters, so the caret lands just after the first opening quote.
        QCOMPARE(index, 5 + 10);

        ed->setCursorPosition(1, 0);
        w_->insertTemplate("Function");
        ed->getCursorPosition(&line, &index);
        QCOMPARE(line, 1);
        QCOMPARE(index, 9);
        QCOMPARE(ed->text(1), QString("function  ()\r\n"));
        QCOMPARE(ed->text(3), QString("end\r\n"));
    }

    // Not a test: the README's picture, made under Xvfb with MERVO_EDITOR_SCREENSHOT=file.
    void screenshot() {
        const QByteArray target = qgetenv("MERVO_EDITOR_SCREENSHOT");
        // An empty variable skips the method, so ordinary runs never write a picture.
        if (target.isEmpty())
            QSKIP("MERVO_EDITOR_SCREENSHOT not set");
        EditorPane* p = open(actionsFile());
        p->editor()->setCursorPosition(9, 0);
        type(p, "function MCP_HDG_reset ()\r\n    ipc.control(65879, 0\r\nend\r\n\r\n");
        checkNow(p);
        w_->resize(1000, 700);
        p->editor()->setFirstVisibleLine(0);
        // The short wait lets the window paint before it is grabbed.
        QTest::qWait(200);
        QVERIFY(w_->grab().save(QString::fromLocal8Bit(target)));
    }
};

MERVO_UI_TEST(EditorWindowTest)
#include "editor_window_test.moc"
