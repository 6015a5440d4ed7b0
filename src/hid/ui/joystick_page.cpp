/*
 * Drives the joystick page: a strip of device switchers, the shift-layer and global options, and a
 * table of the shown device's button and hat assignments. GotoHid enters the page by reloading the
 * configuration, choosing a device position and calling HIDSwitchDevice. HIDSwitchDevice restyles
 * the strip and refills the table through hidTreeFill; applyLayer then hides every slot column
 * outside the chosen layer. A click or key on a cell goes through columnClick to the action menu,
 * and targetColumn, slotText and storeSlot read and write that row's slot in grid_.
 * hidConfig().unsavedChanges is shared state: while it is set, HIDSwitchDevice will not change
 * device, so each path that drops edits clears it first.
 */
#include "hid/ui/joystick_page.h"

#include "hid/hid_config.h"
#include "hid/hid_devices.h"
#include "hid/hid_hooks.h"
#include "hid/ui/assignment_model.h"
#include "link/sim_link.h"
#include "log/event_log.h"
#include "modules/ui/action_menu_view.h"
#include "settings/config_sys.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "util/dialogs.h"
#include "util/text.h"
#include "util/ui/picture_button.h"
#include "util/ui/qt_text.h"

#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace mervo::hid {
namespace {

// Room for two rows of small pictures, each with its label beneath.
constexpr int kStripHeight = 2 * (switchers::kSmallPictureHeight + switchers::kLabelHeight);
// The caption row and the table both use these widths, so each caption sits over its column.
constexpr int kButtonColumnWidth = 56;
constexpr int kSlotColumnWidth = 250;

// Turns a colour into a style-sheet fragment, e.g. {36,54,74} gives "color: rgb(36,54,74);".
QString colourCss(Rgb c) {
    return QString("color: rgb(%1,%2,%3);").arg(c.r).arg(c.g).arg(c.b);
}

// True when the loaded assignments belong to the fallback module; hidTreeFill passes this to the
// model's fill.
bool fallbackLoaded() {
    return hidConfig().moduleName == kFallbackModule;
}

// A picture that is missing or unreadable leaves the control as it was.
bool loadPicture(QLabel* label, const std::filesystem::path& file, int height) {
    // The error_code form of exists treats a filesystem error as a missing file instead of
    // throwing.
    std::error_code ec;
    if (!label || !std::filesystem::exists(file, ec))
        return false;
    QPixmap pm(qs(text::pathToUtf8(file)));
    // A file that exists but cannot be decoded throws; the strip code that calls setPicture
    // catches and logs it.
    if (pm.isNull())
        throw std::runtime_error("cannot read " + text::pathToUtf8(file));
    label->setPixmap(
        pm.scaled(switchers::kPictureSize, height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return true;
}

} // namespace

// grid_ is bound to the shared hidConfig() before buildUi, because buildUi gives grid_ to the
// model. The page's own 200 ms timer drives the strip's slide unless setSliderTimer is given
// another timer.
JoystickPage::JoystickPage(QWidget* parent) : QWidget(parent), grid_(hidConfig()) {
    setObjectName("tsJoysticks");
    buildUi();
    ownSlider_ = new QTimer(this);
    ownSlider_->setInterval(200);
    setSliderTimer(ownSlider_);
}

JoystickPage::~JoystickPage() {
    // The menu must not reach a page that is gone.
    actionMenuHub().controller().setJoystickTarget(nullptr);
}

// Disconnecting first means that passing the same timer again still leaves one connection, so
// slide runs once per tick. A null timer goes back to the page's own timer.
void JoystickPage::setSliderTimer(QTimer* timer) {
    if (slider_)
        disconnect(slider_, &QTimer::timeout, this, &JoystickPage::slide);
    slider_ = timer ? timer : ownSlider_;
    connect(slider_, &QTimer::timeout, this, &JoystickPage::slide);
}

// Builds the page from top to bottom: the switcher strip with its scroll buttons, the shift and
// global options, the caption row, then the assignment table.
void JoystickPage::buildUi() {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);

    // Switcher strip with its scroll buttons at the right end.
    auto* stripRow = new QHBoxLayout;
    stripArea_ = new QScrollArea;
    stripArea_->setObjectName("sbHidDevices");
    stripArea_->setFrameShape(QFrame::NoFrame);
    stripArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripArea_->setFixedHeight(kStripHeight);
    strip_ = new QWidget;
    strip_->setObjectName("pnHidDevices");
    strip_->setFixedHeight(kStripHeight);
    // The label colours are made for the header's dark ground.
    stripArea_->setStyleSheet("#sbHidDevices, #pnHidDevices { background: #24364a; }");
    stripArea_->setWidget(strip_);
    // Resizes of the viewport reach eventFilter, which places the switchers again.
    stripArea_->viewport()->installEventFilter(this);
    stripRow->addWidget(stripArea_, 1);
    const QString iface = qs(text::pathToUtf8(programFolders().interfaceImagesFolder));
    // Each scroll button is a label with a "side" property, which eventFilter reads to pick hover
    // images and the scroll direction. It shows "<" or ">" when its picture is missing and stays
    // hidden until updateScrollButtons shows it.
    auto makeScroll = [&](const char* name, const char* side) {
        auto* b = new QLabel;
        b->setObjectName(name);
        b->setProperty("side", side);
        b->setCursor(Qt::PointingHandCursor);
        // Qualified call: this is the mervo-wide loader that returns a pixmap, not the file-local
        // loadPicture above.
        QPixmap pm = mervo::loadPicture(iface + QString("/btn_hid_scroll_%1.png").arg(side),
                                        devicePixelRatioF());
        if (pm.isNull())
            b->setText(side[0] == 'l' ? "<" : ">");
        else
            b->setPixmap(pm);
        b->installEventFilter(this);
        b->setVisible(false);
        stripRow->addWidget(b);
        return b;
    };
    scrollLeft_ = makeScroll("imScrollButtonLeft", "left");
    scrollRight_ = makeScroll("imScrollButtonRight", "right");
    v->addLayout(stripRow);

    // Shift layers and the options beside them.
    auto* options = new QHBoxLayout;
    rbUnshifted_ = new QRadioButton("Unshifted");
    rbUnshifted_->setObjectName("rbUnshifted");
    rbShifted1_ = new QRadioButton("1");
    rbShifted1_->setObjectName("rbShifted1");
    rbShifted1_->setToolTip("First Shifted Mode (used by Local Shift)");
    rbShifted2_ = new QRadioButton("2");
    rbShifted2_->setObjectName("rbShifted2");
    rbShifted2_->setToolTip("Second Shifted Mode");
    rbUnshifted_->setChecked(true);
    // Each radio button goes through setLayer, so layer_, the captions and the visible columns
    // change together.
    connect(rbUnshifted_, &QRadioButton::clicked, this,
            [this] { setLayer(ShiftLayer::Unshifted); });
    connect(rbShifted1_, &QRadioButton::clicked, this,
            [this] { setLayer(ShiftLayer::ShiftedOne); });
    connect(rbShifted2_, &QRadioButton::clicked, this,
            [this] { setLayer(ShiftLayer::ShiftedTwo); });
    options->addWidget(new QLabel("Shift mode:"));
    options->addWidget(rbUnshifted_);
    options->addWidget(rbShifted1_);
    options->addWidget(rbShifted2_);
    options->addStretch();

    options->addWidget(new QLabel("Global Shift"));
    cbGlobal_ = new QCheckBox("apply GLOBALLY");
    cbGlobal_->setObjectName("cbGLOBAL");
    cbGlobal_->setToolTip("Applies Global Shift to all devices when set.");
    // Stores the choice in the system settings, sends "GB:1" or "GB:0", and saves the system
    // settings only once they have been loaded.
    connect(cbGlobal_, &QCheckBox::clicked, this, [](bool on) {
        systemSettings().global = on;
        SendCommand(on ? "GB:1" : "GB:0");
        if (configSysLoaded())
            ConfigSysSave();
    });
    options->addWidget(cbGlobal_);
    options->addSpacing(16);
    // The "-" label is a hidden switch: in developer mode a double-click on it shows or hides
    // cbRunaway_ (see eventFilter).
    lbRunaway_ = new QLabel("-");
    lbRunaway_->setObjectName("lbHIDRunaway");
    lbRunaway_->installEventFilter(this);
    options->addWidget(lbRunaway_);
    cbRunaway_ = new QCheckBox("apply GLOBALLY");
    cbRunaway_->setObjectName("cbHIDRunaway");
    cbRunaway_->setToolTip("Applies fix to Device OnRepeat button runaway when \r\nswitching "
                           "between Shift Modes. Button repeats are \r\ncancelled on changing "
                           "Shift Mode and must be \r\nreleased and pressed again to action new "
                           "assignment.  ");
    cbRunaway_->setVisible(false);
    // Same pattern as Global Shift, with the "RY:" command.
    connect(cbRunaway_, &QCheckBox::clicked, this, [](bool on) {
        systemSettings().runaway = on;
        SendCommand(on ? "RY:1" : "RY:0");
        if (configSysLoaded())
            ConfigSysSave();
    });
    options->addWidget(cbRunaway_);
    v->addLayout(options);

    // Captions of the shown layer, above its three columns.
    auto* captions = new QHBoxLayout;
    captions->setSpacing(0);
    captions->addSpacing(kButtonColumnWidth);
    // Three captions, because each layer shows three consecutive slot columns.
    for (int i = 0; i < 3; ++i) {
        captions_[i] = new QLabel;
        captions_[i]->setObjectName(QString("lbHidCaption%1").arg(i + 1));
        captions_[i]->setFixedWidth(kSlotColumnWidth);
        QFont f = captions_[i]->font();
        f.setBold(true);
        captions_[i]->setFont(f);
        captions->addWidget(captions_[i]);
    }
    captions->addStretch();
    v->addLayout(captions);

    model_ = new AssignmentModel(grid_, this);
    view_ = new QTableView;
    view_->setObjectName("vtButtons");
    view_->setModel(model_);
    view_->setItemDelegate(new AssignmentDelegate(view_));
    view_->horizontalHeader()->setVisible(false);
    view_->verticalHeader()->setVisible(false);
    view_->verticalHeader()->setDefaultSectionSize(20);
    view_->setShowGrid(false);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; every change goes through the action menu that columnClick
    // opens.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Pixels, so that a hat's rows can be shown 100 pixels beyond the focused one.
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setColumnWidth(0, kButtonColumnWidth);
    // Column 0 holds the button or hat name, and columns 1 to kGridColumns-1 hold the slots of all
    // layers; applyLayer hides those outside the current layer.
    for (int c = 1; c < kGridColumns; ++c)
        view_->setColumnWidth(c, kSlotColumnWidth);
    view_->horizontalHeader()->setStretchLastSection(true);
    // A light selection keeps the cells' own colours readable.
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Highlight, QColor(0xD6, 0xE6, 0xF5));
    pal.setColor(QPalette::HighlightedText, qcolor(kStandardText));
    view_->setPalette(pal);
    // Key presses on the table reach eventFilter, which opens the menu from the keyboard.
    view_->installEventFilter(this);
    connect(view_, &QTableView::clicked, this,
            [this](const QModelIndex& i) { columnClick(i.row(), i.column(), QCursor::pos()); });
    v->addWidget(view_, 1);
    // Sets the captions and the visible columns for the starting layer.
    applyLayer();
}

