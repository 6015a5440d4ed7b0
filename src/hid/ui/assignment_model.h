// The grid vtButtons as Qt model/view: one table model over the joystick grid of the shown
// device, and the delegate that paints its cells by the grid's rules.
#pragma once

#include "hid/joystick_grid.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

namespace mervo::hid {

QColor qcolor(Rgb c);

class AssignmentModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit AssignmentModel(JoystickGrid& grid, QObject* parent = nullptr);

    JoystickGrid& grid() { return grid_; }
    // hidTreeFill: refills the grid and resets the model.
    void fill(std::string_view deviceId, int registryIndex, int buttons, int hats,
              bool fallbackModule);
    void clear();
    // After the store changed underneath (a save cleared the marks, a slot was assigned).
    void refreshRow(int row);
    void refreshAll();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    JoystickGrid& grid_;
};

class AssignmentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace mervo::hid
