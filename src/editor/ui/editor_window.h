// The Lua editor "MERVO.LUA.EDITOR": a Home tab and one tab per open file, the functions list
// and templates on the left, the syntax check a second after each pause in typing.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QListView;
class QPushButton;
class QLabel;
class QTabWidget;
class QTimer;

namespace mervo {

class Clock;
class EditorPane;
class FunctionListModel;
struct SyntaxCheckOutcome;
struct SyntaxCheckSetup;

inline constexpr char kEditorWindowClass[] = "MERVO.LUA.EDITOR";

// A plain top-level widget rather than a main window: the program has one main window, and
// tools that look for it (the journeys' probe among them) must not find the editor instead.
class EditorWindow : public QWidget {
    Q_OBJECT
public:
    explicit EditorWindow(QWidget* parent = nullptr);
    ~EditorWindow() override;

    // The single way a file gets into the editor: shows the window, selects the file's tab or
    // opens a new one (at `line` as the top line when positive) and brings the window forward.
    void openFile(const QString& file, int line = 0);
    // A folder was renamed (a module's): the tabs of its files follow it, with their edits,
    // their captions and hints.
    void moveFolder(const std::filesystem::path& from, const std::filesystem::path& to);
    // F2: show and bring forward; hide when already in front.
    void toggleShown();

    // TimerEditor: the idle check's 100 ms tick, running while the editor is the active window.
    QTimer* timer() const { return timer_; }
    // One tick of the idle check (the timer's work).
    void idleTick();

    // Save, Revert and Open as their labels do. `save` answers whether the file was written.
    bool save(bool fromLabel = true);
    void revert();
    void openDialog();
    // Closes a tab as its close button does; false when it stays.
    bool closeTab(int index);
    // Before the program shuts down: "Save before close?" for every modified tab, as closing
    // the window asks. True when the editor may close; its own close then asks nothing more.
    bool prepareClose();
    // Inserts a template (by its label) at the caret of the current pane.
    void insertTemplate(const QString& label);
    // A click on a functions list item.
    void functionClicked(int row);

    int tabCount() const;
    EditorPane* pane(int index) const;
    EditorPane* currentPane() const;
    QTabWidget* tabs() const { return tabs_; }
    QListView* functionsList() const { return functions_; }
    FunctionListModel* functionsModel() const { return functionsModel_; }
    bool isTabMarkedModified(int index) const;

    // Tests: the time source of the idle check, and the check's setup for new panes.
    void setClock(Clock* clock) { clock_ = clock; }
    void setCheckSetup(const SyntaxCheckSetup& setup);
    // Runs the check of `p` now; `done` (optional) follows its answer.
    void runCheck(EditorPane* p);
    bool checkRunning(EditorPane* p) const;
    // The functions list is being built for the current text.
    bool functionsPending() const { return functionsJob_ != nullptr; }
    // Waits (the event loop running) for the current check of `p`; false after `ms`.
    bool waitForCheck(EditorPane* p, int ms);

signals:
    void checkFinished(mervo::EditorPane* pane);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* buildHome();
    QWidget* buildLeftColumn();
    void currentTabChanged(int index);
    void paneEdited(EditorPane* p);
    void checkAnswered(EditorPane* p, const SyntaxCheckOutcome& outcome);
    // Builds the list from `text` on a worker thread; it is shown when done, if `p` is still
    // the current pane.
    void rebuildFunctions(EditorPane* p, std::shared_ptr<const std::string> text);
    // The idle check's work: the syntax check and the functions list, from one copy of the text.
    void checkAndList(EditorPane* p);
    void setFileControlsEnabled(bool on);
    void markTab(int index, bool modified);
    // A save that wrote nothing: the tab stays marked, Save and Revert stay available.
    void keepUnsaved(EditorPane* p);
    bool askSaveBeforeClose(int index);
    void removeTab(int index);
    void execute(EditorPane* p, const QString& word);
    void writeWindowKeys();
    void writeEditorFiles();
    void reopenEditorFiles();
    bool developer() const;
    uint32_t now() const;

    QTimer* timer_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QListView* functions_ = nullptr;
    FunctionListModel* functionsModel_ = nullptr;
    struct FunctionsJob;
    std::shared_ptr<FunctionsJob> functionsJob_;
    QPushButton* save_ = nullptr;
    QPushButton* revert_ = nullptr;
    QPushButton* open_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QLabel* encodingLabel_ = nullptr;
    std::vector<QPushButton*> templateButtons_;
    Clock* clock_ = nullptr;
    std::unique_ptr<SyntaxCheckSetup> checkSetup_;
    bool firstShow_ = true;
    bool busy_ = false;         // a save or a close is asking or waiting: no second one meanwhile
    bool closeSettled_ = false; // prepareClose has had every modified tab answered
};

} // namespace mervo
