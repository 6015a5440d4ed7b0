#include "hid/input_decode.h"
#include "hid/report_builder.h"
#include "hid/report_decoder.h"
#include "hid/report_descriptor.h"
#include "support/fake_hid.h"

#include <gtest/gtest.h>

#include <random>

using namespace mervo;
using namespace mervo::hid;

namespace {

struct FixtureCase {
    const char* file;
    size_t topCollections;
    uint16_t page, usage; // of the first top-level collection
    unsigned buttons;     // sum of the button capabilities' usage counts, first collection
    size_t values;        // value capabilities, first collection
    std::vector<uint16_t> hatUsages;
    uint16_t inputLength; // bytes with the ID byte
};

unsigned buttonCount(const TopCollection& tc) {
    unsigned n = 0;
    for (const auto& c : tc.inputButtons)
        n += c.usageCount();
    return n;
}

std::vector<uint16_t> hats(const TopCollection& tc) {
    std::vector<uint16_t> h;
    for (const auto& c : tc.inputValues)
        if (c.usageMin == 0x39 || c.usageMin == 0x24 || c.usageMin == 0x26)
            h.push_back(c.usageMin);
    return h;
}

} // namespace

TEST(ReportDescriptor, RealDescriptorsGiveTheirCapabilities) {
    const FixtureCase cases[] = {
        {"saitek_x52_075c.json", 1, 0x01, 0x04, 34, 10, {0x39, 0x24, 0x26}, 15},
        {"saitek_pro_flight_multi_panel_0d06.json", 1, 0x01, 0x00, 20, 0, {}, 4},
        {"thrustmaster_tca_yoke_boeing_0409.json", 1, 0x01, 0x04, 18, 10, {0x39}, 64},
        {"logitech_wingman_force_3d_c283.json", 1, 0x01, 0x04, 7, 7, {0x39}, 8},
        {"saitek_gamepad_ff0d_hidtools.json", 1, 0x01, 0x04, 15, 6, {0x39}, 7},
        {"asus_gamepad_18d1_2c40_hidtools.json", 2, 0x01, 0x05, 11, 7, {0x39}, 9},
        {"xbox_one_controller_windows_045e_02ff.json", 1, 0x01, 0x05, 16, 6, {0x39}, 16},
        {"negative_keyboard_cherry_046a_0011.json", 1, 0x01, 0x06, 8 + 222, 0, {}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto dev = test::fixtureDevice(c.file);
        std::string err;
        auto d = parseReportDescriptor(dev.descriptor, &err);
        ASSERT_TRUE(d) << err;
        ASSERT_EQ(d->collections.size(), c.topCollections);
        const TopCollection& tc = d->collections[0];
        EXPECT_EQ(tc.usagePage, c.page);
        EXPECT_EQ(tc.usage, c.usage);
        EXPECT_EQ(buttonCount(tc), c.buttons);
        EXPECT_EQ(tc.inputValues.size(), c.values);
        EXPECT_EQ(hats(tc), c.hatUsages);
        EXPECT_EQ(tc.inputReportByteLength, c.inputLength);
    }
}

TEST(ReportDescriptor, FieldDetailsFollowTheDescriptor) {
    auto x52 = parseReportDescriptor(test::fixtureDevice("saitek_x52_075c.json").descriptor);
    ASSERT_TRUE(x52);
    const auto& v = x52->collections[0].inputValues;
    // 11/11/10-bit axes that are not byte aligned.
    EXPECT_EQ(v[0].bitOffset, 0u);
    EXPECT_EQ(v[0].bitSize, 11);
    EXPECT_EQ(v[1].bitOffset, 11u);
    EXPECT_EQ(v[2].bitOffset, 22u);
    EXPECT_EQ(v[2].bitSize, 10);
    // The hat: 1..8 over 0..315 degrees with a null state.
    EXPECT_EQ(v[7].logicalMin, 1);
    EXPECT_EQ(v[7].logicalMax, 8);
    EXPECT_EQ(v[7].physicalMax, 315);
    EXPECT_TRUE(v[7].hasNull);
    EXPECT_EQ(v[7].bitOffset, 100u);
    // Links to the Pointer collection inside the Joystick one.
    EXPECT_EQ(x52->collections[0].nodes.size(), 2u);
    EXPECT_EQ(x52->collections[0].nodes[0].firstChild, 1);
    EXPECT_EQ(v[0].linkCollection, 1);

    // A maximum written as FF FF with minimum 0 is 65535, not -1.
    auto xbox = parseReportDescriptor(
        test::fixtureDevice("xbox_one_controller_windows_045e_02ff.json").descriptor);
    ASSERT_TRUE(xbox);
    EXPECT_EQ(xbox->collections[0].inputValues[0].logicalMax, 65535);
    EXPECT_EQ(xbox->collections[0].inputValues[0].physicalMax, 65535);

    // Several top-level collections, each with its own report IDs.
    auto asus = parseReportDescriptor(
        test::fixtureDevice("asus_gamepad_18d1_2c40_hidtools.json").descriptor);
    ASSERT_TRUE(asus);
    EXPECT_TRUE(asus->usesReportIds);
    EXPECT_EQ(asus->collectionOfInputReport(1), 0);
    EXPECT_EQ(asus->collectionOfInputReport(3), 1);
    EXPECT_EQ(asus->collections[1].usagePage, 0x0C);
    // Buttons given one usage each are single capabilities in field order.
    const auto& b = asus->collections[0].inputButtons;
    EXPECT_FALSE(b[2].isRange);
    EXPECT_EQ(b[2].usageMin, 4);
    EXPECT_EQ(b[2].bitOffset, 2u);

    // Report Size (0) adds no bits: the hat still starts after the 12 buttons and padding.
    auto ff0d =
        parseReportDescriptor(test::fixtureDevice("saitek_gamepad_ff0d_hidtools.json").descriptor);
    ASSERT_TRUE(ff0d);
    const auto& hat = ff0d->collections[0].inputValues[4];
    EXPECT_EQ(hat.usageMin, 0x39);
    EXPECT_EQ(hat.units, 0x44u);
    EXPECT_EQ(hat.bitOffset, 44u);

    // An array field (keyboard keys) is a button capability selecting from its usage range.
    auto kbd = parseReportDescriptor(
        test::fixtureDevice("negative_keyboard_cherry_046a_0011.json").descriptor);
    ASSERT_TRUE(kbd);
    EXPECT_TRUE(kbd->collections[0].inputButtons[1].isArray);
}

TEST(ReportDecoder, X52ReportGivesAxesButtonsAndHats) {
    auto d = parseReportDescriptor(test::fixtureDevice("saitek_x52_075c.json").descriptor);
    ASSERT_TRUE(d);
    const TopCollection& tc = d->collections[0];
    // X = 1024, Y = 2047, Rz = 512; buttons 1, 9 and 34; hat 3 (east); thumb 0x24 = 15.
    std::vector<uint8_t> r(14, 0);
    auto put = [&](uint32_t offset, uint32_t size, uint32_t value) {
        for (uint32_t i = 0; i < size; ++i)
            if (value & (1u << i))
                r[(offset + i) / 8] |= uint8_t(1u << ((offset + i) % 8));
    };
    put(0, 11, 1024);
    put(11, 11, 2047);
    put(22, 10, 512);
    put(64 + 0, 1, 1);
    put(64 + 8, 1, 1);
    put(64 + 33, 1, 1);
    put(100, 4, 3);
    put(104, 4, 15);
    EXPECT_EQ(usageValue(tc, 1, 0x30, 0, r), 1024);
    EXPECT_EQ(usageValue(tc, 1, 0x31, 0, r), 2047);
    EXPECT_EQ(usageValue(tc, 1, 0x35, 0, r), 512);
    EXPECT_EQ(buttonUsagesOn(tc, 9, 0, r), (std::vector<uint16_t>{1, 9, 34}));
    EXPECT_EQ(buttonUsagesOn(tc, 9, 0, r, 2), (std::vector<uint16_t>{1, 9}));
    EXPECT_EQ(scaledUsageValue(tc, 1, 0x39, 0, r), 90);
    // The thumb stick lies on the Game Controls page: not found on the Generic Desktop page.
    EXPECT_FALSE(scaledUsageValue(tc, 1, 0x24, 0, r));
    EXPECT_EQ(usageValue(tc, 5, 0x24, 0, r), 15);
    // The hat's null state (0, below its 1..8 range) has no scaled value.
    r[12] &= 0x0F; // bits 100..103
    EXPECT_FALSE(scaledUsageValue(tc, 1, 0x39, 0, r));
    // A short report reads its missing bytes as 0; another report ID has no fields.
    EXPECT_EQ(buttonUsagesOn(tc, 9, 0, std::span<const uint8_t>(r.data(), 8)).size(), 0u);
    EXPECT_TRUE(buttonUsagesOn(tc, 9, 5, r).empty());
}

TEST(ReportDecoder, HatScalesAndSignedFields) {
    // Hat 0..7 over 0..315 degrees gives 0, 45, ... 315; 0..7 over 0..270 truncates (38, 77).
    auto tca = parseReportDescriptor(
        test::fixtureDevice("thrustmaster_tca_yoke_boeing_0409.json").descriptor);
    ASSERT_TRUE(tca);
    const TopCollection& tc = tca->collections[0];
    std::vector<uint8_t> r(63, 0);
    for (uint8_t pos = 0; pos < 8; ++pos) {
        r[0] = pos;
        EXPECT_EQ(scaledUsageValue(tc, 1, 0x39, 1, r), pos * 45);
    }
    r[0] = 8; // null
    EXPECT_FALSE(scaledUsageValue(tc, 1, 0x39, 1, r));

    // A signed 8-bit axis -127..127 and a hat 0..7 over 0..270.
    const std::vector<uint8_t> desc = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x09, 0x30, 0x15, 0x81,
                                       0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x09, 0x39,
                                       0x15, 0x00, 0x25, 0x07, 0x35, 0x00, 0x46, 0x0E, 0x01, 0x75,
                                       0x04, 0x95, 0x01, 0x81, 0x42, 0x75, 0x04, 0x81, 0x01, 0xC0};
    auto d = parseReportDescriptor(desc);
    ASSERT_TRUE(d);
    const TopCollection& t2 = d->collections[0];
    std::vector<uint8_t> rep = {0x81, 0x01};
    EXPECT_EQ(usageValue(t2, 1, 0x30, 0, rep), -127);
    EXPECT_EQ(scaledUsageValue(t2, 1, 0x39, 0, rep), 38);
    rep[1] = 2;
    EXPECT_EQ(scaledUsageValue(t2, 1, 0x39, 0, rep), 77);
    rep[1] = 5;
    EXPECT_EQ(scaledUsageValue(t2, 1, 0x39, 0, rep), 192);
}

