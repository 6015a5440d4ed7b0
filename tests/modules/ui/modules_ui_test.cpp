/*
 * Drives the smaller module widgets as a user would: the sim-control picker, the macro picker, the
 * hot-key recorder, rendering of the action-menu data tree, and the module bar following the
 * loaded aircraft. Unlike the dialog tests, every function here shares one temporary copy of the
 * demo Modules folder, made once in initTestCase and pointed to by the global program folders. The
 * global current-module selection is reset before the first test and after the last. The module
 * bar test changes that selection and the shared action menu as it runs. Key naming is checked
 * both through keyTextOf with synthetic native codes for each platform and through a real event
 * sent to the field.
 */
#include "modules/ui/action_menu_view.h"
#include "modules/ui/input_dialog.h"
#include "modules/ui/macros_window.h"
#include "modules/ui/module_bar.h"
#include "modules/ui/sim_controls_window.h"
#include "state/current_module.h"
#include "state/folders.h"

#include "support/qt/ui_test.h"
#include "util/text.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <filesystem>

using namespace mervo;
namespace fs = std::filesystem;

namespace {

// Collects the row texts in order, so a whole list can be compared in one step.
QStringList texts(const QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

} // namespace

class ModulesUiTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once for the whole class, so every test reads the same copied modules.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        const fs::path demo = MERVO_SHARE_DIR "/demo/Prepar3D v5/Modules";
        modules_ = fs::path(dir_.path().toStdString()) / "Modules";
        fs::copy(demo, modules_, fs::copy_options::recursive);
        programFolders() = Folders::build(modules_);
        currentModule() = ModuleSelection{};
    }
    // Clears the global selection that the module bar test left behind.
    void cleanupTestCase() { currentModule() = ModuleSelection{}; }

    void controlPickerFiltersAndReturnsControl() {
        SimControlsWindow w;
        // The first list is in name order with rows of the form "NAME =number"; the second is in
        // number order with rows of the form "number NAME".
        w.setLists(
            {"AP_HDG_HOLD =65725", "HEADING_BUG_SET =65879", "AP_PANEL_HEADING_SET =66087",
             "AP_HDG_HOLD_ON =65722", "A_VERY_LONG_CONTROL_NAME_X =66999"},
            {"65725 AP_HDG_HOLD", "65722 AP_HDG_HOLD_ON", "66999 A_VERY_LONG_CONTROL_NAME_X"});
        w.show();
        QCOMPARE(w.list()->count(), 5);
        // OK stays disabled until a row is selected.
        QVERIFY(!w.okButton()->isEnabled());
        QTest::keyClicks(w.filterField(), "ap*hdg#set");
        // Of the five rows only the two AP_HDG_HOLD entries pass; HEADING_BUG_SET and
        // AP_PANEL_HEADING_SET are both filtered out.
        QCOMPARE(texts(w.list()), (QStringList{"AP_HDG_HOLD =65725", "AP_HDG_HOLD_ON =65722"}));
        w.list()->setCurrentRow(1);
        QVERIFY(w.okButton()->isEnabled());
        // The result is parsed from the selected row: "AP_HDG_HOLD_ON =65722" gives the name
        // before " =" and the number after it.
        QCOMPARE(w.result().name, std::string("AP_HDG_HOLD_ON"));
        QCOMPARE(w.result().number, std::string("65722"));

        w.parameterField()->selectAll();
        // Each typed key is checked on its own: the letter is refused, so "12a.5" leaves "12.5".
        QTest::keyClicks(w.parameterField(), "12a.5");
        QCOMPARE(w.parameterField()->text(), QString("12.5"));
        QCOMPARE(w.result().parameter, std::string("12.5"));
        w.parameterField()->setText("1-2"); // pasted whole
        // Pasted text that is not a number as a whole is replaced by "0" rather than filtered
        // character by character.
        QCOMPARE(w.parameterField()->text(), QString("0"));
        w.parameterField()->setText("-");
        // A lone minus sign is kept as the start of a negative number.
        QCOMPARE(w.parameterField()->text(), QString("-"));

        // Switching to number order changes the list shown, but the filter and the parsed result
        // still work on it.
        w.byNumberButton()->setChecked(true);
        w.filterField()->clear();
        QTest::keyClicks(w.filterField(), "long");
        QCOMPARE(w.list()->count(), 1);
        w.list()->setCurrentRow(0);
        QCOMPARE(w.result().name, std::string("A_VERY_LONG_CONTROL_NAME_X"));
        QCOMPARE(w.result().number, std::string("66999"));
    }

    void macroPickerListsFilesAndMacros() {
        MacrosWindow w;
        w.setFolder(modules_);
        w.show();
        // Macro files are listed with a two-space indent, and the first file is selected on its
        // own.
        QCOMPARE(texts(w.fileList()), (QStringList{"  A320", "  B737"}));
        QCOMPARE(w.fileList()->currentRow(), 0);
        QCOMPARE(texts(w.macroList()),
                 (QStringList{"  FCU AP1", "  FCU APPR", "  FCU LOC", "  Seat_belts"}));
        QVERIFY(!w.okButton()->isEnabled());
        w.macroList()->setCurrentRow(3);
        QVERIFY(w.okButton()->isEnabled());
        // The command joins the file name and the macro name with ": ".
        QCOMPARE(w.command(), std::string("A320: Seat_belts"));
        w.fileList()->setCurrentRow(1);
        QCOMPARE(w.macroList()->count(), 5);
        // Choosing another file clears the macro selection, so the command is empty until a B737
        // macro is picked.
        QVERIFY(w.command().empty());
    }

    void keyRecorder() {
        InputDialog d;
        QCOMPARE(d.windowTitle(), QString("Input"));
        d.showKeyPage();
        // The field starts with a preset key before anything has been pressed.
        QCOMPARE(d.hotKeyField()->text(), QString("Shift+A"));
        // The keypad modifier adds a "Num" prefix to the digit.
        QTest::keyClick(d.hotKeyField(), Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(d.hotKeyField()->keyText(), std::string("Ctrl+Num5"));
        QTest::keyClick(d.hotKeyField(), Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(d.hotKeyField()->keyText(), std::string("Shift+Ctrl+F10"));
        QTest::keyClick(d.hotKeyField(), Qt::Key_PageDown, Qt::AltModifier);
        QCOMPARE(d.hotKeyField()->keyText(), std::string("Alt+PgDn"));
        QTest::keyClick(d.hotKeyField(), Qt::Key_Tab);
        QCOMPARE(d.hotKeyField()->keyText(), std::string("Tab"));
        // A modifier alone records nothing.
        QTest::keyClick(d.hotKeyField(), Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(d.hotKeyField()->keyText(), std::string("Tab"));
    }

    // Key events as Qt delivers them: on X11 the xkb key code (PC scan code + 8) and the
    // keysym of the typed symbol, on Windows the PC scan code and the virtual-key code.
    void keyRecorderNamesTheKeyNotTheShiftedSymbol() {
        const auto S = Qt::ShiftModifier;
        const auto none = Qt::NoModifier;
        struct Case {
            const char* what;
            ScanCodeSet set;
            int key;
            Qt::KeyboardModifiers mods;
            quint32 scan, vk;
            const char* text;
            std::string expected;
        } cases[] = {
            {"US Shift+1", ScanCodeSet::Xkb, Qt::Key_Exclam, S, 10, 0x21, "!", "Shift+1"},
            {"US Shift+3", ScanCodeSet::Xkb, Qt::Key_NumberSign, S, 12, 0x23, "#", "Shift+3"},
            {"AZERTY 1", ScanCodeSet::Xkb, Qt::Key_Ampersand, none, 10, 0x26, "&", "1"},
            {"AZERTY Shift+1", ScanCodeSet::Xkb, Qt::Key_1, S, 10, 0x31, "1", "Shift+1"},
            {"AZERTY A", ScanCodeSet::Xkb, Qt::Key_A, none, 24, 0x61, "a", "A"},
            {"Russian A position", ScanCodeSet::Xkb, 0x424, none, 38, 0x6c6, "\u0444", "A"},
            {"US Shift+=", ScanCodeSet::Xkb, Qt::Key_Plus, S, 21, 0x2b, "+", "Shift+="},
            {"German Shift+sz", ScanCodeSet::Xkb, Qt::Key_Question, S, 20, 0x3f, "?", "Shift+-"},
            {"keypad 5", ScanCodeSet::Xkb, Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, 84,
             0xffb5, "5", "Ctrl+Num5"},
            {"F10", ScanCodeSet::Xkb, Qt::Key_F10, S | Qt::ControlModifier, 76, 0xffc7, "",
             "Shift+Ctrl+F10"},
            {"Win US Shift+1", ScanCodeSet::Windows, Qt::Key_Exclam, S, 0x02, 0x31, "!", "Shift+1"},
            {"Win UK Shift+3", ScanCodeSet::Windows, Qt::Key_sterling, S, 0x04, 0x33, "\u00a3",
             "Shift+3"},
            {"Win AZERTY A", ScanCodeSet::Windows, Qt::Key_A, none, 0x10, 0x41, "a", "A"},
            {"Win Russian", ScanCodeSet::Windows, 0x410, S, 0x21, 0x46, "\u0410", "Shift+F"},
            {"Win Shift+/", ScanCodeSet::Windows, Qt::Key_Question, S, 0x35, 0xBF, "?", "Shift+/"},
            {"Win keypad 5", ScanCodeSet::Windows, Qt::Key_5, Qt::KeypadModifier, 0x4C, 0x65, "5",
             "Num5"},
            {"Win Alt+PgDn", ScanCodeSet::Windows, Qt::Key_PageDown, Qt::AltModifier, 0xE051, 0x22,
             "", "Alt+PgDn"},
        };
        // Each case builds a native event and checks that the name is the key's rather than the
        // typed symbol's; for example "!" typed with Shift on a US layout is recorded as
        // "Shift+1".
        for (const auto& c : cases) {
            // The arguments are type, key, modifiers, native scan code, native virtual key, native
            // modifiers and text.
            QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.scan, c.vk, 0, QString(c.text));
            const std::string got = keyTextOf(e, c.set);
            // A failure names the case and the text actually produced.
            QVERIFY2(got == c.expected, (std::string(c.what) + ": " + got).c_str());
        }

        // The field records what the system's own event says.
        InputDialog d;
        d.showKeyPage();
        // The scan code is chosen for the running platform's code set, so the same "#" press
        // yields "Shift+3" on both.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_NumberSign, Qt::ShiftModifier,
                        nativeScanCodeSet() == ScanCodeSet::Xkb ? 12 : 0x04, 0x23, 0, "#");
        // sendEvent delivers the event straight to the field, without going through focus or the
        // window system.
        QApplication::sendEvent(d.hotKeyField(), &press);
        QCOMPARE(d.hotKeyField()->keyText(), std::string("Shift+3"));
        QCOMPARE(d.hotKeyField()->text(), QString("Shift+3"));
    }

    void menuRendersTheDataTree() {
        ActionMenu data;
        MenuEntry sub;
        sub.kind = MenuEntry::Kind::Submenu;
        sub.caption = "LIB: Lights";
        // Giving the submenu an icon lets the check below see that the icon reached the rendered
        // action.
        sub.icon = 2;
        sub.children.push_back({MenuEntry::Kind::Item,
                                "Edit library",
                                10,
                                true,
                                MenuEntry::Role::EditFile,
                                "/x/lib-lights.lua",
                                {}});
        // A separator in the data must turn into a real separator action.
        sub.children.push_back(MenuEntry::separator());
        sub.children.push_back({MenuEntry::Kind::Item,
                                "Rock & roll",
                                -1,
                                true,
                                MenuEntry::Role::Function,
                                "Rock & roll",
                                {}});
        data.entries.push_back(sub);
        // This entry is disabled in the data and must render disabled.
        data.entries.push_back({MenuEntry::Kind::Item,
                                "Remove assignment",
                                0,
                                false,
                                MenuEntry::Role::Remove,
                                "empty",
                                {}});
        QMenu menu;
        std::string clicked;
        // The callback gets the clicked entry; the test keeps only its payload.
        renderActionMenu(data, &menu, [&](const MenuEntry& e) { clicked = e.payload; });
        const auto actions = menu.actions();
        QCOMPARE(actions.size(), 2);
        QVERIFY(actions[0]->menu());
        QVERIFY(!actions[0]->icon().isNull());
        QVERIFY(!actions[1]->isEnabled());
        const auto inner = actions[0]->menu()->actions();
        QCOMPARE(inner.size(), 3);
        // For an edit-file entry the payload path becomes the tooltip.
        QCOMPARE(inner[0]->toolTip(), QString("/x/lib-lights.lua"));
        QVERIFY(inner[1]->isSeparator());
        // The ampersand is doubled, so Qt shows it literally instead of taking it as a shortcut
        // marker.
        QCOMPARE(inner[2]->text(), QString("Rock && roll")); // no accelerator
        inner[2]->trigger();
        // Triggering passes back the payload with its single, unescaped ampersand.
        QCOMPARE(clicked, std::string("Rock & roll"));
    }

    void moduleBarFollowsTheLoadedAircraft() {
        // A stale name proves that initialise clears the selection instead of keeping it.
        currentModule().moduleName = "left over"; // a fill starts from the placeholder
        ModuleBar bar;
        QString changed;
        // Records the last name announced, so the checks can tell when the signal fired.
        connect(&bar, &ModuleBar::moduleChanged, [&](const QString& m) { changed = m; });
        bar.initialise();
        QCOMPARE(currentModule().moduleName, std::string());
        // An empty aircraft path announces nothing and leaves the placeholder selected.
        bar.followAircraft("");
        QCOMPARE(changed, QString());
        // After initialise the user library file exists in the libs folder.
        QVERIFY(fs::exists(programFolders().libsFolder / "lib-user.lua"));
        QCOMPARE(bar.selector()->itemText(0), QString("  -- Aircrafts --"));
        QCOMPARE(bar.selector()->itemText(1), QString("  * FSX Default"));
        QCOMPARE(bar.selector()->currentIndex(), 0);
        // Module details stay hidden while only the placeholder is selected.
        QVERIFY(bar.moduleInfo()->isHidden());

        // A Windows-style path is matched by its aircraft folder to the Boeing 737-800 module.
        bar.followAircraft("C:\\Prepar3D v5\\SimObjects\\Airplanes\\Boeing 737-800 Demo\\b738.air");
        QCOMPARE(bar.selector()->currentText(), QString("  Boeing 737-800"));
        QCOMPARE(changed, QString("Boeing 737-800"));
        QVERIFY(!bar.moduleInfo()->isHidden());
        // A long header is cut to fit with "..." and kept in full in the tooltip.
        QCOMPARE(bar.headerLabel(0)->text(), QString("MERVO team and the friends of ..."));
        QCOMPARE(bar.headerLabel(0)->toolTip(),
                 QString("MERVO team and the friends of the Boeing 737 simulator community"));
        QCOMPARE(bar.headerLabel(1)->text(), QString("v2.1.4"));
        QVERIFY(bar.listFunctionsLabel()->isEnabled());
        QVERIFY(bar.editModuleButton()->isEnabled());

        // The shared menu now holds the module's and the user's functions and every library.
        const ActionMenu& menu = actionMenuHub().data();
        QVERIFY(menu.find("Boeing 737-800 Module functions"));
        QVERIFY(menu.find("Boeing 737-800 User functions"));
        QVERIFY(menu.find("LIB: User functions"));
        QVERIFY(menu.find("MCP HDG incfast"));
        QVERIFY(actionMenuHub().pmMain()->actions().size() > 10);

        // Locked: frame shown, selector disabled; unlocked again by a second click.
        bar.syncClick();
        QVERIFY(currentModule().sync);
        QVERIFY(!bar.selector()->isEnabled());
        QVERIFY(bar.syncButton()->isChecked());
        bar.syncClick();
        QVERIFY(!currentModule().sync);
        QVERIFY(bar.selector()->isEnabled());

        // A different aircraft with no module of its own: the fallback.
        bar.followAircraft("C:\\Prepar3D v5\\SimObjects\\Airplanes\\Cessna 172 Demo\\c.air");
        QCOMPARE(bar.selector()->currentText(), QString("  * FSX Default"));
        QVERIFY(!bar.listFunctionsLabel()->isEnabled());
        QCOMPARE(changed, QString("FSX Default"));
    }

private:
    // A single temporary folder lives as long as the test object and is shared by every test.
    QTemporaryDir dir_;
    fs::path modules_;
};

MERVO_UI_TEST(ModulesUiTest)
#include "modules_ui_test.moc"
