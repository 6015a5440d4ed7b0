// The preset groups on a page: New, applying from the list, Save, Rename and Delete with their
// questions, and a hostile name refused, against a small fake page.
#include "vri/ui/preset_group.h"

#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"
#include "vri/vri_test_util.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace mervo;
using namespace mervo::vri;
namespace fs = std::filesystem;

namespace {

// Records what the preset groups ask of their page: which block and mode were marked changed, the
// number of refreshes, the modes whose switcher lock was recomputed, and the number of aircraft
// saves. Saving always reports success.
struct FakePage : PresetHost {
    std::vector<std::pair<int, int>> marked;
    int refreshed = 0;
    std::vector<int> locks;
    int saved = 0;
    void markChanged(int block, int mode) override { marked.emplace_back(block, mode); }
    void clearChanges() override {}
    void refreshSlots() override { ++refreshed; }
    void recomputeSwitcherLock(int mode) override { locks.push_back(mode); }
    bool saveAircraftConfig() override {
        ++saved;
        return true;
    }
};

// Selects an entry the way a user would. setCurrentIndex does not emit activated, so the signal is
// emitted explicitly. A failing QVERIFY here returns from this helper only, but the failure is
// still recorded for the test.
void choose(PresetGroup& g, const QString& text) {
    const int i = g.list()->findText(text);
    QVERIFY(i >= 0);
    g.list()->setCurrentIndex(i);
    emit g.list()->activated(i);
}

// Snapshot of a group: its shown text, then N, S, R and D for each enabled button, or "-". For
// example, {"My GPS/2","N","S","-","D"} means New, Save and Delete are enabled and Rename is not.
std::vector<std::string> states(const PresetGroup& g) {
    return {g.list()->currentText().toStdString(), g.newButton()->isEnabled() ? "N" : "-",
            g.saveButton()->isEnabled() ? "S" : "-", g.renameButton()->isEnabled() ? "R" : "-",
            g.deleteButton()->isEnabled() ? "D" : "-"};
}

} // namespace

