// The Maintenance page with damaged packages, packages of a name already taken, and the core
// distribution our own build writes.
#include "maintenance/ui/maintenance_page.h"

#include "maintenance/zip_package.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"
#include "support/tree_files.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace mervo;
using namespace mervo::maintenance;
namespace fs = std::filesystem;

namespace {

using mervo::test::slurp;
using mervo::test::snapshot;
using mervo::test::write;
uint32_t crc32(const std::string& data) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}
// The zip with every copy of the entry's CRC changed: its data reads whole but fails the check.
std::string withWrongCrc(std::string zip, const std::string& content) {
    const uint32_t crc = crc32(content);
    const std::string le{char(crc), char(crc >> 8), char(crc >> 16), char(crc >> 24)};
    for (size_t at = zip.find(le); at != std::string::npos; at = zip.find(le, at + 4))
        zip[at] = char(zip[at] ^ 0x5A);
    return zip;
}
QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

} // namespace

// Records the file manager's calls (QDesktopServices' handler of file URLs).
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

class PackagePageTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(dir_.isValid());
        base_ = fs::path(dir_.path().toStdString()) / QTest::currentTestFunction();
        working_ = base_ / "Modules";
        fs::create_directories(base_);
        fs::copy(MERVO_SHARE_DIR "/demo/Prepar3D v5/Modules", working_,
                 fs::copy_options::recursive);
        programFolders() = Folders::build(working_);
        currentModule() = ModuleSelection{};
    }
    void cleanup() { currentModule() = ModuleSelection{}; }

    // A zip cut short and a zip whose entry fails its CRC: the page shows the module as the
    // zip's headers name it, the import fails with the reason and the module stays as it was.
    void damagedZipImportFailsAndChangesNothing() {
        const std::string m = "Boeing 737-800";
        const fs::path package = base_ / "src" / "Boeing_737-800_v9_0";
        const fs::path code = package / "mervo" / "aircrafts" / m;
        write(code / "readme.txt", "Module: Boeing\r\nVersion: 9.0\r\n");
        write(code / "ident.lua", "-- ident\r\n");
        write(package / "mervo-cfg" / "aircrafts" / m / "config-mcp.default", "-- mcp\r\n");
        // Letters that hardly compress, in the zip's last entry: three quarters of the zip end
        // inside them, after every file the page looks for.
        std::string noise = "-- ";
        for (unsigned i = 0, x = 7; i < 6000; ++i)
            noise += char('A' + ((x = x * 1103515245u + 12345u) >> 16) % 26);
        write(package / "mervo-cfg" / "aircrafts" / m / "z-presets.default", noise);
        write(code / "actions.lua", "-- new actions\r\n");
        const fs::path good = base_ / "good.zip";
        std::string error;
        QVERIFY2(writeZip(package, good, &error), error.c_str());
        const std::string bytes = slurp(good);
        const std::string crc = withWrongCrc(bytes, noise);
        QVERIFY(crc != bytes);
        const std::map<std::string, std::string> damaged = {
            {"truncated.zip", bytes.substr(0, bytes.size() * 3 / 4)}, {"crc.zip", crc}};

        const auto before = snapshot(working_ / "mervo" / "aircrafts" / m);
        const auto cfgBefore = snapshot(working_ / "mervo-cfg" / "aircrafts" / m);
        for (const auto& [name, content] : damaged) {
            write(base_ / name, content);
            test::ScriptedDialogs dialogs;
            MaintenancePage page;
            page.findChild<QLineEdit*>("edModuleFolder")->setText(q(base_ / name));
            auto* action = page.findChild<QPushButton*>("btnModuleAction");
            QVERIFY2(action->isEnabled(),
                     qPrintable(QString::fromStdString(name) + ": " +
                                page.findChild<QLabel*>("lblModuleStatus")->text()));
            QTest::mouseClick(action, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 10000);
            QCOMPARE(dialogs.asked.size(), size_t(1));
            const std::string text = dialogs.asked.back().text;
            QVERIFY2(dialogs.asked.back().kind == DialogKind::Error, text.c_str());
            QVERIFY2(text.rfind("Failed to install Aircraft Module v9.0 for " + m, 0) == 0,
                     text.c_str());
            QVERIFY2(text.find("Nothing was changed.") != std::string::npos, text.c_str());
            QVERIFY(snapshot(working_ / "mervo" / "aircrafts" / m) == before);
            QVERIFY(snapshot(working_ / "mervo-cfg" / "aircrafts" / m) == cfgBefore);
        }
    }

    // A zip export next to a package folder of the same name leaves that folder and its
    // files alone, and the zip holds only what the export wrote.
    void zipExportLeavesAFolderOfTheSameNameAlone() {
        currentModule().moduleName = "Airbus A320neo";
        const fs::path to = base_ / "exports";
        const fs::path mine = to / "Airbus_A320neo_v1_3";
        write(mine / "my-notes.txt", "mine");
        write(mine / "mervo" / "aircrafts" / "Airbus A320neo" / "actions.lua", "-- my edit");
        const auto minesBefore = snapshot(mine);
        test::ScriptedDialogs dialogs;
        MaintenancePage page;
        page.showVariant(true);
        page.findChild<QCheckBox*>("cbExportZip")->setChecked(true);
        page.findChild<QLineEdit*>("edModuleFolder")->setText(q(to));
        auto* action = page.findChild<QPushButton*>("btnModuleAction");
        QVERIFY(action->isEnabled());
        QTest::mouseClick(action, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 10000);
        QCOMPARE(dialogs.asked.size(), size_t(1));
        QVERIFY2(dialogs.asked.back().kind == DialogKind::Information,
                 dialogs.asked.back().text.c_str());
        QVERIFY(snapshot(mine) == minesBefore);
        const OpenedPackage opened(to / "Airbus_A320neo_v1_3.zip");
        QVERIFY2(opened.error().empty(), opened.error().c_str());
        const auto inZip = snapshot(opened.folder());
        QVERIFY(!inZip.count("my-notes.txt"));
        QCOMPARE(inZip.at("mervo/aircrafts/Airbus A320neo/actions.lua"),
                 slurp(working_ / "mervo" / "aircrafts" / "Airbus A320neo" / "actions.lua"));
    }

    // Our own core build writes MERVO.exe: the page reads its version whatever the case, and
    // the install names the program copy by it.
    void coreBuildShowsTheNewVersion() {
        write(working_ / "mervo.exe", std::string("x @(#)MERVO") + "-VERSION 2.0.0.1 x");
        const fs::path dist = base_ / "dist";
        fs::create_directories(dist);
        const Outcome built = exportCore(working_, dist, {2, 0, 0, 1});
        // A failed build has no folder: the path below would then lead into the current
        // directory, and the test would leave a program file there.
        QVERIFY2(built.folder == dist / "MERVO_2_0_0_1", built.message.c_str());
        const fs::path root = dist / "MERVO_2_0_0_1" / kInstallLocation;
        write(root / "MERVO.exe", std::string("x @(#)MERVO") + "-VERSION 2.1.0.5 x");
        test::ScriptedDialogs dialogs;
        MaintenancePage page;
        page.findChild<QLineEdit*>("edCoreSource")->setText(q(root));
        auto* action = page.findChild<QPushButton*>("btnCoreAction");
        QTRY_VERIFY(action->isEnabled());
        const QString next = page.findChild<QLabel*>("lblNewVersion")->text();
        QVERIFY2(next.startsWith("New Ver = 2.1.0.5 ("), qPrintable(next));
        QVERIFY2(page.findChild<QLabel*>("lblOldVersion")->text().startsWith("Old Ver = 2.0.0.1"),
                 qPrintable(page.findChild<QLabel*>("lblOldVersion")->text()));
        // Yes to closing after the install shows the program file in the file manager.
        UrlCatcher fileManager;
        QDesktopServices::setUrlHandler("file", &fileManager, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });
        QSignalSpy closing(&page, &MaintenancePage::closeRequested);
        dialogs.answers = {ButtonNo, ButtonYes};
        QTest::mouseClick(action, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 10000);
        bool copied = false;
        for (const auto& e : fs::directory_iterator(working_))
            copied |= e.path().filename().string().rfind("MERVO_2105 (", 0) == 0 &&
                      slurp(e.path()) == slurp(root / "MERVO.exe");
        QVERIFY(copied);
        // By its exact name: on Windows "MERVO-CFG" is the name of "mervo-cfg" too.
        for (const auto& e : fs::directory_iterator(working_))
            QVERIFY(e.path().filename() != fs::path("MERVO-CFG"));
        QCOMPARE(closing.count(), 1);
