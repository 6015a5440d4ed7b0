#include "editor/ui/editor_window.h"

#include "log/event_log.h"

namespace mervo {

EditorWindow::EditorWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("MERVO Editor"));
}

void EditorWindow::openFile(const QString& file) {
    _log("Editor - open " + file.toStdString(), 1, 1);
}

} // namespace mervo
