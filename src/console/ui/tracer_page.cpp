/*
 * Drives the Tracer page, which has three work areas side by side: LVars read from a list file,
 * offsets with a favourites list, and sim controls. Each area is a view over the shared tracer
 * object t_, which holds the lists, the watch marks and a version number. Buttons and right or
 * middle clicks call into the tracer and then refresh(), which repaints the lists, the Console's
 * watches panel and the enabled state of the controls. opened(), tick() and loadLvarList() decide
 * when the LVar list file is read again: each waits for a file no older than the last request, and
 * tick() also waits for the file to stay unchanged between two ticks. A control scan sends one
 * "FC:" command per 50 ms timer step, and only while the command queue is empty.
 */
#include "console/ui/tracer_page.h"

#include "console/console_hooks.h"
#include "console/filter_pattern.h"
#include "console/tracer.h"
#include "console/ui/console_window.h"
#include "console/watch_lists.h"
#include "link/sim_link.h"
#include "log/event_log.h"
#include "modules/sim_control_lists.h"
#include "settings/settings_stores.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "state/ui/app_windows.h"
#include "util/text.h"
#include "util/ui/qt_text.h"

#include <QAbstractListModel>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

namespace mervo {
namespace {

// Qt text to the UTF-8 std::string that the tracer and the text helpers take.
std::string ss(const QString& s) {
    return s.toStdString();
}

// The object name lets each button be found with findChild.
QPushButton* button(const char* name, const char* text, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Three work areas share the main window's page: buttons may shrink below their text.
    b->setMinimumWidth(24);
    return b;
}

// Line edits get the same small minimum width as the buttons, for the same reason.
QLineEdit* field(const char* name, const char* text, QWidget* parent) {
    auto* e = new QLineEdit(QString::fromUtf8(text), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(24);
    return e;
}

// The moment a list is asked for, taken before the request goes out: the framework may write
// the file while the command is delivered. File times are coarser than now(): a timer tick
// behind it here, whole seconds on Windows, so the moment is taken down to its second.
std::filesystem::file_time_type listAskedNow() {
    // Example: at 12:00:05.050 the moment is 12:00:04.950 after subtracting 100 ms, then 12:00:04
    // after flooring, so a list written at once and stamped 12:00:04 is not rejected as older than
    // the request.
    return std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() -
                                                    std::chrono::milliseconds(100));
}

// One entry of a list that stands for an index of the tracer's lists.
size_t indexOf(const QListWidgetItem* item) {
    // Reads back the tracer index that fillFavourites stored under Qt::UserRole, which stays
    // correct while the list is filtered or reordered.
    return item->data(Qt::UserRole).toULongLong();
}

// Watched entries are bold and blue, the rest plain black, which is the same look
// LvarListModel::data gives watched LVars.
void markItem(QListWidgetItem* item, bool watched) {
    QFont f = item->font();
    f.setBold(watched);
    item->setFont(f);
    item->setForeground(watched ? QColor(0, 90, 200) : QColor(Qt::black));
}

// Does nothing while no Console window exists.
void refreshConsole() {
    if (auto* c = appWindows().console)
        c->refreshWatches();
}

// Fallback texts that numberField hands to numberFieldText for the number fields below.
constexpr const char* kDefaultNumber = "0";
constexpr const char* kDefaultStep = "1";
constexpr const char* kDefaultLength = "1";

} // namespace

// The visible LVar list: the rows the filter keeps, as indices into the tracer's list. Names
// are read on demand, so a list of thousands costs no item per name.
class LvarListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Keeps pointers to the tracer's vectors instead of copies, so they must stay alive until the
    // next show. When the pattern keeps everything, the rows are 0..n-1 and no name is matched.
    // Example: names {a, b, c} with a pattern matching b and c give rows {1, 2}, and view row 0
    // shows "b".
    void show(const std::vector<std::string>& names, const std::vector<bool>& marks,
              const FilterPattern& pattern) {
        // A model reset makes the view and its selection model drop their selection, which is why
        // fillLvars selects the kept rows again afterwards.
        beginResetModel();
        names_ = &names;
        marks_ = &marks;
        rows_.clear();
        if (pattern.keepsAll()) {
            rows_.resize(names.size());
            for (size_t i = 0; i < names.size(); ++i)
                rows_[i] = i;
        } else {
            for (size_t i = 0; i < names.size(); ++i)
                if (pattern.matches(names[i]))
                    rows_.push_back(i);
        }
        endResetModel();
    }
    const std::vector<size_t>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Queries that arrive before the first show, or with a row past the filtered rows, get an
        // empty QVariant.
        if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size() || !names_)
            return {};
        const size_t i = rows_[static_cast<size_t>(index.row())];
        if (i >= names_->size())
            return {};
        // The marks vector may be shorter than the names; an LVar with no mark counts as not
        // watched.
        const bool watched = i < marks_->size() && (*marks_)[i];
        switch (role) {
        case Qt::DisplayRole:
            return qs((*names_)[i]);
        case Qt::FontRole:
            if (watched) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        case Qt::ForegroundRole:
            return watched ? QVariant(QColor(0, 90, 200)) : QVariant();
        default:
            return {};
        }
    }

private:
    const std::vector<std::string>* names_ = nullptr;
    const std::vector<bool>* marks_ = nullptr;
    std::vector<size_t> rows_;
};

