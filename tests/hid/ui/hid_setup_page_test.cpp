/*
 * Drives HidSetupPage, the table where the user sets each detected device's short name, type and
 * enabled flag, against a registry file in a temporary folder. init writes a registry with one
 * entry and loads it into a HidConfig, then builds HidDevices and the page. It installs PageHooks
 * so that setup queries made through the global hook pointer reach the page, and cleanup removes
 * the hooks before the page is destroyed. Each test adds device records with addDevice, builds the
 * rows with CreatHidTable, and checks the row widgets by object name, the summary list, and the
 * bytes Save writes to the registry.
 */
#include "hid/ui/hid_setup_page.h"

#include "hid/hid_config.h"
#include "hid/hid_devices.h"
#include "hid/hid_hooks.h"
#include "hid/hid_setup.h"
#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"
#include "util/clock.h"
#include "util/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

using namespace mervo;
using namespace mervo::hid;
namespace fs = std::filesystem;

namespace {

// The main window's part: the setup hooks answered by the page.
struct PageHooks : HidHooks {
    // The hooks do not own the page. init sets this pointer before installing the hooks, and
    // cleanup uninstalls them before page_ is reset, so no hook call reaches a destroyed page.
    HidSetupPage* page = nullptr;
    bool setupRowsExist() override { return page->rowsExist(); }
    std::optional<SetupRowValues> setupRow(int k) override { return page->rowValues(k); }
    void showSetupState(bool required) override { page->showSetupState(required); }
    bool setupStateShowsRequired() override { return page->showsRequired(); }
    void rebuildSummaryLists() override { page->rebuildLists(); }
};

// Appends a record and indexes it the way the device list expects. count is 1-based, list[count]
// holds the record's index in records, and Index equals the new count. For the first device, count
// goes from 0 to 1, list[1]=0, Index=1 and nextSlot=0. Buttons, axes and hats are fixed at 34, 9
// and 1, which the summary line shows as "A: 9 B: 34 H: 1".
void addDevice(DeviceList& list, const std::string& name, const std::string& id, int type,
               const std::string& serial) {
    MyHidDevices r;
    r.Name = name;
    r.ID = id;
    r.DevType = uint8_t(type);
    r.InUse = true;
    r.Buttons = 34;
    r.Axes = 9;
    r.HatsCount = 1;
    r.SerNum = serial;
    // Read before count is incremented, so count + 1 is the position the record is about to take.
    r.Index = list.count + 1;
    list.records.push_back(r);
    ++list.count;
    list.list[list.count] = int(list.records.size() - 1);
    list.nextSlot = uint16_t(list.records.size() - 1);
}

// Types as a user does, key by key; letters outside Latin-1 have no key code of their own.
void typeInto(QWidget* w, const QString& text) {
    // Qt's key codes for letters equal the upper-case ASCII codes, so ASCII characters get a real
    // key. For every character the event text carries the character itself, which is what the line
    // edit inserts.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w,
                            c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown,
                            QString(c), Qt::NoModifier);
}

// On a miss it logs the name it looked for and returns null, so the test log shows which widget
// was absent.
template <class W> W* child(QWidget* page, const QString& name) {
    W* w = page->findChild<W*>(name);
    if (!w)
        qWarning("no widget %s", qPrintable(name));
    return w;
}

} // namespace

