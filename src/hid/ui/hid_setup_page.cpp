/*
 * Builds the HID setup page: a scrolling list with one editable row per present device, Save and
 * list buttons, a read-only memo, and a separate summary widget holding the setup-state labels.
 * Rows are plain widgets whose object names end in the device position k, and rowValues reads
 * edits back by those names rather than by kept pointers. Any user edit enables Save and hides
 * "Ok!"; Save refuses unstorable short names before handing off to saveHidSetup. CreatHidTable
 * builds rows from the device list as it stands when called.
 */
#include "hid/ui/hid_setup_page.h"

#include "hid/device_identity.h"
#include "hid/hid_assign_listing.h"
#include "hid/hid_config.h"
#include "hid/hid_devices.h"
#include "hid/hid_listing.h"
#include "hid/hid_setup.h"
#include "log/event_log.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "util/dialogs.h"
#include "util/ui/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace mervo::hid {
namespace {

// Returns the same pointer, so a widget can be created, named and stored in one expression.
template <class W> W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// A product name takes the room the row leaves it: a long one is cut with "…" and shown whole
// in its tooltip, so that Type and Enabled stay in view. Its text stays the whole name.
class ProductNameLabel : public QLabel {
public:
    explicit ProductNameLabel(const QString& name) : QLabel(name) {
        setToolTip(name);
        // Ignored lets the layout give the label more or less width than its hints ask for.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Caps the preferred width at kShownChars average character widths: with a 7 px average, a
    // name whose full hint is 400 px asks for min(400, 238) = 238 px; shorter names keep their own
    // width.
    QSize sizeHint() const override {
        const QSize whole = QLabel::sizeHint();
        return {std::min(whole.width(), fontMetrics().averageCharWidth() * kShownChars),
                whole.height()};
    }
    // A zero minimum width lets the row squeeze the label down to nothing.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Elides to the contents rect's current width on every paint, so the cut follows resizes;
    // QLabel's own painting is bypassed.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = contentsRect();
        p.setPen(palette().color(foregroundRole()));
        p.drawText(r, int(alignment()),
                   fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }

private:
    static constexpr int kShownChars = 34;
};

} // namespace

void HidClickLabel::mousePressEvent(QMouseEvent* e) {
    // clicked fires on press, after the base handler.
    QLabel::mousePressEvent(e);
    emit clicked();
}

HidSetupPage::HidSetupPage(HidDevices& devices, HidConfig& config, QWidget* parent)
    : QWidget(parent), devices_(devices), config_(config) {
    setObjectName("tsSetupHid2");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel("<h2>Joysticks / HID controllers</h2>"));

    sbxHidDevs_ = named(new QScrollArea, "sbxHidDevs");
    sbxHidDevs_->setWidgetResizable(true);
    rowsBox_ = new QWidget;
    rows_ = new QVBoxLayout(rowsBox_);
    rows_->setContentsMargins(2, 2, 2, 2);
    rows_->setSpacing(4);
    // The stretch stays the last item: rows go in before it, and rows_->count() > 1 means at least
    // one row exists.
    rows_->addStretch();
    sbxHidDevs_->setWidget(rowsBox_);
    v->addWidget(sbxHidDevs_, 1);

    auto* buttons = new QHBoxLayout;
    btnHidSave_ = named(new QPushButton("Save"), "btnHidSave");
    btnHidSave_->setEnabled(false);
    // This page filters Save's events to hide "Ok!" when the pointer leaves it.
    btnHidSave_->installEventFilter(this);
    lbOk_ = named(new QLabel("Ok!"), "lbHidOk");
    lbOk_->setStyleSheet("color: #2E8B57; font-weight: bold;");
    lbOk_->hide();
    btnList_ = named(new QPushButton("List HID Assignments"), "btnListHidAssignments");
    auto* listInfo = named(new QLabel("Lists current aircraft's device assignments to {aircraft}-\n"
                                      "HIDAssign.txt in \\modules\\mervo\\aircrafts\\{aircraft}\\"),
                           "lbHidListInfo");
    buttons->addWidget(btnHidSave_);
    buttons->addWidget(lbOk_);
    buttons->addStretch();
    buttons->addWidget(btnList_);
    buttons->addWidget(listInfo);
    v->addLayout(buttons);

    mmHidList_ = named(new QPlainTextEdit, "mmHidList");
    mmHidList_->setReadOnly(true);
    mmHidList_->setMaximumHeight(110);
    v->addWidget(mmHidList_);

    connect(btnHidSave_, &QPushButton::clicked, this, &HidSetupPage::btnHidSaveClick);
    connect(btnList_, &QPushButton::clicked, this, &HidSetupPage::listHidAssignmentsClick);

