#include "hid/joystick_grid.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mervo::hid;

namespace {

constexpr int kIndex = 1;                      // registry index of the shown device
constexpr const char* kDeviceId = "06A307620"; // its ID, which keys its change marks

// A store with a fallback module: button 5 and hat 1 north have default actions.
struct GridFixture {
    HidConfig config;
    JoystickGrid grid{config};
    GridFixture() {
        config.defaults.set(0, kIndex, 5, "Gear toggle");   // JSTK
        config.defaults.set(1, kIndex, 5, "Gear repeat");   // JSTKrp: never inherited
        config.defaults.set(2, kIndex, 5, "Gear released"); // JSTKrl
        config.defaults.set(3, kIndex, 6, "empty");         // an explicit no-action
        config.defaults.set(0, kIndex, hatNumber(1, 1), "Flaps up");
        config.current.set(0, kIndex, 7, "AP HDG inc");
        config.current.set(0, kIndex, 8, "empty"); // "nil" in the file reads as this
        config.defaults.set(0, kIndex, 8, "Gear toggle");
    }
    void fill(int buttons, int hats, bool fallback = false) {
        grid.fill(kDeviceId, kIndex, buttons, hats, fallback);
    }
};

} // namespace

TEST(JoystickGrid, ButtonRowsThenNineRowsPerHat) {
    GridFixture f;
    f.fill(3, 2);
    ASSERT_EQ(f.grid.rowCount(), 3 + 18);
    std::vector<std::string> names;
    for (int r = 0; r < 12; ++r)
        names.push_back(f.grid.buttonText(r));
    EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "3", "H1: 0", "H1: 1", "H1: 2", "H1: 3",
                                               "H1: 4", "H1: 5", "H1: 6", "H1: 7", "H1: 8"}));
    for (int c = 1; c <= 9; ++c)
        EXPECT_EQ(f.grid.cellText(3, c), "DO NOT USE") << c;
    EXPECT_EQ(f.grid.cellText(4, 1), "* Flaps up");
    const int h23 = f.grid.rowOfHat(2, 3);
    EXPECT_EQ(f.grid.buttonText(h23), "H2: 3");
    EXPECT_EQ(f.grid.row(h23).number, 323);
    EXPECT_EQ(f.grid.rowOfButton(4), -1);
    EXPECT_EQ(f.grid.rowOfHat(3, 1), -1);
}

TEST(JoystickGrid, InheritsTheFallbackOnlyIntoEmptyPressAndReleaseSlots) {
    GridFixture f;
    f.fill(10, 0);
    const int b5 = f.grid.rowOfButton(5);
    struct Case {
        int row, column;
        const char* text;
        CellLook look;
    } cases[] = {
        {b5, 1, "* Gear toggle", CellLook::Inherited},
        {b5, 2, "empty", CellLook::Empty}, // repeat columns never inherit
        {b5, 3, "* Gear released", CellLook::Inherited},
        {f.grid.rowOfButton(6), 4, "empty", CellLook::Empty}, // the default says "empty"
        {f.grid.rowOfButton(7), 1, "AP HDG inc", CellLook::Normal},
        {f.grid.rowOfButton(8), 1, "empty", CellLook::Empty}, // own "empty" wins
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.grid.cellText(c.row, c.column), c.text) << c.row << "/" << c.column;
        EXPECT_EQ(f.grid.look(c.row, c.column), c.look) << c.row << "/" << c.column;
    }
    EXPECT_EQ(cellTextColour(f.grid.look(b5, 1)), (Rgb{0x82, 0xB8, 0x7E}));
    EXPECT_TRUE(f.config.marks.of(kDeviceId).inherited.test(ChangeMarks::at(1, b5)));

    EXPECT_EQ(cellTextColour(f.grid.look(f.grid.rowOfButton(7), 1)), (Rgb{0x43, 0x4E, 0x54}));

    // The fallback module itself shows its own entries only, its actions in green.
    f.fill(10, 0, true);
    EXPECT_EQ(f.grid.cellText(b5, 1), "empty");
    EXPECT_EQ(f.grid.look(b5, 1), CellLook::Empty);
    EXPECT_FALSE(f.config.marks.of(kDeviceId).inherited.test(ChangeMarks::at(1, b5)));
    EXPECT_EQ(cellTextColour(f.grid.look(f.grid.rowOfButton(7), 1)), (Rgb{0x82, 0xB8, 0x7E}));
}

