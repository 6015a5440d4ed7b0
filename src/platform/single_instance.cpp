#include "platform/single_instance.h"

#include "platform/instance_message.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace mervo {
namespace {

bool samePeerUser(QLocalSocket* socket) {
#if defined(__linux__)
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred,
                     &len) != 0)
        return false;
    return cred.uid == ::getuid();
#else
    (void)socket;
    return true;
#endif
}

uint32_t readAnswer(const QByteArray& b) {
    uint32_t v = 0;
    for (int i = 0; i < 4 && i < b.size(); ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(b[i])) << (8 * i);
    return v;
}

QByteArray answerBytes(uint32_t v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return b;
}

bool sendFrame(QLocalSocket& s, const std::string& frame, uint32_t* answer, int waitMs) {
    s.write(frame.data(), static_cast<qint64>(frame.size()));
    if (!s.waitForBytesWritten(waitMs))
        return false;
    QByteArray got;
    while (got.size() < 4) {
        if (!s.waitForReadyRead(waitMs))
            return false;
        got += s.readAll();
    }
    *answer = readAnswer(got);
    return true;
}

bool nobodyListens(QLocalSocket::LocalSocketError e) {
    return e == QLocalSocket::ServerNotFoundError || e == QLocalSocket::ConnectionRefusedError;
}

} // namespace

// Lives on the SingleInstance's thread: accepts connections, answers each request at once and
// passes the work on to the GUI thread.
class InstanceListener : public QObject {
public:
    explicit InstanceListener(SingleInstance* owner) : owner_(owner) {}

    bool listen(const QString& name) {
        server_ = std::make_unique<QLocalServer>();
#ifdef _WIN32
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_.get(), &QLocalServer::newConnection, this, [this] { accept(); });
        // Windows lets any number of servers share a pipe name, so the name is taken with a
        // named mutex first (the system frees it when a copy dies), and a server found on it
        // all the same (one that is not ours) is never joined.
        std::wstring tail = name.toStdWString(); // a mutex name holds no further backslash
        std::replace(tail.begin(), tail.end(), L'\\', L'/');
        const std::wstring mutexName = L"Local\\" + tail;
        HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
        if (!mutex)
            return false;
        if (GetLastError() == ERROR_ALREADY_EXISTS || SingleInstance::someoneListens(name)) {
            CloseHandle(mutex);
            return false;
        }
        if (!server_->listen(name)) {
            CloseHandle(mutex);
            return false;
        }
        mutex_ = mutex;
        return true;
#else
        connect(server_.get(), &QLocalServer::newConnection, this, [this] { accept(); });
        // Without socket options Qt binds the name itself, which fails while the name exists;
        // with them it would rename its socket over a live one. Other users are turned away
        // by the peer check, and the file is made private below.
        if (!server_->listen(name)) {
            // A copy that is only busy still accepts connections: its socket is never taken.
            if (SingleInstance::someoneListens(name))
                return false;
            QLocalServer::removeServer(name);
            if (!server_->listen(name))
                return false;
        }
        QFile::setPermissions(server_->fullServerName(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
#endif
    }

    void close() {
        server_.reset();
#ifdef _WIN32
        if (mutex_)
            CloseHandle(mutex_);
        mutex_ = nullptr;
#endif
    }

private:
    void accept() {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            if (!samePeerUser(s)) {
                s->abort();
                s->deleteLater();
                continue;
            }
            auto buffer = std::make_shared<std::string>();
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s, buffer] {
                QByteArray in = s->readAll();
                buffer->append(in.constData(), static_cast<size_t>(in.size()));
                while (auto f = takeFrame(*buffer))
                    s->write(answerBytes(take(*f)));
                s->flush();
            });
        }
    }

    // Accepting a request is the promise made to the second copy; the GUI thread acts on it
    // when it gets to it.
    uint32_t take(const Frame& f) {
        SingleInstance* owner = owner_;
        if (f.message == kActivateMessage) {
            post([owner] { emit owner->activationRequested(); });
            return 1;
        }
        if (f.message == kCopyDataMessage) {
            QStringList list;
            for (const auto& p : decodeParameterBlock(f.data))
                list << QString::fromStdString(p);
            const uint32_t id = f.id;
            post([owner, id, list] { emit owner->copyDataReceived(id, list); });
            return id == kCopyDataId ? 1 : 0;
        }
        return 0;
    }

    void post(std::function<void()> request) {
        SingleInstance* owner = owner_;
        QMetaObject::invokeMethod(
            owner, [owner, request = std::move(request)] { owner->deliver(request); },
            Qt::QueuedConnection);
    }

    SingleInstance* owner_;
    std::unique_ptr<QLocalServer> server_;
