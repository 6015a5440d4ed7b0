/*
 * Lets a test client drive the running GUI over a socket, one text command per line, each answered
 * by a line beginning "ok", "err" or "busy". An acceptor thread takes connections and starts a
 * handler thread per client. Handlers parse commands in answer(), and any command that touches
 * widgets runs on the GUI thread through onGuiThread, which queues the work to qApp and waits for
 * its reply. Meanwhile a watchdog thread posts no-op calls to the GUI thread one after another and
 * records the longest wait, with the current mark, as the lag.
 */
#include "app/ui/gui_probe.h"

#ifdef _WIN32
// Winsock before anything that may bring in <windows.h>.
#include <winsock2.h>
#include <ws2tcpip.h>
#endif

#include "platform/instance_message.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

// The window-system entry points that Qt Test drives, exported by Qt GUI: events take the same
// road as the platform's own, through the shortcut map and the window to the widget.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false,
                                    ushort count = 1);

namespace mervo {

using Clock = std::chrono::steady_clock;

// The probe's sockets. On Linux a local socket that only the same user may use; on Windows
// (mervo.exe under Wine, driven from Linux) a loopback TCP port, named together with a random
// token in the file MERVO_PROBE names, and the token is the client's first line: whoever can
// read that file may drive the program, as whoever can reach the local socket may on Linux.
namespace {
#ifdef _WIN32
using ProbeSocket = SOCKET;
const ProbeSocket NoSocket = INVALID_SOCKET;
void closeSocket(ProbeSocket fd) {
    ::closesocket(fd);
}
// Gives the poll result: above zero when readable, zero on timeout, below zero on error.
int waitReadable(ProbeSocket fd, int ms) {
    WSAPOLLFD p{fd, POLLRDNORM, 0};
    return ::WSAPoll(&p, 1, ms);
}
long receive(ProbeSocket fd, char* buf, size_t size) {
    return ::recv(fd, buf, int(size), 0);
}
// A single send call; a partial send counts as failure, and the client is then dropped.
bool sendAll(ProbeSocket fd, const std::string& text) {
    return ::send(fd, text.data(), int(text.size()), 0) == int(text.size());
}
#else
using ProbeSocket = int;
const ProbeSocket NoSocket = -1;
void closeSocket(ProbeSocket fd) {
    ::close(fd);
}
int waitReadable(ProbeSocket fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms);
}
long receive(ProbeSocket fd, char* buf, size_t size) {
    return long(::read(fd, buf, size));
}
bool sendAll(ProbeSocket fd, const std::string& text) {
    // MSG_NOSIGNAL turns a write to a closed client into an error return instead of a SIGPIPE that
    // would end the process.
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
}
#endif
} // namespace

// Shared through shared_ptr by the GUI, watchdog, acceptor and handler threads. m guards the lag
// fields, the marks, pending and handlers. cv wakes the waits when stop, quitting or pending
// change.
struct GuiProbe::State {
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
    bool quitting = false;
    std::string socketPath;
    ProbeSocket listenFd = NoSocket;
    std::string token; // Windows: what a client says first
    Clock::time_point start = Clock::now();
    // Waits are measured from no earlier than resetAt, so lag-reset also discounts the part of a
    // wait already under way.
    Clock::time_point resetAt = start;

    // The watchdog's no-op waiting for the GUI thread.
    bool pending = false;
    // pendingSince and pendingMark describe the no-op now in flight. maxMs, maxAtMs and maxMark
    // describe the longest wait since start or the last lag-reset.
    Clock::time_point pendingSince;
    std::string pendingMark;
    double maxMs = 0;
    double maxAtMs = 0;
    std::string maxMark = "start";
    // Set by the client's mark command and copied into each no-op as it is sent.
    std::string mark = "start";

    std::thread watchdog;
    std::thread acceptor;
    struct Handler {
        std::thread thread;
        // Turns true when serveClient returns, telling acceptClients that the thread can be joined
        // and the socket closed.
        std::shared_ptr<std::atomic<bool>> done;
        ProbeSocket fd;
    };
    std::vector<Handler> handlers;

    double msSince(Clock::time_point t) const {
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    }

