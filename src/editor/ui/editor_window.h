#pragma once

#include <QMainWindow>
#include <QString>

class QTimer;

namespace mervo {

// The Lua editor.
class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(QWidget* parent = nullptr);
    // Opens `file` in a new tab and brings the editor to the front.
    void openFile(const QString& file);
    // TimerEditor: the idle check's 100 ms tick, running while the editor is the active window.
    QTimer* timer() const { return timer_; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void idleCheck();
    QTimer* timer_ = nullptr;
};

} // namespace mervo