#ifdef _WIN32
    HANDLE mutex_ = nullptr;
#endif
};

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    if (!listener_)
        return;
    // The server and its connections belong to the listening thread and are closed there.
    InstanceListener* l = listener_;
    QMetaObject::invokeMethod(
        l, [l] { l->close(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete listener_;
}

QString SingleInstance::socketName() {
    QString over = qEnvironmentVariable("MERVO_INSTANCE_SOCKET");
    if (!over.isEmpty())
        return over;
#ifdef _WIN32
    // Pipe names are machine-wide: the session and the user make the name this user's own.
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    wchar_t user[256] = {};
    DWORD size = 256;
    if (!GetUserNameW(user, &size))
        user[0] = 0;
    return QString::fromLatin1(kMainWindowClass) + "-" + QString::number(session) + "-" +
           QString::fromWCharArray(user);
#else
    // The runtime folder is private to the user; /tmp is the fall-back, with the uid in the name.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + "/" + QString::fromLatin1(kMainWindowClass) + "-" + QString::number(::getuid());
#endif
}

bool SingleInstance::someoneListens(const QString& name, int waitMs) {
    QLocalSocket s;
    s.connectToServer(name);
    if (s.waitForConnected(waitMs)) {
        s.abort();
        return true;
    }
    // A connection that neither succeeds nor is refused in time means a listener that is
    // not accepting yet: it is alive.
    return !nobodyListens(s.error());
}

SingleInstance::HandOver SingleInstance::handOver(const QStringList& params, int waitMs) {
    const QString name = socketName();
    QLocalSocket s;
    s.connectToServer(name);
    if (!s.waitForConnected(waitMs))
        return nobodyListens(s.error()) ? HandOver::NoneRunning : HandOver::NoAnswer;
    // A copy that closes the connection unanswered is on its way out; whether the next one
    // may start is decided by whether anyone still listens.
    auto unanswered = [&] {
        s.abort();
        return someoneListens(name) ? HandOver::NoAnswer : HandOver::NoneRunning;
    };
    uint32_t answer = 0;
    if (!sendFrame(s, encodeFrame(kActivateMessage, 0, {}), &answer, waitMs))
        return unanswered();
    if (params.isEmpty())
        return HandOver::Done;
    std::vector<std::string> p;
    for (const auto& q : params)
        p.push_back(q.toStdString());
    std::string block = encodeParameterBlock(p);
    if (!sendFrame(s, encodeFrame(kCopyDataMessage, kCopyDataId, block), &answer, waitMs))
        return unanswered();
    return answer == 1 ? HandOver::Done : HandOver::NotAccepted;
}

bool SingleInstance::listen() {
    if (!listener_) {
        listener_ = new InstanceListener(this);
        listener_->moveToThread(&thread_);
        thread_.setObjectName("instance-listener");
        thread_.start();
    }
    const QString name = socketName();
    InstanceListener* l = listener_;
    bool ok = false;
    QMetaObject::invokeMethod(
        l, [l, name, &ok] { ok = l->listen(name); }, Qt::BlockingQueuedConnection);
    listening_ = ok;
    return ok;
}

void SingleInstance::startDelivery() {
    delivering_ = true;
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& request : pending)
        request();
}

void SingleInstance::deliver(std::function<void()> request) {
    if (delivering_)
        request();
    else
        pending_.push_back(std::move(request));
}

} // namespace mervo
