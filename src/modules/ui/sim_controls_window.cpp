#include "modules/ui/sim_controls_window.h"

namespace mervo {

SimControlsWindow::SimControlsWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("FSX standard controls"));
}

} // namespace mervo
