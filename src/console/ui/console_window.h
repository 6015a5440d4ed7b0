#pragma once

#include "log/event_log.h"

#include <QMainWindow>

class QPlainTextEdit;

namespace mervo {

// The live Console: the framework's log mixed with the program's own lines.
class ConsoleWindow : public QMainWindow, public ConsoleSink {
    Q_OBJECT
public:
    explicit ConsoleWindow(QWidget* parent = nullptr);
    ~ConsoleWindow() override;

    void appendLine(std::string_view line) override;
    void appendErrorLine(std::string_view line) override;
    QPlainTextEdit* view() const { return view_; }

private:
    QPlainTextEdit* view_;
};

} // namespace mervo
