/*
 * Tests GuiProbe by talking to it over a Unix-domain stream socket from a second thread, while the
 * Qt GUI thread is either blocked or running its event loop. ask() sends one newline-terminated
 * command and returns the first answer line, and lagMs() turns an "ok <n>" answer into a number.
 * init() points every test at the same socket path inside the object's temporary directory. Each
 * test builds its own GuiProbe, which is destroyed when the test function returns. Waiting for the
 * client thread goes through QTRY macros or explicit sleeps, so the GUI thread's behaviour during
 * the exchange is controlled.
 */
#include "app/ui/gui_probe.h"

#include "support/qt/ui_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace mervo;

namespace {

// One command to the probe, as a journey sends it; "" without an answer.
std::string ask(const std::string& path, const std::string& command) {
    // Zero-initialised, so the copied path stays NUL-terminated as long as it is shorter than
    // sun_path.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), addr.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::string answer;
    // A failed connect leaves answer empty, so the caller gets "".
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string line = command + "\n";
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        char buf[1024];
        pollfd p{fd, POLLIN, 0};
        // Reads until a newline arrives or a poll waits 5000 ms with nothing to read; each new
        // chunk restarts that wait.
        while (answer.find('\n') == std::string::npos && ::poll(&p, 1, 5000) > 0) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // Zero means the probe closed the connection; negative is a read error.
            if (n <= 0)
                break;
            answer.append(buf, size_t(n));
        }
    }
    ::close(fd);
    // Keeps only the first line, without its newline: "ok 12\nrest" gives "ok 12". Without any
    // newline, find returns npos and the whole text is kept.
    return answer.substr(0, answer.find('\n'));
}

// The rfind(..., 0) == 0 call is a prefix test. atoi stops at the first non-digit, so "ok 1003
// during freeze" gives 1003, and anything not starting "ok " gives -1.
int lagMs(const std::string& answer) {
    return answer.rfind("ok ", 0) == 0 ? std::atoi(answer.c_str() + 3) : -1;
}

} // namespace

class GuiProbeTest : public QObject {
    Q_OBJECT
private slots:
    void init() { path_ = (dir_.path() + "/probe").toStdString(); }

    void aBlockedGuiThreadIsMeasuredAndTheLagStillAnswered() {
        GuiProbe probe(path_);
        QVERIFY(probe.listening());
        // Lets the GUI thread's event loop run before the baseline is taken.
        QTest::qWait(100);
        // Clears earlier measurements, so lag seen before this point does not count.
        QCOMPARE(ask(path_, "lag-reset"), std::string("ok"));
        // Labels what follows; the check on the final answer looks for "during freeze".
        QCOMPARE(ask(path_, "mark freeze"), std::string("ok"));
        QTest::qWait(50); // the next wait of the GUI thread begins under the new mark
        std::string during;
        std::atomic<bool> answered = false;
        std::thread client([&] {
            // Asks 250 ms into the freeze, so the answer must report a block that is still going
            // on.
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            during = ask(path_, "lag");
            answered = true;
        });
        // The freeze: at least a second, and until the answer is in however slowly the client
        // runs (a loaded machine); a probe that waited for the GUI thread never answers.
        const auto start = std::chrono::steady_clock::now();
        // Sleeping on the GUI thread keeps its event loop from running, so only a probe that
        // answers from its own thread can fill `during`.
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1) ||
               (!answered && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Read before join, which would wait for the answer anyway and hide a late one.
        const bool answeredDuringFreeze = answered;
        client.join();
        QVERIFY2(answeredDuringFreeze, "lag waited for the GUI thread");
        // The client asked about 250 ms into the block; 150 leaves room for scheduling.
        QVERIFY2(lagMs(during) >= 150, during.c_str());
        // The event loop runs again, so the finished block can be recorded.
        QTest::qWait(50);
        const std::string after = ask(path_, "lag");
        // The freeze lasted at least 1000 ms; 950 allows a small margin.
        QVERIFY2(lagMs(after) >= 950, after.c_str());
        QVERIFY2(after.find("during freeze") != std::string::npos, after.c_str());
    }