class PresetGroupTest : public QObject {
    Q_OBJECT
private slots:
    void newApplySaveRenameDelete() {
        test::VriFolder folder(2);
        test::ScriptedDialogs dialogs;
        VriConfig& c = vriConfig();
        c.markUnavailable(2);
        const auto& defs = blockSlots(Family::Boeing, kEfis);
        // Mode 1 gets distinct values and mode 3 gets "empty", so applying a mode-1 preset to mode
        // 3 visibly copies every slot.
        for (size_t i = 0; i < defs.size(); ++i) {
            c.slot(Family::Boeing, kEfis, 1, i).value = "GPS " + std::to_string(i);
            c.slot(Family::Boeing, kEfis, 3, i).value = "empty";
        }
        FakePage page;
        PresetGroups groups(page);
        // The radios group belongs to another block; its list must not gain the EFIS preset and
        // keeps its single entry.
        PresetGroup efis1(kEfis, 1), efis3(kEfis, 3), radios(kRadios, 1);
        for (auto* g : {&efis1, &efis3, &radios})
            groups.add(g);
        groups.rebuildLists(2);
        const int before = efis1.list()->count();

        // New from mode 1: the file from the name, selected, listed in every EFIS mode.
        dialogs.textAnswers = {"My GPS/2"};
        QTest::mouseClick(efis1.newButton(), Qt::LeftButton);
        // The name becomes the file name: the space turns into an underscore and the slash is
        // dropped, so "My GPS/2" gives My_GPS2.txt, while the list still shows the typed name.
        const fs::path file = folder.folders().presetsFolder / "efis" / "My_GPS2.txt";
        QVERIFY(fs::exists(file));
        QCOMPARE(states(efis1), (std::vector<std::string>{"My GPS/2", "N", "S", "-", "D"}));
        QCOMPARE(efis3.list()->count(), before + 1);
        QCOMPARE(radios.list()->count(), 1);

        // Applied to mode 3: its slots, its marks, the page told.
        choose(efis3, "My GPS/2");
        for (size_t i = 0; i < defs.size(); ++i)
            QCOMPARE(c.slot(Family::Boeing, kEfis, 3, i).value,
                     c.slot(Family::Boeing, kEfis, 1, i).value);
        // Only the applied block and mode are marked, and the switcher lock is recomputed for mode
        // 3 alone.
        QCOMPARE(page.marked, (std::vector<std::pair<int, int>>{{kEfis, 3}}));
        QCOMPARE(page.locks, std::vector<int>{3});
        QCOMPARE(states(efis3), (std::vector<std::string>{"My GPS/2", "N", "-", "R", "D"}));

        // A change while it is selected enables its Save; Save writes and saves the aircraft.
        c.slot(Family::Boeing, kEfis, 3, 0).value = "Changed";
        // Returns true only where a group of that block and mode has a preset selected; mode 2 has
        // no group, so it returns false.
        QVERIFY(groups.markModified(kEfis, 3));
        QVERIFY(!groups.markModified(kEfis, 2));
        QVERIFY(efis3.saveButton()->isEnabled());
        QTest::mouseClick(efis3.saveButton(), Qt::LeftButton);
        QCOMPARE(page.saved, 1);
        QVERIFY(test::VriFolder::read(file).find("Changed") != std::string::npos);
        QCOMPARE(states(efis3), (std::vector<std::string>{"My GPS/2", "N", "-", "R", "D"}));

        // Rename: same name does nothing; a new name keeps the file.
        dialogs.textAnswers = {"My GPS/2"};
        // Entering the current name again saves nothing, so the count stays at 1. A new name
        // rewrites the display name inside the same file and saves the aircraft.
        QTest::mouseClick(efis3.renameButton(), Qt::LeftButton);
        QCOMPARE(page.saved, 1);
        dialogs.textAnswers = {"Garmin"};
        QTest::mouseClick(efis3.renameButton(), Qt::LeftButton);
        QCOMPARE(page.saved, 2);
        QCOMPARE(presetDisplayName(file), std::string("Garmin"));
        QCOMPARE(efis3.list()->currentText(), QString("Garmin"));
        // The old name disappears from the lists of the other modes as well.
        QVERIFY(efis1.list()->findText("My GPS/2") < 0);

        // Hostile names are refused with a reason, and nothing is written.
        for (const char* hostile : {"CON", "../../evil", "nul.txt"}) {
            dialogs.asked.clear();
            dialogs.textAnswers = {std::string(hostile)};
            QTest::mouseClick(efis1.newButton(), Qt::LeftButton);
            QCOMPARE(dialogs.asked.size(), size_t(1));
            QCOMPARE(dialogs.asked[0].kind, DialogKind::Warning);
            QVERIFY(dialogs.asked[0].text.find(hostile) != std::string::npos);
        }
        // The list count is unchanged from before the hostile attempts.
        QCOMPARE(efis1.list()->count(), before + 1);
        QVERIFY(!fs::exists(folder.folders().presetsFolder / "efis" / "CON.txt"));
        QVERIFY(!fs::exists(folder.folders().presetsFolder / "evil.txt"));

        // A New under an existing file name asks before replacing it.
        dialogs.asked.clear();
        // "My_GPS2" maps to the existing file. Answering No to the replace question leaves the
        // file with its display name "Garmin".
        dialogs.textAnswers = {"My_GPS2"};
        dialogs.answers = {ButtonNo};
        QTest::mouseClick(efis1.newButton(), Qt::LeftButton);
        QCOMPARE(presetDisplayName(file), std::string("Garmin"));

        // Delete: No keeps the file, Yes removes it.
        choose(efis3, "Garmin");
        dialogs.asked.clear();
        dialogs.answers = {ButtonNo};
        QTest::mouseClick(efis3.deleteButton(), Qt::LeftButton);
        QCOMPARE(dialogs.asked.at(0).text, std::string("Delete current Panel preset?"));
        QVERIFY(fs::exists(file));
        dialogs.answers = {ButtonYes};
        QTest::mouseClick(efis3.deleteButton(), Qt::LeftButton);
        QVERIFY(!fs::exists(file));
        QCOMPARE(efis3.list()->count(), before);
        // After deletion the list falls back to the placeholder, and only New stays enabled.
        QCOMPARE(states(efis3), (std::vector<std::string>{"-- Presets --", "N", "-", "-", "-"}));

        // Save and Delete need a selection; choosing "-- Presets --" clears the marks.
        dialogs.asked.clear();
        // Save is forced on with no preset selected, so the click reaches the guard message.
        radios.saveButton()->setEnabled(true);
        QTest::mouseClick(radios.saveButton(), Qt::LeftButton);
        QCOMPARE(dialogs.asked.at(0).text, std::string("Select a preset from the list first!"));
        c.slot(Family::Boeing, kEfis, 3, 1).changed = true;
        choose(efis3, "-- Presets --");
        // Selecting the placeholder clears the changed flag of the group's slots.
        QVERIFY(!c.slot(Family::Boeing, kEfis, 3, 1).changed);
    }

