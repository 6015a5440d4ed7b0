#include "modules/ui/input_dialog.h"

namespace mervo {

InputDialog::InputDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Input"));
}

} // namespace mervo
