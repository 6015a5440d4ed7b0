#include "platform/single_instance.h"

#include "platform/instance_message.h"

#include "support/qt/ui_test.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

using namespace mervo;

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        qputenv("MERVO_INSTANCE_SOCKET", (dir_.path() + "/instance").toLocal8Bit());
    }

    void noneRunning() {
        QCOMPARE(SingleInstance::handOver({}, 200), SingleInstance::HandOver::NoneRunning);
    }

    // The first copy's GUI thread is stuck (a framework restart sleeps on it): the hand-over
    // is answered all the same, the socket stays, and the requests reach the GUI thread, in
    // order, once it runs again and the main window takes them.
    void handOverSucceedsWhileTheGuiThreadIsBusy() {
        SingleInstance first;
        QVERIFY(first.listen());
        QStringList events;
        connect(&first, &SingleInstance::activationRequested, [&] { events << "activate"; });
        connect(&first, &SingleInstance::copyDataReceived, [&](uint32_t id, const QStringList& p) {
            QCOMPARE(id, kCopyDataId);
            events << p;
        });

        // The GUI thread is busy (no events) until the hand-over is through, however long the
        // listener thread takes on a loaded machine: the budget only bounds a failure.
        SingleInstance::HandOver result{};
        std::thread second([&] { result = SingleInstance::handOver({"/x/x.lua"}, 30000); });
        second.join();
        QCOMPARE(result, SingleInstance::HandOver::Done);
#ifndef _WIN32
        QVERIFY(QFile::exists(SingleInstance::socketName()));
#endif
        QVERIFY(SingleInstance::someoneListens(SingleInstance::socketName()));
        {
            SingleInstance other; // never a second listener on the name
            QVERIFY(!other.listen());
        }

        QTest::qWait(50);
        QVERIFY(events.isEmpty()); // held until the main window is connected
        first.startDelivery();
        QCOMPARE(events, (QStringList{"activate", "/x/x.lua"}));

        // Once delivering, later requests go straight through.
        std::thread third([&] { result = SingleInstance::handOver({}, 30000); });
        third.join();
        QCOMPARE(result, SingleInstance::HandOver::Done);
        QTRY_COMPARE(events.size(), 3);
    }

    // Only our data identifier is accepted; the GUI still hears of the refused message.
    void foreignDataIdentifierIsRefused() {
        SingleInstance first;
        QVERIFY(first.listen());
        first.startDelivery();
        uint32_t gotId = 0;
        connect(&first, &SingleInstance::copyDataReceived,
                [&](uint32_t id, const QStringList&) { gotId = id; });
        uint32_t answer = 99;
        std::thread second([&] {
            QLocalSocket s;
            s.connectToServer(SingleInstance::socketName());
            if (!s.waitForConnected(30000))
                return;
            const std::string f =
                encodeFrame(kCopyDataMessage, 0x1234, encodeParameterBlock({"a"}));
            s.write(f.data(), static_cast<qint64>(f.size()));
            QByteArray got;
            while (got.size() < 4 && s.waitForReadyRead(30000))
                got += s.readAll();
            if (got.size() == 4)
                answer = static_cast<uint8_t>(got[0]);
        });
        second.join();
        QCOMPARE(answer, 0u);
        QTRY_COMPARE(gotId, 0x1234u);
    }

    // A copy that listens but never answers is not replaced: the second copy is told so, and
    // listening refuses to take its socket.
    void liveSocketIsNeverTakenOver() {
        QLocalServer silent; // its thread never serves it while the test waits
        silent.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(silent.listen(SingleInstance::socketName()));
        SingleInstance::HandOver result{};
        std::thread second([&] { result = SingleInstance::handOver({"x.lua"}, 300); });
        second.join();
        QCOMPARE(result, SingleInstance::HandOver::NoAnswer);

        SingleInstance next;
        QVERIFY(!next.listen());
        QVERIFY(silent.isListening());
        QVERIFY(SingleInstance::someoneListens(SingleInstance::socketName()));
    }

    void staleSocketDoesNotBlockTheNextStart() {
        {
            // A socket file left behind: listening must still succeed.
            QLocalServer crashed;
            crashed.setSocketOptions(QLocalServer::UserAccessOption);
            QVERIFY(crashed.listen(SingleInstance::socketName()));
            crashed.close();
        }
        QFile stale(SingleInstance::socketName());
        if (!stale.exists()) {
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.close();
        }
        QCOMPARE(SingleInstance::handOver({}, 200), SingleInstance::HandOver::NoneRunning);
        SingleInstance next;
        QVERIFY(next.listen());
    }

private:
    QTemporaryDir dir_;
};

MERVO_UI_TEST(SingleInstanceTest)
#include "single_instance_test.moc"
