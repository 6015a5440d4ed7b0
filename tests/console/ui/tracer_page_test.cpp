// The tracer page's clicks: what they send and what its fields accept.
#include "console/ui/tracer_page.h"

#include "console/console_hooks.h"
#include "console/watch_lists.h"
#include "link/sim_link.h"
#include "modules/sim_control_lists.h"
#include "state/folders.h"
#include "support/qt/ui_test.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace mervo;

class TracerPageTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::vector<std::string> sent_;

    template <class T> T* child(TracerPage& p, const char* name) {
        auto* w = p.findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->clear();
        QTest::keyClicks(e, text);
    }
    std::vector<std::string> sentWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& s : sent_)
            if (s.rfind(prefix, 0) == 0)
                out.push_back(s);
        return out;
    }
    // A page with one control to pick, as the sim-control lists give it.
    void pickControl(TracerPage& p) {
        auto* list = child<QListWidget>(p, "lbxControls");
        list->addItem(QStringLiteral("PARKING_BRAKES =65752"));
        list->setCurrentRow(0);
        p.updateButtons();
    }

private slots:
    void init() {
        consoleHooks() = {};
        sent_.clear();
        consoleHooks().sendCommand = [this](const std::string& c) { sent_.push_back(c); };
        consoleHooks().connected = [] { return false; }; // nothing queues
        lvarList().clear();
        watchedLvars().clear();
        offsetFavourites().clear();
        watchedOffsets().clear();
    }
    void cleanup() { consoleHooks() = {}; }

    void offsetFieldKeepsUpperCaseHexAndReadsTheOffset() {
        TracerPage p;
        auto* offset = child<QLineEdit>(p, "edtOffset");
        QVERIFY(!child<QPushButton>(p, "btnOffsetSet")->isEnabled());
        type(offset, "0bc8");
        QCOMPARE(offset->text(), QStringLiteral("08"));
        QCOMPARE(sentWith("OR:").back(), std::string("OR:0008:UB:DEC:*1/1"));
        type(offset, "0BC8");
        child<QPushButton>(p, "spbUW")->click();
        QCOMPARE(sentWith("OR:").back(), std::string("OR:0BC8:UW:DEC:*1/1"));
        QVERIFY(child<QPushButton>(p, "btnOffsetSet")->isEnabled());

        // Junk pasted into the value field becomes the default; Set sends a clean number.
        auto* value = child<QLineEdit>(p, "edtOffsetValue");
        type(value, "12x");
        QCOMPARE(value->text(), QStringLiteral("0"));
        type(value, "-5");
        p.hotKeyOffsetSet();
        QCOMPARE(sentWith("OS:"), std::vector<std::string>{"OS:0BC8:UW:DEC:-5"});
        type(offset, "0000");
        QVERIFY(!child<QPushButton>(p, "btnOffsetSet")->isEnabled());
    }

    void scanSendsEachParameterBelowTo() {
        TracerPage p;
        pickControl(p);
        type(child<QLineEdit>(p, "edtFrom"), "0");
        type(child<QLineEdit>(p, "edtTo"), "3");
        type(child<QLineEdit>(p, "edtStep"), "1");
        p.hotKeyControl(); // "from" below "to": a scan
        QVERIFY(p.scanning());
        QCOMPARE(child<QPushButton>(p, "btnScan")->text(), QStringLiteral("Stop"));
        QTRY_VERIFY(!p.scanning());
        QCOMPARE(sentWith("FC:"),
                 (std::vector<std::string>{"FC:65752:0", "FC:65752:1", "FC:65752:2"}));
        QCOMPARE(child<QPushButton>(p, "btnScan")->text(), QStringLiteral("Scan"));
    }

    void scanThatCouldNeverEndDoesNotStart() {
        TracerPage p;
        pickControl(p);
        type(child<QLineEdit>(p, "edtFrom"), "0");
        type(child<QLineEdit>(p, "edtTo"), "10");
        for (const char* step : {"0", "-1"}) {
            type(child<QLineEdit>(p, "edtStep"), step);
            child<QPushButton>(p, "btnScan")->click();
            QVERIFY(!p.scanning());
        }
        QVERIFY(sentWith("FC:").empty());
    }

    void stopEndsARunningScan() {
        TracerPage p;
        pickControl(p);
        // A channel that never empties: the scan waits after its first parameter.
        consoleHooks().connected = [] { return true; };
        type(child<QLineEdit>(p, "edtFrom"), "0");
        type(child<QLineEdit>(p, "edtTo"), "1000000");
        child<QPushButton>(p, "btnScan")->click();
        commandQueue().push_back("held");
        QTest::qWait(200);
        QVERIFY(p.scanning());
        child<QPushButton>(p, "btnScan")->click(); // "Stop"
        QTRY_VERIFY(!p.scanning());
        commandQueue().clear();
        QCOMPARE(sentWith("FC:").size(), size_t(1));
    }

    void lvarFileIsLoadedOnceItIsCompleteAndNewerThanTheRequest() {
        const std::filesystem::path folder = dir_.path().toStdString();
        const auto file = folder / "lvars.lst";
        std::filesystem::remove(file);
        TracerPage p;
        p.setFiles(file, folder / "offsets.lst");
        { std::ofstream(file, std::ios::binary) << "Old\r\n"; }
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) -
                                                   std::chrono::hours(1));
        p.opened(); // asks for the list: the file from before does not count
        QCOMPARE(sentWith("GL:_list_").size(), size_t(1));
        p.tick();
        p.tick();
        QVERIFY(lvarList().empty());

        // The framework writes the list in two pieces: it is taken once it no longer changes.
        { std::ofstream(file, std::ios::binary) << "Beta\r\nAlpha\r\n"; }
        p.tick();
        std::ofstream(file, std::ios::binary | std::ios::app) << "Gamma\r\n" << std::flush;
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) +
                                                   std::chrono::seconds(1));
        p.tick();
        QVERIFY(lvarList().empty());
        p.tick();
        QCOMPARE(lvarList(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    }

    // The framework may answer while the request is still being delivered: the list it
    // writes then is the one asked for, on opening and on "Reload LVars list" alike.
    void lvarFileWrittenAsTheRequestGoesOutIsTaken() {
        const std::filesystem::path folder = dir_.path().toStdString();
        const auto file = folder / "lvars.lst";
        std::filesystem::remove(file);
        int lists = 0;
        consoleHooks().sendCommand = [&](const std::string& c) {
            sent_.push_back(c);
            if (c == "GL:_list_")
                std::ofstream(file, std::ios::binary | std::ios::trunc)
                    << "L" << ++lists << "\r\nA\r\n";
        };
        // The program yields after the command: some time passes before the page goes on.
        consoleHooks().yieldOnce = [] { QTest::qWait(20); };
        TracerPage p;
        p.setFiles(file, folder / "offsets.lst");
        p.opened();
        p.tick();
        p.tick();
        QCOMPARE(lvarList(), (std::vector<std::string>{"A", "L1"}));
        child<QPushButton>(p, "btnReloadLvars")->click();
        QVERIFY(lvarList().empty());
        p.tick();
        p.tick();
        QCOMPARE(lvarList(), (std::vector<std::string>{"A", "L2"}));
    }

    // On the main window's page, the control numbers of the demo's lists stay in view.
    void controlNumbersAreNotHiddenBehindLongNames() {
#ifdef _WIN32
        QSKIP("Wine's stand-in fonts are wider: more names pass the list's 300 px cap");
#endif
        loadSimControlLists(Folders::build(std::filesystem::path(MERVO_SHARE_DIR) / "demo" /
                                           "Prepar3D v5" / "Modules"));
        QVERIFY(!simControlsByName().empty());
        {
            TracerPage p;
            p.resize(900, 560);
            p.show();
            QVERIFY(QTest::qWaitForWindowExposed(&p));
            auto* list = child<QListWidget>(p, "lbxControls");
            for (const char* mode : {"rbByName", "rbByNumber"}) {
                child<QRadioButton>(p, mode)->setChecked(true);
                QTest::qWait(20);
                const int room = list->viewport()->width();
                int cut = 0;
                for (int i = 0; i < list->count(); ++i)
                    if (list->fontMetrics().horizontalAdvance(list->item(i)->text()) > room)
                        ++cut;
                // The few longest are cut in their middle: their number stays.
                QVERIFY2(cut * 50 <= list->count(), mode);
                QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
            }
            // The other work areas keep their buttons whole.
            for (const char* name : {"btnRestoreWatching", "btnReloadLvars"}) {
                auto* b = child<QPushButton>(p, name);
                QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(b->text()), name);
            }
        }
        loadSimControlLists(Folders::build(dir_.path().toStdString()));
    }

    void sendTakesTheControlFromTheSelectedItem() {
        TracerPage p;
        pickControl(p);
        type(child<QLineEdit>(p, "edtParameter"), "16383");
        QTest::keyClick(child<QLineEdit>(p, "edtParameter"), Qt::Key_Return);
        child<QListWidget>(p, "lbxControls")->clearSelection();
        p.updateButtons();
        p.hotKeyControl(); // nothing selected: Send is disabled, nothing goes
        QCOMPARE(sentWith("FC:"), std::vector<std::string>{"FC:65752:16383"});
    }
};

MERVO_UI_TEST(TracerPageTest)
#include "tracer_page_test.moc"
