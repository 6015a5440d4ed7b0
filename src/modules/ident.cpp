/*
 * Matches aircraft paths against ident patterns and reads and writes the pattern an ident.lua
 * holds. IdentMatcher lower-cases a pattern once and splits it into up to three parts, and matches
 * tests each part against a text with containsNoCase; MatchIdent builds a matcher for a single
 * test. The two readers load the file with readBoundedFile, decode it, and first try the strict
 * Lua form through assignedString before falling back to quote-based rules. identFileText writes a
 * one-line file in the strict form, so both readers get the pattern back unchanged.
 */
#include "modules/ident.h"

#include "modules/catalogue.h"
#include "util/files.h"
#include "util/lua_string.h"
#include "util/text.h"

#include <cctype>

namespace mervo {
namespace {

// The text of a line `name = "literal"` as Lua reads it; nothing for any other line, which the
// tolerant rules read.
std::optional<std::string> assignedString(std::string_view line) {
    // Only an assignment whose keyCount is zero qualifies; anything else goes to the tolerant
    // rules.
    auto a = lua::parseAssignment(line);
    if (!a || a->keyCount != 0)
        return std::nullopt;
    size_t end = 0;
    auto s = lua::readString(a->rhs, 0, &end);
    // The literal must fill the whole right-hand side, so any text left after the closing quote
    // also sends the line to the tolerant rules.
    if (!s || end != a->rhs.size())
        return std::nullopt;
    return s;
}

} // namespace

bool containsNoCase(std::string_view text, std::string_view lowerNeedle) {
    // An empty needle is contained in every text, even an empty one.
    if (lowerNeedle.empty())
        return true;
    if (lowerNeedle.size() > text.size())
        return false;
    const auto lower = [](char ch) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    };
    const char first = lowerNeedle.front();
    // The last start position at which the needle still fits, so text[i + k] below never runs past
    // the end. For example, text "Boeing" with needle "ing" gives last = 3 and tries i = 0..3.
    const size_t last = text.size() - lowerNeedle.size();
    for (size_t i = 0; i <= last; ++i) {
        if (lower(text[i]) != first)
            continue;
        size_t k = 1;
        // Only the text side is lowered; the needle is compared as given, so a needle with
        // upper-case letters never matches.
        while (k < lowerNeedle.size() && lower(text[i + k]) == lowerNeedle[k])
            ++k;
        if (k == lowerNeedle.size())
            return true;
    }
    return false;
}

// "b73*max#800" gives a_ "b73", b_ "max" and c_ "800". "a320#neo" gives a_ "a320" and c_ "neo",
// and a plain pattern becomes a_ alone.
IdentMatcher::IdentMatcher(std::string_view pattern) {
    const std::string p = text::toLower(pattern);
    const auto star = p.find('*');
    const auto hash = p.find('#');
    if (star != std::string::npos) {
        a_ = p.substr(0, star);
        if (hash != std::string::npos) {
            if (hash > star)
                b_ = p.substr(star + 1, hash - star - 1);
            c_ = p.substr(hash + 1);
        } else {
            b_ = p.substr(star + 1);
        }
    } else if (hash != std::string::npos) {
        a_ = p.substr(0, hash);
        c_ = p.substr(hash + 1);
    } else {
        a_ = p;
    }
}

bool IdentMatcher::matches(std::string_view text) const {
    // The A part is required, so "", "*x" and "#x" match nothing.
    if (a_.empty())
        return false;
    return containsNoCase(text, a_) && (b_.empty() || containsNoCase(text, b_)) &&
           (c_.empty() || !containsNoCase(text, c_));
}

bool MatchIdent(std::string_view pattern, std::string_view text) {
    return IdentMatcher(pattern).matches(text);
}

std::string aircraftPathTail(std::string_view aircraftPath) {
    const std::string lower = text::toLower(aircraftPath);
    // The search runs on a lowered copy, so "SimObjects" is found in any case, and the tail is cut
    // from the original path.
    const auto p = lower.find("simobjects");
    if (p == std::string::npos)
        return aircraftPath.size() > 10 ? std::string(aircraftPath.substr(10)) : std::string();
    // The tail starts 11 characters after the match: the 10 of "simobjects" plus one separator.
    // "C:\Sim\SimObjects\Airplanes\X" gives "Airplanes\X".
    const size_t from = p + 11;
    return from < aircraftPath.size() ? std::string(aircraftPath.substr(from)) : std::string();
}

std::string readIdentPattern(const std::filesystem::path& identFile, bool* exists) {
    bool tooLarge = false;
    auto bytes = readBoundedFile(identFile, &tooLarge);
    if (exists)
        *exists = bytes.has_value() || tooLarge; // the log has said why it was not read
    if (!bytes)
        return {};
    // Only the last line counts (a final line break ends it, it adds no empty line).
    const auto lines = text::splitLines(text::decode8bit(*bytes));
    const std::string last = lines.empty() ? std::string() : lines.back();
    if (auto literal = assignedString(last))
        return *literal;
    const auto q = last.find('"');
    if (q == std::string::npos)
        return {};
    std::string rest = last.substr(q + 1);
    // The last character (the closing quote) goes, whole: the line is UTF-8 by now.
    rest.resize(text::utf8Advance(rest, 0, text::utf8Length(rest) - (rest.empty() ? 0 : 1)));
    return rest;
}

std::string readIdentEditPattern(const std::filesystem::path& identFile) {
    const auto bytes = readBoundedFile(identFile);
    const auto lines =
        bytes ? std::optional(text::splitLines(text::decode8bit(*bytes))) : std::nullopt;
    if (!lines || lines->empty())
        return {};
    const std::string& first = lines->front();
    if (auto literal = assignedString(first))
        return *literal;
    const auto q1 = first.find('"');
    if (q1 == std::string::npos)
        return {};
    const auto q2 = first.find('"', q1 + 1);
    // When there is no second quote, the pattern runs to the end of the line.
    return first.substr(q1 + 1, q2 == std::string::npos ? std::string::npos : q2 - q1 - 1);
}

// Because the file is a single line, it is both the first line readIdentEditPattern reads and the
// last line readIdentPattern reads, and both read it back through assignedString.
std::string identFileText(std::string_view pattern) {
    return "simfolder=" + lua::quote(pattern);
}

} // namespace mervo
