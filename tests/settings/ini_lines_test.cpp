#include "settings/ini_lines.h"
#include "settings/ini_store.h"
#include "util/files.h"
#include "util/text.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "util/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace mervo;

namespace {

std::string fixture(const std::string& name) {
    return text::readFileBytes(std::filesystem::path(MERVO_FIXTURES_DIR) / "settings" / name)
        .value();
}

std::string replaceOnce(std::string s, const std::string& from, const std::string& to) {
    size_t p = s.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    if (p != std::string::npos)
        s.replace(p, from.size(), to);
    return s;
}

} // namespace

// Each edit on a real user file must change only the key's own line; the expected bytes are
// the original file with exactly that change.
TEST(IniLines, EditsOnRealSettingsFilesKeepEveryOtherByte) {
    const std::string avi = fixture("avignatenko-p3d-v5-FSUIPC6.ini");
    const std::string rrj = fixture("rrjoshi-p3d5-FSUIPC6-excerpt.ini");
    const std::string qw = fixture("qualitywings2gsx-readme-Programs-Auto.ini");
    const std::string runIf = "CLOSE,\"C:\\P3D\\Modules\\mervo.exe\"";
    struct Case {
        const char* what;
        const std::string& original;
        std::string section, key, value;
        std::string expected;
    } cases[] = {
        {"existing key, CR LF, 8-bit bytes elsewhere", avi, "General", "LogOptionProtect", "NO",
         replaceOnce(avi, "LogOptionProtect=Yes\r\n", "LogOptionProtect=NO\r\n")},
        {"key matched without regard to case", rrj, "general", "logoptionprotect", "NO",
         replaceOnce(rrj, "LogOptionProtect=No\n", "LogOptionProtect=NO\n")},
        {"new key at the end of its section, LF kept", qw, "Programs", "RunIf2", runIf,
         replaceOnce(qw, "QualityWings2GSX.exe\n", "QualityWings2GSX.exe\nRunIf2=" + runIf + "\n")},
        {"new section appended after the final blank line", avi, "Programs", "RunIf1", runIf,
         avi + "[Programs]\r\nRunIf1=" + runIf + "\r\n"},
        {"new key in a section with a blank line inside", rrj, "VRInsight", "2", "COM4",
         replaceOnce(rrj, "1=com0\n", "1=com0\n2=COM4\n")},
    };
    for (const auto& c : cases) {
        IniLines ini(c.original);
        EXPECT_TRUE(ini.set(c.section, c.key, c.value)) << c.what;
        EXPECT_EQ(ini.bytes(), c.expected) << c.what;
        EXPECT_EQ(ini.value(c.section, c.key), c.value) << c.what;
    }
}

TEST(IniLines, DeletingAndReadingKeepTheRest) {
    const std::string qw = fixture("qualitywings2gsx-readme-Programs-Auto.ini");
    IniLines ini(qw);
    EXPECT_EQ(ini.value("Programs", "RunIf1"),
              "READY,KILL,X:\\Path\\to\\the\\Installation-Folder\\QualityWings2GSX.exe");
    EXPECT_TRUE(ini.remove("Programs", "RunIf1"));
    EXPECT_EQ(ini.bytes(), replaceOnce(qw,
                                       "RunIf1=READY,KILL,X:\\Path\\to\\the\\Installation-Folder\\"
                                       "QualityWings2GSX.exe\n",
                                       ""));
    EXPECT_FALSE(ini.remove("Programs", "RunIf1"));

    // Setting a value that is already there writes nothing.
    IniLines same(qw);
    EXPECT_FALSE(same.set("Auto", "1", "Lua GSX_AUTO"));
    EXPECT_EQ(same.bytes(), qw);

    // The same key in [Auto.QW787] and [Auto] belongs to each section.
    EXPECT_EQ(ini.value("Auto", "2"), "Lua QW787_SYNC");
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Programs", "Auto.QW787", "Auto"}));
}

