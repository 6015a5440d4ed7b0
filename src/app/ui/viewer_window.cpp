/*
 * Sets up the viewer dialog with only its title.
 */
#include "app/ui/viewer_window.h"

namespace mervo {

ViewerWindow::ViewerWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Viewer"));
}

} // namespace mervo
