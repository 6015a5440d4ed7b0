#pragma once

#include <QMainWindow>
#include <QStringList>

namespace mervo {

// The main window: start page, joystick, MCP, CDU and tracer pages.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // A second copy asked to be brought forward.
    void activationRequest();
    // A second copy handed over its parameters; true when they were taken.
    bool parameterRequest(const QStringList& params);
};

// Opens every ".lua" parameter in the editor.
void openLuaParameters(const QStringList& params);

} // namespace mervo