    void radiosAndCduGroupsAskTheirOwnQuestion() {
        test::VriFolder folder(3);
        test::ScriptedDialogs dialogs;
        FakePage page;
        PresetGroups groups(page);
        PresetGroup radios(kRadios, 1), cdu(kCdu, 1);
        // The suffix after "gbPresets" carries over to the child widgets. A group left unnamed
        // keeps its block's default suffix, as the CDU button shows.
        radios.setObjectName("gbPresetsARADIOS"); // the page's name carries over to its widgets
        groups.add(&radios);
        QCOMPARE(radios.list()->objectName(), QString("cbbPresetListARADIOS"));
        QCOMPARE(cdu.newButton()->objectName(), QString("btnPresetNewCDU"));
        groups.add(&cdu);
        groups.rebuildLists(3);
        // The answers are used in order: the first by the radios New, the second by the CDU New.
        dialogs.textAnswers = {"Radio set", "???"};
        QTest::mouseClick(radios.newButton(), Qt::LeftButton);
        QVERIFY(fs::exists(folder.folders().presetsFolder / "aradios" / "Radio_set.txt"));
        QTest::mouseClick(cdu.newButton(), Qt::LeftButton);
        QCOMPARE(cdu.list()->count(), 2);
        QCOMPARE(cdu.list()->currentText(), QString("???"));
        QCOMPARE(radios.list()->currentIndex(), 0); // the lists were rebuilt
        choose(radios, "Radio set");
        dialogs.asked.clear();
        // One No per delete. The two questions name their blocks differently.
        dialogs.answers = {ButtonNo, ButtonNo};
        QTest::mouseClick(radios.deleteButton(), Qt::LeftButton);
        QTest::mouseClick(cdu.deleteButton(), Qt::LeftButton);
        QCOMPARE(dialogs.asked.at(0).text, std::string("Delete current Radio preset?"));
        QCOMPARE(dialogs.asked.at(1).text, std::string("Delete current CDU preset?"));
    }

    void aGroupAddedLateTakesTheListsAndTheModeThreeSwitch() {
        test::VriFolder folder(2);
        test::ScriptedDialogs dialogs;
        FakePage page;
        PresetGroups groups(page);
        PresetGroup first(kEfis, 1);
        groups.add(&first);
        groups.rebuildLists(2);
        dialogs.textAnswers = {"Late"};
        QTest::mouseClick(first.newButton(), Qt::LeftButton);
        // Mode 3 of the MCP block is switched off before any MCP group exists; the groups added
        // later must still take that setting.
        groups.setActive(kMcp, 3, false);

        // Built when their mode is first shown: the lists as they are now, nothing selected.
        PresetGroup efis2(kEfis, 2), mcp3(kMcp, 3), mcp1(kMcp, 1);
        for (auto* g : {&efis2, &mcp3, &mcp1})
            groups.add(g);
        QCOMPARE(efis2.list()->count(), first.list()->count());
        QCOMPARE(states(efis2), (std::vector<std::string>{"-- Presets --", "N", "-", "-", "-"}));
        // A group in an inactive mode has every button and its list disabled.
        QCOMPARE(states(mcp3), (std::vector<std::string>{"-- Presets --", "-", "-", "-", "-"}));
        QVERIFY(!mcp3.list()->isEnabled());
        QCOMPARE(states(mcp1), (std::vector<std::string>{"-- Presets --", "N", "-", "-", "-"}));
        groups.setActive(kMcp, 3, true);
        // Turning the mode back on enables its list and its New button.
        QVERIFY(mcp3.list()->isEnabled() && mcp3.newButton()->isEnabled());

        // And it applies like the others.
        choose(efis2, "Late");
        QCOMPARE(states(efis2), (std::vector<std::string>{"Late", "N", "-", "R", "D"}));
        // Applying the preset refreshes the page's slots once.
        QCOMPARE(page.refreshed, 1);
    }
};

MERVO_UI_TEST(PresetGroupTest)
#include "preset_group_test.moc"
