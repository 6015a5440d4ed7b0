// The module bar of the main window's header: the aircraft selector with its lock frame, the
// module header strip, the synchronise button, "List Functions" and the module buttons.
#pragma once

#include "modules/aircraft_selector.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QToolButton;

namespace mervo {

class ModuleBar : public QWidget, public SelectorView {
    Q_OBJECT
public:
    explicit ModuleBar(QWidget* parent = nullptr);
    ~ModuleBar() override;

    // Start-up: makes sure lib-user.lua exists and fills the selector.
    void initialise();
    // Refills the selector (after the module dialog, an import or a restore).
    void refill();
    // The main cycle: the loaded aircraft's path ("" while no simulator is linked).
    void followAircraft(const std::string& aircraftPath);
    void setPagesHost(ModulePagesHost* host) { controller_->setHost(host); }
    AircraftSelectorController& controller() { return *controller_; }

    // The link is gone: lock frame hidden and selector enabled; the sync flag stays.
    void showUnlocked();
    // Back to the placeholder entry, through the change handler.
    void resetSelection();
    // The synchronise button click; for a sync button placed elsewhere.
    void syncClick();
    // Selects the module `name` ("" for the placeholder) through the change handler.
    void selectModule(const std::string& name);
    // The new-module and edit-module buttons' dialog.
    void openNewModuleDialog();
    void openEditModuleDialog(const std::string& module, const std::string& pattern);
    // Hides the bar's own sync button when the window has one of its own.
    void setOwnSyncButtonVisible(bool visible);

    QComboBox* selector() const { return selector_; }
    QWidget* moduleInfo() const { return moduleInfo_; }
    QToolButton* syncButton() const { return btnSync_; }
    QLabel* listFunctionsLabel() const { return lbListFunctions_; }
    QToolButton* editModuleButton() const { return btnEditModule_; }
    QToolButton* newModuleButton() const { return btnNewModule_; }
    QFrame* lockFrame() const { return lockFrame_; }
    QLabel* headerLabel(int i) const { return headerLabels_[i]; }

    // SelectorView
    void setEntries(const std::vector<std::string>& entries) override;
    int selectorIndex() const override;
    std::string selectorText() const override;
    void setSelectorIndex(int index) override;
    void setLocked(bool locked) override;
    void showModuleHeader(const ModuleHeader* header) override;
    void setListFunctionsEnabled(bool enabled) override;
    void setEditModuleEnabled(bool enabled) override;

signals:
    // The module now selected (empty for the placeholder).
    void moduleChanged(const QString& module);
    void lockChanged(bool locked);
    // New-module button: the module dialog in create mode.
    void newModuleRequested();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void editModuleClicked(Qt::KeyboardModifiers mods);
    void selectionChanged();
    void keepSelectionUnderLock();

    std::unique_ptr<AircraftSelectorController> controller_;
    QFrame* lockFrame_ = nullptr;
    QComboBox* selector_ = nullptr;
    QLabel* selectPicture_ = nullptr;
    QWidget* moduleInfo_ = nullptr;
    QLabel* headerLabels_[4] = {};
    QToolButton* btnSync_ = nullptr;
    QLabel* lbListFunctions_ = nullptr;
    QToolButton* btnEditModule_ = nullptr;
    QToolButton* btnNewModule_ = nullptr;
    std::string lastModule_;
};

} // namespace mervo