TEST(IniLines, SpacingCommentsEncodingAndMissingFinalBreak) {
    // Spacing around "=" and the key's spelling stay; comments are never keys.
    IniLines a("; RunIf1=old\r\n[General]\r\n  OOMcheck = No\r\n;OOMcheck=Yes\r\nX=1");
    EXPECT_EQ(a.value("GENERAL", "oomcheck"), "No");
    a.set("General", "OOMcheck", "YES");
    a.set("General", "New", "1");
    EXPECT_EQ(a.bytes(), "; RunIf1=old\r\n[General]\r\n  OOMcheck = YES\r\n;OOMcheck=Yes\r\nX=1\r\n"
                         "New=1");

    // Values come in as UTF-8 and go to the file as Windows-1252, and back.
    IniLines b("[Programs]\n");
    b.set("Programs", "RunIf1", "C:\\Caf\xC3\xA9\\mervo.exe");
    EXPECT_EQ(b.bytes(), "[Programs]\nRunIf1=C:\\Caf\xE9\\mervo.exe\n");
    EXPECT_EQ(b.value("Programs", "RunIf1"), "C:\\Caf\xC3\xA9\\mervo.exe");

    // A new section in an empty file, and in one without a final line break.
    IniLines c;
    c.set("General", "OOMcheck", "YES");
    EXPECT_EQ(c.bytes(), "[General]\r\nOOMcheck=YES\r\n");
    IniLines d("[A]\nx=1");
    d.set("B", "y", "2");
    EXPECT_EQ(d.bytes(), "[A]\nx=1\n\n[B]\ny=2");
}

TEST(IniLines, DuplicateSectionsReadTheFirstHoldingTheKey) {
    IniLines ini("[JoystickCalibration]\na=1\n\n[Other]\nb=2\n[JoystickCalibration]\na=9\nc=3\n");
    EXPECT_EQ(ini.value("JoystickCalibration", "a"), "1");
    EXPECT_EQ(ini.value("JoystickCalibration", "c"), "3");
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"JoystickCalibration", "Other"}));
    ini.set("JoystickCalibration", "c", "4");
    ini.set("JoystickCalibration", "d", "5");
    EXPECT_EQ(ini.bytes(),
              "[JoystickCalibration]\na=1\nd=5\n\n[Other]\nb=2\n[JoystickCalibration]\na=9\nc=4\n");

    const std::string rrj = fixture("rrjoshi-p3d5-FSUIPC6-excerpt.ini");
    EXPECT_EQ(IniLines(rrj).value("MacroFiles", "2"), "disc a-p");
}

TEST(IniLines, EightBitNamesAreFoundUnderTheNamesTheyAreListedBy) {
    IniLines ini("[Ger\xe4t]\r\nSch\xfcssel=1\r\n");
    EXPECT_EQ(ini.sections(), std::vector<std::string>{"Ger\xC3\xA4t"});
    EXPECT_EQ(ini.keys("Ger\xC3\xA4t"), std::vector<std::string>{"Sch\xC3\xBCssel"});
    EXPECT_EQ(ini.value("Ger\xC3\xA4t", "Sch\xC3\xBCssel"), "1");
    EXPECT_TRUE(ini.set("Ger\xC3\xA4t", "Sch\xC3\xBCssel", "2"));
    EXPECT_TRUE(ini.set("Ger\xC3\xA4t", "Neu", "3"));
    EXPECT_EQ(ini.bytes(), "[Ger\xe4t]\r\nSch\xfcssel=2\r\nNeu=3\r\n") << "no second section";
    EXPECT_TRUE(ini.remove("Ger\xC3\xA4t", "Neu"));
    EXPECT_TRUE(ini.removeSection("Ger\xC3\xA4t"));
    EXPECT_EQ(ini.bytes(), "");
}