    // Runs on the GUI thread when a no-op arrives. The wait from max(sent, resetAt) to now becomes
    // the new maximum if it is longer. For example, sent at 1000 ms, reset at 1200 ms and answered
    // at 1500 ms counts 300 ms. Clearing pending wakes the watchdog.
    void answered(Clock::time_point sent) {
        std::lock_guard lk(m);
        const Clock::time_point from = std::max(sent, resetAt);
        const double ms = std::max(0.0, msSince(from));
        if (ms > maxMs) {
            maxMs = ms;
            maxAtMs = std::chrono::duration<double, std::milli>(from - start).count();
            maxMark = pendingMark;
        }
        pending = false;
        cv.notify_all();
    }

    // "<ms> at <ms since start> during <mark>", an ongoing wait included.
    std::string lagText() {
        std::lock_guard lk(m);
        double ms = maxMs, at = maxAtMs;
        std::string during = maxMark;
        // An open wait counts too, so a GUI thread that is stuck right now shows up before its
        // no-op has been answered.
        if (pending) {
            const Clock::time_point from = std::max(pendingSince, resetAt);
            const double now = std::max(0.0, msSince(from));
            if (now > ms) {
                ms = now;
                at = std::chrono::duration<double, std::milli>(from - start).count();
                during = pendingMark;
            }
        }
        // The mark is appended after formatting, so the fixed buffer only has to hold the two
        // numbers.
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.0f at %.0f during ", ms, at);
        return buf + during;
    }
};

namespace {

using Reply = std::function<void(const std::string&)>;

// Runs `fn` on the GUI thread and returns what it replies. When the GUI thread has not taken the
// call within `ms`, the call is withdrawn and the answer is "busy".
std::string onGuiThread(const std::shared_ptr<GuiProbe::State>& s,
                        std::function<void(const Reply&)> fn, int ms = 5000) {
    // phase moves from Waiting to Running when the GUI thread starts fn, then to Answered on the
    // first reply. The waiting thread sets Withdrawn on timeout while the call is still Waiting,
    // or on stop. A call that finds itself withdrawn is not run.
    struct Call {
        std::mutex m;
        std::condition_variable cv;
        enum { Waiting, Running, Answered, Withdrawn } phase = Waiting;
        std::string answer;
    };
    auto call = std::make_shared<Call>();
    // Only the first reply counts, so the trailing "ok" after fn is ignored once fn has answered.
    // A click can therefore answer before a dialog's own event loop holds the GUI thread.
    auto reply = [call](const std::string& a) {
        std::lock_guard lk(call->m);
        if (call->phase == Call::Answered)
            return;
        call->answer = a;
        call->phase = Call::Answered;
        call->cv.notify_all();
    };
    QMetaObject::invokeMethod(
        qApp,
        [call, fn, reply] {
            {
                std::lock_guard lk(call->m);
                if (call->phase == Call::Withdrawn)
                    return;
                call->phase = Call::Running;
            }
            try {
                fn(reply);
            } catch (const std::exception& e) {
                // An exception becomes an "err" answer unless fn had already replied.
                reply(std::string("err ") + e.what());
            }
            reply("ok");
        },
        Qt::QueuedConnection);
    std::unique_lock lk(call->m);
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // Waits in slices of at most 100 ms so that a stop is noticed. After the deadline, a call that
    // is already Running is waited for until it answers.
    while (call->phase != Call::Answered) {
        if (call->cv.wait_until(
                lk, std::min(deadline, Clock::now() + std::chrono::milliseconds(100))) ==
                std::cv_status::timeout &&
            (Clock::now() >= deadline || s->stop)) {
            if (call->phase == Call::Waiting || s->stop) {
                call->phase = Call::Withdrawn;
                return "busy";
            }
        }
    }
    return call->answer;
}

// Keeps each answer on one line. The backslash is escaped first, so the escapes added after it are
// not doubled.
QString escaped(QString t) {
    t.replace('\\', "\\\\").replace('\n', "\\n").replace('\r', "\\r").replace('\t', "\\t");
    return t;
}

// Searches every top-level window by object name and returns the first visible match. A hidden
// match is returned only when none is visible, and null when there is no match.
QWidget* findWidget(const QString& name) {
    QWidget* hidden = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<QWidget*> found = top->findChildren<QWidget*>(name);
        if (top->objectName() == name)
            found.prepend(top);
        for (QWidget* w : found) {
            if (w->isVisible())
                return w;
            if (!hidden)
                hidden = w;
        }
    }
    return hidden;
}

