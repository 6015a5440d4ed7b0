/*
 * Exercises JoystickPage, which shows one device's inputs as a grid of action cells over three
 * shift layers, above a strip of device switchers, with save and revert of the module's
 * assignments. The config, device list, module selection, folders and action menu hub are global.
 * init therefore resets each of them and points them at a numbered subfolder of a temporary
 * directory, and cleanup resets them again. Tests register fake devices with addDevices, build the
 * strip with hidDevSwitchersUpdate and fill the grid with HIDSwitchDevice. They then pick actions
 * through the menu controller as a click would, and check the model, hidConfig().current, the
 * dialogs asked and the files written.
 */
#include "hid/hid_config.h"
#include "hid/hid_devices.h"
#include "hid/ui/assignment_model.h"
#include "hid/ui/joystick_page.h"
#include "log/event_log.h"
#include "modules/ui/action_menu_view.h"
#include "settings/config_sys.h"
#include "state/current_module.h"
#include "state/folders.h"

#include "support/log_capture.h"
#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace mervo;
using namespace mervo::hid;
namespace fs = std::filesystem;

namespace {

// Registered devices "0000000A0", "0000000B0", … with 10 buttons and one hat each.
std::string idOf(int k) {
    // For k=1 gives "0000000A0"; for k=11 gives "0000000K0".
    return std::string("0000000") + char('A' + k - 1) + "0";
}

void writeFile(const fs::path& p, const std::string& s) {
    // Parent folders are created first, and the file is written in binary so \r\n is kept.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

} // namespace

class JoystickPageTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(dir_.isValid());
        // run_ counts across tests because the test object persists. Each test gets its own
        // subfolder, so files or folders left by an earlier test cannot affect it.
        root_ = fs::path(dir_.path().toStdString()) / std::to_string(++run_);
        programFolders() = Folders::build(root_);
        HidConfig& c = hidConfig();
        // Reset by assignment because the config is global and would otherwise carry state from
        // the previous test.
        c = HidConfig{};
        c.paths.systemConfigFolder = root_ / "system";
        c.paths.registryFile = root_ / "system" / "config-hid.lua";
        c.paths.registryBackupFile = root_ / "system" / "backup" / "config-hid.lua";
        c.paths.aircraftConfigFolder = root_ / "aircrafts";
        c.paths.defaultFile = root_ / "aircrafts" / "FSX Default" / "config-hid.lua";
        hidDevices().list = DeviceList{};
        // Must point at the global list just cleared, the list addDevices fills.
        c.devices = &hidDevices().list;
        currentModule() = ModuleSelection{};
        currentModule().moduleName = "Test Module";
        // The module is selected both in the global selection and in the config.
        c.setModule("Test Module");
    }
    void cleanup() {
        hidDevices().list = DeviceList{};
        hidConfig() = HidConfig{};
        currentModule() = ModuleSelection{};
    }

    void aChosenActionIsStoredPaintedAndMarksThePageChanged() {
        addDevices(1);
        // The default file assigns "Gear_toggle" to button 5 of device A. After the reload, row 4
        // (button 5) shows it as a fallback: an asterisk, a space in place of the underscore, and
        // its own green colour.
        writeFile(hidConfig().paths.defaultFile, "JSTK[\"0000000A0\"][5]=\"Gear_toggle\"\r\n");
        hidConfig().hidConfigReload();
        JoystickPage page;
        QSignalSpy unsaved(&page, &JoystickPage::unsavedChanged);
        page.hidDevSwitchersUpdate();
        page.HIDSwitchDevice(1);
        AssignmentModel* m = page.model();
        // 10 button rows followed by 9 hat rows. Row 10 is the hat's position 0, and the rows
        // after it are positions 1 to 8.
        QCOMPARE(m->rowCount(), 10 + 9);
        QCOMPARE(m->index(4, 1).data().toString(), QString("* Gear toggle"));
        QCOMPARE(m->index(4, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0x82, 0xB8, 0x7E));
        QCOMPARE(m->index(4, 2).data().toString(), QString("empty"));
        QCOMPARE(m->index(10, 1).data().toString(), QString("DO NOT USE"));

        // A click on the "On Press" cell of button 3, then a function from the menu.
        chooseFromMenu(page, 2, 1, "AP HDG inc");
        QCOMPARE(m->index(2, 1).data().toString(), QString("AP HDG inc"));
        // A chosen but unsaved action is painted red.
        QCOMPARE(m->index(2, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        // The arguments are the column minus one, the device position and the button number. Row 2
        // in column 1 gives (0, 1, 3).
        QCOMPARE(*hidConfig().current.find(0, 1, 3), std::string("AP HDG inc"));
        QVERIFY(!unsaved.isEmpty());
        QCOMPARE(unsaved.last().at(0).toBool(), true);

        // The same caption again changes nothing; "Remove assignment" brings the fallback back.
        chooseFromMenu(page, 4, 1, "Remove assignment");
        // Removing the assignment from a cell that only shows the fallback leaves the fallback in
        // view.
        QCOMPARE(m->index(4, 1).data().toString(), QString("* Gear toggle"));
        // The hat's position-0 row takes nothing.
        page.columnClick(10, 1, QPoint(10, 10));
        // The popup opened by columnClick is hidden, and the controller is then driven directly,
        // as chooseFromMenu does.
        actionMenuHub().pmMain()->hide();
        actionMenuHub().controller().AssignmentSpecial("Keys: A");
        QCOMPARE(m->index(10, 1).data().toString(), QString("DO NOT USE"));
    }

    // For each layer, only its three columns stay visible. ShiftedOne, for example, shows columns
    // 4 to 6 and hides 1 to 3 and 7 onward. The caption gains one asterisk per shift level.
    void eachShiftLayerShowsItsThreeColumnsAndCaptions() {
        addDevices(1);
        JoystickPage page;
        page.hidDevSwitchersUpdate();
        page.HIDSwitchDevice(1);
        const struct {
            ShiftLayer layer;
            int first;
            const char* caption;
        } layers[] = {{ShiftLayer::ShiftedTwo, 7, "On Press **"},
                      {ShiftLayer::ShiftedOne, 4, "On Press *"},
                      {ShiftLayer::Unshifted, 1, "On Press"}};
        for (const auto& l : layers) {
            page.setLayer(l.layer);
            for (int c = 1; c < kGridColumns; ++c)
                QCOMPARE(page.view()->isColumnHidden(c), c < l.first || c > l.first + 2);
            QCOMPARE(page.findChild<QLabel*>("lbHidCaption1")->text(), QString(l.caption));
        }
    }

    void hoverAndTheRunawayLabelFollowTheirRules() {
        test::LogCapture log; // keeps the log settings of other tests
        addDevices(2);
        JoystickPage page;
        page.hidDevSwitchersUpdate();
        page.HIDSwitchDevice(1);
        auto* shown = page.findChild<QLabel*>("_hid_devlabel_1");
        auto* other = page.findChild<QLabel*>("_hid_devlabel_2");
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        // A switcher for a device not on show lightens while the pointer is over it and returns to
        // its normal colour when the pointer leaves.
        QApplication::sendEvent(other, &enter);
        QVERIFY(other->styleSheet().contains("rgb(180,207,247)"));
        QApplication::sendEvent(other, &leave);
        QVERIFY(other->styleSheet().contains("rgb(99,141,169)"));
        // The shown device keeps its colour.
        QApplication::sendEvent(shown, &enter);
        QVERIFY(shown->styleSheet().contains("rgb(225,223,217)"));

        // The runaway box appears only by a double click in developer mode.
        auto* label = page.findChild<QLabel*>("lbHIDRunaway");
        auto* runaway = page.findChild<QCheckBox*>("cbHIDRunaway");
        page.show();
        // The developer flag lives in the global log settings, which the LogCapture above keeps
        // apart from other tests.
        eventLog().settings().developer = false;
        QTest::mouseDClick(label, Qt::LeftButton);
        QVERIFY(!runaway->isVisible());
        eventLog().settings().developer = true;
        QTest::mouseDClick(label, Qt::LeftButton);
        QVERIFY(runaway->isVisible());
        QCOMPARE(label->text(), QString("Use Device Runaway Protection"));
        const bool before = systemSettings().runaway;
        // The click lands 5 pixels from the left, on the check indicator, and toggles the global
        // runaway setting. The setting is restored afterwards because it is shared.
        QTest::mouseClick(runaway, Qt::LeftButton, {}, QPoint(5, runaway->height() / 2));
        QCOMPARE(systemSettings().runaway, !before);
        systemSettings().runaway = before;
    }

    void theRelaysRequestsSelectTheRowOfTheInput() {
        addDevices(2);
        JoystickPage page;
        page.hidDevSwitchersUpdate();
        page.HIDSwitchDevice(1);
        // Button numbers are 1-based, so button 7 selects row 6.
        page.focusButtonRow(7);
        QCOMPARE(page.view()->currentIndex().row(), 6);
        page.focusHatRow(1, 3);
        QCOMPARE(page.grid().buttonText(page.view()->currentIndex().row()), std::string("H1: 3"));
        // The arguments are device, hat and position. Device 2 is not on show, so the page
        // switches to it before selecting the row for position 8.
        page.switchToHatRow(2, 1, 8);
        QCOMPARE(page.shownPosition(), 2);
        QCOMPARE(page.grid().buttonText(page.view()->currentIndex().row()), std::string("H1: 8"));
        page.switchToButtonRow(1, 10);
        QCOMPARE(page.shownPosition(), 1);
        QCOMPARE(page.view()->currentIndex().row(), 9);
        // Inputs the device does not have change nothing.
        page.focusButtonRow(11);
        // Button 11 and hat 2 do not exist on a 10-button, one-hat device, so the selection stays
        // on row 9.
        page.focusHatRow(2, 1);
        QCOMPARE(page.view()->currentIndex().row(), 9);
    }

    void revertAsksAndOnlyYesDropsTheEdits() {
        test::ScriptedDialogs dialogs;
        addDevices(1);
        // An empty default file leaves no fallback, so after the revert row 0 shows "empty".
        writeFile(hidConfig().paths.defaultFile, "\r\n");
        JoystickPage page;
        page.hidDevSwitchersUpdate();
        page.HIDSwitchDevice(1);
        chooseFromMenu(page, 0, 1, "Gear toggle");
        // Each entry answers the next dialog. With No, the edits and their red cell stay.
        dialogs.answers = {ButtonNo};
        page.revert();
        QCOMPARE(dialogs.asked.back().text, std::string("Revert back to saved config?"));
        QVERIFY(page.unsavedChanges());
        QCOMPARE(page.model()->index(0, 1).data().toString(), QString("Gear toggle"));
        dialogs.answers = {ButtonYes};
        page.revert();
        QVERIFY(!page.unsavedChanges());
        QCOMPARE(page.model()->index(0, 1).data().toString(), QString("empty"));
    }

    void aFailedSaveKeepsTheEditsAndSaysSo() {
        test::ScriptedDialogs dialogs;
        test::LogCapture log;
        addDevices(1);
        JoystickPage page;
        page.hidDevSwitchersUpdate();
        page.HIDSwitchDevice(1);
        chooseFromMenu(page, 0, 1, "Gear toggle");
        QVERIFY(page.unsavedChanges());
        // A folder with content stands where the file goes.
        fs::create_directories(hidConfig().moduleFile / "kept");
        // A folder with content at the module file's path makes the write fail. The save returns
        // false, emits no saved signal and reports an error dialog.
        QSignalSpy saved(&page, &JoystickPage::saved);

        QVERIFY(!page.save());
        QCOMPARE(saved.count(), 0);
        QVERIFY(page.unsavedChanges());
        QCOMPARE(page.model()->index(0, 1).data().toString(), QString("Gear toggle"));
        QCOMPARE(page.model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::red));
        QVERIFY(!dialogs.asked.empty());
        QCOMPARE(dialogs.asked.back().kind, DialogKind::Error);
        QVERIFY(dialogs.asked.back().text.find("could not be saved") != std::string::npos);

        // Once the way is free, the same edits save.
        fs::remove_all(hidConfig().moduleFile);
        // With the folder gone, the same edit is written. The caption's space becomes the
        // underscore in the stored "Gear_toggle".
        QVERIFY(page.save());
        QVERIFY(!page.unsavedChanges());
        std::ifstream in(hidConfig().moduleFile, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        QVERIFY(text.find("JSTK[\"0000000A0\"][1]=\"Gear_toggle\"") != std::string::npos);
    }

    void unsavedEditsHoldTheDeviceUntilTheUserLetsThemGo() {
        test::ScriptedDialogs dialogs;
        addDevices(2);
        writeFile(hidConfig().paths.defaultFile, "\r\n");
        JoystickPage page;
        page.hidDevSwitchersUpdate();
        page.HIDSwitchDevice(1);
        chooseFromMenu(page, 0, 1, "Gear toggle");

        // A press on the other device does not switch the page.
        page.switchToButtonRow(2, 3);
        // While edits are unsaved, a relayed press on another device does not change the device on
        // show.
        QCOMPARE(page.shownPosition(), 1);
        // A click on its switcher asks; Cancel keeps everything.
        auto* label = page.findChild<QLabel*>("_hid_devlabel_2");
        QVERIFY(label);
        dialogs.answers = {ButtonCancel};
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(dialogs.asked.back().text, std::string("Ignore changes?"));
        QCOMPARE(page.shownPosition(), 1);
        QVERIFY(page.unsavedChanges());
        QCOMPARE(page.model()->index(0, 1).data().toString(), QString("Gear toggle"));
        // OK drops the edits and shows the device.
        dialogs.answers = {ButtonOk};
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(page.shownPosition(), 2);
        QVERIFY(!page.unsavedChanges());
        // OK not only switches the device but also drops the unsaved assignment from the current
        // config.
        QCOMPARE(hidConfig().current.find(0, 1, 1), nullptr);
    }

    void anUnpluggedDeviceLeavesTheGridAndKeepsItsAssignments() {
        addDevices(2);
        JoystickPage page;
        page.hidDevSwitchersUpdate();
        page.HIDSwitchDevice(2);
        chooseFromMenu(page, 3, 1, "Gear toggle");
        HidDevice* shown = page.shownDevice();

        // Device 2 goes: the list shrinks, the page forgets it and rebuilds its strip.
        QCOMPARE(shown, hidDevices().list.at(2)->Device);
        // The order matters: the page forgets the device before the list shrinks, then the strip
        // is rebuilt and the grid is refilled empty. The stored assignment for device 2 stays in
        // the config.
        page.forgetShownDevice();
        hidDevices().list.count = 1;
        page.hidDevSwitchersUpdate();
        page.hidTreeFill();
        QCOMPARE(page.model()->rowCount(), 0);
        QVERIFY(!page.findChild<QLabel*>("_hid_devlabel_2"));
        QCOMPARE(*hidConfig().current.find(0, 2, 4), std::string("Gear toggle"));
        // The relay's requests for the gone device's rows change nothing.
        page.focusButtonRow(4);
        // No device is on show, so these requests must simply return. The test only checks that
        // they complete.
        page.focusHatRow(1, 3);
    }

    void savingAfterTheShownDeviceWentShowsTheFirstDevice() {
        addDevices(2);
        writeFile(hidConfig().paths.defaultFile, "\r\n");
        JoystickPage page;
        page.hidDevSwitchersUpdate();
        page.HIDSwitchDevice(2);
        chooseFromMenu(page, 3, 1, "Gear toggle");
        // Device 2 goes while its edit is unsaved: the edits hold the page without a device.
        page.forgetShownDevice();
        // Here the grid is not refilled. The unsaved edit keeps the page with no device until
        // save.
        hidDevices().list.count = 1;
        page.hidDevSwitchersUpdate();
        QCOMPARE(page.model()->rowCount(), 0);
        // Saving with no device on show switches to position 1, refills its 19 rows and paints its
        // switcher in the highlight colour.
        QVERIFY(page.save());
        QCOMPARE(page.shownPosition(), 1);
        QCOMPARE(page.model()->rowCount(), 10 + 9);
        QCOMPARE(page.shownDevice(), hidDevices().list.at(1)->Device);
        auto* label = page.findChild<QLabel*>("_hid_devlabel_1");
        QVERIFY(label->styleSheet().contains("rgb(225,223,217)"));
    }

    void unpluggingAnEarlierDeviceKeepsTheUnsavedCellMarked() {
        addDevices(2);
        JoystickPage page;
        page.hidDevSwitchersUpdate();
        page.HIDSwitchDevice(2);
        chooseFromMenu(page, 3, 1, "Gear toggle");
        const QModelIndex cell = page.model()->index(3, 1);
        QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

        // Device 1 goes: device 2 moves up to position 1, and the device change refills the
        // grid with the edits kept.
        DeviceList& list = hidDevices().list;
        // Simulates unplugging device 1. Slot 1 takes device 2's record index, slot 2 is cleared,
        // count drops to 1 and the record is renumbered to Index 1.
        list.list[1] = list.list[2];
        list.list[2] = 0;
        list.count = 1;
        list.at(1)->Index = 1;
        page.hidDevSwitchersUpdate();
        page.hidTreeFill();
        QCOMPARE(page.shownPosition(), 1);
        QVERIFY(page.unsavedChanges());
        QCOMPARE(page.model()->index(3, 1).data().toString(), QString("Gear toggle"));
        QCOMPARE(page.model()->index(3, 1).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::red));
    }

    void aDeviceWithMoreButtonsThanItsRegistryEntryShowsThemAll() {
        addDevices(1);
        // The record's 40 buttons, not the 10 from the registry, set the grid size: 40 button rows
        // plus 9 hat rows.
        hidDevices().list.at(1)->Buttons = 40; // the registry says 10
        JoystickPage page;
        page.hidDevSwitchersUpdate();
        // The second argument selects the row of that button, so button 40 becomes current row 39.
        page.HIDSwitchDevice(1, 40);
        QCOMPARE(page.model()->rowCount(), 40 + 9);
        QCOMPARE(page.view()->currentIndex().row(), 39);
        chooseFromMenu(page, 39, 3, "Gear toggle");
        // Column 3 gives 2 as the first argument, following the column-minus-one rule.
        QCOMPARE(*hidConfig().current.find(2, 1, 40), std::string("Gear toggle"));
    }

    void theStripIsCentredFromItsFirstShow() {
        addDevices(2);
        JoystickPage page;
        page.hidDevSwitchersUpdate(); // built before the page has its width
        page.resize(900, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* area = page.findChild<QWidget*>("sbHidDevices");
        // The strip is laid out at least five columns wide. Two devices leave the rest of the
        // width split evenly on both sides, so the first picture sits at (width − 2 columns) / 2.
        const int width = std::max(area->width(), 5 * switchers::kColumnWidth);
        auto* one = page.findChild<QLabel*>("_hid_devimage_1");
        auto* two = page.findChild<QLabel*>("_hid_devimage_2");
        // QTRY_COMPARE polls, because centring may take effect only after the first layout pass
        // that follows the show.
        QTRY_COMPARE(one->x(), (width - 2 * switchers::kColumnWidth) / 2);
        QCOMPARE(two->x(), one->x() + switchers::kColumnWidth);
    }

    void elevenDevicesScrollToTheGroupOfTheShownOne() {
        addDevices(11);
        JoystickPage page;
        QTimer slider;
        slider.setInterval(5);
        // A 5 ms timer drives the strip's scroll animation, so it finishes within QTRY_VERIFY's
        // wait.
        page.setSliderTimer(&slider);
        page.resize(900, 600);
        page.show();
        page.hidDevSwitchersUpdate();
        auto* right = page.findChild<QLabel*>("imScrollButtonRight");
        auto* left = page.findChild<QLabel*>("imScrollButtonLeft");
        // Eleven devices overflow the strip. At the start only the right arrow shows; after
        // scrolling to device 11's group only the left arrow shows.
        QVERIFY(right->isVisible());
        QVERIFY(!left->isVisible());
        page.HIDSwitchDevice(11);
        QTRY_VERIFY(!slider.isActive());
        QVERIFY(page.stripScroll() > 0);
        // groupTarget(11, 11) is the scroll position for device 11's group out of 11 devices.
        QCOMPARE(page.stripScroll(), switchers::groupTarget(11, 11));
        QVERIFY(left->isVisible());
        QVERIFY(!right->isVisible());
        // Small pictures in two rows: device 2 stands under device 1.
        auto* one = page.findChild<QLabel*>("_hid_devimage_1");
        auto* two = page.findChild<QLabel*>("_hid_devimage_2");
        QCOMPARE(one->x(), two->x());
        QVERIFY(two->y() > one->y());
        QCOMPARE(one->height(), switchers::kSmallPictureHeight);
    }

private:
    // A click on the row's action column, then the menu entry, as a user chooses an action.
    static void chooseFromMenu(JoystickPage& page, int row, int column, const char* entry) {
        // Opens the action menu for the cell, then hides the popup and picks the entry through the
        // controller, so no menu stays open.
        page.columnClick(row, column, QPoint(10, 10));
        actionMenuHub().pmMain()->hide();
        actionMenuHub().controller().menuEntryClick(entry);
    }

    // Each device gets 10 buttons and one hat, with IDs from idOf. Records are indexed as the
    // device list expects: list[count] holds the record's index in records. hidDevConfigGet runs
    // once, after all n records are in place.
    void addDevices(int n) {
        DeviceList& list = hidDevices().list;
        HidConfig& c = hidConfig();
        for (int k = 1; k <= n; ++k) {
            MyHidDevices r;
            r.ID = idOf(k);
            r.ShortName = "Stick " + std::to_string(k);
            r.DevType = 1;
            r.InUse = true;
            r.Buttons = 10;
            r.HatsCount = 1;
            // A distinct object per device, as the controller gives.
            r.Device = reinterpret_cast<HidDevice*>(&fakeDevices_[size_t(k)]);
            list.records.push_back(r);
            ++list.count;
            list.list[list.count] = int(list.records.size() - 1);
        }
        c.hidDevConfigGet();
    }

    QTemporaryDir dir_;
    fs::path root_;
    int run_ = 0;
    // 64 bytes indexed by k starting at 1, so addDevices handles at most 63 devices.
    std::array<char, 64> fakeDevices_{};
};

MERVO_UI_TEST(JoystickPageTest)
#include "joystick_page_test.moc"
