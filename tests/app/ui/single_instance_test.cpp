#include "platform/single_instance.h"

#include "support/qt/ui_test.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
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

    void handOverActivatesAndPassesParameters() {
        SingleInstance server;
        QVERIFY(server.listen());
        int activations = 0;
        QStringList got;
        connect(&server, &SingleInstance::activationRequested, [&] { ++activations; });
        connect(&server, &SingleInstance::parametersReceived,
                [&](const QStringList& p, bool* accepted) {
                    got = p;
                    *accepted = true;
                });
        // The second copy blocks while it waits for answers, so it runs beside the event loop.
        SingleInstance::HandOver result{};
        std::thread second([&] { result = SingleInstance::handOver({"/x/x.lua"}, 3000); });
        QTRY_COMPARE_WITH_TIMEOUT(got, QStringList{"/x/x.lua"}, 4000);
        second.join();
        QCOMPARE(result, SingleInstance::HandOver::Done);
        QCOMPARE(activations, 1);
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
        SingleInstance next;
        QVERIFY(next.listen());
    }

private:
    QTemporaryDir dir_;
};

MERVO_UI_TEST(SingleInstanceTest)
#include "single_instance_test.moc"
