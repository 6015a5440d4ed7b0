// One running copy per user: a second copy hands its request over through a local socket
// named after the main window class, reachable only by the same user.
//
// The running copy listens on a thread of its own and answers at once, so a hand-over never
// waits for its GUI thread; the requests reach the GUI thread as queued calls. A second copy
// takes over a socket only when nobody listens on it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <functional>
#include <vector>

namespace mervo {

class InstanceListener;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class HandOver {
        NoneRunning, // nobody listens: this copy may start
        Done,        // the running copy took the request
        NotAccepted, // the running copy refused the parameters
        NoAnswer,    // a copy listens but did not answer in time: it must not be replaced
    };
    // How long a second copy waits for each answer of a running copy.
    static constexpr int kAnswerWaitMs = 5000;

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The per-user socket path (overridable for tests with MERVO_INSTANCE_SOCKET).
    static QString socketName();

    // True when a copy accepts connections on `name`, however busy it is.
    static bool someoneListens(const QString& name, int waitMs = 1000);

    // Sends the activation request and, with parameters, the parameter block.
    static HandOver handOver(const QStringList& params, int waitMs = kAnswerWaitMs);

    // Starts listening. A socket that nobody listens on (left by a crashed copy) is removed
    // first; a live one never is, and then this returns false.
    bool listen();
    bool isListening() const { return listening_; }

    // Requests that arrive before this are kept, then delivered here in order.
    void startDelivery();

signals:
    void activationRequested();
    // The raw parameter message; it was answered 1 only when `id` is ours.
    void copyDataReceived(uint32_t id, const QStringList& params);

private:
    friend class InstanceListener;
    void deliver(std::function<void()> request);

    QThread thread_;
    InstanceListener* listener_ = nullptr;
    bool listening_ = false;
    bool delivering_ = false;
    std::vector<std::function<void()>> pending_;
};

} // namespace mervo
