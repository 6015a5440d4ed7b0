// The editor's functions list as a model: a large module lists tens of thousands of entries,
// which a list of widget items takes far too long to fill on every check.
#pragma once

#include "editor/editor_rules.h"

#include <QAbstractListModel>
#include <QFont>

#include <vector>

namespace mervo {

class FunctionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setItems(std::vector<FunctionListItem> items);
    void clear() { setItems({}); }
    const std::vector<FunctionListItem>& items() const { return items_; }
    // The item's text ("" beyond the end).
    QString text(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<FunctionListItem> items_;
};

} // namespace mervo