// The three areas must be built before offsetEdited() and updateButtons() run, since both touch
// their widgets. The first offsetEdited() sees an empty offset, so the offset controls start
// disabled.
TracerPage::TracerPage(QWidget* parent) : QWidget(parent), t_(tracer()) {
    setObjectName(QStringLiteral("pgTracer"));
    auto* h = new QHBoxLayout(this);
    h->addWidget(buildLvarSide(), 4);
    h->addWidget(buildOffsetSide(), 4);
    h->addWidget(buildControlSide(), 3);
    t_.attachToConsole();
    scanTimer_ = new QTimer(this);
    scanTimer_->setInterval(50);
    connect(scanTimer_, &QTimer::timeout, this, [this] { scanStep(); });
    offsetEdited();
    updateButtons();
}

// Once the files are set, opened() and loadLvarList() keep these paths instead of the default
// ones, and tick() starts looking at the LVar file.
void TracerPage::setFiles(std::filesystem::path lvarFile, std::filesystem::path favouritesFile) {
    lvarFile_ = std::move(lvarFile);
    favouritesFile_ = std::move(favouritesFile);
    filesSet_ = true;
}

// ---- building ------------------------------------------------------------------------------

QWidget* TracerPage::buildLvarSide() {
    auto* box = new QGroupBox(QStringLiteral("Lua Vars"), this);
    auto* v = new QVBoxLayout(box);
    auto* filterRow = new QHBoxLayout;
    lvarFilter_ = field("edtTracerLvarFilter", "", box);
    lvarFilter_->setPlaceholderText(QStringLiteral("filter: a*b both, a#c a without c"));
    auto* clear = button("btnTracerLvarFilterClear", "Clear", box);
    filterRow->addWidget(lvarFilter_, 1);
    filterRow->addWidget(clear);
    v->addLayout(filterRow);
    lvarModel_ = new LvarListModel(this);
    lvarList_ = new QListView(box);
    lvarList_->setObjectName(QStringLiteral("lbxTracerLvars"));
    lvarList_->setModel(lvarModel_);
    lvarList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvarList_->setUniformItemSizes(true);
    // The filter on the viewport sends mouse presses inside the list to eventFilter, where right
    // and middle clicks start or stop a watch.
    lvarList_->viewport()->installEventFilter(this);
    v->addWidget(lvarList_, 1);
    lvarCount_ = new QLabel(box);
    lvarCount_->setObjectName(QStringLiteral("lblTracerLvarCount"));
    v->addWidget(lvarCount_);
    auto* grid = new QGridLayout;
    reload_ = button("btnReloadLvars", "Reload LVars list", box);
    start_ = button("btnLvarStart", "Start", box);
    stop_ = button("btnLvarStop", "Stop", box);
    startAll_ = button("btnLvarStartAll", "Start all", box);
    stopAll_ = button("btnLvarStopAll", "Stop all", box);
    saveWatching_ = button("btnSaveWatching", "Save watching list", box);
    restoreWatching_ = button("btnRestoreWatching", "Restore watching list", box);
    grid->addWidget(reload_, 0, 0, 1, 2);
    grid->addWidget(start_, 1, 0);
    grid->addWidget(stop_, 1, 1);
    grid->addWidget(startAll_, 2, 0);
    grid->addWidget(stopAll_, 2, 1);
    grid->addWidget(saveWatching_, 3, 0);
    grid->addWidget(restoreWatching_, 3, 1);
    v->addLayout(grid);
    auto* toggleRow = new QHBoxLayout;
    value1_ = field("edtToggleValue1", "0", box);
    value2_ = field("edtToggleValue2", "1", box);
    toggle_ = new QLabel(QStringLiteral("<a href=\"t\">← toggle →</a>"), box);
    toggle_->setObjectName(QStringLiteral("lblToggle"));
    toggle_->setAlignment(Qt::AlignCenter);
    toggleRow->addWidget(value1_);
    toggleRow->addWidget(toggle_);
    toggleRow->addWidget(value2_);
    v->addLayout(toggleRow);
    // Restore stays off until a tick's load finds a saved list for the current module, or
    // saveWatching writes one.
    restoreWatching_->setEnabled(false);

    connect(lvarFilter_, &QLineEdit::textChanged, this, [this] { fillLvars(); });
    connect(clear, &QPushButton::clicked, lvarFilter_, &QLineEdit::clear);
    // Only a selection of exactly one LVar picks it in the tracer; a multiple selection only
    // updates the buttons.
    connect(lvarList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const auto sel = selectedLvars();
        if (sel.size() == 1)
            t_.pickLvar(sel.front());
        updateButtons();
    });
    // The request moment is taken before the request goes out. Bumping the generation makes the
    // next fillLvars look for the selection by name, and clearing the seen and loaded file stamps
    // makes tick() wait for the new file to settle and keeps loadLvarList from skipping it.
    connect(reload_, &QPushButton::clicked, this, [this] {
        listAskedAt_ = listAskedNow();
        t_.reloadLvarList();
        ++lvarGeneration_;
        lvarFileSeen_.reset();
        lvarFileLoaded_.reset();
        restoreWatching_->setEnabled(false);
        refresh();
    });
    connect(start_, &QPushButton::clicked, this, [this] {
        // The Console comes up only when startLvars reports that something started.
        if (t_.startLvars(selectedLvars()))
            showConsoleForWatches();
        refresh();
    });
    connect(stop_, &QPushButton::clicked, this, [this] {
        t_.stopLvars(selectedLvars());
        refresh();
    });
    connect(startAll_, &QPushButton::clicked, this, [this] {
        // Start all brings up the Console before starting, whatever the result.
        showConsoleForWatches();
        t_.startAllLvars();
        refresh();
    });
    connect(stopAll_, &QPushButton::clicked, this, [this] {
        t_.stopAllLvars();
        refresh();
    });
    connect(toggle_, &QLabel::linkActivated, this, [this] { toggle(); });
    connect(saveWatching_, &QPushButton::clicked, this, [this] { saveWatching(); });
    connect(restoreWatching_, &QPushButton::clicked, this, [this] { restoreWatching(); });
    for (QLineEdit* e : {value1_, value2_})
        connect(e, &QLineEdit::textEdited, this, [this, e] { numberField(e, kDefaultNumber); });
    return box;
}

