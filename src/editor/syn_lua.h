// TSynLua: colours the framework's Lua files in the editor. It reads tokens as Lua 5.4 does
// (long brackets of any level, escapes, numerals) and knows the framework's own calls (the
// ipc, event, com and logic tables) and display functions apart from standard Lua.
#pragma once

#include "console/syn_highlighter.h"

namespace mervo {

class TSynLua : public SynHighlighter {
public:
    enum Kind {
        Comment = 0,
        CommentMulti = 1,
        FrameworkCall = 2,
        FrameworkCall2 = 3, // an attribute without words
        LibraryCall = 4,
        Identifier = 5,
        ReservedWord = 6,
        DisplayFunction = 7,
        EndOfLine = 8,
        Number = 9,
        Operator = 10,
        Space = 11,
        String = 12,
        String2 = 13,
        Structure = 14,
        Symbol = 15,
    };
    static constexpr int kKindCount = 16;
    // The range: its state in the low three bits, the level of a long bracket ("[==[" is
    // level 2) above them.
    enum Range {
        Normal = 0,
        InString = 1,  // an unfinished string: ends with its line
        InString2 = 2, // the same, double-quoted
        InComment = 3,
        InCommentMulti = 4, // "--[[ ... ]]", any level
        InLongString = 5,   // "[[ ... ]]", any level
        InStringNext = 6,   // a string that goes on in the next line ("\" or "\z" at its end)
        InString2Next = 7,
    };
    static constexpr int kStateBits = 3;
    static int rangeState(int range) { return range & ((1 << kStateBits) - 1); }
    static int rangeLevel(int range) { return range >> kStateBits; }

    void next() override;
    const SynAttribute* getTokenAttribute() const override;
    const SynAttribute* getDefaultAttribute(SynRole role) const override;
    bool isIdentChar(char16_t c) const override;
    // Long brackets and strings continued by an escape outlive their line; nothing else does.
    int rangeForNextLine() const override;
    std::string getKeyWords() const override;
    std::string getLanguageName() const override { return "Lua"; }
    std::string getSampleSource() const override { return "function name ()\r\nend"; }
    std::string getDefaultFilter() const override { return "Lua files (*.lua)|*.lua"; }

    // The attribute of a token kind (nullptr for the end of line).
    static const SynAttribute* attributeOf(int kind);
    // The kind a whole identifier gets from the word lists (Identifier when in none).
    static int wordKind(std::u16string_view identifier);

private:
    // From `from` to the close of the long bracket of `level` (state back to Normal), or to
    // the end of the line (the range stays `state`).
    void longBracket(size_t from, int state, int level, int kind);
    // From `from` to the closing `quote`, or to the line end.
    void shortString(size_t from, char16_t quote);
    // The level of a long bracket opening at `i` ("[", any "=", "["), or -1.
    int openingLevel(size_t i) const;
};

} // namespace mervo
