// The module dialog as the user drives it: creating, renaming, re-targeting and deleting
// modules in a copy of the demo installation, and the module bar that opens it.
#include "editor/ui/editor_pane.h"
#include "editor/ui/editor_window.h"
#include "modules/ident.h"
#include "modules/module_dialog_rules.h"
#include "modules/ui/module_bar.h"
#include "modules/ui/new_module_dialog.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "state/ui/app_windows.h"

#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"
#include "util/text.h"
#include "util/ui/qt_text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace mervo;
namespace fs = std::filesystem;

namespace {

// Root of the demo installation; tests copy its Modules folder into a temporary directory and only
// read its simulator tree, so the demo itself is never written to.
const fs::path kDemo = MERVO_SHARE_DIR "/demo";

// Reads the whole file in binary mode, so CRLF endings and any bytes compare exactly; a file that
// cannot be opened yields an empty string.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Collects the row texts in display order, so a whole filtered list can be checked with one
// QCOMPARE.
QStringList texts(const QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// Reads the dynamic "blocking" property the dialog sets on a widget; an unset property converts to
// false, so an unmarked widget counts as not blocking.
bool blocking(const QWidget* w) {
    return w->property("blocking").toBool();
}

// The demo's simulator with the Cessna loaded, add-on packages included.
AircraftPoolSources demoSources() {
    // Only the fields the pool needs are set; the settings roots hold one demo folder and two
    // empty slots.
    AircraftPoolSources s;
    s.aircraftPath =
        (kDemo / "Prepar3D v5/SimObjects/Airplanes/Cessna 172 Demo/aircraft.cfg").string();
    s.versionText = "5.2";
    s.settingsRoots = {kDemo / "Settings/Roaming", std::nullopt, std::nullopt};
    return s;
}

} // namespace

// Each test function gets a fresh temporary copy of the demo modules and a fresh dialog, because
// init and cleanup run around every test rather than once per class.
class ModuleDialogUiTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Replacing the previous QTemporaryDir deletes its folder, so one test's created, renamed
        // or deleted modules never reach the next test.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        modules_ = fs::path(dir_->path().toStdString()) / "Modules";
        // The recursive copy needs a destination that does not exist yet, which each new temporary
        // directory guarantees.
        fs::copy(kDemo / "Prepar3D v5/Modules", modules_, fs::copy_options::recursive);
        // Every module, template and config path the dialog uses is derived from the copied
        // folder, so all writes stay inside the temporary directory.
        programFolders() = Folders::build(modules_);
        currentModule() = ModuleSelection{};
        dialog_ = std::make_unique<NewModuleDialog>();
        // The pool is supplied as a callable, which lets a single test swap in its own simulator
        // tree.
        dialog_->setPoolSources(demoSources);
        opened_.clear();
        // Files the dialog would open in the editor are recorded here instead, so tests can check
        // which file was handed over.
        dialog_->setOpenInEditor([this](const std::string& f) { opened_.push_back(f); });
        // Registering the dialog makes ModuleBar open this same instance, which is what lets the
        // timer lambdas below reach it through dialog_.
        appWindows().newModule = dialog_.get();
    }
    void cleanup() {
        // The global pointer is cleared before the dialog is destroyed, so it never points at a
        // freed dialog.
        appWindows().newModule = nullptr;
        dialog_.reset();
        currentModule() = ModuleSelection{};
    }

    void createFromTemplate() {
        NewModuleDialog& d = *dialog_;
        // The entries follow the selector's form, with a two-space indent on each real module
        // name, as the module bar's texts show.
        d.prepareCreate({kSelectorPlaceholder, kSelectorFallback, "  Boeing 737-800"});
        d.show();
        QCOMPARE(d.windowTitle(), QString("New aircraft module"));
        QCOMPARE(d.createButton()->text(), QString("Create"));
        QVERIFY(!d.deleteButton()->isEnabled());
        // Create starts disabled because neither a name nor a pattern has been given yet.
        QVERIFY(!d.createButton()->isEnabled());
        QVERIFY(d.existingList()->isEnabled());
        // The empty pattern shows the whole pool: SimObjects and add-on aircraft.
        QCOMPARE(d.folderList()->count(), 9);
        // The empty pattern is already marked as blocking before the user types anything.
        QVERIFY(blocking(d.patternField()));

        // The list click gives the empty name and the pattern the folder name.
        auto* dc3 = d.folderList()->findItems("Douglas DC-3 Vintage Demo", Qt::MatchExactly).at(0);
        // Emitting the signal directly reproduces a click without depending on item geometry.
        d.folderList()->itemClicked(dc3);
        QCOMPARE(d.nameField()->text(), QString("Douglas DC-3 Vintage Demo"));
        QCOMPARE(texts(d.folderList()), QStringList{"Douglas DC-3 Vintage Demo"});
        QVERIFY(d.createButton()->isEnabled());

        d.nameField()->clear();
        // Eleven keys are typed but the colon is rejected, leaving the ten characters of "Cessna
        // 172"; the cursor at 10 shows that the filter left the caret at the end.
        QTest::keyClicks(d.nameField(), "Cess:na 172");
        QCOMPARE(d.nameField()->text(), QString("Cessna 172"));
        QCOMPARE(d.nameField()->cursorPosition(), 10);
        d.patternField()->clear();
        // Without a pattern Create turns off again, even though the name is valid.
        QVERIFY(!d.createButton()->isEnabled());
        // The lower-case pattern matches the capitalised folder name, narrowing the nine pool
        // entries down to one.
        QTest::keyClicks(d.patternField(), "cessna");
        QCOMPARE(texts(d.folderList()), QStringList{"Cessna 172 Demo"});
        QVERIFY(!blocking(d.nameField()) && !blocking(d.patternField()));
        QVERIFY(d.createButton()->isEnabled());
        QVERIFY(d.editUserButton()->isEnabled());

        QTest::mouseClick(d.createButton(), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(d.created());
        const Folders& f = programFolders();
        // The new module's actions file is a byte-for-byte copy of the aircraft template.
        QCOMPARE(readAll(f.modulesFolder / "Cessna 172/actions.lua"),
                 readAll(f.templatesFolder / "aircraft/actions.lua"));
        QVERIFY(fs::exists(f.modulesFolder / "Cessna 172/readme.txt"));
        QCOMPARE(readIdentPattern(f.modulesFolder / "Cessna 172/ident.lua"), std::string("cessna"));
        QVERIFY(fs::exists(f.modulesFolder / "Cessna 172/user.lua"));
        // Creating a module also creates its user config, in a folder of the same name under the
        // aircraft config folder.
        QVERIFY(fs::exists(f.aircraftConfigFolder / "Cessna 172/config-user.lua"));
    }

    void createCopiesAnExistingModule() {
        NewModuleDialog& d = *dialog_;
        d.prepareCreate({kSelectorPlaceholder, kSelectorFallback, "  Boeing 737-800"});
        d.show();
        QTest::keyClicks(d.nameField(), "Boeing Cargo");
        QTest::keyClicks(d.patternField(), "737*cargo");
        QVERIFY(d.createButton()->isEnabled());
        // Existing, then Template, then Existing again shows that the existing-module list is
        // enabled only while its radio button is checked.
        d.existingButton()->setChecked(true);
        d.templateButton()->setChecked(true);
        QVERIFY(!d.existingList()->isEnabled());
        d.existingButton()->setChecked(true);
        QVERIFY(d.existingList()->isEnabled());
        QVERIFY(blocking(d.existingList()));
        // Choosing to copy an existing module blocks Create until a source module has been picked,
        // even with a valid name and pattern.
        QVERIFY(!d.createButton()->isEnabled());
        // Index 2 selects the Boeing 737-800 entry, as the copied files compared below show.
        d.existingList()->setCurrentIndex(2);
        QVERIFY(d.createButton()->isEnabled());
        QTest::mouseClick(d.createButton(), Qt::LeftButton);
        const Folders& f = programFolders();
        QCOMPARE(readAll(f.modulesFolder / "Boeing Cargo/actions.lua"),
                 readAll(f.modulesFolder / "Boeing 737-800/actions.lua"));
        QCOMPARE(readAll(f.modulesFolder / "Boeing Cargo/readme.txt"),
                 readAll(f.modulesFolder / "Boeing 737-800/readme.txt"));
    }

    void existingFolderAndHostileInputBlockCreate() {
        NewModuleDialog& d = *dialog_;
        d.prepareCreate({kSelectorPlaceholder});
        d.show();
        QTest::keyClicks(d.patternField(), "boeing");
        QTest::keyClicks(d.nameField(), "Boeing 737-800");
        // Typing the name of a folder that already exists is enough to show the error, without any
        // click on Create.
        QVERIFY(d.errorLabel()->isVisible());
        QCOMPARE(d.errorLabel()->text(), QString("Folder already exists..."));
        QVERIFY(blocking(d.nameField()));
        QVERIFY(!d.createButton()->isEnabled());
        // Typed names: what the field keeps, and whether it may be created.
        struct Case {
            const char* typed;
            const char* shown;
            bool createEnabled;
        } cases[] = {
            {"..", "..", false},      {"..\\..", "....", false}, {"C:\\Windows", "CWindows", true},
            {"/tmp/x", "tmpx", true}, {"CON", "CON", false},     {"a|b?*", "ab", true},
        };
        // Each case clears the field and types again. For example, "..\.." loses both backslashes
        // and shows "...." but stays blocked, "C:\Windows" loses the colon and backslash and
        // becomes the allowed "CWindows", and "CON" is kept as typed but refused.
        for (const auto& c : cases) {
            d.nameField()->clear();
            QTest::keyClicks(d.nameField(), c.typed);
            QCOMPARE(d.nameField()->text(), QString(c.shown));
            QVERIFY2(d.createButton()->isEnabled() == c.createEnabled, c.typed);
        }
        // setText skips the keystroke filter but still runs validation, which re-enables Create
        // for a plain name.
        d.nameField()->setText("Fine");
        QVERIFY(d.createButton()->isEnabled());
        // A non-ASCII character in the pattern shows the note and blocks Create, while the name
        // alone would allow it.
        d.patternField()->setText(QString::fromUtf8("boeing caf\xC3\xA9"));
        QVERIFY(d.patternNote()->isVisible());
        QVERIFY(!d.createButton()->isEnabled());
    }

    void quotesAndBackslashesInThePatternAreKeptExactly() {
#ifdef _WIN32
        QSKIP("Windows folder names cannot hold a quote, and a backslash separates folders");
#endif
        // A folder name with a quote and a backslash, as an add-on may name one.
        const fs::path sim = fs::path(dir_->path().toStdString()) / "sim";
        // The quote and backslash are literal characters in a single folder name, which only
        // non-Windows file systems allow.
        fs::create_directories(sim / "SimObjects/Airplanes/Say \"Hi\" \\ Jet");
        fs::create_directories(sim / "SimObjects/Rotorcraft");
        // The replacement pool sets only the aircraft path, so the folder list is built from this
        // tree alone.
        dialog_->setPoolSources([sim] {
            AircraftPoolSources s;
            s.aircraftPath = (sim / "SimObjects/Airplanes/Say \"Hi\" \\ Jet/a.air").string();
            return s;
        });
        NewModuleDialog& d = *dialog_;
        const std::string pattern = "say \"hi\" \\ jet";
        d.prepareCreate({kSelectorPlaceholder});
        d.show();
        d.nameField()->setText("Quoted");
        d.patternField()->setText(QString::fromStdString(pattern));
        // The pattern, with its quote and backslash, must match exactly the one folder that was
        // made.
        QCOMPARE(d.folderList()->count(), 1);
        QTest::mouseClick(d.createButton(), Qt::LeftButton);
        const fs::path ident = programFolders().modulesFolder / "Quoted/ident.lua";
        // What Lua itself reads from such a file is shown by the rules' tests.
        QCOMPARE(readIdentPattern(ident), pattern);
        // Both readers of ident.lua must return the pattern unchanged, so nothing was escaped
        // twice or dropped on the way.
        QCOMPARE(readIdentEditPattern(ident), pattern);
    }

    void editActionsRenamesBothFoldersAndReselects() {
        ModuleBar bar;
        bar.initialise();
        bar.selectModule("Beech King Air 350");
        QCOMPARE(currentModule().moduleName, std::string("Beech King Air 350"));
        const Folders& f = programFolders();
        // The demo already holds a user config for this module, so the rename has two folders to
        // move.
        QVERIFY(fs::exists(f.aircraftConfigFolder / "Beech King Air 350/config-user.lua"));
        // ScriptedDialogs records every question asked while it exists; an empty record proves the
        // rename asked nothing.
        test::ScriptedDialogs answers;
        // A zero-delay timer runs once the modal dialog's event loop has started, because
        // openEditModuleDialog does not return until the dialog closes.
        QTimer::singleShot(0, this, [this] {
            // A failed check must not leave the modal dialog waiting.
            const auto close = qScopeGuard([this] {
                if (dialog_->isVisible())
                    dialog_->reject();
            });
            QCOMPARE(dialog_->windowTitle(), QString("Edit aircraft module"));
            QCOMPARE(dialog_->createButton()->text(), QString("Edit Actions"));
            QVERIFY(dialog_->deleteButton()->isEnabled());
            // In edit mode the dialog cannot switch the module to a template.
            QVERIFY(!dialog_->templateButton()->isEnabled());
            QCOMPARE(dialog_->patternField()->text(), QString("king air"));
            dialog_->nameField()->setText("King Air B350");
            QTest::mouseClick(dialog_->createButton(), Qt::LeftButton);
        });
        // The call blocks here until the queued lambda's click closes the dialog.
        bar.openEditModuleDialog("Beech King Air 350", "king air");
        QVERIFY(answers.asked.empty());
        QVERIFY(fs::exists(f.modulesFolder / "King Air B350/actions.lua"));
        QVERIFY(fs::exists(f.aircraftConfigFolder / "King Air B350/config-user.lua"));
        QVERIFY(!fs::exists(f.modulesFolder / "Beech King Air 350"));
        QVERIFY(!fs::exists(f.aircraftConfigFolder / "Beech King Air 350"));
        // The selector now shows the new name in its indented form, so the bar was refilled and
        // reselected.
        QCOMPARE(bar.selector()->currentText(), QString("  King Air B350"));
        QCOMPARE(currentModule().moduleName, std::string("King Air B350"));
        QVERIFY(currentModule().sync);
        // As paths: Windows names may mix the two separators.
        QCOMPARE(opened_.size(), size_t(1));
        // Compared as paths rather than strings, so a mix of separators in the reported name still
        // matches.
        QVERIFY2(text::utf8ToPath(opened_[0]) == f.modulesFolder / "King Air B350/actions.lua",
                 opened_[0].c_str());
    }

    void renameTakesTheModulesOpenEditorTabsAlong() {
        const Folders& f = programFolders();
        EditorWindow editor;
        // The dialog finds open tabs through the registered editor; the scope guard detaches it
        // even when a check fails.
        appWindows().editor = &editor;
        const auto detach = qScopeGuard([] { appWindows().editor = nullptr; });
        const fs::path folder = f.modulesFolder / "Beech King Air 350";
        const fs::path configUser =
            f.aircraftConfigFolder / "Beech King Air 350" / "config-user.lua";
        fs::create_directories(configUser.parent_path());
        // A user config is written with CRLF so the second tab has a real file to follow.
        std::ofstream(configUser, std::ios::binary) << "-- user\r\n";
        editor.openFile(qs(text::pathToUtf8(folder / "actions.lua")));
        editor.openFile(qs(text::pathToUtf8(configUser)));
        // The window holds one tab before these two are opened, so the actions file sits at index
        // 1 and the config at index 2.
        QCOMPARE(editor.tabCount(), 3);
        EditorPane* actions = editor.pane(1);
        QVERIFY(actions);
        // An unsaved edit, which the rename must carry over rather than drop or write to the old
        // path.
        actions->editor()->insert("-- mine\r\n");
        QVERIFY(actions->modified);

        test::ScriptedDialogs answers;
        NewModuleDialog& d = *dialog_;
        d.prepareEdit("Beech King Air 350", "king air");
        d.show();
        d.nameField()->setText("King Air B350");
        QTest::mouseClick(d.createButton(), Qt::LeftButton);
        QVERIFY(answers.asked.empty());

        // The pane stores the canonical form of its path, so the expected path is made canonical
        // too.
        const fs::path moved = fs::canonical(f.modulesFolder / "King Air B350" / "actions.lua");
        QCOMPARE(actions->file(), moved);
        // The tab caption shows the module name, and it follows the rename.
        QCOMPARE(editor.tabs()->tabText(1), QString("King Air B350"));
        QCOMPARE(editor.pane(2)->file(),
                 fs::canonical(f.aircraftConfigFolder / "King Air B350" / "config-user.lua"));
        // The unsaved edit came along and saves into the renamed module.
        QVERIFY(actions->modified);
        editor.tabs()->setCurrentIndex(1);
        QVERIFY(editor.save(false));
        // The edit was inserted at the start of the file, so the saved file begins with it at its
        // new location.
        QVERIFY(readAll(moved).starts_with("-- mine\r\n"));
        QVERIFY(!fs::exists(folder));
    }

    void renameThatCannotFinishKeepsTheModuleWhole() {
        const Folders& f = programFolders();
        fs::create_directories(f.aircraftConfigFolder / "Boeing 737-800");
        // An existing "Taken" config folder with content means the config half of the rename
        // cannot be completed.
        fs::create_directories(f.aircraftConfigFolder / "Taken/keep");
        test::ScriptedDialogs answers;
        NewModuleDialog& d = *dialog_;
        d.prepareEdit("Boeing 737-800", "boeing 737*800#cargo");
        d.show();
        d.nameField()->setText("Taken");
        QTest::mouseClick(d.createButton(), Qt::LeftButton);
        // Exactly one message is shown, and it says the module keeps its old name.
        QCOMPARE(answers.asked.size(), size_t(1));
        QVERIFY(answers.asked[0].text.find("keeps its old name") != std::string::npos);
        QCOMPARE(d.moduleName(), std::string("Boeing 737-800"));
        QVERIFY(fs::exists(f.modulesFolder / "Boeing 737-800/actions.lua"));
        // No half-renamed module folder is left behind.
        QVERIFY(!fs::exists(f.modulesFolder / "Taken"));
    }

    void changedPatternIsSavedOnlyAfterItsQuestion() {
        const fs::path ident = programFolders().modulesFolder / "Boeing 737-800/ident.lua";
        const std::string before = readAll(ident);
        NewModuleDialog& d = *dialog_;
        struct Case {
            const char* what;
            DialogButton answer;
            bool viaCancel;
            std::string expected;
        } cases[] = {
            {"Cancel button: no question", ButtonOk, true, "boeing 737*800#cargo"},
            {"question answered Cancel", ButtonCancel, false, "boeing 737*800#cargo"},
            {"question answered OK", ButtonOk, false, "boeing 737"},
        };
        // Only the last case writes the file, so the first two can both expect the original
        // pattern; prepareEdit resets the dialog for each round.
        for (const auto& c : cases) {
            test::ScriptedDialogs answers;
            answers.answers = {c.answer};
            d.prepareEdit("Boeing 737-800", "boeing 737*800#cargo");
            d.show();
            // Just after prepareEdit the pattern counts as unchanged, so only the edit on the next
            // line sets the flag.
            QVERIFY(!d.patternChanged());
            d.patternField()->setText("boeing 737");
            QVERIFY(d.patternChanged());
            // Cancel closes the dialog without asking; Edit asks the scripted question and saves
            // only on OK.
            QTest::mouseClick(c.viaCancel ? d.cancelButton() : d.createButton(), Qt::LeftButton);
            QVERIFY2(!d.isVisible(), c.what);
            QCOMPARE(answers.asked.size(), size_t(c.viaCancel ? 0 : 1));
            if (!c.viaCancel)
                QCOMPARE(answers.asked[0].text,
                         std::string("Aircraft Search String changed?\r\n\r\nSave changes"));
            QCOMPARE(readIdentPattern(ident), c.expected);
        }
        // The file on disk did change in the end, so the reads above were not all served from an
        // unchanged file.
        QVERIFY(before != readAll(ident));
    }

    void deleteAsksThenRemovesTheModule() {
        ModuleBar bar;
        bar.initialise();
        bar.selectModule("Airbus A320neo");
        const Folders& f = programFolders();
        test::ScriptedDialogs answers;
        // Answers are used in order: the first delete is cancelled and the second is confirmed.
        answers.answers = {ButtonCancel, ButtonOk};
        QTimer::singleShot(0, this, [this] {
            // A failed check must not leave the modal dialog waiting.
            const auto close = qScopeGuard([this] {
                if (dialog_->isVisible())
                    dialog_->reject();
            });
            QTest::mouseClick(dialog_->deleteButton(), Qt::LeftButton);
            // After the cancelled question the dialog stays open, so the second click reaches the
            // same dialog.
            QVERIFY(dialog_->isVisible());
            QTest::mouseClick(dialog_->deleteButton(), Qt::LeftButton);
        });
        bar.openEditModuleDialog("Airbus A320neo", "a320neo");
        // Deletion ends the dialog with the Abort result instead of Accepted or Rejected.
        QCOMPARE(dialog_->result(), NewModuleDialog::Abort);
        QCOMPARE(answers.asked.size(), size_t(2));
        QCOMPARE(answers.asked[0].text,
                 std::string("Delete module?\r\nModule configs will be deleted too..."));
        QVERIFY(!fs::exists(f.modulesFolder / "Airbus A320neo"));
        // Its panel files go; joystick assignments stay for a module made again later.
        for (const char* name :
             {"config-mcp.lua", "config-mcp2.lua", "config-mcp2a.lua", "config-cdu2.lua"})
            QVERIFY(!fs::exists(f.aircraftConfigFolder / "Airbus A320neo" / name));
        // Other modules are untouched by the deletion.
        QVERIFY(fs::exists(f.modulesFolder / "Boeing 737-800/actions.lua"));
        // The selector falls back to the placeholder at index 0, and the deleted module's entry is
        // gone.
        QCOMPARE(bar.selector()->currentIndex(), 0);
        QCOMPARE(bar.selector()->findText("  Airbus A320neo"), -1);
    }

private:
    // Owns the temporary folder; destroying it removes that folder and everything the test wrote
    // into it.
    std::unique_ptr<QTemporaryDir> dir_;
    fs::path modules_;
    std::unique_ptr<NewModuleDialog> dialog_;
    // Paths passed to the open-in-editor callback, cleared before each test.
    std::vector<std::string> opened_;
};

MERVO_UI_TEST(ModuleDialogUiTest)
#include "module_dialog_ui_test.moc"
