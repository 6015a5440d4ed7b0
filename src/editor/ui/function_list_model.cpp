/*
 * Holds the editor's function entries in a vector and presents them to a Qt view as a flat list,
 * showing each entry's text and a bold font for entries flagged bold; setItems swaps in a whole
 * new list at once.
 */
#include "editor/ui/function_list_model.h"

namespace mervo {

// The whole vector is replaced inside a model reset, so attached views drop every row and re-read
// them rather than tracking single inserts.
void FunctionListModel::setItems(std::vector<FunctionListItem> items) {
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

QString FunctionListModel::text(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= items_.size())
        return {};
    return QString::fromStdString(items_[static_cast<size_t>(row)].text);
}

int FunctionListModel::rowCount(const QModelIndex& parent) const {
    // A list model has no children, so a valid parent gets 0 rows and only the invisible root
    // holds items.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant FunctionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<size_t>(index.row()) >= items_.size())
        return {};
    const FunctionListItem& item = items_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(item.text);
    case Qt::FontRole:
        if (item.bold) {
            // A default QFont with only bold set is returned; the view uses it for this row. Rows
            // that are not bold get no font and keep the view's own.
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

} // namespace mervo
