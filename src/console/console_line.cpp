/*
 * Turns one raw FSUIPC log line into a Console line through a fixed order of steps: trim, decode,
 * strip the time stamp and plug-in prefix, drop or keep framework lines, apply the filter box,
 * mark errors, then detect milestones. The five-argument processConsoleLine takes a reused
 * ConsoleLine and a scratch string. It first resets the result. The scratch holds the lower-case
 * copy used by the filter and error tests, and is then reused as the output buffer when a control
 * event is laid out. The byte helpers test and lower eight bytes at a time.
 */
#include "console/console_line.h"

#include "util/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace mervo {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Control characters, space and DEL count as blanks; bytes above 0x7F do not.
bool isTrimmed(unsigned char c) {
    return c <= 0x20 || c == 0x7F;
}

// The end is found first so the start scan stops at it; a string made only of blanks becomes
// empty.
void trimInPlace(std::string& s) {
    size_t e = s.size();
    while (e > 0 && isTrimmed(static_cast<unsigned char>(s[e - 1])))
        --e;
    size_t b = 0;
    while (b < e && isTrimmed(static_cast<unsigned char>(s[b])))
        ++b;
    if (e < s.size())
        s.resize(e);
    if (b > 0)
        s.erase(0, b);
}

// Removes every occurrence of `what`; true when there was one.
bool eraseAll(std::string& s, std::string_view what) {
    size_t at = s.find(what);
    if (at == std::string::npos)
        return false;
    // Compacts in place: `in` reads and `out` writes, and each run between matches is copied down.
    // Example: "aLUA.bLUA." becomes "ab".
    size_t out = at;
    size_t in = at;
    while (in < s.size()) {
        if (s.compare(in, what.size(), what) == 0) {
            in += what.size();
            continue;
        }
        size_t next = s.find(what, in);
        size_t stop = next == std::string::npos ? s.size() : next;
        std::copy(s.begin() + static_cast<std::ptrdiff_t>(in),
                  s.begin() + static_cast<std::ptrdiff_t>(stop),
                  s.begin() + static_cast<std::ptrdiff_t>(out));
        out += stop - in;
        in = stop;
    }
    s.resize(out);
    return true;
}

bool contains(std::string_view s, std::string_view what) {
    return s.find(what) != std::string_view::npos;
}

bool isPlainAscii(std::string_view s) {
    // Eight bytes at a time: FSUIPC's lines are nearly always plain ASCII.
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        any |= w;
    }
    for (; i < s.size(); ++i)
        any |= static_cast<unsigned char>(s[i]);
    // Any byte with its top bit set leaves that bit in the OR, so one mask test covers the whole
    // line.
    return (any & 0x8080808080808080ull) == 0;
}

// ASCII upper case to lower case, eight bytes at a time; other bytes stay as they are.
void toLowerInto(std::string_view s, std::string& out) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    out.resize(s.size());
    char* o = out.data();
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        const uint64_t low7 = w & ~kHigh;
        // Bit 7 is cleared first so that no carry crosses into the next byte. Adding 0x7F-'Z' then
        // sets bit 7 only above 'Z', and adding 0x80-'A' sets it from 'A' up. The XOR keeps 'A' to
        // 'Z', ~w rejects bytes that had bit 7 set, and shifting right by 2 turns the mark into
        // 0x20. Example 'M' (0x4D): 0x72 and 0x8C differ in bit 7, so it becomes 'm'.
        const uint64_t aboveZ = low7 + kOnes * (0x7F - 'Z');
        const uint64_t fromA = low7 + kOnes * (0x80 - 'A');
        const uint64_t upper = ~w & (fromA ^ aboveZ) & kHigh;
        w |= upper >> 2;
        std::memcpy(o + i, &w, 8);
    }
    for (; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The unsigned wrap turns bytes below 'A' into large values, so one compare covers 'A' to
        // 'Z'.
        o[i] = static_cast<char>(c + (static_cast<unsigned>(c - 'A') < 26u ? 32 : 0));
    }
}

} // namespace

// Lowers each line once so that it can be compared with the lower-case copy of each log line.
// Empty lines, which every text contains, are left out.
void ConsoleLineOptions::setFilters(const std::vector<std::string>& lines) {
    filters.clear();
    for (const auto& l : lines)
        if (!l.empty())
            filters.push_back(text::toLower(l));
}