// Same choice as findWidget: the first visible main window, else the first hidden one.
QMainWindow* mainWindow() {
    QMainWindow* hidden = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMainWindow*>(top)) {
            if (m->isVisible())
                return m;
            hidden = hidden ? hidden : m;
        }
    return hidden;
}

// The text a widget shows, by the first type that matches. A window of no listed type gives its
// title, and any other widget an empty string.
QString widgetText(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return e->toPlainText();
    if (auto* e = qobject_cast<QTextEdit*>(w))
        return e->toPlainText();
    return w->isWindow() ? w->windowTitle() : QString();
}

// Answer line for "get". It gives the three flags, then the index and count from a combo box or
// item view (-1 and 0 for other widgets), then the escaped text.
std::string describe(QWidget* w) {
    auto* b = qobject_cast<QAbstractButton*>(w);
    auto* c = qobject_cast<QComboBox*>(w);
    // A list or grid: its current row, its rows and the current row's first cell.
    auto* v = qobject_cast<QAbstractItemView*>(w);
    const QModelIndex current = v ? v->currentIndex() : QModelIndex();
    const int index = c ? c->currentIndex() : v ? current.row() : -1;
    const int count = c ? c->count() : v && v->model() ? v->model()->rowCount() : 0;
    const QString text =
        v ? current.siblingAtColumn(0).data(Qt::DisplayRole).toString() : widgetText(w);
    return QString("ok enabled=%1 visible=%2 checked=%3 index=%4 count=%5 text=%6")
        .arg(w->isEnabled())
        .arg(w->isVisible())
        .arg(b && b->isChecked())
        .arg(index)
        .arg(count)
        .arg(escaped(text))
        .toStdString();
}

// Far apart, so that two clicks never make a double click.
int nextTimestamp() {
    static int stamp = 0;
    stamp += 1000;
    return stamp;
}

// Checks that a user could click `w`, replies, then presses and releases the left button on
// its centre. The reply comes first: the click may open a dialog that runs its own loop.
void clickWidget(QWidget* w, const Reply& reply) {
    if (!w->isVisible())
        return reply("err not visible");
    // Events go to the top-level QWindow, with positions in its coordinates, as real input does.
    QWidget* top = w->window();
    QWindow* window = top->windowHandle();
    if (!window)
        return reply("err no window");
    // A check box takes clicks on its box and caption only, which a wide cell leaves off-centre.
    QPoint spot = w->rect().center();
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        spot.setX(w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) / 2 + 1);
    const QPoint local = w->mapTo(top, spot);
    // Anything at the spot other than w or one of its descendants would receive the click instead,
    // and the error names it.
    QWidget* hit = top->childAt(local);
    if (hit && hit != w && !w->isAncestorOf(hit))
        return reply("err covered by " + hit->objectName().toStdString());
    reply("ok");
    const QPointF global = top->mapToGlobal(QPointF(local));
    // The press may close the window, so the guard keeps the release from going to a deleted one.
    // Press and release are 50 ms apart.
    QPointer<QWindow> guard(window);
    const int t = nextTimestamp();
    qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, t);
    if (guard)
        qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, Qt::NoModifier, t + 50);
}

void selectEntry(QWidget* w, const QString& text, const Reply& reply) {
    auto* combo = qobject_cast<QComboBox*>(w);
    if (!combo)
        return reply("err not a combo box");
    if (!combo->isVisible() || !combo->isEnabled())
        return reply("err not enabled");
    // An exact match wins. Otherwise the first entry that is equal after trimming is taken, so "
    // Metric " still finds "Metric".
    int index = combo->findText(text, Qt::MatchExactly);
    for (int i = 0; index < 0 && i < combo->count(); ++i)
        if (combo->itemText(i).trimmed() == text.trimmed())
            index = i;
    if (index < 0)
        return reply("err no entry " + text.toStdString());
    reply("ok");
    // What the combo box does when the user picks an entry from its list.
    QPointer<QComboBox> guard(combo);
    combo->setCurrentIndex(index);
    // A slot may delete the combo box, so the guard is checked before each emit.
    if (guard)
        emit combo->activated(index);
    if (guard)
        emit combo->textActivated(combo->itemText(index));
}

