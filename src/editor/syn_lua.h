// TSynLua: colours the framework's Lua files in the editor. It knows the framework's own calls
// (the ipc, event, com and logic tables) and display functions apart from standard Lua.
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
    enum Range { Normal = 0, InString = 1, InString2 = 2, InComment = 3, InCommentMulti = 4 };

    void next() override;
    const SynAttribute* getTokenAttribute() const override;
    const SynAttribute* getDefaultAttribute(SynRole role) const override;
    bool isIdentChar(char16_t c) const override;
    // Only a multi-line comment outlives its line.
    int rangeForNextLine() const override {
        return range_ == InCommentMulti ? InCommentMulti : Normal;
    }
    std::string getKeyWords() const override;
    std::string getLanguageName() const override { return "Lua"; }
    std::string getSampleSource() const override { return "function name ()\r\nend"; }
    std::string getDefaultFilter() const override { return "Lua files (*.lua)|*.lua"; }

    // The attribute of a token kind (nullptr for the end of line).
    static const SynAttribute* attributeOf(int kind);
    // The kind a whole identifier gets from the word lists (Identifier when in none).
    static int wordKind(std::u16string_view identifier);

private:
    void multiLineComment(size_t from);
};

} // namespace mervo