// A Windows-1252 file cannot hold every name: one it would write as "?" is refused, or each
// save would add another line under a name nobody asks for.
TEST(IniLines, NamesTheCodePageCannotHoldAreRefused) {
    IniLines ini("[s]\r\nk=1\r\n");
    EXPECT_FALSE(ini.set("s", "k\xE2\x98\x83", "2")); // a snowman
    EXPECT_FALSE(ini.set("\xEF\xBB\xBFs", "k", "2")); // U+FEFF
    // Keys the reader takes for a comment or a section line.
    for (const char* key : {"#k", ";k", "[k"})
        EXPECT_FALSE(ini.set("s", key, "2")) << key;
    EXPECT_EQ(ini.bytes(), "[s]\r\nk=1\r\n");
    // After a byte-order mark the file is UTF-8 and holds them.
    IniLines utf8("\xEF\xBB\xBF[s]\r\n");
    EXPECT_TRUE(utf8.set("s", "k\xE2\x98\x83", "2"));
    EXPECT_EQ(utf8.value("s", "k\xE2\x98\x83"), "2");
}

// A file without a byte-order mark may still hold UTF-8 names (the user's editor wrote them):
// an existing entry is edited in place whatever its bytes, and only a name written new must
// fit the code page.
TEST(IniLines, ExistingNamesOutsideTheCodePageAreEditedInPlace) {
    const std::string key = "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87"; // "Ключ"
    const std::string section = "\xD0\xA0\xD0\xB0\xD0\xB7";     // "Раз"
    IniLines ini("[General]\r\n" + key + "=1\r\n[" + section + "]\r\nx=1\r\n");
    EXPECT_TRUE(ini.set("General", key, "2"));
    EXPECT_TRUE(ini.set(section, "x", "3"));
    EXPECT_TRUE(ini.set(section, "y", "4")) << "a new key in an existing section";
    EXPECT_EQ(ini.bytes(), "[General]\r\n" + key + "=2\r\n[" + section + "]\r\nx=3\r\ny=4\r\n");
    // New names still have to fit.
    EXPECT_FALSE(ini.set("General", key + "2", "1"));
    EXPECT_FALSE(ini.set(section + "2", "x", "1"));
    EXPECT_EQ(ini.value("General", key), "2");
}

// Names and values that would not read back as they are: both styles refuse them and leave
// the file as it was.
TEST(IniStore, EntriesThatCannotReadBackAreRefusedInBothStyles) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"a\nb", "k", "v"}, {"a\r\n[b", "k", "v"}, {"a]b", "k", "v"},
        {"s", "k\nx", "v"}, {"s", "k=x", "v"},     {"s", "k", "v\r\n[Other]\r\nx=1"},
        {"s", "[", ""},     {"s", "; k", "v"},     {"s", "#k", "v"},
    };
    for (auto style : {IniStore::Style::Ours, IniStore::Style::UserFile}) {
        test::TempDir dir;
        const auto file = dir / "settings.ini";
        IniStore store(file, style);
        ASSERT_TRUE(store.writeString("s", "k", "old"));
        const auto before = text::readFileBytes(file);
        for (const Case& c : cases) {
            EXPECT_FALSE(store.writeString(c.section, c.key, c.value)) << c.section << c.key;
            EXPECT_EQ(text::readFileBytes(file), before) << c.section << c.key;
        }
        EXPECT_EQ(store.sections(), std::vector<std::string>{"s"});
        EXPECT_EQ(store.readString("s", "k", ""), "old");
        // What may be written reads back, 8-bit names included.
        ASSERT_TRUE(store.writeString("Ger\xC3\xA4t #2", "Sch\xC3\xBCssel", "a = b"));
        EXPECT_EQ(store.readString("Ger\xC3\xA4t #2", "Sch\xC3\xBCssel", ""), "a = b");
        EXPECT_EQ(store.keys("Ger\xC3\xA4t #2"), std::vector<std::string>{"Sch\xC3\xBCssel"});
    }
}

// A user's file in Windows-1252 cannot hold every name: a refused write says so and leaves the
// file alone, while writing a value the entry already holds is a success.
TEST(IniStore, UserFileNamesItsCodePageCannotHoldAreNotReportedAsWritten) {
    test::TempDir dir;
    const auto file = dir / "fsuipc6.ini";
    IniStore store(file, IniStore::Style::UserFile);
    ASSERT_TRUE(store.writeString("s", "k", "1"));
    const auto before = text::readFileBytes(file);
    EXPECT_FALSE(store.writeString("Butt\xEF\xBB\xBFons", "1", "R0,4,C657"));
    EXPECT_FALSE(store.writeString("s", "k\xE2\x98\x83", "2"));
    EXPECT_EQ(text::readFileBytes(file), before);
    EXPECT_TRUE(store.writeString("s", "k", "1"));
}