void pressKeys(const QString& sequence, const Reply& reply) {
    // PortableText form, such as "Ctrl+S", or "Alt+F, X" for two presses in turn.
    const QKeySequence keys = QKeySequence::fromString(sequence, QKeySequence::PortableText);
    if (keys.isEmpty())
        return reply("err bad key sequence");
    // Without a window manager (Xvfb) no window becomes active by itself; the main window is
    // then activated first, as the user's click on it would do.
    if (!QApplication::activeWindow())
        if (QMainWindow* m = mainWindow(); m && m->isVisible()) {
            m->activateWindow();
            QElapsedTimer waited;
            waited.start();
            // Events are processed for up to 2 seconds until the activation takes effect.
            while (!QApplication::activeWindow() && waited.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    // Keys go to the focus window, or else to the active widget window's handle.
    QWindow* window = QGuiApplication::focusWindow();
    if (!window)
        if (QWidget* active = QApplication::activeWindow())
            window = active->windowHandle();
    if (!window)
        return reply("err no active window");
    reply("ok");
    QPointer<QWindow> guard(window);
    for (int i = 0; i < keys.count() && guard; ++i) {
        const QKeyCombination c = keys[i];
        const Qt::KeyboardModifiers mods = c.keyboardModifiers();
        QString text;
        // Printable ASCII keys without Ctrl, Alt or Meta carry text, as typing does. Qt's letter
        // key codes are the upper-case characters, so the text is lowered unless Shift is held.
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            c.key() >= Qt::Key_Space && c.key() <= Qt::Key_AsciiTilde) {
            text = QChar(c.key());
            if (!(mods & Qt::ShiftModifier))
                text = text.toLower();
        }
        qt_handleKeyEvent(window, QEvent::KeyPress, c.key(), mods, text);
        if (guard)
            qt_handleKeyEvent(window, QEvent::KeyRelease, c.key(), mods, text);
    }
}

// One tab-separated entry per visible top-level window: class, object name, title, modal flag and
// message box text, joined by '|'. The last field is empty for windows that are not message boxes.
std::string windowsText() {
    QStringList out;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            out << QString("%1|%2|%3|%4|%5")
                       .arg(top->metaObject()->className(), top->objectName(),
                            escaped(top->windowTitle()))
                       .arg(top->isModal() ? 1 : 0)
                       .arg(box ? escaped(box->text()) : QString());
        }
    return ("ok " + out.join('\t')).toStdString();
}

void clickDialogButton(const QString& text, const Reply& reply) {
    // A modal dialog takes precedence; otherwise the active window is searched.
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog)
        dialog = QApplication::activeWindow();
    if (!dialog)
        return reply("err no dialog");
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        // Mnemonic ampersands are removed, so "&Yes" matches "Yes".
        if (b->isVisible() && QString(b->text()).remove('&') == text)
            return clickWidget(b, reply);
    }
    reply("err no button " + text.toStdString());
}

// The top-level window a picture is taken of: "main", "active" (the dialog in front) or a
// window's object name.
QWidget* pictureWindow(const QString& name) {
    if (name == "main") {
        // The Console is a main window too: the program's own carries the class name.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == QLatin1String(kMainWindowClass))
                return top;
        return mainWindow();
    }
    if (name == "active") {
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
        return QApplication::activeWindow();
    }
    QWidget* w = findWidget(name);
    return w ? w->window() : nullptr;
}

