#pragma once

#include "console/console_feed.h"
#include "console/console_settings.h"
#include "log/event_log.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>

#include <filesystem>
#include <memory>

class QCheckBox;
class QFileSystemWatcher;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;

namespace mervo {

// The live Console: the framework's log mixed with the program's own lines, with the filter
// box, pause, FSUIPC's logging options, the logging controls and the watches panel.
class ConsoleWindow : public QMainWindow, public ConsoleSink {
    Q_OBJECT
public:
    explicit ConsoleWindow(QWidget* parent = nullptr);
    ~ConsoleWindow() override;

    // Event log lines.
    void appendLine(std::string_view line) override;
    void appendErrorLine(std::string_view line) override;

    // The main tick's Console steps. Connected: open the tail once the log file exists
    // (clearing the view below level 2 and logging the new session), and bring up a Console
    // that is wanted open. Not connected: close the tail and stop the timer.
    void mainTick(bool connected, const std::filesystem::path& logFile,
                  const std::string& fsuipcVersion);
    // OpenTail: false when the log file does not exist yet.
    bool openTail(const std::filesystem::path& file);
    bool isTailOpen() const;
    void closeTail();
    // ReadTail; the Console timer calls it with true.
    void readTail(bool timerDriven = true);

    // Select/toggle (F1, the "MERVO Console" label, the main tick).
    void selectToggle();
    bool isWantedOpen() const { return wantedOpen_; }
    void setWantedOpen(bool on) { wantedOpen_ = on; }
    bool isPaused() const { return paused_; }
    // Resumes a paused Console, as the pause label's "RESUME" does.
    void resume();
    void clearView();
    void scrollToEnd();
    void startTimer();
    void stopTimer();
    bool isReadingEnabled() const { return feed_.readingEnabled(); }

    void setBottomPanelShown(bool on);
    void setWatchesPanelShown(bool on);
    bool isBottomPanelShown() const { return bottomShown_; }
    bool isWatchesPanelShown() const { return watchesShown_; }
    // Re-reads the watch lists of the global state.
    void refreshWatches();
    void applyLayouts();

    // The seven window keys as they stand now.
    ConsoleWindowKeys windowKeys() const;

    // For tests and the main window.
    QPlainTextEdit* view() const { return view_; }
    QPlainTextEdit* filterBox() const { return filterBox_; }
    QLabel* pauseLabel() const { return pauseLabel_; }
    QTimer* timer() const { return timer_; }
    // Reads started by a change notification of the log (tests, benchmarks).
    int liveReads() const { return liveReads_; }
    // Reading on change notifications (on by default); off leaves the timer alone.
    void setLiveReading(bool on) { liveReading_ = on; }
    QListWidget* lvarsList() const { return lvarsList_; }
    QListWidget* offsetsList() const { return offsetsList_; }
    QLineEdit* lvarFilter() const { return lvarFilter_; }
    QComboBox* levelList() const { return level_; }
    QCheckBox* fsuipcBox(int i) const { return fsuipcBoxes_[i]; }
    QWidget* bottomPanel() const { return bottomPanel_; }
    QWidget* watchesPanel() const { return watchesPanel_; }
    QMenu* contextMenu() const { return contextMenu_; }
    ConsoleFeed& feed() { return feed_; }
    // Prepares the right-click menu for the word at `pos` (view coordinates).
    void prepareContextMenu(const QPoint& pos);
    void pauseLabelClicked();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    class View;

    void buildUi();
    QWidget* buildBottomPanel();
    QWidget* buildWatchesPanel();
    void loadSettings();
    void storeWindowKeys(const char* logText);
    void syncLoggingControls();
    void timerTick();
    void watchLog(const std::filesystem::path& file);
    void armWatcher();
    void logGrew();
    void liveRead();
    void userScrolled();
    void filterBoxChanged();
    void stopWatchingClicked();
    void filterSelectedClicked();
    void stopSelectedLvars();
    void stopSelectedOffsets();
    bool confirmMany(int count, const char* what);
    void flushView();
    bool handleKey(QKeyEvent* e);

    std::unique_ptr<View> viewAdapter_;
    ConsoleFeed feed_;
    QPlainTextEdit* view_ = nullptr;
    QWidget* client_ = nullptr;
    QWidget* strip_ = nullptr;
    QLabel* pauseLabel_ = nullptr;
    QLabel* bottomToggle_ = nullptr;
    QLabel* watchesToggle_ = nullptr;
    QWidget* bottomPanel_ = nullptr;
    QWidget* watchesPanel_ = nullptr;
    QPlainTextEdit* filterBox_ = nullptr;
    QRadioButton* hideRadio_ = nullptr;
    QRadioButton* showRadio_ = nullptr;
    QPushButton* clearFilter_ = nullptr;
    QCheckBox* fsuipcBoxes_[4] = {};
    QCheckBox* guiEvents_ = nullptr;
    QCheckBox* luaEvents_ = nullptr;
    QComboBox* level_ = nullptr;
    QListWidget* offsetsList_ = nullptr;
    QListWidget* lvarsList_ = nullptr;
    QLineEdit* lvarFilter_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QAction* stopWatchingAction_ = nullptr;
    QAction* filterTextAction_ = nullptr;
    QTimer* timer_ = nullptr;
    QFileSystemWatcher* logWatcher_ = nullptr;
    QTimer* liveTimer_ = nullptr;
    QElapsedTimer sinceLiveRead_;
    std::filesystem::path watchedLog_;
    int liveReads_ = 0;
    bool liveReading_ = true;

    bool wantedOpen_ = false;
    bool paused_ = false;
    bool bottomShown_ = false;
    bool watchesShown_ = false;
    bool inRead_ = false;
    int loggingListener_ = 0;
    QStringList shownLvars_, shownOffsets_;
};

} // namespace mervo