class HidSetupPageTest : public QObject {
    Q_OBJECT
private slots:
    // Every test gets a fresh config, device list and page, with all paths under the temporary
    // directory.
    void init() {
        QVERIFY(dir_.isValid());
        const fs::path root = dir_.path().toStdString();
        config_ = std::make_unique<HidConfig>();
        config_->paths.systemConfigFolder = root / "system";
        config_->paths.registryFile = root / "system" / "config-hid.lua";
        config_->paths.registryBackupFile = root / "system" / "backup" / "config-hid.lua";
        config_->paths.aircraftConfigFolder = root / "aircrafts";
        config_->paths.defaultFile = root / "aircrafts" / "FSX Default" / "config-hid.lua";
        config_->setModule("FSX Default");
        // The device list is built on the config, and config_->devices points back at that list,
        // so both must exist before the page is made.
        devices_ = std::make_unique<HidDevices>(*config_, systemClock());
        config_->devices = &devices_->list;
        // The X52 is registered (disabled, with a name of its own); the yoke is new.
        fs::create_directories(root / "system");
        // Written in binary so the \r\n line endings reach the file unchanged.
        std::ofstream(config_->paths.registryFile, std::ios::binary)
            << "J={}\r\nJ[0]=1\r\nJ[1]={}\r\nJ[1][1]=\"06A3075C0\"\r\nJ[1][2]=\"Left Stick\"\r\n"
               "J[1][3]=\"2\"\r\nJ[1][4]=\"0\"\r\nJ[1][5]=\"34\"\r\nJ[1][6]=\"9\"\r\n"
               "J[1][7]=\"1\"\r\nJ[1][8]=\"NoSerNum\"\r\n";
        // Loaded before any rows are built. The first test's unchecked X52 box and the yoke's
        // MarkNew flag come from comparing devices with this entry.
        config_->hidSysConfigLoad();
        page_ = std::make_unique<HidSetupPage>(*devices_, *config_);
        hooks_.page = page_.get();
        setHidHooks(&hooks_);
    }
    void cleanup() {
        setHidHooks(nullptr);
        // A summary widget without a parent is not deleted together with the page under Qt's
        // ownership rules, so it is deleted here.
        if (QWidget* s = page_->summaryWidget(); s && !s->parent())
            delete s;
        // Destroyed in reverse order of construction: the page holds references to the devices and
        // the config, and the devices to the config.
        page_.reset();
        devices_.reset();
        config_.reset();
    }

    void rowsShowTheDevicesAndTheSetupState() {
        addDevice(devices_->list, "Saitek X52 Flight Controller", "06A3075C0", 2, "NoSerNum");
        devices_->list.records.back().ShortName = "Left Stick Of Two"; // over 15: kept whole
        addDevice(devices_->list, "TCA Yoke Boeing", "044F04090", 4, "Y123");
        // CreatHidTable makes one row per device, with widget names ending in the device's 1-based
        // position. rebuildLists fills the summary list and the plain-text memo.
        page_->CreatHidTable();
        page_->rebuildLists();
        QVERIFY(page_->rowsExist());
        QCOMPARE(child<QLabel>(page_.get(), "_hid_lb_num_2")->text(), QString("2:"));
        QCOMPARE(child<QLabel>(page_.get(), "_hid_lb_id_1")->text(), QString("06A3075C0"));
        QCOMPARE(child<QLineEdit>(page_.get(), "_hid_edt_name_1")->text(),
                 QString("Left Stick Of Two"));
        // No short name of its own: the default one.
        QCOMPARE(child<QLineEdit>(page_.get(), "_hid_edt_name_2")->text(), QString("TM Yoke"));
        QCOMPARE(child<QComboBox>(page_.get(), "_hid_cbb_type_2")->currentText(), QString("Yoke"));
        QCOMPARE(child<QComboBox>(page_.get(), "_hid_cbb_type_2")->count(), 10);
        QVERIFY(!child<QCheckBox>(page_.get(), "_hid_chk_enabled_1")->isChecked());
        QVERIFY(child<QCheckBox>(page_.get(), "_hid_chk_enabled_2")->isChecked());
        QCOMPARE(child<QLabel>(page_.get(), "_hid_lb_idx_2")->text(), QString("0-2-2"));
        // The yoke is new to the registry.
        QVERIFY(devices_->list.at(2)->MarkNew);
        // A device new to the registry alone puts the page in the required state and enables Save,
        // without any edit.
        QVERIFY(page_->showsRequired());
        QVERIFY(child<QPushButton>(page_.get(), "btnHidSave")->isEnabled());

        auto* list = child<QListWidget>(page_->summaryWidget(), "lbxHidList");
        QCOMPARE(list->count(), 2);
        // The line is built from the record: the ID, an arrow, the axes 9, buttons 34 and hats 1
        // set by addDevice, and the serial in brackets.
        QCOMPARE(list->item(1)->text(), QString("044F04090 \u2192 A: 9 B: 34 H: 1 [Y123]"));
        // Two devices give one newline, so the memo's lines are joined with no trailing newline.
        QCOMPARE(child<QPlainTextEdit>(page_.get(), "mmHidList")->toPlainText().count('\n'), 1);
    }

