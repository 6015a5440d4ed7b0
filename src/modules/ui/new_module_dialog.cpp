#include "modules/ui/new_module_dialog.h"

namespace mervo {

NewModuleDialog::NewModuleDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("New Module"));
}

} // namespace mervo
