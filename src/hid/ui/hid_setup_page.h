// The setup page "Joysticks / HID controllers" (one row per device: name, type, "Enabled"),
// its Save and the assignment listing, and the start page's summary of the devices.
#pragma once

#include "hid/hid_hooks.h"

#include <QLabel>
#include <QWidget>

#include <optional>

class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace mervo::hid {

class HidConfig;
class HidDevices;

// A label that reports clicks ("→ Setup required!" opens the setup page).
class HidClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class HidSetupPage : public QWidget {
    Q_OBJECT
public:
    HidSetupPage(HidDevices& devices, HidConfig& config, QWidget* parent = nullptr);

    // The start page's part: "Joysticks / HID devices", lbxHidList and the setup state.
    QWidget* summaryWidget() const { return summary_; }

    // CreatHidTable: every row anew, in list order.
    void CreatHidTable();
    void removeRows();
    bool rowsExist() const;
    std::optional<SetupRowValues> rowValues(int k) const;
    // The summary list and the memo.
    void rebuildLists();
    void clearSummary();
    void showSetupState(bool required);
    bool showsRequired() const;

    void btnHidSaveClick();
    void listHidAssignmentsClick();

signals:
    void setupRequested();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* buildRow(int k);
    void hidSettingsOnChange();

    HidDevices& devices_;
    HidConfig& config_;
    QScrollArea* sbxHidDevs_ = nullptr;
    QWidget* rowsBox_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QPushButton* btnHidSave_ = nullptr;
    QLabel* lbOk_ = nullptr;
    QPushButton* btnList_ = nullptr;
    QPlainTextEdit* mmHidList_ = nullptr;
    QWidget* summary_ = nullptr;
    QListWidget* lbxHidList_ = nullptr;
    QLabel* lbEverythingOk_ = nullptr;
    HidClickLabel* lbSetupRequired_ = nullptr;
};

} // namespace mervo::hid