    void aLongProductNameIsCutAndTypeAndEnabledStayInView() {
        const QString longName =
            "Thrustmaster Hotas Warthog Dual Throttles And Joystick Combo"; // 60 characters
        QCOMPARE(longName.size(), 60);
        addDevice(devices_->list, longName.toStdString(), "044F04040", 2, "NoSerNum");
        page_->CreatHidTable();
        // At 740 pixels wide, a 60-character label must not push the type box and the checkbox
        // past the viewport's right edge.
        page_->resize(740, 500);
        page_->show();
        QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
        auto* name = child<QLabel>(page_.get(), "_hid_lb_name_1");
        QCOMPARE(name->text(), longName);
        QCOMPARE(name->toolTip(), longName);
        auto* area = child<QWidget>(page_.get(), "sbxHidDevs");
        auto* viewport = area->findChild<QWidget*>("qt_scrollarea_viewport");
        QVERIFY(viewport);
        for (const char* w : {"_hid_cbb_type_1", "_hid_chk_enabled_1"}) {
            auto* control = child<QWidget>(page_.get(), w);
            // Maps the control's top-right corner into viewport coordinates. An x within the
            // viewport's width means the control is not cut off on the right.
            const QPoint right = control->mapTo(viewport, QPoint(control->width(), 0));
            QVERIFY2(right.x() <= viewport->width(), w);
        }
    }

    void saveWritesTheChosenTypeAndEnabledState() {
        addDevice(devices_->list, "Saitek X52 Flight Controller", "06A3075C0", 2, "NoSerNum");
        page_->CreatHidTable();
        // Clears the required state left by the new device, so Save starts disabled and only the
        // edits below can enable it.
        page_->showSetupState(false);
        auto* save = child<QPushButton>(page_.get(), "btnHidSave");
        QVERIFY(!save->isEnabled());
        auto* type = child<QComboBox>(page_.get(), "_hid_cbb_type_1");
        type->setCurrentIndex(3);
        // QComboBox::activated is emitted only for user choices, not by setCurrentIndex, so it is
        // emitted here to run the page's handler.
        emit type->activated(3);
        child<QCheckBox>(page_.get(), "_hid_chk_enabled_1")->setChecked(true);
        QVERIFY(save->isEnabled());
        QVERIFY(child<QLabel>(page_.get(), "lbHidOk")->isHidden());

        QTest::mouseClick(save, Qt::LeftButton);
        const std::string registry =
            text::readFileBytes(config_->paths.registryFile).value_or("<missing>");
        // The combo index 3 is stored as "4" in J[1][3], and the checked box as "1" in J[1][4].
        // The device keeps entry 1, the entry the registry already held for its ID.
        QVERIFY2(registry.find("J[1][3]=\"4\"") != std::string::npos, registry.c_str());
        QVERIFY(registry.find("J[1][4]=\"1\"") != std::string::npos);
        // A successful save disables Save, shows the OK label and clears the required state.
        QVERIFY(!save->isEnabled());
        QVERIFY(!child<QLabel>(page_.get(), "lbHidOk")->isHidden());
        QVERIFY(!page_->showsRequired());
    }

