#pragma once

#include <QDialog>

namespace mervo {

// Asks for a text or records a key press.
class InputDialog : public QDialog {
    Q_OBJECT
public:
    explicit InputDialog(QWidget* parent = nullptr);
};

} // namespace mervo