QWidget* TracerPage::buildOffsetSide() {
    auto* box = new QGroupBox(QStringLiteral("Offsets"), this);
    auto* v = new QVBoxLayout(box);
    auto* grid = new QGridLayout;
    offset_ = field("edtOffset", "", box);
    offset_->setPlaceholderText(QStringLiteral("hex, e.g. 0BC8"));
    grid->addWidget(new QLabel(QStringLiteral("Offset"), box), 0, 0);
    grid->addWidget(offset_, 0, 1, 1, 3);

    // The button ids are the OffsetType and OffsetFormat values themselves, so offsetControls
    // turns checkedId straight back into the enums. Both groups are exclusive, so one type and one
    // format stay checked.
    types_ = new QButtonGroup(box);
    auto* typeRow = new QGridLayout;
    int typeAt = 0;
    const std::pair<OffsetType, const char*> types[] = {
        {OffsetType::UB, "UB"}, {OffsetType::UW, "UW"},   {OffsetType::UD, "UD"},
        {OffsetType::DD, "DD"}, {OffsetType::DBL, "DBL"}, {OffsetType::STR, "STR"}};
    for (auto [type, text] : types) {
        auto* b = button((std::string("spb") + text).c_str(), text, box);
        b->setCheckable(true);
        b->setChecked(type == OffsetType::UB);
        types_->addButton(b, static_cast<int>(type));
        // Three type buttons per row: for example DD, the fourth entry, has typeAt 3 and lands at
        // row 1, column 0.
        typeRow->addWidget(b, typeAt / 3, typeAt % 3);
        ++typeAt;
    }
    formats_ = new QButtonGroup(box);
    auto* formatRow = new QHBoxLayout;
    const std::pair<OffsetFormat, const char*> formats[] = {
        {OffsetFormat::DEC, "DEC"}, {OffsetFormat::HEX, "HEX"}, {OffsetFormat::BIN, "BIN"}};
    for (auto [format, text] : formats) {
        auto* b = button((std::string("spb") + text).c_str(), text, box);
        b->setCheckable(true);
        b->setChecked(format == OffsetFormat::DEC);
        formats_->addButton(b, static_cast<int>(format));
        formatRow->addWidget(b);
    }
    grid->addLayout(typeRow, 1, 0, 1, 4);
    grid->addLayout(formatRow, 2, 0, 1, 4);
    length_ = field("edtLength", kDefaultLength, box);
    evaluation_ = field("edtEvaluation", "*1/1", box);
    eval_ = button("btnEval", "Eval", box);
    grid->addWidget(new QLabel(QStringLiteral("Length"), box), 3, 0);
    grid->addWidget(length_, 3, 1);
    grid->addWidget(evaluation_, 3, 2);
    grid->addWidget(eval_, 3, 3);
    description_ = field("edtDescription", "", box);
    description_->setPlaceholderText(QStringLiteral("description"));
    grid->addWidget(description_, 4, 0, 1, 4);
    value_ = field("edtOffsetValue", kDefaultNumber, box);
    set_ = button("btnOffsetSet", "Set", box);
    grid->addWidget(new QLabel(QStringLiteral("Value"), box), 5, 0);
    grid->addWidget(value_, 5, 1, 1, 2);
    grid->addWidget(set_, 5, 3);
    addWatch_ = button("btnAddWatch", "Add Watch", box);
    add_ = button("btnAddFavourite", "Add", box);
    grid->addWidget(addWatch_, 6, 0, 1, 2);
    grid->addWidget(add_, 6, 2, 1, 2);
    v->addLayout(grid);
    favList_ = new QListWidget(box);
    favList_->setObjectName(QStringLiteral("lbxFavourites"));
    favList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    favList_->viewport()->installEventFilter(this);
    v->addWidget(favList_, 1);
    auto* favRow = new QHBoxLayout;
    favStart_ = button("btnFavStart", "Start", box);
    favStop_ = button("btnFavStop", "Stop", box);
    favStopAll_ = button("btnFavStopAll", "Stop all", box);
    favDelete_ = button("btnFavDelete", "Delete", box);
    for (QPushButton* b : {favStart_, favStop_, favStopAll_, favDelete_})
        favRow->addWidget(b);
    v->addLayout(favRow);

    // Any change of offset, type or format runs offsetEdited again, which re-enables the controls
    // and reads the offset anew.
    connect(offset_, &QLineEdit::textEdited, this, [this] { offsetEdited(); });
    connect(types_, &QButtonGroup::idClicked, this, [this] { offsetEdited(); });
    connect(formats_, &QButtonGroup::idClicked, this, [this] { offsetEdited(); });
    connect(eval_, &QPushButton::clicked, this, [this] { readOffset(); });
    connect(set_, &QPushButton::clicked, this, [this] { setOffset(); });
    connect(addWatch_, &QPushButton::clicked, this, [this] { addWatch(); });
    connect(add_, &QPushButton::clicked, this, [this] { addFavourite(); });
    connect(length_, &QLineEdit::textEdited, this,
            [this] { numberField(length_, kDefaultLength); });
    connect(value_, &QLineEdit::textEdited, this, [this] { numberField(value_, kDefaultNumber); });
    connect(evaluation_, &QLineEdit::textEdited, this, [this] {
        // The text is written back only when evaluationFieldText changed it, since setText moves
        // the cursor to the end.
        const QString ok = qs(evaluationFieldText(ss(evaluation_->text()), "*1/1"));
        if (ok != evaluation_->text())
            evaluation_->setText(ok);
    });
    // A left click on a favourite reads its current value through the tracer.
    connect(favList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        t_.readFavourite(indexOf(item));
        updateButtons();
    });
    connect(favList_, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(favStart_, &QPushButton::clicked, this, [this] {
        if (t_.startFavourites(selectedFavourites()))
            showConsoleForWatches();
        refresh();
    });
    connect(favStop_, &QPushButton::clicked, this, [this] {
        t_.stopFavourites(selectedFavourites());
        refresh();
    });
    connect(favStopAll_, &QPushButton::clicked, this, [this] {
        // Stops every offset watch, not just the selected favourites.
        t_.stopAllOffsets();
        refresh();
    });
    connect(favDelete_, &QPushButton::clicked, this, [this] {
        std::string error;
        // The delete rewrites the favourites file; a failure is logged with that file's path.
        if (!t_.deleteFavourites(selectedFavourites(), &error))
            eventLog().errorLine("Offset favourites - Error saving " +
                                 text::pathToUtf8(favouritesFile_) + " " + error);
        refresh();
    });
    return box;
}