    void aNameIsStoredAsTypedOrRefusedAsItIsTyped() {
        addDevice(devices_->list, "Saitek X52 Flight Controller", "06A3075C0", 2, "NoSerNum");
        page_->CreatHidTable();
        auto* name = child<QLineEdit>(page_.get(), "_hid_edt_name_1");
        auto* note = child<QLabel>(page_.get(), "_hid_lb_namenote_1");
        auto* save = child<QPushButton>(page_.get(), "btnHidSave");
        QVERIFY(note->isHidden());

        // A character the registry cannot store: said while typing, refused at Save.
        name->clear();
        // Typing key by key sends the edits through the line edit as a user would, so the note
        // appears while the name is typed, not only at Save.
        typeInto(name, QString::fromUtf8("Stick \u2192"));
        QVERIFY(!note->isHidden());
        QCOMPARE(note->text(), QString(kShortNameNote));
        QVERIFY(save->isEnabled());
        const std::string before =
            text::readFileBytes(config_->paths.registryFile).value_or("<missing>");
        // Records each dialog shown while it lives. Its answer list is left unset here because the
        // test only checks what was asked.
        test::ScriptedDialogs answers;
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(answers.asked.size(), size_t(1));
        QCOMPARE(answers.asked[0].text,
                 std::string("The name of device 1, \"Stick \u2192\", holds \"\u2192\", which "
                             "cannot be stored.\r\n\r\nNothing was saved: replace the character "
                             "and save again."));
        // The refused save leaves the registry's bytes exactly as they were, keeps Save enabled
        // and keeps the typed text in the field.
        QCOMPARE(text::readFileBytes(config_->paths.registryFile).value_or("<missing>"), before);
        QVERIFY(save->isEnabled());
        QCOMPARE(name->text(), QString::fromUtf8("Stick \u2192"));

        // Western European letters are stored whole and read back as typed.
        name->clear();
        typeInto(name, QString::fromUtf8("Gr\u00f6\u00dfer Kn\u00fcppel"));
        QVERIFY(note->isHidden());
        QTest::mouseClick(save, Qt::LeftButton);
        // Still one: the valid name saves without asking anything.
        QCOMPARE(answers.asked.size(), size_t(1));
        QVERIFY(!save->isEnabled());
        const std::string registry =
            text::readFileBytes(config_->paths.registryFile).value_or("<missing>");
        // Letters outside ASCII are written as backslash-escaped byte sequences inside the Lua
        // string. A fresh HidConfig reading the same paths returns the typed text, which proves
        // the round trip.
        QVERIFY2(registry.find("J[1][2]=\"Gr\\246\\223er Kn\\252ppel\"\r\n") != std::string::npos,
                 registry.c_str());
        HidConfig back;
        back.paths = config_->paths;
        back.hidSysConfigLoad();
        QCOMPARE(back.shortNameOf("06A3075C0"), std::string("Gr\u00f6\u00dfer Kn\u00fcppel"));
    }

    void noDeviceShowsTheRedLine() {
        // With an empty device list, the summary holds a single red line instead of device rows.
        page_->rebuildLists();
        auto* list = child<QListWidget>(page_->summaryWidget(), "lbxHidList");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QString("No joysticks detected!"));
        QCOMPARE(list->item(0)->foreground().color(), QColor(Qt::red));
    }

private:
    // Declared first, so it is destroyed last, after every object that used paths inside it.
    QTemporaryDir dir_;
    std::unique_ptr<HidConfig> config_;
    std::unique_ptr<HidDevices> devices_;
    std::unique_ptr<HidSetupPage> page_;
    // Installed as the global hooks in init. It lives as long as the test object, so the pointer
    // handed to setHidHooks stays valid.
    PageHooks hooks_;
};

MERVO_UI_TEST(HidSetupPageTest)
#include "hid_setup_page_test.moc"