// ---------------------------------------------------------------------------------------------
// Entering, switching, filling

bool JoystickPage::GotoHid() {
    // With no device listed the page is left untouched and false is returned.
    HidDevices& devices = hidDevices();
    if (devices.list.count == 0)
        return false;
    HidConfig& c = hidConfig();
    ActionMenuHub& hub = actionMenuHub();
    // The page becomes the menu's joystick target before the menu is loaded for the joystick page.
    hub.controller().setJoystickTarget(this);
    // A failed menu build or registry save is only logged; the page still opens.
    try {
        hub.aircraftMenuLoader(MenuPage::Joystick);
    } catch (const std::exception& e) {
        _log(std::string("GotoHid - Error building the action menu ") + e.what(), 99);
    }
    try {
        c.hidSysConfigSave(true);
        c.hidSysConfigLoad();
    } catch (const std::exception& e) {
        _log(std::string("GotoHid - Error with the device registry ") + e.what(), 99);
    }
    // Keeps the device shown last time if its position is still listed; otherwise shows the first
    // device.
    if (shown_ == 0 || !devices.list.at(shown_))
        shown_ = 1;
    rbUnshifted_->setChecked(true);
    layer_ = ShiftLayer::Unshifted;
    // The reload drops unsaved edits, and the flag must be cleared before HIDSwitchDevice, which
    // does nothing while edits are pending.
    c.hidConfigReload();
    c.unsavedChanges = false;
    emit unsavedChanged(false);
    showSettings();
    HIDSwitchDevice(shown_);
    // The reload may have failed before filling; the grid shows what the store holds.
    hidTreeFill();
    applyLayer();
    view_->setFocus();
    // Starts keyboard navigation on the first row.
    if (model_->rowCount() > 0)
        view_->setCurrentIndex(model_->index(0, 0));
    return true;
}