QWidget* TracerPage::buildControlSide() {
    auto* box = new QGroupBox(QStringLiteral("Sim controls"), this);
    auto* v = new QVBoxLayout(box);
    auto* filterRow = new QHBoxLayout;
    controlFilter_ = field("edtControlFilter", "", box);
    controlFilter_->setPlaceholderText(QStringLiteral("filter"));
    auto* clear = button("btnControlFilterClear", "Clear", box);
    filterRow->addWidget(controlFilter_, 1);
    filterRow->addWidget(clear);
    v->addLayout(filterRow);
    auto* modeRow = new QHBoxLayout;
    byName_ = new QRadioButton(QStringLiteral("by name"), box);
    byName_->setObjectName(QStringLiteral("rbByName"));
    byNumber_ = new QRadioButton(QStringLiteral("by number"), box);
    byNumber_->setObjectName(QStringLiteral("rbByNumber"));
    byName_->setChecked(true);
    modeRow->addWidget(byName_);
    modeRow->addWidget(byNumber_);
    v->addLayout(modeRow);
    controls_ = new QListWidget(box);
    controls_->setObjectName(QStringLiteral("lbxControls"));
    controls_->setUniformItemSizes(true);
    // Long names are cut in the middle, so the control number at the end of an entry stays
    // visible.
    controls_->setTextElideMode(Qt::ElideMiddle);
    controls_->viewport()->installEventFilter(this);
    v->addWidget(controls_, 1);
    auto* grid = new QGridLayout;
    param_ = field("edtParameter", kDefaultNumber, box);
    send_ = button("btnSend", "Send", box);
    grid->addWidget(new QLabel(QStringLiteral("Parameter"), box), 0, 0);
    grid->addWidget(param_, 0, 1);
    grid->addWidget(send_, 0, 2);
    from_ = field("edtFrom", kDefaultNumber, box);
    to_ = field("edtTo", kDefaultNumber, box);
    step_ = field("edtStep", kDefaultStep, box);
    scan_ = button("btnScan", "Scan", box);
    grid->addWidget(new QLabel(QStringLiteral("from"), box), 1, 0);
    grid->addWidget(from_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("to"), box), 2, 0);
    grid->addWidget(to_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("step"), box), 3, 0);
    grid->addWidget(step_, 3, 1);
    grid->addWidget(scan_, 3, 2);
    v->addLayout(grid);

    connect(controlFilter_, &QLineEdit::textChanged, this, [this] { fillControls(); });
    connect(clear, &QPushButton::clicked, controlFilter_, &QLineEdit::clear);
    // Both radio buttons are covered by this one connection: with exclusive radios, byName_ emits
    // toggled both when it becomes checked and when it becomes unchecked.
    connect(byName_, &QRadioButton::toggled, this, [this] { fillControls(); });
    connect(controls_, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(send_, &QPushButton::clicked, this, [this] { sendControl(); });
    connect(param_, &QLineEdit::returnPressed, this, [this] { sendControl(); });
    connect(scan_, &QPushButton::clicked, this, [this] { scanClicked(); });
    connect(param_, &QLineEdit::textEdited, this, [this] { numberField(param_, kDefaultNumber); });
    connect(from_, &QLineEdit::textEdited, this, [this] { numberField(from_, kDefaultNumber); });
    connect(to_, &QLineEdit::textEdited, this, [this] { numberField(to_, kDefaultNumber); });
    connect(step_, &QLineEdit::textEdited, this, [this] { numberField(step_, kDefaultStep); });
    return box;
}

void TracerPage::numberField(QLineEdit* e, const char* def) {
    // The cleaned text is written back only when it differs, so ordinary typing keeps the cursor
    // where it is.
    const QString ok = qs(numberFieldText(ss(e->text()), def));
    if (ok != e->text())
        e->setText(ok);
}

// ---- opening, loading ----------------------------------------------------------------------

