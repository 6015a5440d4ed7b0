/*
 * Splits a Console log line into tokens for TSynMERVO. A token is a run of blanks and control
 * characters, an identifier, a tag run or a single-character symbol. The word "mervo" in any case
 * is a reserved word. A tag "[e]", "[o]", "[l]" or "[s]" with a lower-case letter makes one token
 * from its "[" to the next "~", or to the line's end. attributeOf maps each kind to one of the
 * constant attributes below.
 */
#include "console/syn_mervo.h"

#include <array>

namespace mervo {
namespace {

constexpr SynAttribute kError{"Error", true, {255, 0, 0}, false};
constexpr SynAttribute kIdentifier{"Identifier", false, {}, false};
constexpr SynAttribute kReserved{"ReservedWord", true, {180, 207, 247}, false};
constexpr SynAttribute kLVar{"LVar", true, {166, 202, 240}, false};
constexpr SynAttribute kOffset{"Offset", true, {255, 128, 128}, false};
constexpr SynAttribute kSpace{"Space", false, {}, false};
constexpr SynAttribute kSystem{"SystemFunctionsAndVariables", true, {192, 220, 192}, false};

bool isLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char16_t lower(char16_t c) {
    // Adds 32 to turn ASCII A–Z into a–z; every other character, non-ASCII letters included, comes
    // back unchanged.
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// Compares case-insensitively against a word that must already be lower case: "MERVO" and "Mervo"
// both match u"mervo".
bool isWord(std::u16string_view token, std::u16string_view lowerWord) {
    if (token.size() != lowerWord.size())
        return false;
    for (size_t i = 0; i < token.size(); ++i)
        if (lower(token[i]) != lowerWord[i])
            return false;
    return true;
}

} // namespace

// Identifier and Symbol share the default-coloured attribute, so only tags and the reserved word
// get colours; EndOfLine and unknown kinds give nullptr.
const SynAttribute* TSynMERVO::attributeOf(int kind) {
    switch (kind) {
    case ErrorTag:
        return &kError;
    case Identifier:
    case Symbol:
        return &kIdentifier;
    case ReservedWord:
        return &kReserved;
    case LVarTag:
        return &kLVar;
    case OffsetTag:
        return &kOffset;
    case Space:
        return &kSpace;
    case SystemTag:
        return &kSystem;
    default:
        return nullptr;
    }
}

const SynAttribute* TSynMERVO::getTokenAttribute() const {
    return attributeOf(kind_);
}

// The Comment and String roles have no attribute here and give nullptr.
const SynAttribute* TSynMERVO::getDefaultAttribute(SynRole role) const {
    switch (role) {
    case SynRole::Identifier:
        return &kIdentifier;
    case SynRole::Keyword:
        return &kReserved;
    case SynRole::Space:
        return &kSpace;
    default:
        return nullptr;
    }
}

bool TSynMERVO::isIdentChar(char16_t c) const {
    return isLetter(c) || (c >= u'0' && c <= u'9') || c == u'_';
}

void TSynMERVO::next() {
    tokenPos_ = run_;
    // A tag that ran to the end of the previous token's line is over once the line ends.
    if (run_ >= line_.size() || line_[run_] == u'\0') {
        eol_ = true;
        kind_ = EndOfLine;
        return;
    }
    const char16_t c = line_[run_];
    // All code units up to 32 (space, tab, control characters) form one Space token.
    if (c <= 32) {
        do
            ++run_;
        while (run_ < line_.size() && line_[run_] != u'\0' && line_[run_] <= 32);
        kind_ = Space;
        return;
    }
    // An identifier starts with a letter or underscore and goes on through letters, digits and
    // underscores, as isIdentChar allows.
    if (isLetter(c) || c == u'_') {
        do
            ++run_;
        while (run_ < line_.size() && isIdentChar(line_[run_]));
        kind_ = isWord(getToken(), u"mervo") ? ReservedWord : Identifier;
        return;
    }
    if (c == u'[') {
        // at() gives NUL past the end, so a "[" ending the line reaches the default case and
        // becomes a Symbol.
        const char16_t letter = at(run_ + 1);
        int tagKind = -1, tagRange = Normal;
        switch (lower(letter)) {
        case u'e':
            tagKind = ErrorTag, tagRange = InError;
            break;
        case u'o':
            tagKind = OffsetTag, tagRange = InOffset;
            break;
        case u'l':
            tagKind = LVarTag, tagRange = InLVar;
            break;
        case u's':
            tagKind = SystemTag, tagRange = InSystem;
            break;
        default:
            break;
        }
        if (tagKind >= 0) {
            // Only a lower-case letter followed directly by "]" opens a tag. "[E]" or "[ex" make
            // the "[" alone an Identifier token, and the letter is read as the next token.
            if (letter == lower(letter) && at(run_ + 2) == u']') {
                range_ = tagRange;
                // The "~" belongs to the tag token: in "[e]bad~ ok" the "~" is found at 6, so run_
                // becomes 7, the token is "[e]bad~", and range_ is back to Normal.
                size_t end = line_.find(u'~', run_ + 3);
                if (end == std::u16string_view::npos) {
                    // With no "~" the tag takes the rest of the line, and range_ keeps the tag's
                    // state.
                    run_ = line_.size();
                } else {
                    run_ = end + 1;
                    range_ = Normal;
                }
                kind_ = tagKind;
            } else {
                ++run_;
                kind_ = Identifier;
            }
            return;
        }
    }
    // Any other character, including a "[" not followed by a tag letter, is a one-character
    // Symbol.
    ++run_;
    kind_ = Symbol;
}

} // namespace mervo