// k is a 1-based device position (0 means 1) and b a button number. h is a hat number and t that
// hat's row code, 20*(h-1)+position; e.g. hat 2, position 3 gives t=23 and rowOfHat(2, 23-20=3).
// Nothing happens while edits are unsaved.
void JoystickPage::HIDSwitchDevice(int k, int b, int t, int h) {
    if (unsavedChanges())
        return;
    try {
        _log("HIDSwitchDevice " + std::to_string(k), 3, true);
        DeviceList& list = hidDevices().list;
        const int count = list.count;
        if (k == 0)
            k = 1;
        // The new device gets the shown look before the strip slides to its group.
        if (k >= 1 && k <= count) {
            setLabelColour(k, switchers::kShownLabelColour);
            setPicture(k, switchers::Look::Shown);
        }
        // When the devices fit without scrolling, any slide still running is stopped.
        if (switchers::scrolls(count))
            startSlide(switchers::groupTarget(k, count));
        else if (slider_)
            slider_->stop();
        previous_ = shown_;
        shown_ = k;
        MyHidDevices* rec = list.at(k);
        // A position with no record leaves an empty grid and no shown device, but shown_ and
        // previous_ are still updated.
        if (!rec) {
            shownDevice_ = nullptr;
            model_->clear();
            return;
        }
        shownDevice_ = rec->Device;
        hidTreeFill();
        // The previous device goes back to the inactive look only if it differs and is still
        // listed.
        if (previous_ != k && list.at(previous_)) {
            setPicture(previous_, switchers::Look::Inactive);
            setLabelColour(previous_, switchers::kLabelColour);
        }
        if (b > 0)
            focusRow(grid_.rowOfButton(b), true);
        // Undoes the encoding in switchToHatRow to get the position within hat h.
        if (t > 0 && h > 0)
            focusRow(grid_.rowOfHat(h, t - 20 * (h - 1)), true);
    } catch (const std::exception& e) {
        _log(std::string("error in hidSwitchDevice ") + e.what(), 2);
    }
}

