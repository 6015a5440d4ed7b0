#include "modules/ui/macros_window.h"

namespace mervo {

MacrosWindow::MacrosWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("FSUIPC Macros"));
}

} // namespace mervo
