#pragma once

#include <QDialog>

namespace mervo {

// Picker for FSUIPC macros.
class MacrosWindow : public QDialog {
    Q_OBJECT
public:
    explicit MacrosWindow(QWidget* parent = nullptr);
};

} // namespace mervo