void JoystickPage::hidTreeFill() {
    // Position 0 means no device is shown (see forgetShownDevice).
    if (shown_ == 0)
        return;
    _log("HID - Switch Device - hidTreeFill entered", 4);
    const MyHidDevices* rec = hidDevices().list.at(shown_);
    if (!rec) {
        model_->clear();
        return;
    }
    // The registry index ties the model to the stored assignments for this device ID.
    const int index = hidConfig().registryIndex(rec->ID);
    _log("HID - Switch Device - hidTreeFill knownid " + std::to_string(index), 4);
    _log("HID - Switch Device - hidTreeFill update buttons", 4);
    // The current row and scroll offset are kept so a refill does not jump the view; they are
    // restored only if the row still exists.
    const int current = view_->currentIndex().row();
    const int scroll = view_->verticalScrollBar()->value();
    model_->fill(rec->ID, index, rec->Buttons, rec->HatsCount, fallbackLoaded());
    _log("HID - Switch Device - hidTreeFill update buttons end", 4);
    _log("HID - Switch Device - hidTreeFill update hats", 4);
    _log("HID - Switch Device - hidTreeFill update hats end", 4);
    if (current >= 0 && current < model_->rowCount()) {
        view_->setCurrentIndex(model_->index(current, 0));
        view_->verticalScrollBar()->setValue(scroll);
    }
    applyLayer();
    _log("HID - Switch Device - hidTreeFill exit", 4);
}

// Also used from code, so the matching radio button is checked here as well.
void JoystickPage::setLayer(ShiftLayer layer) {
    layer_ = layer;
    QRadioButton* rb = layer == ShiftLayer::ShiftedOne   ? rbShifted1_
                       : layer == ShiftLayer::ShiftedTwo ? rbShifted2_
                                                         : rbUnshifted_;
    if (!rb->isChecked())
        rb->setChecked(true);
    applyLayer();
}

// Each layer shows slot columns firstColumn to firstColumn+2; e.g. firstColumn 4 leaves 0, 4, 5
// and 6 visible. A failure is logged with the name of the layer being set.
void JoystickPage::applyLayer() {
    try {
        const LayerCaptions lc = layerCaptions(layer_);
        for (int c = 1; c < kGridColumns; ++c)
            view_->setColumnHidden(c, c < lc.firstColumn || c > lc.firstColumn + 2);
        for (int i = 0; i < 3; ++i) {
            // Built from data and size, so the caption text needs no terminator.
            captions_[i]->setText(QString::fromLatin1(lc.captions[size_t(i)].data(),
                                                      qsizetype(lc.captions[size_t(i)].size())));
            captions_[i]->setStyleSheet(colourCss(lc.colour));
        }
    } catch (const std::exception& e) {
        const char* which = layer_ == ShiftLayer::ShiftedOne   ? "Error in setShiftedOne"
                            : layer_ == ShiftLayer::ShiftedTwo ? "Error in setShiftedTwo"
                                                               : "Error in setUnshifted";
        _log(std::string(which) + " " + e.what(), 2);
    }
}