void TracerPage::opened() {
    // Default locations: the LVar list in the main folder and the favourites in the libs folder.
    if (!filesSet_)
        setFiles(programFolders().mainFolder / "lvars.lst",
                 programFolders().libsFolder / "offsets.lst");
    t_.attachToConsole();
    // Marking the list as not loaded and forgetting the seen stamp make tick() read the LVar file
    // again once it settles.
    t_.setLvarListLoaded(false);
    lvarFileSeen_.reset();
    // The controls list is asked for only while it is empty under an empty filter; a typed filter
    // that matches nothing does not send the request again. The yieldOnce hook, when one is
    // installed, gets one call after the command.
    if (controls_->count() == 0 && controlFilter_->text().isEmpty()) {
        listAskedAt_ = listAskedNow();
        sendConsoleCommand("GL:_list_");
        if (auto& y = consoleHooks().yieldOnce)
            y();
    }
    // Each opening starts in by-name mode.
    byName_->setChecked(true);
    fillControls();
    std::error_code ec;
    t_.setFavouritesFile(favouritesFile_);
    if (std::filesystem::exists(favouritesFile_, ec)) {
        try {
            // A negative count is logged as an error and a positive count as an informational
            // line; exceptions from the load are logged and do not leave this method.
            const int skipped = t_.loadFavourites(favouritesFile_);
            if (skipped < 0)
                eventLog().errorLine("lbTracerClick - Range Check Error loading Offset Favs");
            else if (skipped > 0)
                _log("Offset favourites: " + std::to_string(skipped) +
                         " line(s) that are no offset kept as they are",
                     1, 0);
        } catch (const std::exception& e) {
            eventLog().errorLine(std::string("lbTracerClick - Error changing image ") + e.what());
        }
    }
    refresh();
}

void TracerPage::tick() {
    // The Console's watch panel stops watches too: their marks are repainted here.
    if (t_.version() != paintedVersion_) {
        paintedVersion_ = t_.version();
        fillLvars();
        fillFavourites();
        updateButtons();
    }
    // Nothing more to do once the list is loaded or while no files are set.
    if (t_.lvarListLoaded() || !filesSet_)
        return;
    std::error_code ec;
    const auto size = std::filesystem::file_size(lvarFile_, ec);
    // A missing or unreadable file ends this tick only; the next tick tries again.
    if (ec)
        return;
    const auto time = std::filesystem::last_write_time(lvarFile_, ec);
    if (ec)
        return;
    // A list asked for is awaited: the file from before the request is not it.
    if (listAskedAt_ && time < *listAskedAt_)
        return;
    // A file still being written changes between two ticks: it is loaded once it settles.
    const auto seen = std::make_pair(size, time);
    if (lvarFileSeen_ != seen || fileLockedByOther(lvarFile_)) {
        lvarFileSeen_ = seen;
        return;
    }
    if (!loadLvarsFrom("TimerHunterTimer - Error loading Lvars list "))
        return;
    // The awaited list has arrived: later files are no longer measured against the request moment.
    listAskedAt_.reset();
    // The tick's load offers the saved watching list of the current module.
    if (IniStore* ini = guiIni())
        restoreWatching_->setEnabled(
            ini->read("Tracer", text::trim(currentModule().moduleName)).has_value());
    t_.setLvarListLoaded(true);
    refresh();
}

void TracerPage::loadLvarList() {
    if (!filesSet_)
        setFiles(programFolders().mainFolder / "lvars.lst",
                 programFolders().libsFolder / "offsets.lst");
    // The flag stays at 2 until the next command reaches the framework: one file is loaded
    // once, not on every Console tick.
    std::error_code ec;
    const auto size = std::filesystem::file_size(lvarFile_, ec);
    const auto time = std::filesystem::last_write_time(lvarFile_, ec);
    // Skips a file with the same size and time as the one last loaded, or one older than a pending
    // request. When the file cannot be stat'ed, the load goes ahead and its failure is logged.
    if (!ec &&
        (lvarFileLoaded_ == std::make_pair(size, time) || (listAskedAt_ && time < *listAskedAt_)))
        return;
    if (loadLvarsFrom("hunterProcessCommands - Error changing image ")) {
        // The list asked for has come: the tracer tick need not load it again.
        t_.setLvarListLoaded(true);
        listAskedAt_.reset();
        refresh();
    }
}

// Loads without the skip checks of loadLvarList, and leaves both the loaded flag and the pending
// request as they are.
bool TracerPage::loadLvarListNow() {
    if (!loadLvarsFrom("hunterProcessCommands - Error changing image "))
        return false;
    refresh();
    return true;
}