TEST(ReportDecoder, FullThirtyTwoBitRangesScaleWithoutOverflow) {
    struct Case {
        const char* what;
        std::vector<uint8_t> ranges; // logical min/max, physical min/max items
        std::vector<uint8_t> report;
        int64_t scaled;
    };
    const std::vector<Case> cases = {
        {"0..FFFFFFFF over 0..FFFFFFFF, top",
         {0x17, 0, 0, 0, 0, 0x27, 0xFF, 0xFF, 0xFF, 0xFF,
          0x37, 0, 0, 0, 0, 0x47, 0xFF, 0xFF, 0xFF, 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFF},
         0xFFFFFFFF},
        {"0..FFFFFFFF over 0..FFFFFFFF, middle",
         {0x17, 0, 0, 0, 0, 0x27, 0xFF, 0xFF, 0xFF, 0xFF,
          0x37, 0, 0, 0, 0, 0x47, 0xFF, 0xFF, 0xFF, 0xFF},
         {0x00, 0x00, 0x00, 0x80},
         0x80000000},
        {"signed 32-bit over 0..FFFFFFFF",
         {0x17, 0, 0, 0, 0x80, 0x27, 0xFF, 0xFF, 0xFF, 0x7F,
          0x37, 0, 0, 0, 0,    0x47, 0xFF, 0xFF, 0xFF, 0xFF},
         {0xFF, 0xFF, 0xFF, 0x7F},
         0xFFFFFFFF},
        {"0..FFFFFFFF over -1000..1000",
         {0x17, 0, 0, 0, 0, 0x27, 0xFF, 0xFF, 0xFF, 0xFF, 0x36, 0x18, 0xFC, 0x46, 0xE8, 0x03},
         {0xFF, 0xFF, 0xFF, 0xFF},
         1000},
        {"ordinary 0..1023 over -100..100",
         {0x15, 0x00, 0x26, 0xFF, 0x03, 0x35, 0x9C, 0x45, 0x64},
         {0x00, 0x02, 0, 0},
         0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> desc = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x09, 0x30};
        desc.insert(desc.end(), c.ranges.begin(), c.ranges.end());
        desc.insert(desc.end(), {0x75, 0x20, 0x95, 0x01, 0x81, 0x02, 0xC0});
        auto d = parseReportDescriptor(desc);
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(scaledUsageValue(d->collections[0], 1, 0x30, 0, c.report), c.scaled) << c.what;
    }
}