namespace {

// Lays out a control event into `out`; false when the line has another shape.
bool formatControlEventInto(std::string_view line, bool full, std::string& out) {
    size_t eq = line.find("= ");
    if (eq == std::string_view::npos)
        return false;
    // The columns are counted in characters: a name or parameter with accented letters must
    // not be cut inside one.
    std::string_view rest = line.substr(eq + 2);
    size_t open = rest.find(" (");
    if (open == std::string_view::npos || text::utf8Length(rest.substr(open)) < 22)
        return false;
    // Cuts n characters starting at character `from`, turning the counts into byte offsets through
    // utf8Advance.
    auto chars = [](std::string_view s, size_t from, size_t n) {
        const size_t b = text::utf8Advance(s, 0, from);
        return s.substr(b, text::utf8Advance(s, b, n) - b);
    };
    std::string_view control = rest.substr(0, open);
    std::string_view controlHex = chars(rest.substr(open), 1, 12);
    // The 22 characters from " (" are the bracketed control hex, a comma and ", Param= ". In the
    // example this tail therefore starts at the parameter "0 (0x00000000) AP_AIRSPEED_ON".
    std::string_view tail = rest.substr(text::utf8Advance(rest, open, 22));
    std::string_view param = tail.substr(0, tail.find(' '));
    std::string_view paramHex;
    std::string_view name;
    size_t open2 = tail.find(" (");
    if (open2 != std::string_view::npos) {
        paramHex = chars(tail.substr(open2), 1, 12);
        size_t close = tail.find(") ", open2);
        if (close != std::string_view::npos)
            name = tail.substr(close + 1);
    }
    // Pads by character count so that columns line up under multibyte text; a value wider than its
    // column is not cut.
    auto padded = [&](std::string_view v, size_t width) {
        out += v;
        const size_t n = text::utf8Length(v);
        if (n < width)
            out.append(width - n, ' ');
    };
    out.clear();
    out += "[C] Control: ";
    padded(control, 6);
    if (full) {
        out += ' ';
        out += controlHex;
    }
    out += " - ";
    padded(param, 10);
    if (full) {
        out += ' ';
        out += paramHex;
    }
    out += " =";
    out += name;
    return true;
}

} // namespace

std::string formatControlEvent(std::string_view line, bool full) {
    std::string out;
    if (!formatControlEventInto(line, full, out))
        return std::string(line);
    return out;
}

ConsoleLine processConsoleLine(std::string_view raw, const ConsoleLineOptions& options,
                               bool timerDriven) {
    // Fresh buffers on each call, so each line allocates.
    ConsoleLine result;
    std::string scratch;
    processConsoleLine(raw, options, timerDriven, result, scratch);
    return result;
}

void processConsoleLine(std::string_view raw, const ConsoleLineOptions& options, bool timerDriven,
                        ConsoleLine& result, std::string& lower) {
    // Every field is reset first, so a reused result never keeps the previous line's marks. An
    // empty or all-blank line returns with shown false.
    result.shown = false;
    result.error = false;
    result.milestone = Milestone::None;
    result.text.clear();
    while (!raw.empty() && isTrimmed(static_cast<unsigned char>(raw.front())))
        raw.remove_prefix(1);
    while (!raw.empty() && isTrimmed(static_cast<unsigned char>(raw.back())))
        raw.remove_suffix(1);
    if (raw.empty())
        return;
    std::string& s = result.text;
    // ASCII is copied as it is; any other line goes through decode8bit.
    if (isPlainAscii(raw))
        s.assign(raw);
    else
        s = text::decode8bit(raw);

    // a. FSUIPC's time stamp.
    if (!s.empty() && isDigit(s[0])) {
        // Erases up to the first space but not the space itself, which leaves the leading space
        // that the prefix step below allows for.
        size_t space = s.find(' ');
        if (space != std::string::npos)
            s.erase(0, space);
    }
    // b. The plug-in prefix: " 0:" for thread 0, " 12:" for thread 12.
    if (eraseAll(s, "LUA.")) {
        size_t i = (!s.empty() && s[0] == ' ') ? 1 : 0;
        size_t d = i;
        while (d < s.size() && isDigit(s[d]))
            ++d;
        if (d > i && d < s.size() && s[d] == ':')
            s.erase(0, d + 1);
        else
            s.erase(0, text::utf8Advance(s, 0, 3));
    }
    // c.-d. The framework's own lines.
    bool framework = eraseAll(s, "MERVO::");
    trimInPlace(s);
    // Without "Log Lua events", framework lines stop here with shown false.
    if (framework && !options.luaEvents)
        return;
    // Case is ignored through one lower-case copy.
    toLowerInto(s, lower);
    // e. Filter box.
    if (!options.filters.empty()) {
        bool hit = std::any_of(options.filters.begin(), options.filters.end(),
                               [&](const std::string& f) { return contains(lower, f); });
        // In show mode only lines hitting a filter go on; in hide mode those lines are dropped.
        if (hit != options.showMode)
            return;
    }
    // f. Error mark.
    if ((contains(lower, "error") || contains(lower, "failed")) && !contains(s, "[S]") &&
        !contains(s, "[L]")) {
        s.insert(0, "[E] ");
        result.error = true;
    }
    // g. Milestones, first match wins.
    // Three of the four carry "***": most lines are passed over with one search.
    const bool stars = contains(s, "***");
    if (stars && timerDriven && contains(lower, "*** starting mervo ***")) {
        result.milestone = Milestone::FrameworkStarting;
    } else if (stars && contains(s, "*** LUA Error: cannot open : Invalid argument")) {
        result.milestone = Milestone::RestartFailed;
    } else if (contains(s, "Ready to go, Captain!")) {
        result.milestone = Milestone::Ready;
    } else if (stars && contains(s, "*** EVENT:")) {
        result.milestone = Milestone::ControlEvent;
        // The lower-case copy has done its work: it takes the new text, without allocating.
        if (formatControlEventInto(s, options.fullControlLog, lower))
            s.swap(lower);
    }
    result.shown = true;
}

} // namespace mervo
