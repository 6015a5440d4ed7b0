// One running copy per user: a second copy hands its request over through a local socket
// named after the main window class, reachable only by the same user.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace mervo {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class HandOver { NoneRunning, Done, NotAccepted };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The per-user socket path (overridable for tests with MERVO_INSTANCE_SOCKET).
    static QString socketName();

    // Sends the activation request and, with parameters, the parameter block.
    static HandOver handOver(const QStringList& params, int timeoutMs = 2000);

    // Starts listening; a stale socket left by a crashed copy is removed first.
    bool listen();

signals:
    void activationRequested();
    // Receivers set `accepted` to true when they took the parameters.
    void parametersReceived(const QStringList& params, bool* accepted);

private:
    void onNewConnection();
    QLocalServer server_;
};

} // namespace mervo
