// The "MERVO Tracer" page: the LVar list, the offset workbench and the sim-control sender.
// Every rule is in console/tracer.h; the page turns clicks into its calls and paints its lists.
#pragma once

#include "console/tracer_rules.h"

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTimer;

namespace mervo {

class Tracer;
class LvarListModel;

class TracerPage : public QWidget {
    Q_OBJECT
public:
    explicit TracerPage(QWidget* parent = nullptr);

    // The page's part of opening the tracer: the LVar list asked for on the first opening,
    // the controls list filled, the favourites loaded.
    void opened();
    // The tracer tick: loads the LVar list once after opening or reloading, when its file is
    // there and no longer being written.
    void tick();
    // The Console timer saw the mailbox flag at 2.
    void loadLvarList();
    // Loads the LVar list file and repaints, whatever was loaded before.
    bool loadLvarListNow();

    // What the simulator-wide hot keys repeat.
    void hotKeyLvarToggle(); // "LVar toggle"
    void hotKeyOffsetSet();  // offset "Set"
    void hotKeyControl();    // control "Send", or "Scan" when "from" is below "to"

    // Repaints both lists, the Console's watch lists and the buttons.
    void refresh();
    void updateButtons();

    // Where the files are (the program's folders unless a test sets others).
    void setFiles(std::filesystem::path lvarFile, std::filesystem::path favouritesFile);

    bool scanning() const { return sweep_.has_value(); }
    OffsetControls offsetControls() const;

signals:
    void lvarListLoaded();

private:
    QWidget* buildLvarSide();
    QWidget* buildOffsetSide();
    QWidget* buildControlSide();
    void fillLvars();
    void fillFavourites();
    void fillControls();
    void sizeControlsList();
    std::vector<size_t> selectedLvars() const;
    std::vector<size_t> selectedFavourites() const;
    bool loadLvarsFrom(const char* failureText);
    void showConsoleForWatches();
    void saveWatching();
    void restoreWatching();
    void toggle();
    void offsetEdited();
    void readOffset();
    void setOffset();
    void addWatch();
    void addFavourite();
    void sendControl();
    void scanClicked();
    void scanStep();
    QString selectedControl() const;
    void numberField(QLineEdit* e, const char* def);
    bool eventFilter(QObject* watched, QEvent* e) override;

    Tracer& t_;
    // The sim-control lists' size the controls list was last made wide enough for.
    size_t controlsSizedFor_ = 0;
    // The main window's width leaves the other two work areas their controls up to this.
    static constexpr int kControlsListMaxWidth = 300;
    std::filesystem::path lvarFile_, favouritesFile_;
    bool filesSet_ = false;
    // The LVar file as last seen, so that one still being written waits for the next tick.
    std::optional<std::pair<uintmax_t, std::filesystem::file_time_type>> lvarFileSeen_;
    // When the list was last asked for, until it came.
    std::optional<std::filesystem::file_time_type> listAskedAt_;
    // The LVar file as last loaded.
    std::optional<std::pair<uintmax_t, std::filesystem::file_time_type>> lvarFileLoaded_;

    // LVars
    QLineEdit* lvarFilter_ = nullptr;
    QListView* lvarList_ = nullptr;
    LvarListModel* lvarModel_ = nullptr;
    int lvarGeneration_ = 0, shownGeneration_ = 0;
    int paintedVersion_ = -1;
    std::vector<std::string> selectedNames_; // sorted; kept across a load
    QPushButton *reload_ = nullptr, *start_ = nullptr, *stop_ = nullptr, *startAll_ = nullptr,
                *stopAll_ = nullptr, *saveWatching_ = nullptr, *restoreWatching_ = nullptr;
    QLineEdit *value1_ = nullptr, *value2_ = nullptr;
    QLabel* toggle_ = nullptr;
    QLabel* lvarCount_ = nullptr;

    // Offsets
    QLineEdit *offset_ = nullptr, *length_ = nullptr, *evaluation_ = nullptr,
              *description_ = nullptr, *value_ = nullptr;
    QButtonGroup *types_ = nullptr, *formats_ = nullptr;
    QPushButton *eval_ = nullptr, *set_ = nullptr, *addWatch_ = nullptr, *add_ = nullptr;
    QListWidget* favList_ = nullptr;
    QPushButton *favStart_ = nullptr, *favStop_ = nullptr, *favStopAll_ = nullptr,
                *favDelete_ = nullptr;

    // Sim controls
    QLineEdit* controlFilter_ = nullptr;
    QRadioButton *byName_ = nullptr, *byNumber_ = nullptr;
    QListWidget* controls_ = nullptr;
    QLineEdit *param_ = nullptr, *from_ = nullptr, *to_ = nullptr, *step_ = nullptr;
    QPushButton *send_ = nullptr, *scan_ = nullptr;
    QTimer* scanTimer_ = nullptr;
    std::optional<ControlSweep> sweep_;
    QString sweepControl_;
    bool endScan_ = false;
};

} // namespace mervo
