// The joystick page tsJoysticks: the device switcher strip, the shift layer choice, the grid
// vtButtons over the assignment store, Save and Revert, and the global-shift and runaway check
// boxes. The rules live in hid/joystick_grid.h; this page translates clicks and paints.
#pragma once

#include "hid/joystick_grid.h"
#include "modules/action_menu.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QRadioButton;
class QScrollArea;
class QTableView;
class QTimer;

namespace mervo::hid {

class AssignmentModel;
class HidDevice;

class JoystickPage : public QWidget, public JoystickSlotTarget {
    Q_OBJECT
public:
    explicit JoystickPage(QWidget* parent = nullptr);
    ~JoystickPage() override;

    // The slider timer (TimerSlider) belongs to the main window; without one the page has its
    // own.
    void setSliderTimer(QTimer* timer);

    // Entering the page; false when no game device is listed.
    bool GotoHid();
    // Shows list position k; with b > 0 the row of button b, with t > 0 the row of hat h at
    // position t - 20 * (h - 1).
    void HIDSwitchDevice(int k, int b = 0, int t = 0, int h = 0);
    void hidTreeFill();
    void hidDevSwitchersUpdate();
    void setLayer(ShiftLayer layer);
    ShiftLayer layer() const { return layer_; }
    // Re-applies the checked layer's columns and captions.
    void applyLayer();

    // The shared Save and Revert buttons while this page is current.
    bool save();
    void revert();
    // Whether the selected module is the one the framework runs (then Save asks it to reload).
    void setReloadAfterSave(bool on) { reloadAfterSave_ = on; }

    // What device changes and the relay ask of the page.
    HidDevice* shownDevice() const;
    int shownPosition() const { return shown_; }
    void forgetShownDevice();
    void repaintGrid();
    void saveButtonsInactive();
    void focusButtonRow(int n);
    void focusHatRow(int hat, int position);
    void switchToButtonRow(int p, int n);
    void switchToHatRow(int p, int hat, int position);
    bool unsavedChanges() const;
    // The system settings changed underneath (loaded): the check boxes follow.
    void showSettings();

    // The grid for tests and benchmarks.
    QTableView* view() const { return view_; }
    AssignmentModel* model() const { return model_; }
    const JoystickGrid& grid() const { return grid_; }
    int stripScroll() const;
    int stripTarget() const { return target_; }

    // JoystickSlotTarget
    int targetColumn() override;
    std::string slotText(int column) override;
    void storeSlot(int column, const std::string& action) override;
    void inheritFromFallback(int column) override;
    void repaintRow() override;

    // The column-click menu for a cell (what a click on a grid cell does).
    void columnClick(int row, int column, const QPoint& globalPos);

signals:
    // The unsaved-changes flag changed, and with it Save and Revert.
    void unsavedChanged(bool unsaved);
    // Save succeeded: the save-done mark.
    void saved();
    // Revert was confirmed: the module selection runs again.
    void revertRequested();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    void deviceClicked(int k);
    // The pictures and labels where the strip's width puts them.
    void placeSwitchers();
    void setPicture(int k, switchers::Look look);
    void setLabelColour(int k, Rgb colour);
    void hover(int k, bool entered);
    void slide();
    void startSlide(int target);
    void updateScrollButtons();
    void markUnsaved();
    void focusRow(int row, bool keepScroll);
    int deviceFromName(const QObject* o) const;

    JoystickGrid grid_;
    AssignmentModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QScrollArea* stripArea_ = nullptr;
    QWidget* strip_ = nullptr;
    QLabel* scrollLeft_ = nullptr;
    QLabel* scrollRight_ = nullptr;
    std::vector<QLabel*> pictures_, labels_; // [k - 1]
    QRadioButton* rbUnshifted_ = nullptr;
    QRadioButton* rbShifted1_ = nullptr;
    QRadioButton* rbShifted2_ = nullptr;
    QLabel* captions_[3] = {};
    QCheckBox* cbRunaway_ = nullptr;
    QCheckBox* cbGlobal_ = nullptr;
    QLabel* lbRunaway_ = nullptr;
    QTimer* slider_ = nullptr;
    QTimer* ownSlider_ = nullptr;

    int shown_ = 0, previous_ = 0;
    HidDevice* shownDevice_ = nullptr;
    int targetColumn_ = 0;
    int target_ = 0;
    bool reloadAfterSave_ = true;
    ShiftLayer layer_ = ShiftLayer::Unshifted;
};

} // namespace mervo::hid