    void drivesTheWidgetsAsAUserDoes() {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* go = new QPushButton("Go");
        go->setObjectName("btnGo");
        auto* off = new QPushButton("Off");
        off->setObjectName("btnOff");
        // Disabled, so "click btnOff" must leave offClicks at 0.
        off->setEnabled(false);
        auto* check = new QCheckBox("Wide check box");
        check->setObjectName("cbWide");
        check->setMinimumWidth(400);
        auto* combo = new QComboBox;
        combo->setObjectName("cbbList");
        // The items carry two leading spaces, yet the client selects "two"; the checks expect
        // index 1 and the text with its spaces.
        combo->addItems({"  one", "  two"});
        for (QWidget* w : std::initializer_list<QWidget*>{go, off, check, combo})
            layout->addWidget(w);
        // activated starts at -1 so that a signal that never fired differs from index 0.
        int clicks = 0, offClicks = 0, shortcuts = 0, activated = -1;
        connect(go, &QPushButton::clicked, [&] { ++clicks; });
        connect(off, &QPushButton::clicked, [&] { ++offClicks; });
        connect(combo, &QComboBox::activated, [&](int i) { activated = i; });
        auto* key = new QShortcut(QKeySequence("Ctrl+Alt+R"), &window);
        // Application-wide, so the key fires whichever widget has focus.
        key->setContext(Qt::ApplicationShortcut);
        connect(key, &QShortcut::activated, [&] { ++shortcuts; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        GuiProbe probe(path_);
        std::vector<std::string> answers;
        std::atomic<bool> done = false;
        // The commands act on widgets owned by the GUI thread, so the client runs elsewhere while
        // QTRY_VERIFY_WITH_TIMEOUT keeps the event loop turning.
        std::thread client([&] {
            for (const char* c :
                 {"get btnGo", "click btnGo", "click btnOff", "click cbWide", "select cbbList two",
                  "key Ctrl+Alt+R", "get cbWide", "get cbbList", "get nothing"})
                answers.push_back(ask(path_, c));
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        client.join();
        // A push button reports index=-1 count=0; those fields are filled for combo boxes.
        QCOMPARE(answers[0],
                 std::string("ok enabled=1 visible=1 checked=0 index=-1 count=0 text=Go"));
        QCOMPARE(clicks, 1);
        QCOMPARE(offClicks, 0);
        QVERIFY(check->isChecked());
        QCOMPARE(activated, 1);
        QCOMPARE(shortcuts, 1);
        // answers[6] is "get cbWide", asked after the click.
        QVERIFY2(answers[6].find("checked=1") != std::string::npos, answers[6].c_str());
        QVERIFY2(answers[7].find("index=1 count=2 text=  two") != std::string::npos,
                 answers[7].c_str());
        QCOMPARE(answers[8], std::string("err no widget nothing"));
    }

    // The manual's pictures: the named window, a numbered disc on each named widget's
    // corner, and a clear refusal of a widget that is not there.
    void takesAPictureWithCallouts() {
        QWidget window;
        window.setObjectName("frmPicture");
        window.setStyleSheet("background: white;");
        // Fixed size, so the picture's logical size is known: 300 by 200.
        window.setFixedSize(300, 200);
        auto* go = new QPushButton("Go", &window);
        go->setObjectName("btnGo");
        go->setGeometry(150, 100, 80, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        GuiProbe probe(path_);
        // The space in the file name is harmless because the command's fields are separated by
        // tabs.
        const std::string file = (dir_.path() + "/with space.png").toStdString();
        std::vector<std::string> answers;
        std::atomic<bool> done = false;
        std::thread client([&] {
            // Fields: the command, the output file, the window's name, then the widgets to mark.
            answers.push_back(ask(path_, "shot\t" + file + "\tfrmPicture\tbtnGo"));
            answers.push_back(ask(path_, "shot\t" + file + "\tfrmPicture\tbtnNone"));
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        client.join();
        QCOMPARE(answers[0], std::string("ok"));
        QCOMPARE(answers[1], std::string("err no visible widget btnNone in frmPicture"));
        const QImage picture(QString::fromStdString(file));
        // Divided by the device pixel ratio so the size check also holds on high-DPI screens.
        QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(300, 200));
        // The disc sits on the button's top-left corner (less the outline's margin).
        const QColor disc = picture.pixelColor(QPoint(148 + 5, 98) * picture.devicePixelRatio());
        QVERIFY2(disc.red() > 200 && disc.green() < 120 && disc.blue() < 60,
                 qPrintable(disc.name()));
        // A point far from the button keeps the style sheet's white, so the marking stays local.
        QCOMPARE(picture.pixelColor(QPoint(20, 180) * picture.devicePixelRatio()),
                 QColor(Qt::white));
    }

private:
    QTemporaryDir dir_;
    std::string path_;
};

MERVO_UI_TEST(GuiProbeTest)
#include "gui_probe_test.moc"
