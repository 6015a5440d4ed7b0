// Aircraft identification: the pattern language of ident.lua and the aircraft path tail.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mervo {

// A*B#C: the text contains A and B and not C, in any case. An empty A never matches.
bool MatchIdent(std::string_view pattern, std::string_view text);

// MatchIdent with the pattern split and lower-cased once, for testing many texts against the
// one pattern (the module dialog's live filter) without a copy per text.
class IdentMatcher {
public:
    explicit IdentMatcher(std::string_view pattern);
    bool matches(std::string_view text) const;

private:
    std::string a_, b_, c_;
};

// Whether `text` contains `lowerNeedle` (already lower case), ignoring ASCII case.
bool containsNoCase(std::string_view text, std::string_view lowerNeedle);

// The part of the aircraft path after "simobjects" and its separator.
std::string aircraftPathTail(std::string_view aircraftPath);

// The pattern of an ident.lua as the selector reads it: from its last line, the text after
// the first double quote without the line's final character. Empty when missing.
std::string readIdentPattern(const std::filesystem::path& identFile, bool* exists = nullptr);

// The pattern as the module dialog edits it: the text between the first two double quotes of
// the first line.
std::string readIdentEditPattern(const std::filesystem::path& identFile);

// The one-line ident.lua for a pattern.
std::string identFileText(std::string_view pattern);

} // namespace mervo