    // summary_ is not added to this page's layout; whoever owns the page places it.
    summary_ = named(new QWidget, "pnHidSummary");
    auto* sv = new QVBoxLayout(summary_);
    sv->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel("<b>Joysticks / HID devices</b>"));
    head->addStretch();
    lbEverythingOk_ = named(new QLabel("Everything is ok!"), "lbHidEverythingOk");
    lbEverythingOk_->setStyleSheet("color: #2E8B57;");
    lbSetupRequired_ = named(new HidClickLabel("\u2192 Setup required!"), "lbHidSetupRequired");
    lbSetupRequired_->setStyleSheet("color: #C62828; font-weight: bold;");
    lbSetupRequired_->setCursor(Qt::PointingHandCursor);
    lbSetupRequired_->hide();
    head->addWidget(lbEverythingOk_);
    head->addWidget(lbSetupRequired_);
    sv->addLayout(head);
    lbxHidList_ = named(new QListWidget, "lbxHidList");
    lbxHidList_->setMaximumHeight(120);
    sv->addWidget(lbxHidList_);
    connect(lbSetupRequired_, &HidClickLabel::clicked, this, &HidSetupPage::setupRequested);
    // Fills the summary and the memo from the device list right away.
    rebuildLists();
}

QWidget* HidSetupPage::buildRow(int k) {
    // Every widget name ends in k, which rowValues relies on to find the row again.
    const SetupRow r = buildSetupRow(devices_, config_, k);
    const QString n = QString::number(k);
    auto* row = named(new QFrame, "_hid_shp_bgd_" + n);
    // The selector is scoped to this frame's object name, so the background and border do not
    // cascade into the row's child widgets; background alternates with k's parity.
    row->setStyleSheet(QString("QFrame#_hid_shp_bgd_%1 { background: %2; border: 1px dotted "
                               "silver; }")
                           .arg(n, k % 2 == 0 ? "#F3FDF2" : "#FAF9F5"));
    auto* g = new QGridLayout(row);
    g->setContentsMargins(8, 4, 8, 4);
    g->setHorizontalSpacing(8);
    auto* num = named(new QLabel(qs(r.number)), "_hid_lb_num_" + n);
    num->setStyleSheet("color: #434E54; font-weight: bold;");
    g->addWidget(num, 0, 0);
    g->addWidget(named(new ProductNameLabel(qs(r.name)), "_hid_lb_name_" + n), 0, 1, 1, 3);
    g->addWidget(named(new QLabel("ID:"), "_hid_lb_id_title_" + n), 0, 4);
    g->addWidget(named(new QLabel(qs(r.id)), "_hid_lb_id_" + n), 0, 5);
    g->addWidget(named(new QLabel("Ser No:"), "_hid_lb_sernum_title_" + n), 0, 6);
    auto* serial = named(new QLabel(qs(r.serial)), "_hid_lb_sernum_" + n);
    serial->setMinimumWidth(110);
    g->addWidget(serial, 0, 7);
    auto* idx = named(new QLabel(qs(r.indexKey)), "_hid_lb_idx_" + n);
    // The index key is placed in the grid but never shown.
    idx->hide();
    g->addWidget(idx, 0, 8);

    g->addWidget(named(new QLabel("Name:"), "_hid_lb_lname_" + n), 1, 1);
    auto* name = named(new QLineEdit(qs(r.shortName)), "_hid_edt_name_" + n);
    // Fifteen characters by convention; a longer name already given is not cut.
    name->setMaxLength(std::max(15, int(name->text().size())));
    g->addWidget(name, 1, 2);
    g->addWidget(named(new QLabel("(max 15 chars)"), "_hid_lb_lmaxlen_" + n), 1, 3);
    g->addWidget(named(new QLabel("Type:"), "_hid_lb_ltype_" + n), 1, 4);
    auto* type = named(new QComboBox, "_hid_cbb_type_" + n);
    for (std::string_view t : kDeviceTypeTexts)
        type->addItem(QString::fromLatin1(t.data(), qsizetype(t.size())));
    type->setMaxVisibleItems(10);
    type->setCurrentIndex(r.typeIndex);
    g->addWidget(type, 1, 5, 1, 2);
    auto* enabled = named(new QCheckBox("Enabled"), "_hid_chk_enabled_" + n);
    enabled->setChecked(r.enabled);
    g->addWidget(enabled, 1, 7);
    // Said as the name is typed, not first at Save.
    auto* note = named(new QLabel(kShortNameNote), "_hid_lb_namenote_" + n);
    note->setStyleSheet("color: #b01818;");
    note->setVisible(!unstorableShortNameChar(r.shortName).empty());
    g->addWidget(note, 2, 1, 1, 7);
    // Column 3 takes the spare width, so the name label's span grows with the row.
    g->setColumnStretch(3, 1);

    // The note follows every text change, programmatic ones included, while only textEdited (user
    // typing) and activated (user choice) mark the settings changed; toggled also fires on
    // setChecked.
    connect(name, &QLineEdit::textChanged, note, [note](const QString& t) {
        note->setVisible(!unstorableShortNameChar(t.toStdString()).empty());
    });
    connect(name, &QLineEdit::textEdited, this, &HidSetupPage::hidSettingsOnChange);
    connect(type, &QComboBox::activated, this, &HidSetupPage::hidSettingsOnChange);
    connect(enabled, &QCheckBox::toggled, this, &HidSetupPage::hidSettingsOnChange);
    return row;
}

