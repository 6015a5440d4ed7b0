#include "editor/ui/editor_window.h"

#include "log/event_log.h"

#include <QCloseEvent>
#include <QEvent>
#include <QTimer>

namespace mervo {

EditorWindow::EditorWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("MERVO Editor"));
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("TimerEditor"));
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &EditorWindow::idleCheck);
}

void EditorWindow::openFile(const QString& file) {
    _log("Editor - open " + file.toStdString(), 1, 1);
}

bool EditorWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        timer_->start();
    else if (e->type() == QEvent::WindowDeactivate)
        timer_->stop();
    return QMainWindow::event(e);
}

void EditorWindow::closeEvent(QCloseEvent* e) {
    timer_->stop();
    QMainWindow::closeEvent(e);
}

void EditorWindow::idleCheck() {
    // The idle syntax check and the functions list need the editor's panes, which it has not
    // yet: a tick does nothing until then.
}

} // namespace mervo
