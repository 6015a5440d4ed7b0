#pragma once

#include <QDialog>

namespace mervo {

// Picker for the simulator's controls.
class SimControlsWindow : public QDialog {
    Q_OBJECT
public:
    explicit SimControlsWindow(QWidget* parent = nullptr);
};

} // namespace mervo
