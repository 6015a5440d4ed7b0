#pragma once

#include "modules/action_menu.h"

#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace mervo {

// Picker for the simulator's controls ("FSX standard controls").
class SimControlsWindow : public QDialog {
    Q_OBJECT
public:
    explicit SimControlsWindow(QWidget* parent = nullptr);

    // The two lists; taken from the global state when not set.
    void setLists(std::vector<std::string> byName, std::vector<std::string> byNumber);
    // Name, number and parameter of the chosen line (after OK).
    ControlPick result() const { return pick_; }

    QLineEdit* filterField() const { return filter_; }
    QLineEdit* parameterField() const { return parameter_; }
    QListWidget* list() const { return list_; }
    QRadioButton* byNumberButton() const { return byNumber_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void refill();
    void take(int row);
    void parameterEdited(const QString& text);

    std::vector<std::string> byNameLines_, byNumberLines_;
    bool listsSet_ = false;
    ControlPick pick_;
    QRadioButton* byName_ = nullptr;
    QRadioButton* byNumber_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QListWidget* list_ = nullptr;
    QLineEdit* parameter_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace mervo
