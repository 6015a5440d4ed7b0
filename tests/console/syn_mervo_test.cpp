/*
 * Tests TSynMERVO, a highlighter that splits a UTF-16 line into typed tokens. A caller sets a line
 * with setLine, reads getToken and getTokenKind, and calls next until getEol. A lower-case tag
 * such as [e], [o], [l] or [s] starts a single token that runs through the next tilde, or to the
 * end of the line. Other text splits into words, reserved words, spaces and symbols.
 */
#include "console/syn_mervo.h"

#include <gtest/gtest.h>

using namespace mervo;

namespace {

struct Tok {
    std::u16string text;
    int kind;
    bool operator==(const Tok&) const = default;
};

// Collects every token with its kind; the starting range 0 means no tag is open from a previous
// line.
std::vector<Tok> tokens(TSynMERVO& h, std::u16string_view line) {
    std::vector<Tok> out;
    h.setLine(line, 0);
    for (; !h.getEol(); h.next())
        out.push_back({std::u16string(h.getToken()), h.getTokenKind()});
    return out;
}

} // namespace

TEST(TSynMERVO, TagsRunToTheTilde) {
    TSynMERVO h;
    using K = TSynMERVO::Kind;
    EXPECT_EQ(tokens(h, u"[e]Lua error~ done"),
              (std::vector<Tok>{
                  {u"[e]Lua error~", K::ErrorTag}, {u" ", K::Space}, {u"done", K::Identifier}}));
    EXPECT_EQ(tokens(h, u"[o]0BC8=1~[l]L:GEAR=0~[s]sys~"),
              (std::vector<Tok>{{u"[o]0BC8=1~", K::OffsetTag},
                                {u"[l]L:GEAR=0~", K::LVarTag},
                                {u"[s]sys~", K::SystemTag}}));
    // Upper case is no tag: "[" alone, then the word and the bracket.
    EXPECT_EQ(tokens(h, u"[E] x"), (std::vector<Tok>{{u"[", K::Identifier},
                                                     {u"E", K::Identifier},
                                                     {u"]", K::Symbol},
                                                     {u" ", K::Space},
                                                     {u"x", K::Identifier}}));
    // "[e" without "]" is no tag either; "[C]" is plain symbols.
    EXPECT_EQ(tokens(h, u"[ex")[0], (Tok{u"[", K::Identifier}));
    EXPECT_EQ(tokens(h, u"[C]")[0], (Tok{u"[", K::Symbol}));
}

TEST(TSynMERVO, TagWithoutTildeEndsWithTheLine) {
    TSynMERVO h;
    h.setLine(u"[l]L:GEAR_HANDLE = 1", 0);
    EXPECT_EQ(h.getTokenKind(), TSynMERVO::LVarTag);
    // With no tilde, the tag token takes all 20 characters of the line.
    EXPECT_EQ(h.getTokenLength(), 20u);
    EXPECT_EQ(h.getRange(), TSynMERVO::InLVar);
    h.next();
    EXPECT_TRUE(h.getEol());
    // The range returns to 0, so the next line starts outside any tag.
    EXPECT_EQ(h.rangeForNextLine(), 0);
}

TEST(TSynMERVO, WordsSpacesAndSymbols) {
    TSynMERVO h;
    using K = TSynMERVO::Kind;
    EXPECT_EQ(tokens(h, u"MERVO_2 Mervo:\t\r\n7"), (std::vector<Tok>{{u"MERVO_2", K::Identifier},
                                                                     {u" ", K::Space},
                                                                     {u"Mervo", K::ReservedWord},
                                                                     {u":", K::Symbol},
                                                                     {u"\t\r\n", K::Space},
                                                                     {u"7", K::Symbol}}));
    // Plain tokens carry no attribute; only tags get a named colour, and [e] gets red.
    EXPECT_EQ(h.getTokenAttribute(), nullptr);
    h.setLine(u"[e]x~", 0);
    const SynAttribute* a = h.getTokenAttribute();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "Error");
    EXPECT_EQ(a->colour.r, 255);
    EXPECT_EQ(a->colour.g, 0);
    EXPECT_EQ(h.getSampleSource(), "Sample source for: \r\nMERVO/FSX Console highlighter");
}