// ---------------------------------------------------------------------------------------------
// Switcher strip

void JoystickPage::hidDevSwitchersUpdate() {
    // Rebuilds the strip from scratch: old pictures and labels are deleted and one pair is made
    // per listed device, named with its position so deviceFromName can find it.
    for (QLabel* l : pictures_)
        delete l;
    for (QLabel* l : labels_)
        delete l;
    pictures_.clear();
    labels_.clear();
    try {
        DeviceList& list = hidDevices().list;
        const int count = list.count;
        const bool scrolling = switchers::scrolls(count);
        // The left button starts hidden; updateScrollButtons below decides both buttons from the
        // scroll position.
        scrollLeft_->setVisible(false);
        scrollRight_->setVisible(scrolling);
        HidHooks& hooks = hidHooks();
        for (int k = 1; k <= count; ++k) {
            MyHidDevices* rec = list.at(k);
            if (!rec)
                continue;
            // A non-blank short name from the setup page replaces the device's own.
            if (auto row = hooks.setupRow(k); row && !text::trim(row->shortName).empty())
                rec->ShortName = row->shortName;
            auto* pic = new QLabel(strip_);
            pic->setObjectName(QString("_hid_devimage_%1").arg(k));
            pic->setAlignment(Qt::AlignCenter);
            pic->setCursor(Qt::PointingHandCursor);
            pic->installEventFilter(this);
            auto* label = new QLabel(qs(switchers::labelText(rec->ShortName)), strip_);
            label->setObjectName(QString("_hid_devlabel_%1").arg(k));
            label->setAlignment(Qt::AlignCenter);
            QFont f = label->font();
            f.setBold(true);
            f.setPointSize(10);
            label->setFont(f);
            label->setCursor(Qt::PointingHandCursor);
            label->installEventFilter(this);
            pictures_.push_back(pic);
            labels_.push_back(label);
            // A picture that cannot be read is logged for that device only; its label is still
            // built.
            try {
                setPicture(k, switchers::Look::Inactive);
            } catch (const std::exception& e) {
                _log(std::string("hidDevSwitchersUpdate - Error changing image ") + e.what(), 99,
                     true);
            }
            setLabelColour(k, switchers::kLabelColour);
            pic->show();
            label->show();
        }
        placeSwitchers();
        // The device shown before keeps its place when it is still listed.
        if (shownDevice_) {
            const int p = hidDevices().positionOf(shownDevice_);
            shown_ = p;
            if (p == 0)
                shownDevice_ = nullptr;
        }
        if (shown_ >= 1 && shown_ <= count) {
            setPicture(shown_, switchers::Look::Shown);
            setLabelColour(shown_, switchers::kShownLabelColour);
        }
        // A shorter list may shrink the scroll end; the target never goes past it or below 0.
        target_ = std::min(target_, std::max(0, switchers::scrollEnd(count)));
        updateScrollButtons();
        // The shown device went: the page shows the first one, unless edits hold it.
        if (isVisible() && shown_ == 0 && count > 0)
            HIDSwitchDevice(1);
    } catch (const std::exception& e) {
        _log(std::string("error in hidSwitchDevice ") + e.what(), 99);
    }
}

void JoystickPage::placeSwitchers() {
    const int count = hidDevices().list.count;
    // At least five columns wide, so the switchers can be placed before the page has its real
    // width.
    const int width = std::max(stripArea_->viewport()->width(), 5 * switchers::kColumnWidth);
    strip_->setFixedWidth(switchers::contentWidth(count, width));
    // Bounded by both the built pictures and the list count, in case they differ.
    for (int k = 1; k <= int(pictures_.size()) && k <= count; ++k) {
        const switchers::Place p = switchers::place(k, count, width);
        pictures_[size_t(k - 1)]->setGeometry(p.x, p.y, p.width, p.pictureHeight);
        labels_[size_t(k - 1)]->setGeometry(p.x, p.y + p.pictureHeight, p.width,
                                            switchers::kLabelHeight);
    }
}

// Positions with no picture or no record are ignored. The file depends on device type, device
// count and look, and more than kMaxOneRow devices use the smaller height.
void JoystickPage::setPicture(int k, switchers::Look look) {
    if (k < 1 || k > int(pictures_.size()))
        return;
    const DeviceList& list = hidDevices().list;
    const MyHidDevices* rec = list.at(k);
    if (!rec)
        return;
    const int count = list.count;
    const auto file =
        programFolders().hidImagesFolder / switchers::pictureFile(rec->DevType, count, look);
    const int height =
        count > switchers::kMaxOneRow ? switchers::kSmallPictureHeight : switchers::kPictureSize;
    // The short name is shown as text only when no picture was loaded now and none was shown
    // before, so a missing hover image keeps the last picture.
    if (!loadPicture(pictures_[size_t(k - 1)], file, height) &&
        pictures_[size_t(k - 1)]->pixmap().isNull())
        pictures_[size_t(k - 1)]->setText(qs(rec->ShortName));
}