TEST(JoystickGrid, StoringMarksTheSlotAndWritesItsNumber) {
    GridFixture f;
    f.fill(10, 2);
    const int h23 = f.grid.rowOfHat(2, 3);
    ASSERT_TRUE(f.grid.store(h23, 4, "LOCAL SHIFT"));
    ASSERT_NE(f.config.current.find(3, kIndex, 323), nullptr);
    EXPECT_EQ(*f.config.current.find(3, kIndex, 323), "LOCAL SHIFT");
    EXPECT_EQ(f.grid.cellText(h23, 4), "LOCAL SHIFT");
    EXPECT_EQ(f.grid.look(h23, 4), CellLook::Changed);
    EXPECT_TRUE(f.config.unsavedChanges);

    // A hat's position-0 row is never stored.
    const size_t before = f.config.current.size();
    EXPECT_FALSE(f.grid.store(f.grid.rowOfHat(1, 0), 1, "Keys: A"));
    EXPECT_EQ(f.config.current.size(), before);
    EXPECT_EQ(f.grid.cellText(f.grid.rowOfHat(1, 0), 1), "DO NOT USE");
}

TEST(JoystickGrid, RemovingOutsideTheFallbackShowsTheFallbackActionAgain) {
    GridFixture f;
    f.fill(10, 0);
    const int b5 = f.grid.rowOfButton(5);
    ASSERT_TRUE(f.grid.store(b5, 1, "Flaps up"));
    EXPECT_EQ(f.grid.cellText(b5, 1), "Flaps up");
    ASSERT_TRUE(f.grid.store(b5, 1, "empty"));
    f.grid.inheritFromFallback(b5, 1);
    EXPECT_EQ(f.grid.cellText(b5, 1), "* Gear toggle");
    EXPECT_EQ(f.grid.look(b5, 1), CellLook::ChangedInherited);
    EXPECT_EQ(f.config.current.find(0, kIndex, 5), nullptr) << "the module keeps no own entry";
}

TEST(JoystickGrid, ChangeMarksBelongToTheDeviceAndOutliveARefillOfUnsavedEdits) {
    GridFixture f;
    f.fill(10, 0);
    ASSERT_TRUE(f.grid.store(2, 1, "Flaps up"));
    // Another device shown in the same place has no marks of its own.
    f.grid.fill("06A307621", 2, 10, 0, false);
    EXPECT_FALSE(f.grid.changed(2, 1));
    // The edited device again, while its edit is unsaved: still marked.
    f.fill(10, 0);
    EXPECT_EQ(f.grid.look(2, 1), CellLook::Changed);
    // Once nothing is unsaved, a fill starts the device's marks afresh.
    f.config.unsavedChanges = false;
    f.fill(10, 0);
    EXPECT_FALSE(f.grid.changed(2, 1));
}

TEST(JoystickGrid, CountsBeyondTheNumberingAreCutAndMarksStayApart) {
    GridFixture f;
    f.fill(300, 12);
    EXPECT_EQ(f.grid.buttons(), 256);
    EXPECT_EQ(f.grid.hats(), 8);
    EXPECT_EQ(f.grid.rowCount(), kMaxGridRows);
    // Hat rows come after 256 buttons: their marks must not land on other cells.
    const int last = f.grid.rowOfHat(8, 8);
    ASSERT_EQ(last, kMaxGridRows - 1);
    ASSERT_TRUE(f.grid.store(last, 1, "Keys: A"));
    EXPECT_TRUE(f.grid.changed(last, 1));
    for (int c = 1; c <= 9; ++c)
        for (int r = 0; r < 256; ++r)
            ASSERT_FALSE(f.grid.changed(r, c)) << r << "/" << c;
    EXPECT_EQ(*f.config.current.find(0, kIndex, 448), "Keys: A");
}

TEST(JoystickGrid, AReloadedStoreNeverShowsStaleTexts) {
    GridFixture f;
    f.fill(10, 0);
    f.config.defaults.clear();
    f.config.current.clear();
    // Until the grid is filled again, cells that pointed into the store read "empty".
    EXPECT_EQ(f.grid.cellAction(f.grid.rowOfButton(7), 1), "empty");
    EXPECT_EQ(f.grid.cellAction(f.grid.rowOfButton(5), 1), "empty");
}

