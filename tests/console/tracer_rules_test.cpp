/*
 * Checks the pure rules behind the tracer's controls, each through direct calls and tables.
 * offsetSpec turns offset, type, format, evaluation and description into a spec text, and the
 * field filters clean what is typed. controlOfItem and isControlNumber read control items, and
 * ControlSweep yields a bounded run of values. readLvarListFile loads, cleans and orders a name
 * list, while watchingText, watchingMarks and confirmSeconds cover the saved marks and the
 * confirmation delay. Only a temporary folder is shared, and only by the list-file tests.
 */
#include "console/tracer_rules.h"

#include "support/temp_dir.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

using namespace mervo;

namespace {

// Sets only offset, type and format; evaluation, description and length keep their defaults.
OffsetControls controls(const char* offset, OffsetType type, OffsetFormat format) {
    OffsetControls c;
    c.offset = offset;
    c.type = type;
    c.format = format;
    return c;
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace

TEST(OffsetSpec, TableOfControlStatesAndTexts) {
    struct Case {
        OffsetControls c;
        bool eval, desc;
        const char* spec; // nullptr: no spec
    };
    auto withEval = [](OffsetControls c, const char* e) {
        c.evaluation = e;
        return c;
    };
    auto withDesc = [](OffsetControls c, const char* d) {
        c.description = d;
        return c;
    };
    auto str = [](const char* offset, const char* len) {
        OffsetControls c = controls(offset, OffsetType::STR, OffsetFormat::HEX);
        c.length = len;
        return c;
    };
    // The offset is padded to four digits and must lie in 1 to FFFF, so empty, 0000 and 10000 give
    // no spec. Only DEC gets an evaluation: "*1/1" when none is typed, an empty field when eval is
    // false. DBL is written DB, a description loses its colons ("Park: brake" becomes "Park
    // brake"), and ST carries a length in place of format and evaluation, with a non-numeric
    // length becoming 1.
    const Case cases[] = {
        {controls("BC8", OffsetType::UW, OffsetFormat::DEC), true, false, "0BC8:UW:DEC:*1/1"},
        {controls("BC8", OffsetType::UW, OffsetFormat::DEC), false, false, "0BC8:UW:DEC:"},
        {controls("0BC8", OffsetType::UW, OffsetFormat::HEX), true, false, "0BC8:UW:HEX:"},
        {controls("66C0", OffsetType::UB, OffsetFormat::BIN), true, false, "66C0:UB:BIN:"},
        {controls("2EF8", OffsetType::DBL, OffsetFormat::DEC), true, false, "2EF8:DB:DEC:*1/1"},
        {controls("0560", OffsetType::DD, OffsetFormat::DEC), true, false, "0560:DD:DEC:*1/1"},
        {controls("0238", OffsetType::UD, OffsetFormat::DEC), true, false, "0238:UD:DEC:*1/1"},
        {withEval(controls("0580", OffsetType::UD, OffsetFormat::DEC), "/65536*360"), true, false,
         "0580:UD:DEC:/65536*360"},
        {withDesc(controls("0BC8", OffsetType::UW, OffsetFormat::DEC), "Park: brake"), true, true,
         "0BC8:UW:DEC:*1/1:Park brake"},
        {withDesc(controls("0BC8", OffsetType::UW, OffsetFormat::HEX), "Gear"), true, true,
         "0BC8:UW:HEX::Gear"},
        {str("3380", "12"), true, false, "3380:ST:12"},
        {withDesc(str("3380", "12"), "Message"), false, true, "3380:ST:12:Message"},
        {str("3380", "junk"), true, false, "3380:ST:1"},
        {controls("", OffsetType::UB, OffsetFormat::DEC), true, false, nullptr},
        {controls("0000", OffsetType::UB, OffsetFormat::DEC), true, false, nullptr},
        {controls("10000", OffsetType::UB, OffsetFormat::DEC), true, false, nullptr},
        {controls("0008", OffsetType::UB, OffsetFormat::DEC), true, false, "0008:UB:DEC:*1/1"},
    };
    for (const auto& k : cases) {
        const auto spec = offsetSpec(k.c, k.eval, k.desc);
        // value_or("") lets the failure message print an unexpected spec without reading an empty
        // optional.
        if (!k.spec)
            EXPECT_FALSE(spec) << k.c.offset << " gave " << spec.value_or("");
        else
            EXPECT_EQ(spec.value_or("<none>"), k.spec) << k.c.offset;
    }
}

TEST(OffsetSpec, SetCommandMergesTheEmptyEvaluationField) {
    // The empty trailing evaluation field takes the value; a string spec, which has no such field,
    // gets it after a new colon.
    EXPECT_EQ(offsetSetCommand("0BC8:UW:DEC:", "16383"), "OS:0BC8:UW:DEC:16383");
    EXPECT_EQ(offsetSetCommand("3380:ST:12", "Hello"), "OS:3380:ST:12:Hello");
}

TEST(TracerFields, TableOfTypedTexts) {
    struct Case {
        const char* typed;
        const char* offset; // what the offset field keeps
        const char* number; // a number field with default "0"
        const char* eval;   // the evaluation field with default "*1/1"
    };
    // offsetFieldText drops lower-case letters, signs, dots and blanks, so "0x0BC8 gear" keeps
    // 00BC8. numberFieldText keeps a whole number, a lone "-" or empty text, and otherwise falls
    // back to its default. evaluationFieldText keeps digits, signs, dots, "*" and "/", and falls
    // back on any letter, blank or non-ASCII byte.
    const Case cases[] = {
        {"0bc8", "08", "0", "*1/1"}, // lower-case letters are dropped
        {"0BC8", "0BC8", "0", "*1/1"},
        {"123", "123", "123", "123"},
        {"-12.5", "125", "-12.5", "-12.5"},
        {"1.2.3", "123", "0", "1.2.3"},
        {"12-3", "123", "0", "12-3"},
        {"-", "", "-", "-"},
        {"", "", "", ""},
        {"*1/1", "11", "0", "*1/1"},
        {"0x0BC8 gear\t", "00BC8", "0", "*1/1"},
        {"12\xC3\xA9", "12", "0", "*1/1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(offsetFieldText(c.typed), c.offset) << c.typed;
        EXPECT_EQ(numberFieldText(c.typed, "0"), c.number) << c.typed;
        EXPECT_EQ(evaluationFieldText(c.typed, "*1/1"), c.eval) << c.typed;
    }
    // fieldInteger cuts toward zero, so -12.7 gives -12, and gives nothing for blanks, a lone sign
    // or a value out of range such as 1e400.
    EXPECT_EQ(fieldInteger("-12.7"), -12);
    EXPECT_EQ(fieldInteger("  "), std::nullopt);
    EXPECT_EQ(fieldInteger("-"), std::nullopt);
    EXPECT_EQ(fieldInteger("1e400"), std::nullopt);
}

TEST(SimControlItems, ByNumberAndByName) {
    // true takes the control from the first word, false from after "="; with no separator the
    // by-number form keeps the whole item and the by-name form gives empty text.
    EXPECT_EQ(controlOfItem("65752 PARKING_BRAKES", true), "65752");
    EXPECT_EQ(controlOfItem("PARKING_BRAKES =65752", false), "65752");
    EXPECT_EQ(controlOfItem("NOSPACE", false), "");
    EXPECT_EQ(controlOfItem("NOSPACE", true), "NOSPACE");
    EXPECT_TRUE(isControlNumber("66587"));
    EXPECT_FALSE(isControlNumber("66587x"));
}

TEST(ControlSweep, SendsFromUpToBelowTo) {
    auto collect = [](int64_t from, int64_t to, int64_t step) {
        std::vector<int64_t> out;
        auto s = ControlSweep::make(from, to, step, nullptr);
        EXPECT_TRUE(s);
        // next() yields from from upward by step while below to, so 16383 itself is left out of
        // the second case; count() must agree with the number of values produced.
        while (auto p = s->next())
            out.push_back(*p);
        EXPECT_EQ(static_cast<int64_t>(out.size()), s->count());
        return out;
    };
    EXPECT_EQ(collect(0, 3, 1), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(collect(-16383, 16383, 16383), (std::vector<int64_t>{-16383, 0}));
    EXPECT_EQ(collect(0, 10, 4), (std::vector<int64_t>{0, 4, 8}));
    // A step near the type's limit ends instead of wrapping round.
    EXPECT_EQ(collect(INT64_MAX - 3, INT64_MAX, INT64_MAX), (std::vector<int64_t>{INT64_MAX - 3}));
}

TEST(ControlSweep, RefusesSweepsThatWouldNeverEnd) {
    std::string error;
    // A zero step, a negative step, from above to, and from equal to to are each refused; the
    // error text names the step for the zero case.
    EXPECT_FALSE(ControlSweep::make(0, 10, 0, &error));
    EXPECT_NE(error.find("step"), std::string::npos);
    EXPECT_FALSE(ControlSweep::make(0, 10, -1, &error));
    EXPECT_FALSE(ControlSweep::make(10, 0, 1, &error));
    EXPECT_FALSE(ControlSweep::make(5, 5, 1, &error));
}

TEST(LvarListFile, SkipsBlanksAndControlBytesSortsAndDropsDuplicates) {
    test::TempDir dir;
    const auto file = dir.path() / "lvars.lst";
    // CR LF and LF lines, blanks, a duplicate, a NUL in a name, a Windows-1252 byte.
    writeBytes(file, std::string("Zeta\r\n\r\n  Alpha  \nBad\x01Name\nAlpha\nCaf\xE9\n   \nBeta"));
    // Lines are trimmed and blank ones skipped, "Bad\x01Name" is dropped whole, the byte 0xE9
    // comes back as two UTF-8 bytes, and the list is sorted with the second Alpha removed.
    const auto names = readLvarListFile(file);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"Alpha", "Beta", "Caf\xC3\xA9", "Zeta"}));
    std::string error;
    // A missing file gives no list and fills the error text.
    EXPECT_FALSE(readLvarListFile(dir.path() / "missing.lst", &error));
    EXPECT_FALSE(error.empty());
}

// A control byte anywhere in a longer name drops it, whether it falls in a whole block of eight
// bytes or in the rest; bytes 0x80-0x9F are 8-bit text, not control bytes.
TEST(LvarListFile, ControlBytesAtEveryPosition) {
    test::TempDir dir;
    const auto file = dir.path() / "lvars.lst";
    std::string bytes;
    // Four bad bytes at each of 19 positions make 76 names, all of which must be dropped.
    for (char bad : {'\x01', '\x1F', '\x7F', '\0'})
        for (size_t at = 0; at < 19; ++at) {
            std::string name(19, 'N');
            name[at] = bad;
            bytes += name + "\n";
        }
    // 0x80 and 0x9F are kept, decoded the same way as the expected value.
    bytes += "KEPT_\x80_EIGHT_BIT_\x9F\n";
    writeBytes(file, bytes);
    EXPECT_EQ(*readLvarListFile(file),
              (std::vector<std::string>{text::decode8bit("KEPT_\x80_EIGHT_BIT_\x9F")}));
}

// Many names sharing a prefix, alike far past it, prefixes of one another, duplicated, and with
// bytes above 0x7F: the order must be plain byte order, as a sort of the whole names gives.
TEST(LvarListFile, LargeListInByteOrder) {
    test::TempDir dir;
    const auto file = dir.path() / "lvars.lst";
    // A fixed seed makes the 3000 names the same on every run.
    std::mt19937 rng(5);
    const char* parts[] = {"A", "AB", "ENG", "ENG_", "~", "\x7E", "Z_LONG_COMMON_PART_", "\xA0"};
    std::vector<std::string> expected;
    std::string bytes;
    for (int i = 0; i < 3000; ++i) {
        std::string name = "PFX_";
        // One to four parts per name, and two of three names on average get a number suffix, which
        // makes duplicates likely.
        for (int p = static_cast<int>(rng() % 4); p >= 0; --p)
            name += parts[rng() % 8];
        if (rng() % 3)
            name += std::to_string(rng() % 500);
        // Odd entries end in CR LF and even ones in LF, so both endings are read from one file.
        bytes += name + (i % 2 ? "\r\n" : "\n");
        expected.push_back(name);
    }
    writeBytes(file, bytes);
    // The expected list is decoded, sorted by std::string comparison (bytes compared as unsigned
    // char) and made unique; the reader's output must match it exactly.
    for (auto& n : expected)
        n = text::decode8bit(n);
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    const auto names = readLvarListFile(file);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, expected);
    // Names that differ only after a long shared prefix, and one name that starts another.
    writeBytes(
        file,
        "X_SAME_SAME_SAME_SAME_2\nX_SAME_SAME_SAME_SAME_10\nX_SAME\nX_SAME_SAME_SAME_SAME_1\n");
    // Byte order puts "_10" before "_2" and the shorter "X_SAME" first.
    EXPECT_EQ(*readLvarListFile(file),
              (std::vector<std::string>{"X_SAME", "X_SAME_SAME_SAME_SAME_1",
                                        "X_SAME_SAME_SAME_SAME_10", "X_SAME_SAME_SAME_SAME_2"}));
}

TEST(WatchingList, TextRoundTripAndOtherLengths) {
    const std::vector<bool> marks{true, false, false, true};
    // One character per mark, '1' for watched.
    EXPECT_EQ(watchingText(marks), "1001");
    EXPECT_EQ(watchingMarks(watchingText(marks), 4), marks);
    // Saved for a longer list: cut. For a shorter one: the rest is not watched.
    EXPECT_EQ(watchingMarks("100111", 3), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(watchingMarks("01", 4), (std::vector<bool>{false, true, false, false}));
    // Not a watching text at all (an old or hand-made value).
    EXPECT_EQ(watchingMarks("L:GEAR,L:APU", 3), (std::vector<bool>(3, false)));
}

TEST(TracerConfirmation, SecondsAreOneFifthOfTheCountRounded) {
    // 21/5 = 4.2 rounds to 4, 23/5 = 4.6 rounds to 5, and 100/5 = 20.
    EXPECT_EQ(confirmSeconds(21), 4);
    EXPECT_EQ(confirmSeconds(23), 5);
    EXPECT_EQ(confirmSeconds(100), 20);
}