TEST(ReportDecoder, ArrayFieldsSelectUsages) {
    auto kbd = parseReportDescriptor(
        test::fixtureDevice("negative_keyboard_cherry_046a_0011.json").descriptor);
    ASSERT_TRUE(kbd);
    // Left Ctrl (0xE0) and keys a (4), b (5).
    std::vector<uint8_t> r = {0x01, 0x00, 0x04, 0x05, 0, 0, 0, 0};
    EXPECT_EQ(buttonUsagesOn(kbd->collections[0], 7, 0, r), (std::vector<uint16_t>{0xE0, 4, 5}));
}

TEST(ReportDescriptor, MalformedDescriptorsAreRefused) {
    struct Bad {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Bad> cases = {
        {"empty", {}},
        {"truncated item", {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x26, 0xFF}},
        {"unclosed collection", {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01}},
        {"end without collection", {0x05, 0x01, 0xC0}},
        {"pop without push", {0xA1, 0x01, 0xB4, 0xC0}},
        {"report id 0", {0xA1, 0x01, 0x85, 0x00, 0xC0}},
        {"absurd report count",
         {0xA1, 0x01, 0x75, 0x08, 0x97, 0xFF, 0xFF, 0xFF, 0x7F, 0x81, 0x02, 0xC0}},
        {"absurd report size",
         {0xA1, 0x01, 0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x95, 0x01, 0x81, 0x02, 0xC0}},
        {"truncated long item", {0xFE, 0x10, 0x00, 0x01}},
        {"no collection", {0x05, 0x01, 0x09, 0x04}},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(parseReportDescriptor(c.bytes, &err)) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
    }
    // Deep nesting and endless pushes stop at their bounds.
    std::vector<uint8_t> deep;
    for (int i = 0; i < 100; ++i) {
        deep.push_back(0xA1);
        deep.push_back(0x00);
    }
    EXPECT_FALSE(parseReportDescriptor(deep));
    std::vector<uint8_t> pushes(1000, 0xA4);
    EXPECT_FALSE(parseReportDescriptor(pushes));
    // Many large fields in one report exceed the report bound.
    std::vector<uint8_t> big = {0xA1, 0x01, 0x75, 0x20, 0x96, 0x00, 0x10};
    for (int i = 0; i < 20; ++i)
        big.insert(big.end(), {0x81, 0x02});
    big.push_back(0xC0);
    EXPECT_FALSE(parseReportDescriptor(big));
}

TEST(ReportDescriptor, RandomBytesNeverCrash) {
    std::mt19937 rng(1234);
    const auto x52 = test::fixtureDevice("saitek_x52_075c.json").descriptor;
    for (int i = 0; i < 3000; ++i) {
        std::vector<uint8_t> b = x52;
        // Mutate a few bytes, or take random garbage.
        if (i % 2) {
            for (int k = 0; k < 4; ++k)
                b[rng() % b.size()] = uint8_t(rng());
        } else {
            b.resize(rng() % 200);
            for (auto& x : b)
                x = uint8_t(rng());
        }
        if (auto d = parseReportDescriptor(b)) {
            std::vector<uint8_t> report(64, 0xFF);
            for (const auto& tc : d->collections) {
                buttonUsagesOn(tc, 9, 0, report);
                scaledUsageValue(tc, 1, 0x39, 0, report);
            }
        }
    }
}

TEST(InputDecode, ButtonStateTextAndHatPositions) {
    // Both hat scales map to positions 1..8; anything else, or no value, is centred.
    const std::pair<std::optional<int64_t>, int> hats[] = {
        {0, 1},   {38, 2},  {45, 2},  {77, 3},  {90, 3},  {115, 4},
        {135, 4}, {154, 5}, {180, 5}, {192, 6}, {225, 6}, {231, 7},
        {270, 7}, {269, 8}, {315, 8}, {593, 0}, {-1, 0},  {std::nullopt, 0}};
    for (const auto& [value, position] : hats)
        EXPECT_EQ(hatPosition(value), position) << value.value_or(-99);

    auto d = parseReportDescriptor(test::fixtureDevice("saitek_x52_075c.json").descriptor);
    ASSERT_TRUE(d);
    InputReportBuilder b(*d);
    b.setButton(9, 2, true);
    b.setButton(9, 34, true);
    b.setHat(1, 8);
    const auto report = b.report(0);
    const TopCollection& tc = d->collections[0];
    EXPECT_EQ(buttonStateText(tc, 34, 0, report), "0100000000000000000000000000000001");
    // A record counting fewer buttons leaves the later usages out.
    EXPECT_EQ(buttonStateText(tc, 4, 0, report), "0100");
    MyHidDevices rec;
    rec.HatsCount = 3;
    rec.Hats = {0x39, 0x24, 0x26};
    const auto pos = hatPositions(tc, rec, 0, report);
    EXPECT_EQ(pos[0], 8);
    EXPECT_EQ(pos[1], 0); // the thumb stick is not on the Generic Desktop page
    // The builder's centred hat is the null state.
    b.setHat(1, 0);
    EXPECT_EQ(hatPositions(tc, rec, 0, b.report(0))[0], 0);
    // Hats 0..7 (the TCA yoke) encode position d as d - 1.
    auto tca = parseReportDescriptor(
        test::fixtureDevice("thrustmaster_tca_yoke_boeing_0409.json").descriptor);
    ASSERT_TRUE(tca);
    InputReportBuilder t(*tca);
    ASSERT_EQ(t.setHat(1, 3), 1);
    const auto r = t.report(1);
    ASSERT_EQ(r[0], 1); // the report ID leads
    EXPECT_EQ(hatPosition(scaledUsageValue(tca->collections[0], 1, 0x39, 1,
                                           std::span<const uint8_t>(r).subspan(1))),
              3);
}
