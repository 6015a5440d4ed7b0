#pragma once

#include <QWidget>

class QTimer;

namespace mervo {

// Borderless start-up picture with the version; closes itself on its timer or button.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);
    static constexpr int kStartYear = 2010;
};

} // namespace mervo