// Positions out of range are ignored.
void JoystickPage::setLabelColour(int k, Rgb colour) {
    if (k >= 1 && k <= int(labels_.size()))
        labels_[size_t(k - 1)]->setStyleSheet(colourCss(colour));
}

void JoystickPage::hover(int k, bool entered) {
    // The shown device keeps its shown look while hovered.
    if (k == shown_)
        return;
    try {
        setLabelColour(k, entered ? switchers::kHoverLabelColour : switchers::kLabelColour);
        setPicture(k, entered ? switchers::Look::Hover : switchers::Look::Inactive);
    } catch (const std::exception& e) {
        _log(entered ? std::string("mgHidDevMouseEnter - Error finding label")
                     : std::string("imgHidDevMouseLeave - Error changing image ") + e.what(),
             2);
    }
}

// Reads the position from the object name, e.g. "_hid_devlabel_3" gives 3; other objects give -1.
// A suffix that is not a number gives 0, which eventFilter ignores.
int JoystickPage::deviceFromName(const QObject* o) const {
    const QString name = o->objectName();
    for (const char* prefix : {"_hid_devimage_", "_hid_devlabel_"})
        if (name.startsWith(prefix))
            return name.mid(int(std::strlen(prefix))).toInt();
    return -1;
}

// A position outside the list only reports an error. Pending edits are dropped only after the user
// confirms. Then the registry is saved and reloaded, and the reload clears the edits.
void JoystickPage::deviceClicked(int k) {
    const int count = hidDevices().list.count;
    if (k < 1 || k > count) {
        dialogs().message(DialogKind::Error, "MERVO",
                          "HIDDeviceClick - Error identifying and displaying Device", ButtonOk);
        return;
    }
    if (unsavedChanges() && dialogs().message(DialogKind::Confirmation, "MERVO", "Ignore changes?",
                                              ButtonOk | ButtonCancel, ButtonCancel) != ButtonOk)
        return;
    HidConfig& c = hidConfig();
    try {
        c.hidSysConfigSave(false);
        c.hidSysConfigLoad();
        c.hidConfigReload();
    } catch (const std::exception& e) {
        _log(std::string("HIDDeviceClick - ") + e.what(), 99);
    }
    c.unsavedChanges = false;
    emit unsavedChanged(false);
    // Clicking the shown device again just refills its grid from the reloaded store.
    if (k != shown_) {
        HIDSwitchDevice(k);
        applyLayer();
    } else {
        hidTreeFill();
    }
    view_->setFocus();
}

// The target is clamped to 0 to scrollEnd; e.g. scrolling left from 0 stays at 0. The timer starts
// only when there is distance left to cover.
void JoystickPage::startSlide(int target) {
    const int count = hidDevices().list.count;
    target_ = std::clamp(target, 0, std::max(0, switchers::scrollEnd(count)));
    if (slider_ && target_ != stripScroll())
        slider_->start();
    updateScrollButtons();
}

int JoystickPage::stripScroll() const {
    return stripArea_->horizontalScrollBar()->value();
}

void JoystickPage::slide() {
    QScrollBar* bar = stripArea_->horizontalScrollBar();
    // slideStep gives the next offset towards target_.
    const int next = switchers::slideStep(bar->value(), target_);
    bar->setValue(next);
    // The scroll bar stops at its own end, which may come before the target.
    if (bar->value() == target_ || bar->value() != next) {
        if (slider_)
            slider_->stop();
        // target_ is snapped to where the bar actually stopped, so the scroll buttons match it.
        target_ = bar->value();
    }
    updateScrollButtons();
}

// Both the current offset and the target count, so a button shows as soon as a slide towards its
// side starts; e.g. sliding from 0 towards 120 already shows the left button.
void JoystickPage::updateScrollButtons() {
    const int count = hidDevices().list.count;
    const bool scrolling = switchers::scrolls(count);
    const int at = std::max(stripScroll(), 0);
    scrollLeft_->setVisible(scrolling && std::max(at, target_) > 0);
    scrollRight_->setVisible(scrolling && std::min(at, target_) < switchers::scrollEnd(count));
}

// ---------------------------------------------------------------------------------------------
// Save, revert, change flag

