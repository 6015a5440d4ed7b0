#pragma once

#include <QMainWindow>
#include <QString>

namespace mervo {

// The Lua editor.
class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(QWidget* parent = nullptr);
    // Opens `file` in a new tab and brings the editor to the front.
    void openFile(const QString& file);
};

} // namespace mervo
