#pragma once

#include <QDialog>

namespace mervo {

// Creates, imports and exports aircraft modules.
class NewModuleDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewModuleDialog(QWidget* parent = nullptr);
};

} // namespace mervo
