#include "platform/single_instance.h"

#include "platform/instance_message.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#ifndef _WIN32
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

bool sendFrame(QLocalSocket& s, const std::string& frame, uint32_t* answer, int timeoutMs) {
    s.write(frame.data(), static_cast<qint64>(frame.size()));
    if (!s.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray got;
    while (got.size() < 4) {
        if (!s.waitForReadyRead(timeoutMs))
            return false;
        got += s.readAll();
    }
    *answer = readAnswer(got);
    return true;
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() {
    server_.close();
}

QString SingleInstance::socketName() {
    QString over = qEnvironmentVariable("MERVO_INSTANCE_SOCKET");
    if (!over.isEmpty())
        return over;
#ifdef _WIN32
    return QString::fromLatin1(kMainWindowClass);
#else
    // The runtime folder is private to the user; /tmp is the fall-back, with the uid in the name.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + "/" + QString::fromLatin1(kMainWindowClass) + "-" + QString::number(::getuid());
#endif
}

SingleInstance::HandOver SingleInstance::handOver(const QStringList& params, int timeoutMs) {
    QLocalSocket s;
    s.connectToServer(socketName());
    if (!s.waitForConnected(timeoutMs))
        return HandOver::NoneRunning;
    uint32_t answer = 0;
    if (!sendFrame(s, encodeFrame(kActivateMessage, 0, {}), &answer, timeoutMs))
        return HandOver::NoneRunning;
    if (params.isEmpty())
        return HandOver::Done;
    std::vector<std::string> p;
    for (const auto& q : params)
        p.push_back(q.toStdString());
    std::string block = encodeParameterBlock(p);
    if (!sendFrame(s, encodeFrame(kCopyDataMessage, kCopyDataId, block), &answer, timeoutMs))
        return HandOver::NotAccepted;
    return answer == 1 ? HandOver::Done : HandOver::NotAccepted;
}

bool SingleInstance::listen() {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    QString name = socketName();
    if (server_.listen(name))
        return true;
    // Nobody answered at start, so whatever holds the name is a stale socket.
    QLocalServer::removeServer(name);
    return server_.listen(name);
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* s = server_.nextPendingConnection()) {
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
            while (auto f = takeFrame(*buffer)) {
                uint32_t answer = 0;
                if (f->message == kActivateMessage) {
                    emit activationRequested();
                    answer = 1;
                } else if (f->message == kCopyDataMessage && f->id == kCopyDataId) {
                    QStringList list;
                    for (const auto& p : decodeParameterBlock(f->data))
                        list << QString::fromStdString(p);
                    bool accepted = false;
                    emit parametersReceived(list, &accepted);
                    answer = accepted ? 1 : 0;
                }
                s->write(answerBytes(answer));
            }
        });
    }
}

} // namespace mervo