bool TracerPage::loadLvarsFrom(const char* failureText) {
    std::string error;
    bool ok = false;
    // The LVars selected stay selected in the new list (by name: it may have moved them).
    selectedNames_.clear();
    // The names are sorted so that fillLvars can find them with binary_search in the new list.
    for (size_t i : selectedLvars())
        if (i < t_.lvars().size())
            selectedNames_.push_back(t_.lvars()[i]);
    std::sort(selectedNames_.begin(), selectedNames_.end());
    // An exception from the load becomes the error text and is handled like a failed load.
    try {
        ok = t_.loadLvarList(lvarFile_, &error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // The generation goes up whether or not the load succeeded, so the next fillLvars selects by
    // name.
    ++lvarGeneration_;
    lvarFileLoaded_.reset();
    // The stamp that loadLvarList compares against is taken only after a successful load.
    if (ok) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(lvarFile_, ec);
        const auto time = std::filesystem::last_write_time(lvarFile_, ec);
        if (!ec)
            lvarFileLoaded_ = std::make_pair(size, time);
    }
    if (!ok) {
        eventLog().errorLine(failureText + error);
        // On failure the list is repainted here; on success the repaint is left to the caller's
        // refresh().
        fillLvars();
        return false;
    }
    emit lvarListLoaded();
    return true;
}

// ---- painting ------------------------------------------------------------------------------

void TracerPage::refresh() {
    // Recording the version first keeps tick() from repainting the same state again.
    paintedVersion_ = t_.version();
    fillLvars();
    fillFavourites();
    refreshConsole();
    updateButtons();
}

void TracerPage::fillLvars() {
    const auto& names = t_.lvars();
    // The selection stays across a repaint; in a newly loaded list it is found by name.
    std::vector<size_t> selected;
    // Within one generation the tracer indices still hold, so the current selection is kept by
    // index; after a load it is rebuilt from the saved names, which are then cleared.
    if (shownGeneration_ == lvarGeneration_) {
        selected = selectedLvars();
    } else {
        for (size_t i = 0; i < names.size(); ++i)
            if (std::binary_search(selectedNames_.begin(), selectedNames_.end(), names[i]))
                selected.push_back(i);
        selectedNames_.clear();
    }
    shownGeneration_ = lvarGeneration_;
    // Blocking the selection model keeps the reselection below from reaching the selectionChanged
    // handler and its pickLvar.
    const QSignalBlocker block(lvarList_->selectionModel());
    lvarModel_->show(names, t_.lvarMarks(), FilterPattern(ss(lvarFilter_->text())));
    // Both vectors are ascending: selectedLvars sorts, and the name loop pushes indices in order.
    // That is what binary_search needs.
    if (!selected.empty()) {
        QItemSelection sel;
        const auto& shown = lvarModel_->rows();
        for (int row = 0; row < static_cast<int>(shown.size()); ++row)
            if (std::binary_search(selected.begin(), selected.end(), shown[row]))
                sel.select(lvarModel_->index(row), lvarModel_->index(row));
        lvarList_->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    }
    // Example text: "12 of 3400 LVars, 5 watched".
    lvarCount_->setText(QString("%1 of %2 LVars, %3 watched")
                            .arg(lvarModel_->rowCount())
                            .arg(names.size())
                            .arg(watchedLvars().size()));
}

void TracerPage::fillFavourites() {
    const auto& favs = t_.favourites();
    const auto& marks = t_.favouriteMarks();
    // The selection is kept by tracer index across the rebuild; indices past the new list are
    // dropped.
    std::vector<bool> selected(favs.size(), false);
    for (size_t i : selectedFavourites())
        if (i < selected.size())
            selected[i] = true;
    // With the widget's signals blocked, rebuilding does not fire itemSelectionChanged for every
    // item.
    const QSignalBlocker block(favList_);
    favList_->clear();
    for (size_t i = 0; i < favs.size(); ++i) {
        auto* item = new QListWidgetItem(qs(favs[i]));
        item->setData(Qt::UserRole, static_cast<qulonglong>(i));
        markItem(item, i < marks.size() && marks[i]);
        favList_->addItem(item);
        if (selected[i])
            item->setSelected(true);
    }
}

void TracerPage::fillControls() {
    const auto& list = byNumber_->isChecked() ? simControlsByNumber() : simControlsByName();
    const QSignalBlocker block(controls_);
    // Clearing drops the selection with signals blocked, so updateButtons is called explicitly at
    // the end.
    controls_->clear();
    QStringList shown;
    for (const auto& item : filterByPattern(list, ss(controlFilter_->text())))
        shown << qs(item);
    controls_->addItems(shown);
    sizeControlsList();
    updateButtons();
}

void TracerPage::sizeControlsList() {
    // Wide enough for the longest entry of either list, so that no control number hides
    // behind a long name; the other two work areas give up the room. A window too narrow even
    // so cuts names in their middle, and the number at the end stays.
    const size_t entries = simControlsByName().size() + simControlsByNumber().size();
    // Measuring every entry happens only when the total number of entries changes.
    if (entries == controlsSizedFor_)
        return;
    controlsSizedFor_ = entries;
    const QFontMetrics fm = controls_->fontMetrics();
    int widest = 0;
    for (const auto* list : {&simControlsByName(), &simControlsByNumber()})
        for (const auto& item : *list)
            widest = std::max(widest, fm.horizontalAdvance(qs(item)));
    // Example: widest entry 300 px, frame 1 px (2 in total), scroll bar 17 px and an average
    // character of 7 px (14) give 333 px, capped at kControlsListMaxWidth.
    const int chrome = 2 * controls_->frameWidth() +
                       controls_->verticalScrollBar()->sizeHint().width() +
                       fm.averageCharWidth() * 2;
    controls_->setMinimumWidth(std::min(widest + chrome, kControlsListMaxWidth));
}

std::vector<size_t> TracerPage::selectedLvars() const {
    std::vector<size_t> out;
    const auto& rows = lvarModel_->rows();
    // View rows are mapped through the model's rows to tracer indices, then sorted ascending.
    for (const QModelIndex& i : lvarList_->selectionModel()->selectedRows())
        if (i.row() >= 0 && static_cast<size_t>(i.row()) < rows.size())
            out.push_back(rows[static_cast<size_t>(i.row())]);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<size_t> TracerPage::selectedFavourites() const {
    std::vector<size_t> out;
    for (QListWidgetItem* item : favList_->selectedItems())
        out.push_back(indexOf(item));
    std::sort(out.begin(), out.end());
    return out;
}

void TracerPage::updateButtons() {
    const auto lv = selectedLvars();
    const auto& marks = t_.lvarMarks();
    const bool anyLvar = !lv.empty();
    bool selectedWatched = false;
    // Stop is enabled only when at least one selected LVar is watched.
    for (size_t i : lv)
        selectedWatched = selectedWatched || (i < marks.size() && marks[i]);
    startAll_->setEnabled(!t_.lvars().empty());
    stopAll_->setEnabled(!watchedLvars().empty());
    start_->setEnabled(anyLvar);
    stop_->setEnabled(selectedWatched);
    value1_->setEnabled(anyLvar);
    value2_->setEnabled(anyLvar);
    toggle_->setEnabled(anyLvar);
    saveWatching_->setEnabled(!t_.lvars().empty());

    const auto fav = selectedFavourites();
    const auto& fm = t_.favouriteMarks();
    bool favWatched = false;
    for (size_t i : fav)
        favWatched = favWatched || (i < fm.size() && fm[i]);
    favStart_->setEnabled(!fav.empty());
    // Stop all follows the selection, although it stops every offset watch.
    favStopAll_->setEnabled(!fav.empty());
    favDelete_->setEnabled(!fav.empty());
    favStop_->setEnabled(favWatched);

    const bool control = !controls_->selectedItems().isEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{send_, param_, from_, to_, step_})
        w->setEnabled(control);
    // While a scan runs, Scan stays enabled so that it can act as Stop even with no control
    // selected.
    scan_->setEnabled(control || scanning());
}

void TracerPage::showConsoleForWatches() {
    if (auto* c = appWindows().console) {
        // A Console that is wanted open but hidden is brought up through selectToggle; the watches
        // panel is shown in any case.
        if (c->isWantedOpen() && !c->isVisible())
            c->selectToggle();
        c->setWatchesPanelShown(true);
    }
}

// ---- LVars ---------------------------------------------------------------------------------

void TracerPage::toggle() {
    const auto sel = selectedLvars();
    // Works on exactly one selected LVar; empty values become "0" before use.
    if (sel.size() != 1)
        return;
    if (value1_->text().isEmpty())
        value1_->setText(QStringLiteral("0"));
    if (value2_->text().isEmpty())
        value2_->setText(QStringLiteral("0"));
    const int next = t_.toggleLvar(sel.front(), ss(value1_->text()), ss(value2_->text()));
    // toggleLvar returns which value comes next, and that field is highlighted; for example, 1
    // colours the second field.
    value1_->setStyleSheet(next == 0 ? QStringLiteral("background: #ffe680") : QString());
    value2_->setStyleSheet(next == 1 ? QStringLiteral("background: #ffe680") : QString());
}

void TracerPage::saveWatching() {
    IniStore* ini = guiIni();
    const std::string module = text::trim(currentModule().moduleName);
    // Needs the settings store and a non-empty module name, which is the key under the "Tracer"
    // section.
    if (!ini || module.empty())
        return;
    if (!ini->writeString("Tracer", module, t_.watchingText())) {
        eventLog().errorLine("Save watching list - Error writing the settings file");
        return;
    }
    restoreWatching_->setEnabled(true);
}

void TracerPage::restoreWatching() {
    IniStore* ini = guiIni();
    if (!ini)
        return;
    const auto saved = ini->read("Tracer", text::trim(currentModule().moduleName));
    if (!saved)
        return;
    // A saved text whose length differs from the LVar count is logged, and the restore still goes
    // ahead.
    if (saved->size() != t_.lvars().size())
        _log("Watching list saved for " + std::to_string(saved->size()) + " LVars, the list has " +
                 std::to_string(t_.lvars().size()),
             1, 0);
    t_.restoreWatching(*saved);
    refresh();
}

void TracerPage::hotKeyLvarToggle() {
    toggle();
}

// ---- offsets -------------------------------------------------------------------------------

OffsetControls TracerPage::offsetControls() const {
    OffsetControls c;
    c.offset = ss(offset_->text());
    // Turns the checked button ids back into the enums set up in buildOffsetSide.
    c.type = static_cast<OffsetType>(types_->checkedId());
    c.format = static_cast<OffsetFormat>(formats_->checkedId());
    c.length = ss(length_->text());
    c.evaluation = ss(evaluation_->text());
    c.description = ss(description_->text());
    return c;
}

void TracerPage::offsetEdited() {
    const QString clean = qs(offsetFieldText(ss(offset_->text())));
    if (clean != offset_->text()) {
        // The cursor stays where it was, clamped to the new text: cleaning a 5-character text to 4
        // with the cursor at 5 puts it at 4.
        const int pos = offset_->cursorPosition();
        offset_->setText(clean);
        offset_->setCursorPosition(std::min(pos, static_cast<int>(clean.size())));
    }
    const bool str = types_->checkedId() == static_cast<int>(OffsetType::STR);
    const bool dec = formats_->checkedId() == static_cast<int>(OffsetFormat::DEC);
    const auto v = offsetValue(ss(clean));
    // An offset that is zero or cannot be read disables every offset control. STR enables the
    // length and disables the formats; the evaluation needs DEC and no STR; Eval needs STR or DEC.
    const bool on = v && *v != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{add_, addWatch_, value_, set_, description_})
        w->setEnabled(on);
    for (QAbstractButton* b : types_->buttons())
        b->setEnabled(on);
    for (QAbstractButton* b : formats_->buttons())
        b->setEnabled(on && !str);
    length_->setEnabled(on && str);
    evaluation_->setEnabled(on && !str && dec);
    eval_->setEnabled(on && (str || dec));
    if (on)
        readOffset();
}

