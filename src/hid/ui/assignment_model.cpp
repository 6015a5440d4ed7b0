/*
 * Presents the joystick grid as a flat Qt table whose rows, cell texts, colours and captions all
 * come from the grid; the model holds only a reference to it. fill and clear wrap the grid change
 * in a model reset so views drop their old indexes, while refreshRow and refreshAll only signal a
 * repaint for data the grid has already changed. The delegate paints selected cells in the
 * foreground colour the model gives them.
 */
#include "hid/ui/assignment_model.h"

#include <QApplication>
#include <QFont>
#include <QPainter>

namespace mervo::hid {

// Alpha is left at QColor's default, so every grid colour is opaque.
QColor qcolor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

AssignmentModel::AssignmentModel(JoystickGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {}

void AssignmentModel::fill(std::string_view deviceId, int registryIndex, int buttons, int hats,
                           bool fallbackModule) {
    // The reset must bracket the grid change so that attached views discard their indexes into the
    // old rows before the row count changes.
    beginResetModel();
    grid_.fill(deviceId, registryIndex, buttons, hats, fallbackModule);
    endResetModel();
}

void AssignmentModel::clear() {
    beginResetModel();
    grid_.clear();
    endResetModel();
}

// Out-of-range rows are ignored so no invalid index reaches dataChanged; the range spans every
// column of the row.
void AssignmentModel::refreshRow(int row) {
    if (row >= 0 && row < grid_.rowCount())
        emit dataChanged(index(row, 0), index(row, kGridColumns - 1));
}

void AssignmentModel::refreshAll() {
    // With an empty grid, index(-1, ...) would be invalid, hence the guard.
    if (grid_.rowCount() > 0)
        emit dataChanged(index(0, 0), index(grid_.rowCount() - 1, kGridColumns - 1));
}

int AssignmentModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for children, which a flat table has none of.
    return parent.isValid() ? 0 : grid_.rowCount();
}

int AssignmentModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kGridColumns;
}

QVariant AssignmentModel::data(const QModelIndex& index, int role) const {
    // The row check returns nothing for an index left over after the grid shrank. Column 0 is the
    // button text; other columns are grid cells coloured by their look, and the tooltip repeats
    // the text.
    if (!index.isValid() || index.row() >= grid_.rowCount())
        return {};
    const int r = index.row(), c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return c == 0 ? QString::fromStdString(grid_.buttonText(r))
                      : QString::fromStdString(grid_.cellText(r, c));
    case Qt::ForegroundRole:
        return c == 0 ? qcolor(kStandardText) : qcolor(cellTextColour(grid_.look(r, c)));
    case Qt::BackgroundRole:
        // Odd absolute rows are tinted.
        return r % 2 == 1 ? QVariant(qcolor(kOddRowBackground)) : QVariant();
    case Qt::FontRole:
        // Only the button column gets a smaller font, derived from the application font; other
        // columns return nothing and keep the view's font.
        if (c == 0) {
            QFont f = QApplication::font();
            f.setPointSize(8);
            return f;
        }
        return {};
    default:
        return {};
    }
}

QVariant AssignmentModel::headerData(int section, Qt::Orientation o, int role) const {
    // Captions are read with an explicit length, so the views need not be null-terminated;
    // vertical headers and other roles fall back to Qt's defaults.
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kGridColumns)
        return QString::fromLatin1(kGridCaptions[size_t(section)].data(),
                                   qsizetype(kGridCaptions[size_t(section)].size()));
    return {};
}

void AssignmentDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The copy lets initStyleOption fill in this index's text, colours and font without altering
    // the caller's option; HighlightedText then takes the cell's look colour.
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    // Selected rows keep the cell's colour rule except in the button column.
    if ((o.state & QStyle::State_Selected) && index.column() != 0)
        o.palette.setColor(QPalette::HighlightedText,
                           index.data(Qt::ForegroundRole).value<QColor>());
    QStyledItemDelegate::paint(p, o, index);
}

} // namespace mervo::hid
