// TSynMERVO: colours the Console's log text. The framework marks errors, offsets, LVars and
// system lines with lower-case tags ("[e]", "[o]", "[l]", "[s]") that run to a "~".
#pragma once

#include "console/syn_highlighter.h"

namespace mervo {

class TSynMERVO : public SynHighlighter {
public:
    enum Kind {
        ErrorTag = 0,
        Identifier = 1,
        ReservedWord = 2,
        LVarTag = 3,
        EndOfLine = 4,
        OffsetTag = 5,
        Space = 6,
        SystemTag = 7,
        Symbol = 8,
    };
    enum Range { Normal = 0, InError = 1, InOffset = 2, InLVar = 3, InSystem = 4 };

    void next() override;
    const SynAttribute* getTokenAttribute() const override;
    const SynAttribute* getDefaultAttribute(SynRole role) const override;
    bool isIdentChar(char16_t c) const override;
    std::string getKeyWords() const override { return "mervo"; }
    std::string getLanguageName() const override { return "MERVO Console"; }
    std::string getSampleSource() const override {
        return "Sample source for: \r\nMERVO/FSX Console highlighter";
    }
    std::string getDefaultFilter() const override { return "All files (*.*)|*.*"; }

    // The attribute of a token kind (nullptr for the end of line).
    static const SynAttribute* attributeOf(int kind);
};

} // namespace mervo
