/*
 * Builds the start-up splash: a frameless splash-screen window with a dark style scoped to its own
 * object name, and a column holding a flat close button at the top right, the title, the long
 * version text and the span of years. It closes itself after five seconds or when the button is
 * pressed.
 */
#include "app/ui/splash_window.h"

#include "state/version.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace mervo {

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::SplashScreen) {
    auto v = programVersion();
    setWindowTitle(QString::fromStdString("MERVO " + v.shortText()));
    setObjectName(QStringLiteral("frmSplash"));
    setStyleSheet(QStringLiteral("#frmSplash { background: #1d2b3a; } QLabel { color: #e8eef4; }"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("MERVO"), this);
    title->setStyleSheet(QStringLiteral("font-size: 40px; font-weight: bold;"));
    auto* version = new QLabel(QString::fromStdString(v.longText()), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    // The end year is read from the system clock at each start, so the span runs from kStartYear
    // to the current year.
    auto* years =
        new QLabel(QStringLiteral("%1-%2").arg(kStartYear).arg(QDate::currentDate().year()), this);
    years->setObjectName(QStringLiteral("lblYears"));
    auto* close = new QPushButton(QStringLiteral("x"), this);
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(close, 0, Qt::AlignRight);
    layout->addWidget(title, 0, Qt::AlignCenter);
    layout->addWidget(version, 0, Qt::AlignCenter);
    layout->addWidget(years, 0, Qt::AlignCenter);
    resize(420, 240);
    // The timer has this as its context, so it is dropped if the window is destroyed first.
    QTimer::singleShot(5000, this, &QWidget::close);
}

} // namespace mervo