void HidSetupPage::removeRows() {
    // Takes items from the front until only the trailing stretch is left, deleting each row frame
    // and its layout item.
    try {
        while (rows_->count() > 1) {
            QLayoutItem* item = rows_->takeAt(0);
            if (QWidget* w = item->widget())
                delete w;
            delete item;
        }
    } catch (const std::exception&) {
        _log("CreatHidTable - HID Removal Error clearing sbxHidDevs Component", 3, 1);
    }
}

void HidSetupPage::CreatHidTable() {
    // Only occupied positions 1..count get rows, and k stays the list position so row names match
    // it; inserting at count - 1 keeps rows in ascending order above the stretch.
    removeRows();
    for (int k = 1; k <= devices_.list.count; ++k)
        if (devices_.list.at(k))
            rows_->insertWidget(rows_->count() - 1, buildRow(k));
}

bool HidSetupPage::rowsExist() const {
    return rows_->count() > 1;
}

std::optional<SetupRowValues> HidSetupPage::rowValues(int k) const {
    // Gives nullopt when any of the three widgets is missing, as for a position with no row; a
    // combo with no selection reports -1, which is clamped to 0.
    const QString n = QString::number(k);
    auto* name = rowsBox_->findChild<QLineEdit*>("_hid_edt_name_" + n);
    auto* type = rowsBox_->findChild<QComboBox*>("_hid_cbb_type_" + n);
    auto* enabled = rowsBox_->findChild<QCheckBox*>("_hid_chk_enabled_" + n);
    if (!name || !type || !enabled)
        return std::nullopt;
    return SetupRowValues{name->text().toStdString(), std::max(0, type->currentIndex()),
                          enabled->isChecked()};
}

void HidSetupPage::rebuildLists() {
    // Lines are coloured red when the list holds no devices.
    lbxHidList_->clear();
    for (const std::string& line : summaryLines(devices_.list)) {
        auto* item = new QListWidgetItem(qs(line), lbxHidList_);
        if (devices_.list.count == 0)
            item->setForeground(Qt::red);
    }
    QStringList memo;
    for (const std::string& line : memoLines(devices_.list))
        memo << qs(line);
    mmHidList_->setPlainText(memo.join('\n'));
}

void HidSetupPage::clearSummary() {
    lbxHidList_->clear();
}

void HidSetupPage::showSetupState(bool required) {
    // "Ok!" shows exactly when no setup is required, and Save is enabled only when it is, until an
    // edit enables it again.
    lbSetupRequired_->setVisible(required);
    lbEverythingOk_->setVisible(!required);
    btnHidSave_->setEnabled(required);
    lbOk_->setVisible(!required);
}

bool HidSetupPage::showsRequired() const {
    // isHidden reads the label's own flag, so the answer holds while the page itself is not
    // visible.
    return !lbSetupRequired_->isHidden();
}

void HidSetupPage::hidSettingsOnChange() {
    lbOk_->hide();
    btnHidSave_->setEnabled(true);
}

void HidSetupPage::btnHidSaveClick() {
    // An unstorable name blocks the save outright; a failed save is only reported. Neither path
    // changes Save or "Ok!".
    if (const std::string refused = unstorableShortNamesMessage(devices_); !refused.empty()) {
        dialogs().message(DialogKind::Error, "MERVO", refused, ButtonOk);
        return;
    }
    if (!saveHidSetup(devices_, config_))
        dialogs().message(DialogKind::Error, "MERVO",
                          "The joystick setup could not be saved; the previous files are kept. "
                          "The event log says why.",
                          ButtonOk);
}

void HidSetupPage::listHidAssignmentsClick() {
    // Writes the listing for the currently selected module; exceptions are logged rather than left
    // to escape the slot.
    try {
        listHidAssignments(config_, programFolders().modulesFolder, currentModule().selectedText,
                           true, dialogs());
    } catch (const std::exception& e) {
        _log(std::string("List HID Assignments - ") + e.what(), 99, 1);
    }
}

void HidSetupPage::showEvent(QShowEvent* e) {
    // On each show "Ok!" is hidden, and Save is enabled if the devices want setup or the required
    // label is on.
    QWidget::showEvent(e);
    lbOk_->hide();
    btnHidSave_->setEnabled(devices_.setupRequired || showsRequired());
}

bool HidSetupPage::eventFilter(QObject* o, QEvent* e) {
    // Returning the base result lets the button still handle the event itself.
    if (o == btnHidSave_ && e->type() == QEvent::Leave)
        lbOk_->hide();
    return QWidget::eventFilter(o, e);
}

} // namespace mervo::hid