bool JoystickPage::unsavedChanges() const {
    return hidConfig().unsavedChanges;
}

// Sets the shared flag that stops device switching and tells listeners.
void JoystickPage::markUnsaved() {
    hidConfig().unsavedChanges = true;
    emit unsavedChanged(true);
}

// Registry errors are only logged. If the assignments cannot be saved, false is returned and the
// edits and flag stay as they were.
bool JoystickPage::save() {
    HidConfig& c = hidConfig();
    try {
        c.hidSysConfigSave(true);
        c.hidSysConfigLoad();
    } catch (const std::exception& e) {
        _log(std::string("hidSave - Error with the device registry ") + e.what(), 99);
    }
    if (!c.hidConfigSave(true)) {
        // The old file is still in place and the edits are still held: the user may retry.
        dialogs().message(DialogKind::Error, "MERVO",
                          "The joystick assignments could not be saved to\r\n" +
                              text::pathToUtf8(c.moduleFile) +
                              "\r\n\r\nYour changes are kept. Check MERVO2.LOG for details.",
                          ButtonOk);
        model_->refreshAll();
        return false;
    }
    // The reload gives the grid exactly what was written.
    c.hidConfigReload();
    // The device shown when the edits began may have gone meanwhile; the edits held the page
    // on it. Saved, the page shows the first device.
    if (!hidDevices().list.at(shown_) && hidDevices().list.count > 0)
        HIDSwitchDevice(1);
    else
        hidTreeFill();
    applyLayer();
    emit unsavedChanged(false);
    const ModuleSelection& sel = currentModule();
    // A running module reloads only when it uses the fallback or the module that was just saved.
    if (sel.hasModule() && (sel.fallback || sel.moduleName == c.moduleName))
        RequestConfigReload();
    emit saved();
    return true;
}

// Does nothing unless the user confirms. The flag is cleared and revertRequested is emitted before
// the reload refills the grid.
void JoystickPage::revert() {
    if (dialogs().message(DialogKind::Confirmation, "MERVO", "Revert back to saved config?",
                          ButtonYes | ButtonNo, ButtonNo) != ButtonYes)
        return;
    HidConfig& c = hidConfig();
    c.unsavedChanges = false;
    emit unsavedChanged(false);
    emit revertRequested();
    c.hidConfigReload();
    hidTreeFill();
    applyLayer();
}

// Sets the checkboxes to the stored settings; setChecked does not emit clicked, so nothing is sent
// or saved.
void JoystickPage::showSettings() {
    cbGlobal_->setChecked(systemSettings().global);
    cbRunaway_->setChecked(systemSettings().runaway);
}

// ---------------------------------------------------------------------------------------------
// What device changes and the relay ask

HidDevice* JoystickPage::shownDevice() const {
    return shownDevice_;
}

void JoystickPage::forgetShownDevice() {
    // The device is gone: nothing of its grid may be edited any more. Its assignments stay in
    // the store (and in the unsaved edits) under its registry index.
    shownDevice_ = nullptr;
    shown_ = 0;
    previous_ = 0;
    model_->clear();
}

void JoystickPage::repaintGrid() {
    model_->refreshAll();
    view_->viewport()->update();
}

// Only tells listeners; the unsaved flag itself is not changed.
void JoystickPage::saveButtonsInactive() {
    emit unsavedChanged(false);
}

