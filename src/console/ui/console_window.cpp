#include "console/ui/console_window.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace mervo {

ConsoleWindow::ConsoleWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("MERVO Console"));
    view_ = new QPlainTextEdit(this);
    view_->setReadOnly(true);
    setCentralWidget(view_);
    eventLog().setConsole(this);
}

ConsoleWindow::~ConsoleWindow() {
    if (eventLog().console() == this)
        eventLog().setConsole(nullptr);
}

void ConsoleWindow::appendLine(std::string_view line) {
    view_->appendPlainText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

void ConsoleWindow::appendErrorLine(std::string_view line) {
    appendLine(line);
    view_->moveCursor(QTextCursor::End);
    view_->centerCursor();
}

} // namespace mervo