// A picture of a window with a numbered callout on each named widget, for the user's manual:
// an outline around the widget and its number in a disc at the outline's top-left corner.
void takePicture(const QString& args, const Reply& reply) {
    // Tabs separate the words when a path holds spaces.
    const QStringList words =
        args.split(args.contains('\t') ? QChar('\t') : QChar(' '), Qt::SkipEmptyParts);
    // words[0] is the output file and words[1] the window. Each later word is a widget, numbered
    // from 1 in the order given.
    if (words.size() < 2)
        return reply("err usage: shot <file> <window> [widget ...]");
    QWidget* top = pictureWindow(words[1]);
    if (!top || !top->isVisible())
        return reply("err no window " + words[1].toStdString());
    QPixmap picture = top->grab();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour(230, 81, 0);
    const QRect bounds = top->rect();
    for (int i = 2; i < words.size(); ++i) {
        QWidget* w = nullptr;
        for (QWidget* c : top->findChildren<QWidget*>(words[i]))
            if (c->isVisible()) {
                w = c;
                break;
            }
        if (!w)
            return reply("err no visible widget " + words[i].toStdString() + " in " +
                         words[1].toStdString());
        // The outline lies 2 pixels outside the widget on each side. It is cut to the window less
        // a 1-pixel margin, so it stays visible at the edges.
        const QRect r = QRect(w->mapTo(top, QPoint(0, 0)), w->size()).adjusted(-2, -2, 2, 2);
        p.setPen(QPen(colour, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.intersected(bounds.adjusted(1, 1, -1, -1)), 4, 4);
        const int radius = 11;
        QPoint centre = r.topLeft();
        // The disc's centre stays at least radius + 1 pixels inside the window. An outline
        // starting at x = 1 gets its disc centred at x = 12.
        centre.setX(std::clamp(centre.x(), radius + 1, bounds.width() - radius - 1));
        centre.setY(std::clamp(centre.y(), radius + 1, bounds.height() - radius - 1));
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(colour);
        p.drawEllipse(centre, radius, radius);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(13);
        p.setFont(f);
        p.drawText(QRect(centre - QPoint(radius, radius), QSize(2 * radius, 2 * radius)),
                   Qt::AlignCenter, QString::number(i - 1));
    }
    // Painting must end before the pixmap is saved.
    p.end();
    reply(picture.save(words[0]) ? "ok" : "err cannot write " + words[0].toStdString());
}

// Runs on a handler thread. The command is the text before the first space or tab, and the rest is
// its argument. lag, lag-reset and mark only touch State under its lock, so they answer even while
// the GUI thread is stuck. Every other command goes through onGuiThread.
std::string answer(const std::shared_ptr<GuiProbe::State>& s, const std::string& line) {
    const size_t space = line.find_first_of(" \t");
    const std::string cmd = line.substr(0, space);
    const QString arg =
        space == std::string::npos ? QString() : QString::fromStdString(line.substr(space + 1));
    if (cmd == "lag")
        return "ok " + s->lagText();
    if (cmd == "lag-reset") {
        std::lock_guard lk(s->m);
        s->maxMs = 0;
        s->maxAtMs = 0;
        // The maximum restarts from zero under the current mark. resetAt keeps earlier time from
        // counting, even for a wait in flight.
        s->maxMark = s->mark;
        s->resetAt = Clock::now();
        return "ok";
    }
    if (cmd == "mark") {
        std::lock_guard lk(s->m);
        s->mark = arg.toStdString();
        return "ok";
    }
    if (cmd == "ping")
        return onGuiThread(s, [](const Reply& r) { r("ok"); });
    if (cmd == "windows")
        return onGuiThread(s, [](const Reply& r) { r(windowsText()); });
    if (cmd == "close")
        return onGuiThread(s, [](const Reply& r) {
            QMainWindow* m = mainWindow();
            if (!m)
                return r("err no main window");
            // The answer is sent before closing, so it does not wait on whatever the close starts,
            // such as a confirmation dialog.
            r("ok");
            // The window system's close request, as the title bar's close button sends it.
            if (QWindow* w = m->windowHandle())
                w->close();
            else
                m->close();
        });
    if (cmd == "grab")
        return onGuiThread(s, [arg](const Reply& r) {
            QMainWindow* m = mainWindow();
            if (!m)
                return r("err no main window");
            r(m->grab().save(arg) ? "ok" : "err cannot write " + arg.toStdString());
        });
    if (cmd == "shot")
        return onGuiThread(s, [arg](const Reply& r) { takePicture(arg, r); });
    if (cmd == "key")
        return onGuiThread(s, [arg](const Reply& r) { pressKeys(arg, r); });
    if (cmd == "button")
        return onGuiThread(s, [arg](const Reply& r) { clickDialogButton(arg, r); });
    if (cmd == "get" || cmd == "items" || cmd == "click" || cmd == "select") {
        // The first word names the widget. The rest, which may hold spaces, is the entry for
        // select.
        const QString name = arg.section(' ', 0, 0);
        const QString rest = arg.section(' ', 1);
        return onGuiThread(s, [cmd, name, rest](const Reply& r) {
            QWidget* w = findWidget(name);
            if (!w)
                return r("err no widget " + name.toStdString());
            if (cmd == "get")
                return r(describe(w));
            if (cmd == "click")
                return clickWidget(w, r);
            if (cmd == "select")
                return selectEntry(w, rest, r);
            // Only "items" is left: every entry of a combo box, escaped and tab-separated.
            auto* c = qobject_cast<QComboBox*>(w);
            if (!c)
                return r("err not a combo box");
            QStringList items;
            for (int i = 0; i < c->count(); ++i)
                items << escaped(c->itemText(i));
            r(("ok " + items.join('\t')).toStdString());
        });
    }
    return "err unknown command " + cmd;
}

// Reads newline-ended commands, polling every 100 ms so that a stop is seen, and writes one answer
// line for each. When a token is set, the first line must be "hello <token>"; any other first line
// closes the connection with no reply.
void serveClient(std::shared_ptr<GuiProbe::State> s, ProbeSocket fd,
                 std::shared_ptr<std::atomic<bool>> done) {
    std::string buffer;
    char chunk[1024];
    bool known = s->token.empty();
    while (!s->stop) {
        const int n = waitReadable(fd, 100);
        if (n < 0)
            break;
        if (n == 0)
            continue;
        const long got = receive(fd, chunk, sizeof chunk);
        if (got <= 0)
            break;
        buffer.append(chunk, static_cast<size_t>(got));
        size_t eol;
        bool open = true;
        while (open && (eol = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, eol);
            buffer.erase(0, eol + 1);
            // Lines ending in CRLF are accepted.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!known) {
                known = line == "hello " + s->token;
                open = known && sendAll(fd, "ok\n");
                continue;
            }
            // A failed send ends the client, and any lines still buffered are dropped.
            open = sendAll(fd, answer(s, line) + "\n");
        }
        if (!open)
            break;
    }
    *done = true;
}