TEST(JoystickGrid, LayersShowTheirCaptionsInTheirColours) {
    EXPECT_EQ(layerCaptions(ShiftLayer::Unshifted).firstColumn, 1);
    EXPECT_EQ(layerCaptions(ShiftLayer::Unshifted).colour, (Rgb{0x43, 0x4E, 0x54}));
    EXPECT_EQ(layerCaptions(ShiftLayer::ShiftedOne).captions[2], "On Release *");
    EXPECT_EQ(layerCaptions(ShiftLayer::ShiftedTwo).firstColumn, 7);
    EXPECT_EQ(layerCaptions(ShiftLayer::ShiftedTwo).captions[0], "On Press **");
}

TEST(Switchers, PicturesAndLabelsFollowTheDeviceCount) {
    using namespace switchers;
    EXPECT_EQ(pictureFile(4, 2, Look::Inactive), "yoke_inact.png");
    EXPECT_EQ(pictureFile(2, 5, Look::Shown), "hotas.png");
    EXPECT_EQ(pictureFile(99, 1, Look::Hover), "joystick_hover.png");
    EXPECT_EQ(pictureFile(4, 6, Look::Hover), "small_hover.png");
    EXPECT_EQ(labelText("Saitek X52 Pro"), "Saitek X52 Pro");
    EXPECT_EQ(labelText("Fifteen chars.."), "Fifteen chars..");
    EXPECT_EQ(labelText("Sixteen chars..."), "Sixteen chars...");
    EXPECT_EQ(labelText("Thrustmaster TCA Yoke"), "Thrustmaster ...");
    // Characters, not bytes: 15 characters in 18 bytes stay whole, and a cut never splits one.
    EXPECT_EQ(labelText("Gr\u00f6\u00dfer Kn\u00fcppel!"), "Gr\u00f6\u00dfer Kn\u00fcppel!");
    EXPECT_EQ(labelText("Gr\u00f6\u00dfer Kn\u00fcppel links"), "Gr\u00f6\u00dfer Kn\u00fcppe...");
    EXPECT_EQ(labelText("\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4"
                        "\u00e4\u00e4\u00e4\u00e4"),
              "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4...");
}

TEST(Switchers, OneCentredRowThenTwoRowsThenAScrollingStrip) {
    using namespace switchers;
    const int width = 1000;
    // Five: one row of full pictures, centred.
    EXPECT_EQ(place(1, 5, width).x, (width - 5 * kColumnWidth) / 2);
    EXPECT_EQ(place(5, 5, width).y, 0);
    EXPECT_EQ(place(5, 5, width).pictureHeight, kPictureSize);
    // Six: odd positions above, even below, half high.
    EXPECT_EQ(place(1, 6, width).y, 0);
    EXPECT_EQ(place(2, 6, width).y, kSmallPictureHeight + kLabelHeight);
    EXPECT_EQ(place(2, 6, width).x, place(1, 6, width).x);
    EXPECT_EQ(place(3, 6, width).x, place(1, 6, width).x + kColumnWidth);
    EXPECT_EQ(place(1, 6, width).pictureHeight, kSmallPictureHeight);
    EXPECT_FALSE(scrolls(10));
    // Eleven: the strip scrolls; showing device 11 goes to the second group of ten.
    EXPECT_TRUE(scrolls(11));
    EXPECT_EQ(place(1, 11, width).x, 0);
    EXPECT_EQ(scrollEnd(11), 775 + 155 / 2 - 623);
    EXPECT_EQ(groupTarget(11, 11), scrollEnd(11)); // 770 is beyond the end
    EXPECT_EQ(groupTarget(11, 50), 770);
    EXPECT_EQ(groupTarget(41, 50), 4 * 770);
    EXPECT_EQ(groupTarget(3, 50), 0);
    EXPECT_EQ(scrollEnd(50), 5 * 775 - 623);
    EXPECT_EQ(slideStep(0, 770), 100);
    EXPECT_EQ(slideStep(700, 770), 770);
    EXPECT_EQ(slideStep(770, 0), 670);
}