TEST(IniLines, RemovingAKeyTakesItFromEverySectionOfThatName) {
    IniLines ini("[s]\r\nk=1\r\n[t]\r\nk=3\r\n[S]\r\nk=2\r\n");
    EXPECT_TRUE(ini.remove("s", "k"));
    EXPECT_EQ(ini.value("s", "k"), std::nullopt);
    EXPECT_EQ(ini.value("t", "k"), "3");
    EXPECT_FALSE(ini.remove("s", "k"));
}

// A settings file far larger than ours is not read whole: nothing is read from it, and no
// write replaces it.
TEST(IniStore, AFileAboveTheSizeLimitIsNeitherReadNorReplaced) {
    test::TempDir dir;
    test::LogCapture log;
    const auto file = dir / "settings.ini";
    const std::string big = "[s]\r\nk=" + std::string(kMaxTextFileBytes, 'x') + "\r\n";
    std::ofstream(file, std::ios::binary) << big;
    EXPECT_FALSE(IniLines::load(file));
    for (auto style : {IniStore::Style::Ours, IniStore::Style::UserFile}) {
        IniStore store(file, style);
        EXPECT_EQ(store.read("s", "k"), std::nullopt);
        EXPECT_TRUE(store.sections().empty());
        EXPECT_FALSE(store.writeString("s", "other", "1"));
        EXPECT_FALSE(store.deleteKey("s", "k"));
        EXPECT_FALSE(store.eraseSection("s"));
        EXPECT_EQ(std::filesystem::file_size(file), big.size());
    }
    EXPECT_TRUE(log.fileHas("File too large, not read: "));
}

TEST(IniStore, UserFileStyleEditsInPlaceThroughTheStore) {
    test::TempDir dir;
    const auto file = dir / "fsuipc6.ini";
    const std::string original = fixture("avignatenko-p3d-v5-FSUIPC6.ini");
    {
        std::FILE* f = openFile(file, "wb");
        std::fwrite(original.data(), 1, original.size(), f);
        std::fclose(f);
    }
    IniStore store(file, IniStore::Style::UserFile);
    EXPECT_TRUE(store.writeString("Programs", "RunIf1", "\"/p3d/mervo.exe\""));
    EXPECT_EQ(store.readString("Programs", "RunIf1", ""), "\"/p3d/mervo.exe\"");
    EXPECT_TRUE(store.deleteKey("Programs", "RunIf1"));
    EXPECT_TRUE(store.eraseSection("Programs"));
    EXPECT_EQ(text::readFileBytes(file), original);
    EXPECT_TRUE(store.readBool("General", "AutoScanDevices", false));
}

// A section header ends at its line's end: "[G" without "]" names no section in either style,
// and the lines after it stay where they were.
TEST(IniStore, AnUnclosedSectionHeaderIsNoSectionInEitherStyle) {
    for (auto style : {IniStore::Style::Ours, IniStore::Style::UserFile}) {
        for (const char* eol : {"\r\n", "\n", "\r"}) {
            test::TempDir dir;
            const auto file = dir / "settings.ini";
            const std::string e = eol;
            std::ofstream(file, std::ios::binary) << "[A]" + e + "a=1" + e + "[G" + e + "x=2" + e +
                                                         "[ " + e + "H]" + e + "[B]" + e + "b=3" +
                                                         e;
            IniStore store(file, style);
            EXPECT_EQ(store.sections(), (std::vector<std::string>{"A", "B"}));
            EXPECT_EQ(store.read("A", "x"), "2");
            EXPECT_EQ(store.read("B", "b"), "3");
            for (const auto& s : store.sections())
                EXPECT_TRUE(store.writeString(s, "k", "v")) << s;
        }
    }
}