// Rows out of range are ignored. The whole row is selected, and keepScroll also scrolls it into
// view.
void JoystickPage::focusRow(int row, bool keepScroll) {
    if (row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex idx = model_->index(row, 0);
    view_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
    if (keepScroll)
        view_->scrollTo(idx);
}

void JoystickPage::focusButtonRow(int n) {
    focusRow(grid_.rowOfButton(n), true);
}

void JoystickPage::focusHatRow(int hat, int position) {
    // Works in pixels because the table scrolls per pixel: the view moves another 100 pixels in
    // the direction it already scrolled.
    QScrollBar* bar = view_->verticalScrollBar();
    const int before = bar->value();
    focusRow(grid_.rowOfHat(hat, position), true);
    const int after = bar->value();
    // A hat's nine rows: show some of the rows beyond the focused one.
    if (after > before)
        bar->setValue(after + 100);
    else if (after < before)
        bar->setValue(after - 100);
}

void JoystickPage::switchToButtonRow(int p, int n) {
    HIDSwitchDevice(p, n);
    applyLayer();
}

void JoystickPage::switchToHatRow(int p, int hat, int position) {
    // Encodes the hat row for HIDSwitchDevice; e.g. hat 3, position 5 gives t = 45 and h = 3.
    HIDSwitchDevice(p, 0, 20 * (hat - 1) + position, hat);
    applyLayer();
}

// ---------------------------------------------------------------------------------------------
// The slot under the menu

void JoystickPage::columnClick(int row, int column, const QPoint& globalPos) {
    if (column <= 0 || column >= kGridColumns || row < 0 || row >= model_->rowCount())
        return;
    view_->setCurrentIndex(model_->index(row, column));
    targetColumn_ = column;
    ActionMenuHub& hub = actionMenuHub();
    hub.controller().setJoystickTarget(this);
    hub.controller().setPage(MenuPage::Joystick);
    hub.popupForColumn(column, globalPos);
}

// The remembered column is used once and then cleared; without one the current column is used. The
// result is clamped, e.g. column 0 becomes 1.
int JoystickPage::targetColumn() {
    int c = targetColumn_;
    targetColumn_ = 0;
    if (c <= 0)
        c = view_->currentIndex().column();
    return std::clamp(c, 1, kGridColumns - 1);
}

// With no current row or a column out of range, the empty action is returned.
std::string JoystickPage::slotText(int column) {
    const int r = view_->currentIndex().row();
    if (r < 0 || r >= grid_.rowCount() || column < 1 || column >= kGridColumns)
        return kEmptyAction;
    return grid_.cellText(r, column);
}

void JoystickPage::storeSlot(int column, const std::string& action) {
    const int r = view_->currentIndex().row();
    // If grid_ does not take the value, nothing is marked unsaved or repainted.
    if (!grid_.store(r, column, action))
        return;
    markUnsaved();
    model_->refreshRow(r);
}

void JoystickPage::inheritFromFallback(int column) {
    const int r = view_->currentIndex().row();
    grid_.inheritFromFallback(r, column);
    model_->refreshRow(r);
}

void JoystickPage::repaintRow() {
    model_->refreshRow(view_->currentIndex().row());
}

// ---------------------------------------------------------------------------------------------
// Events

bool JoystickPage::eventFilter(QObject* o, QEvent* e) {
    const QEvent::Type t = e->type();
    // The strip is built before the page has its width: centred again once it has it.
    if (o == stripArea_->viewport() && t == QEvent::Resize) {
        placeSwitchers();
        return false;
    }
    if (o == view_ && t == QEvent::KeyPress) {
        // The keyboard's way to a cell's menu.
        auto* ke = static_cast<QKeyEvent*>(e);
        const int key = ke->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ||
            key == Qt::Key_Menu) {
            const QModelIndex i = view_->currentIndex();
            if (i.isValid()) {
                const QRect r = view_->visualRect(i);
                columnClick(i.row(), i.column(), view_->viewport()->mapToGlobal(r.center()));
            }
            // Enter, Space and Menu are consumed even when there is no current cell.
            return true;
        }
        return false;
    }
    if (o == scrollLeft_ || o == scrollRight_) {
        const QString side = o->property("side").toString();
        const QString iface = qs(text::pathToUtf8(programFolders().interfaceImagesFolder));
        auto* label = static_cast<QLabel*>(o);
        if (t == QEvent::Enter || t == QEvent::Leave) {
            // Enter loads the "_hover" picture and Leave the plain one; a missing file leaves the
            // current picture.
            QPixmap pm =
                mervo::loadPicture(iface + QString("/btn_hid_scroll_%1%2.png")
                                               .arg(side, t == QEvent::Enter ? "_hover" : ""),
                                   devicePixelRatioF());
            if (!pm.isNull())
                label->setPixmap(pm);
        } else if (t == QEvent::MouseButtonRelease) {
            // Each click moves the target one step, so repeated clicks during a slide add up.
            startSlide(target_ +
                       (o == scrollLeft_ ? -switchers::kScrollStep : switchers::kScrollStep));
            return true;
        }
        return false;
    }
    if (o == lbRunaway_ && t == QEvent::MouseButtonDblClick) {
        // Only in developer mode does the double-click show or hide the runaway option, but the
        // event is consumed either way.
        if (eventLog().settings().developer) {
            const bool on = !cbRunaway_->isVisible();
            cbRunaway_->setVisible(on);
            lbRunaway_->setText(on ? "Use Device Runaway Protection" : "-");
        }
        return true;
    }
    // Switcher pictures and labels: hover changes their look, and a release selects the device.
    const int k = deviceFromName(o);
    if (k > 0) {
        if (t == QEvent::Enter)
            hover(k, true);
        else if (t == QEvent::Leave)
            hover(k, false);
        else if (t == QEvent::MouseButtonRelease) {
            deviceClicked(k);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace mervo::hid
