#include "app/ui/main_window.h"

#include "app/instance_message.h"
#include "app/ui/app_windows.h"
#include "editor/ui/editor_window.h"

#include <QDir>
#include <QLabel>

namespace mervo {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QString::fromLatin1(kMainWindowClass));
    setCentralWidget(new QLabel(QStringLiteral("MERVO"), this));
    setFixedWidth(916);
    resize(916, 640);
}

void MainWindow::activationRequest() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

bool MainWindow::parameterRequest(const QStringList& params) {
    openLuaParameters(params);
    return true;
}

void openLuaParameters(const QStringList& params) {
    const std::string cwd = QDir::currentPath().toStdString();
    for (const auto& p : params) {
        auto file = luaParameterPath(p.toStdString(), cwd);
        if (file && appWindows().editor)
            appWindows().editor->openFile(QString::fromStdString(*file));
    }
}

} // namespace mervo