void acceptClients(std::shared_ptr<GuiProbe::State> s) {
    while (!s->stop) {
        // A timeout or poll error only loops, so stop is checked at least every 100 ms.
        if (waitReadable(s->listenFd, 100) <= 0)
            continue;
#ifdef _WIN32
        // The token, checked by serveClient, says who may talk to it.
        const ProbeSocket fd = ::accept(s->listenFd, nullptr, nullptr);
        if (fd == NoSocket)
            continue;
#else
        const int fd = ::accept4(s->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The probe drives the user's windows: only the same user may talk to it.
        ucred peer{};
        socklen_t len = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
#endif
        std::lock_guard lk(s->m);
        // Finished clients are joined here, so that a long run keeps few threads.
        for (auto it = s->handlers.begin(); it != s->handlers.end();) {
            if (*it->done) {
                it->thread.join();
                closeSocket(it->fd);
                it = s->handlers.erase(it);
            } else {
                ++it;
            }
        }
        // Each handler holds its own copy of the State pointer, so State lives as long as any of
        // its threads.
        auto done = std::make_shared<std::atomic<bool>>(false);
        s->handlers.push_back({std::thread(serveClient, s, fd, done), done, fd});
    }
}

// Keeps exactly one no-op queued on the GUI thread at a time. It waits until that no-op is
// answered, or until stop or quitting, then pauses 10 ms before sending the next.
void watch(std::shared_ptr<GuiProbe::State> s) {
    std::unique_lock lk(s->m);
    while (!s->stop && !s->quitting) {
        const Clock::time_point sent = Clock::now();
        s->pending = true;
        s->pendingSince = sent;
        s->pendingMark = s->mark;
        // The lock is released while posting, because answered() takes it on the GUI thread.
        lk.unlock();
        QMetaObject::invokeMethod(
            qApp, [s, sent] { s->answered(sent); }, Qt::QueuedConnection);
        lk.lock();
        // quitting ends the wait when the event loop stops, since no posted no-op would be
        // answered after that.
        s->cv.wait(lk, [&] { return !s->pending || s->stop || s->quitting; });
        s->cv.wait_for(lk, std::chrono::milliseconds(10), [&] { return s->stop; });
    }
}

#ifdef _WIN32
// Listens on a loopback port and writes "<port> <token>" to the probe's file.
void listenOnLoopback(GuiProbe::State& s) {
    // Any failure leaves listenFd as NoSocket, so no acceptor is started and listening() returns
    // false.
    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return;
    s.listenFd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s.listenFd == NoSocket)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the system choose. getsockname then reads the chosen port back, and it is
    // written to the file.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    std::random_device random;
    char token[33];
    // Four random 32-bit values of eight hex digits each make the 32-character token. Each
    // terminator snprintf writes is overwritten by the next value, and the last one ends the
    // string.
    for (int i = 0; i < 4; ++i)
        std::snprintf(token + 8 * i, 9, "%08x", unsigned(random()));
    s.token = token;
    std::FILE* f = nullptr;
    if (::bind(s.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(s.listenFd, 4) != 0 ||
        ::getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        !(f = std::fopen(s.socketPath.c_str(), "wb"))) {
        closeSocket(s.listenFd);
        s.listenFd = NoSocket;
        return;
    }
    std::fprintf(f, "%u %s\n", unsigned(ntohs(addr.sin_port)), token);
    std::fclose(f);
}
#endif

} // namespace