void TracerPage::readOffset() {
    // Does nothing when offsetSpec builds no spec from the current controls.
    if (auto spec = offsetSpec(offsetControls(), true, false))
        t_.readOffset(*spec);
}

void TracerPage::setOffset() {
    const auto spec = offsetSpec(offsetControls(), false, false);
    if (!spec)
        return;
    // The value field is cleaned before its text is sent.
    numberField(value_, kDefaultNumber);
    t_.setOffset(*spec, ss(value_->text()));
}

void TracerPage::hotKeyOffsetSet() {
    setOffset();
}

void TracerPage::addWatch() {
    const auto spec = offsetSpec(offsetControls(), true, false);
    if (!spec)
        return;
    // Brings up a Console that is wanted open but hidden, without touching the watches panel.
    if (auto* c = appWindows().console; c && c->isWantedOpen() && !c->isVisible())
        c->selectToggle();
    t_.addWatch(*spec);
    refreshConsole();
}

void TracerPage::addFavourite() {
    const auto c = offsetControls();
    const auto spec = offsetSpec(c, c.format != OffsetFormat::BIN, true);
    if (!spec)
        return;
    std::string error;
    // A failure is logged only when it comes with error text.
    if (!t_.addFavourite(*spec, &error) && !error.empty())
        eventLog().errorLine("Offset favourites - Error saving " +
                             text::pathToUtf8(favouritesFile_) + " " + error);
    refresh();
}

