#pragma once

#include <QDialog>

namespace mervo {

// Shows a picture or a text file on its own.
class ViewerWindow : public QDialog {
    Q_OBJECT
public:
    explicit ViewerWindow(QWidget* parent = nullptr);
};

} // namespace mervo