// There is no probe unless MERVO_PROBE names a path. On Linux the path is the socket; on Windows
// it is the port file.
std::unique_ptr<GuiProbe> GuiProbe::startFromEnvironment() {
    const QString path = qEnvironmentVariable("MERVO_PROBE");
    if (path.isEmpty())
        return nullptr;
    return std::make_unique<GuiProbe>(path.toStdString());
}

GuiProbe::GuiProbe(const std::string& socketPath) : state_(std::make_shared<State>()) {
    std::shared_ptr<State> s = state_;
    s->socketPath = socketPath;
#ifdef _WIN32
    listenOnLoopback(*s);
#else
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A path too long for sun_path leaves listenFd at -1, so the probe still measures lag but
    // accepts no clients.
    if (socketPath.size() < sizeof addr.sun_path) {
        std::copy(socketPath.begin(), socketPath.end(), addr.sun_path);
        // A socket left by an earlier run goes; any other file of that name stays.
        struct stat st {};
        if (::lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            ::unlink(socketPath.c_str());
        s->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s->listenFd >= 0 &&
            (::bind(s->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
             ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(s->listenFd, 4) != 0)) {
            ::close(s->listenFd);
            s->listenFd = -1;
        }
    }
#endif
    // The end of the event loop ends the measuring (what follows is teardown), and the result
    // is left beside the socket for a test that only sees the program exit.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [s] {
        {
            std::lock_guard lk(s->m);
            s->quitting = true;
            s->cv.notify_all();
        }
        // The file is socketPath + ".lag" and holds one line of the lagText form.
        if (std::FILE* f = std::fopen((s->socketPath + ".lag").c_str(), "wb")) {
            const std::string line = s->lagText() + "\n";
            std::fwrite(line.data(), 1, line.size(), f);
            std::fclose(f);
        }
    });
    // The watchdog runs even without a socket, so the lag file is still written.
    s->watchdog = std::thread(watch, s);
    if (s->listenFd != NoSocket)
        s->acceptor = std::thread(acceptClients, s);
}

// stop is set under the lock and every wait is woken, so the threads end within their 100 ms poll
// slices. Threads are joined before sockets close. std::remove deletes the socket file on Linux
// and the port file on Windows.
GuiProbe::~GuiProbe() {
    {
        std::lock_guard lk(state_->m);
        state_->stop = true;
        state_->cv.notify_all();
    }
    if (state_->watchdog.joinable())
        state_->watchdog.join();
    if (state_->acceptor.joinable())
        state_->acceptor.join();
    // Each handler thread is joined before its socket is closed, so no handler reads from a closed
    // descriptor.
    for (auto& h : state_->handlers) {
        h.thread.join();
        closeSocket(h.fd);
    }
    state_->handlers.clear();
    if (state_->listenFd != NoSocket) {
        closeSocket(state_->listenFd);
        std::remove(state_->socketPath.c_str());
    }
}

bool GuiProbe::listening() const {
    return state_->listenFd != NoSocket;
}

} // namespace mervo