// ---- sim controls --------------------------------------------------------------------------

QString TracerPage::selectedControl() const {
    // The first selected entry is mapped to its control in the current mode. With no selection, a
    // filter text that is a control number is used on its own.
    const auto items = controls_->selectedItems();
    if (!items.isEmpty())
        return qs(controlOfItem(ss(items.front()->text()), byNumber_->isChecked()));
    const std::string filter = text::trim(ss(controlFilter_->text()));
    return isControlNumber(filter) ? qs(filter) : QString();
}

void TracerPage::sendControl() {
    const QString control = selectedControl();
    if (control.isEmpty())
        return;
    numberField(param_, kDefaultNumber);
    const auto p = fieldInteger(ss(param_->text()));
    // Example: control "123" with parameter 5 sends "FC:123:5"; a parameter that is not an integer
    // sends 0.
    sendConsoleCommand("FC:" + ss(control) + ":" + std::to_string(p ? *p : 0));
    if (auto& y = consoleHooks().yieldOnce)
        y();
}

void TracerPage::scanClicked() {
    // A second click while scanning only sets endScan_; the next timer step ends the scan.
    if (scanning()) {
        endScan_ = true;
        return;
    }
    if (controls_->selectedItems().isEmpty())
        return;
    const auto from = fieldInteger(ss(from_->text()));
    const auto to = fieldInteger(ss(to_->text()));
    const auto step = fieldInteger(ss(step_->text()));
    std::string error;
    auto sweep = from && to && step ? ControlSweep::make(*from, *to, *step, &error)
                                    : std::optional<ControlSweep>();
    // A sweep that ControlSweep::make rejects is logged with its error text, or with the number
    // message when a field was not a number.
    if (!sweep) {
        _log("Scan - " + (error.empty() ? std::string("from, to and step must be numbers") : error),
             1, 0);
        return;
    }
    sweep_ = sweep;
    sweepControl_ = selectedControl();
    endScan_ = false;
    scan_->setText(QStringLiteral("Stop"));
    // The first parameter goes out at once, and the rest go out on the 50 ms timer.
    scanStep();
    scanTimer_->start();
}

void TracerPage::scanStep() {
    if (!sweep_)
        return;
    // One parameter at a time: the next goes once the channel has taken the last, so the
    // queue never fills with a long sweep and "Stop" acts at once.
    if (!endScan_ && !commandQueue().empty() && consoleConnected())
        return;
    // Stopping and running out of values end the scan the same way: timer off, sweep gone, button
    // text back to "Scan".
    const auto p = endScan_ ? std::nullopt : sweep_->next();
    if (!p) {
        scanTimer_->stop();
        sweep_.reset();
        scan_->setText(QStringLiteral("Scan"));
        updateButtons();
        return;
    }
    sendConsoleCommand("FC:" + ss(sweepControl_) + ":" + std::to_string(*p));
}

void TracerPage::hotKeyControl() {
    // Needs a selected control. A range with from below to starts a scan, otherwise one send goes
    // out: from 0 to 10 scans, from 5 to 5 sends once.
    if (!send_->isEnabled())
        return;
    const auto from = fieldInteger(ss(from_->text()));
    const auto to = fieldInteger(ss(to_->text()));
    if (from && to && *from < *to)
        scanClicked();
    else
        sendControl();
}

// Right or middle click: an LVar or favourite is started or stopped, a control sent.
bool TracerPage::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, e);
    auto* me = static_cast<QMouseEvent*>(e);
    if (me->button() != Qt::RightButton && me->button() != Qt::MiddleButton)
        return QWidget::eventFilter(watched, e);
    // The row under the click becomes the only selection with the model's signals blocked, so
    // pickLvar is not called; then the LVar's watch is flipped.
    if (watched == lvarList_->viewport()) {
        const QModelIndex at = lvarList_->indexAt(me->position().toPoint());
        if (at.isValid()) {
            {
                const QSignalBlocker block(lvarList_->selectionModel());
                lvarList_->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
                lvarList_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
            }
            t_.flipLvar(lvarModel_->rows()[static_cast<size_t>(at.row())]);
            refresh();
        }
        // Right and middle presses on the LVar list are swallowed even off any row, so the view
        // does no selection of its own.
        return true;
    }
    QListWidget* list = watched == favList_->viewport()    ? favList_
                        : watched == controls_->viewport() ? controls_
                                                           : nullptr;
    if (!list)
        return QWidget::eventFilter(watched, e);
    QListWidgetItem* item = list->itemAt(me->position().toPoint());
    if (!item)
        return true;
    {
        const QSignalBlocker block(list);
        list->clearSelection();
        item->setSelected(true);
        // Selection is set with signals blocked, so a favourite click reaches updateButtons
        // through refresh() and a control click through the explicit call before sendControl.
        list->setCurrentItem(item);
    }
    if (list == favList_) {
        t_.flipFavourite(indexOf(item));
        refresh();
    } else {
        updateButtons();
        sendControl();
    }
    return true;
}

} // namespace mervo