#ifndef _WIN32 // Windows starts Explorer with the program file selected instead
        QCOMPARE(fileManager.urls, QList<QUrl>{QUrl::fromLocalFile(q(working_))});
#endif
    }

    // An install into a working folder that is gone says so before it goes on.
    void installIntoAMissingWorkingFolderSaysSo() {
        const fs::path root = base_ / "dist" / kInstallLocation;
        write(root / "MERVO.exe", std::string("x @(#)MERVO") + "-VERSION 2.1.0.5 x");
        for (const char* f : {"mervo.lua", "ipcReady.lua", "mervo/libs/lib-x.lua",
                              "mervo-cfg/system/config-sys.lua"})
            write(root / f, "-- v2");
        test::ScriptedDialogs dialogs;
        MaintenancePage page;
        page.findChild<QLineEdit*>("edCoreSource")->setText(q(root));
        auto* action = page.findChild<QPushButton*>("btnCoreAction");
        QTRY_VERIFY(action->isEnabled());
        fs::remove_all(working_);
        dialogs.answers = {ButtonNo, ButtonOk, ButtonNo};
        QTest::mouseClick(action, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 10000);
        QVERIFY(dialogs.asked.size() >= 2);
        const std::string& said = dialogs.asked[1].text;
        const std::string missing = " does not exist.";
        QVERIFY2(said.ends_with(missing) &&
                     fs::path(said.substr(0, said.size() - missing.size())) == working_,
                 said.c_str());
        QCOMPARE(dialogs.asked[1].kind, DialogKind::Information);
    }

private:
    QTemporaryDir dir_;
    fs::path base_, working_;
};

MERVO_UI_TEST(PackagePageTest)
#include "package_page_test.moc"
