#include "console/tracer_rules.h"

#include "util/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <share.h>
#endif

namespace mervo {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool numberShape(std::string_view t, std::string_view extra) {
    bool dot = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (isDigit(c) || extra.find(c) != std::string_view::npos)
            continue;
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        if (c == '-' && i == 0)
            continue;
        return false;
    }
    return true;
}

// Whether a name holds a control byte (below 0x20, or 0x7F) and a byte above 0x7F, eight
// bytes at a time: the list is read on every reload and most of its bytes are names.
struct NameBytes {
    bool control = false, high = false;
};

NameBytes nameBytes(std::string_view s) {
    constexpr uint64_t ones = 0x0101010101010101u, tops = 0x8080808080808080u;
    uint64_t control = 0, high = 0;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        high |= w & tops;
        // A byte below 0x20, or one equal to 0x7F: exact as a whole, whatever the carries.
        control |= (w - 0x20 * ones) & ~w & tops;
        const uint64_t del = w ^ (0x7F * ones);
        control |= (del - ones) & ~del & tops;
    }
    NameBytes r{control != 0, high != 0};
    for (; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        r.control = r.control || c < 0x20 || c == 0x7F;
        r.high = r.high || c >= 0x80;
    }
    return r;
}

// Eight bytes as read from memory into an integer that orders as the bytes do.
uint64_t bigEndian(uint64_t k) {
    if constexpr (std::endian::native == std::endian::big)
        return k;
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_bswap64(k);
#else
    uint64_t r = 0;
    for (int i = 0; i < 8; ++i, k >>= 8)
        r = (r << 8) | (k & 0xFF);
    return r;
#endif
}

struct KeyedName {
    uint64_t k0, k1; // 16 bytes of the name from where names start to differ, 0-padded
    uint32_t name;   // its index in the names sorted
};

// Most-significant-byte radix sort on the key, down to groups small enough for a comparison
// sort. One look at the group finds the first byte where its names differ, so bytes they all
// share cost no pass. Each level moves the names into the other buffer; `intoSpare` says in
// which one the sorted group must end.
void radixSort(KeyedName* a, KeyedName* spare, size_t n, bool intoSpare,
               const std::string_view* names) {
    constexpr size_t kSmall = 16;
    uint64_t d0 = 0, d1 = 0;
    if (n > kSmall)
        for (size_t i = 1; i < n; ++i) {
            d0 |= a[i].k0 ^ a[0].k0;
            d1 |= a[i].k1 ^ a[0].k1;
        }
    if (n <= kSmall || (d0 == 0 && d1 == 0)) {
        std::sort(a, a + n, [names](const KeyedName& x, const KeyedName& y) {
            if (x.k0 != y.k0)
                return x.k0 < y.k0;
            if (x.k1 != y.k1)
                return x.k1 < y.k1;
            return names[x.name] < names[y.name];
        });
        if (intoSpare)
            std::copy(a, a + n, spare);
        return;
    }
    const auto word = d0 ? &KeyedName::k0 : &KeyedName::k1;
    // The differing byte's shift, counted from the low end of its word.
    const int shift = (63 - std::countl_zero(d0 ? d0 : d1)) / 8 * 8;
    auto byteOf = [&](const KeyedName& k) { return static_cast<uint8_t>(k.*word >> shift); };
    // Only the span of bytes present is walked: names use a few dozen of the 256.
    std::array<uint32_t, 256> count{};
    uint8_t lo = 255, hi = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = byteOf(a[i]);
        ++count[b];
        lo = std::min(lo, b);
        hi = std::max(hi, b);
    }
    std::array<uint32_t, 256> at;
    uint32_t sum = 0;
    for (size_t b = lo; b <= hi; ++b) {
        at[b] = sum;
        sum += count[b];
    }
    for (size_t i = 0; i < n; ++i)
        spare[at[byteOf(a[i])]++] = a[i];
    size_t from = 0;
    for (size_t b = lo; b <= hi; ++b) {
        if (count[b] > 1)
            radixSort(spare + from, a + from, count[b], !intoSpare, names);
        else if (count[b] == 1 && !intoSpare)
            a[from] = spare[from];
        from += count[b];
    }
}

// Sorts names byte-wise. Names in a list mostly share a prefix ("ASP_", "A32NX_"), so the 16
// bytes after it are packed into two integers and radix-sorted; only names alike in all of
// them are compared whole. Names hold no NUL (control bytes are skipped), so padding a short
// name with 0 keeps it before the longer names it starts.
void sortNames(std::vector<std::string_view>& views) {
    if (views.size() < 2)
        return;
    size_t common = views[0].size();
    for (std::string_view v : views) {
        common = std::min(common, v.size());
        for (size_t i = 0; i < common; ++i)
            if (v[i] != views[0][i]) {
                common = i;
                break;
            }
    }
    auto pack = [](std::string_view s, size_t from) {
        uint64_t k = 0;
        if (from + 8 <= s.size()) {
            std::memcpy(&k, s.data() + from, 8);
            return bigEndian(k);
        }
        for (size_t i = from; i < from + 8; ++i)
            k = (k << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
        return k;
    };
    // Keys and the spare half for the radix moves, left uninitialised: every slot is written
    // before it is read.
    const size_t n = views.size();
    const std::unique_ptr<KeyedName[]> keyed(new KeyedName[n * 2]);
    for (size_t i = 0; i < n; ++i)
        keyed[i] = {pack(views[i], common), pack(views[i], common + 8), static_cast<uint32_t>(i)};
    radixSort(keyed.get(), keyed.get() + n, n, false, views.data());
    std::vector<std::string_view> sorted;
    sorted.reserve(n);
    for (size_t i = 0; i < n; ++i)
        sorted.push_back(views[keyed[i].name]);
    views.swap(sorted);
}

} // namespace

std::string offsetFieldText(std::string_view typed) {
    std::string out;
    for (char c : typed)
        if (isDigit(c) || (c >= 'A' && c <= 'F'))
            out += c;
    return out;
}

std::string numberFieldText(std::string_view typed, std::string_view def) {
    return std::string(numberShape(typed, {}) ? typed : def);
}

std::string evaluationFieldText(std::string_view typed, std::string_view def) {
    // "*" and "/" make the shape free: "*1/1", "/65536*360", "-5".
    for (char c : typed)
        if (!isDigit(c) && c != '.' && c != '-' && c != '*' && c != '/')
            return std::string(def);
    return std::string(typed);
}

std::optional<uint32_t> offsetValue(std::string_view field) {
    uint32_t v = 0;
    for (char c : field) {
        const int d = isDigit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0)
            return std::nullopt;
        v = v * 16 + static_cast<uint32_t>(d);
        if (v > 0xFFFF)
            return std::nullopt;
    }
    return v;
}

const char* offsetTypeCode(OffsetType t) {
    switch (t) {
    case OffsetType::UB:
        return "UB";
    case OffsetType::UW:
        return "UW";
    case OffsetType::UD:
        return "UD";
    case OffsetType::DD:
        return "DD";
    case OffsetType::DBL:
        return "DB";
    case OffsetType::STR:
        return "ST";
    }
    return "UB";
}

const char* offsetFormatCode(OffsetFormat f) {
    switch (f) {
    case OffsetFormat::DEC:
        return "DEC";
    case OffsetFormat::HEX:
        return "HEX";
    case OffsetFormat::BIN:
        return "BIN";
    }
    return "DEC";
}

std::optional<std::string> offsetSpec(const OffsetControls& c, bool withEvaluation,
                                      bool withDescription) {
    const auto value = offsetValue(offsetFieldText(c.offset));
    if (!value || *value == 0)
        return std::nullopt;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X", *value);
    std::string spec = std::string(hex) + ":" + offsetTypeCode(c.type) + ":";
    if (c.type == OffsetType::STR) {
        const auto len = fieldInteger(c.length);
        spec += std::to_string(len && *len > 0 ? *len : 1);
    } else {
        spec += offsetFormatCode(c.format);
        spec += ":";
        if (withEvaluation && c.format == OffsetFormat::DEC)
            spec += evaluationFieldText(c.evaluation, "*1/1");
    }
    if (withDescription) {
        std::string d = c.description;
        std::erase(d, ':');
        spec += ":" + d;
    }
    return spec;
}

std::string offsetSetCommand(std::string_view spec, std::string_view value) {
    std::string s = "OS:" + std::string(spec) + ":" + std::string(value);
    if (size_t at = s.find("::"); at != std::string::npos)
        s.erase(at, 1);
    return s;
}

std::string controlOfItem(std::string_view item, bool byNumber) {
    const size_t space = item.find(' ');
    if (byNumber)
        return text::trim(item.substr(0, space));
    if (space == std::string_view::npos || space + 2 > item.size())
        return {};
    return text::trim(item.substr(space + 2));
}

bool isControlNumber(std::string_view text) {
    return !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), isDigit);
}

std::optional<int64_t> fieldInteger(std::string_view text) {
    const std::string s(text::trim(text));
    if (s.empty() || !numberShape(s, {}))
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(v) || std::fabs(v) > 9.0e15)
        return std::nullopt;
    return static_cast<int64_t>(v);
}

std::optional<ControlSweep> ControlSweep::make(int64_t from, int64_t to, int64_t step,
                                               std::string* error) {
    auto fail = [&](const char* why) -> std::optional<ControlSweep> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (from == to || to < from)
        return fail("Scan needs \"to\" above \"from\".");
    if (step <= 0)
        return fail("Scan needs a step above 0.");
    return ControlSweep(from, to, step);
}

std::optional<int64_t> ControlSweep::next() {
    if (p_ >= to_)
        return std::nullopt;
    const int64_t p = p_;
    // Saturate rather than wrap, so a huge step still ends the sweep.
    const uint64_t left = static_cast<uint64_t>(to_) - static_cast<uint64_t>(p_);
    p_ = static_cast<uint64_t>(step_) >= left ? to_ : p_ + step_;
    return p;
}

int64_t ControlSweep::count() const {
    const uint64_t span = static_cast<uint64_t>(to_) - static_cast<uint64_t>(from_);
    const auto step = static_cast<uint64_t>(step_);
    return static_cast<int64_t>(span / step + (span % step ? 1 : 0));
}

std::optional<std::vector<std::string>> readLvarListFile(const std::filesystem::path& file,
                                                         std::string* error) {
    auto bytes = text::readFileBytes(file);
    if (!bytes) {
        if (error)
            *error = "cannot read " + text::pathToUtf8(file);
        return std::nullopt;
    }
    // One pass over the bytes; the names are sorted as views into them, and only then
    // copied out, an 8-bit one through the shared decoder.
    std::vector<std::string_view> views;
    views.reserve(bytes->size() / 24 + 1);
    const std::string_view all(*bytes);
    bool anyHigh = false;
    size_t from = 0;
    while (from < all.size()) {
        size_t end = all.find('\n', from);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(from, end - from);
        from = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty())
            continue;
        const NameBytes kind = nameBytes(line);
        if (kind.control)
            continue;
        anyHigh = anyHigh || kind.high;
        views.push_back(line);
    }
    sortNames(views);
    views.erase(std::unique(views.begin(), views.end()), views.end());
    std::vector<std::string> names;
    names.reserve(views.size());
    for (std::string_view v : views)
        names.emplace_back(anyHigh && nameBytes(v).high ? text::decode8bit(v) : std::string(v));
    // Decoding can change the order among 8-bit names only; sort again when there were any.
    if (anyHigh) {
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
    }
    return names;
}

bool fileLockedByOther(const std::filesystem::path& file) {
#ifdef _WIN32
    // An exclusive open fails while the framework still has the file open.
    std::FILE* f = _wfsopen(file.c_str(), L"rb", _SH_DENYRW);
    if (!f)
        return true;
    std::fclose(f);
    return false;
#else
    (void)file;
    return false;
#endif
}

std::string watchingText(const std::vector<bool>& marks) {
    std::string s;
    s.reserve(marks.size());
    for (bool m : marks)
        s += m ? '1' : '0';
    return s;
}

std::vector<bool> watchingMarks(std::string_view text, size_t size) {
    std::vector<bool> marks(size, false);
    for (size_t i = 0; i < size && i < text.size(); ++i)
        marks[i] = text[i] == '1';
    return marks;
}

int confirmSeconds(size_t count) {
    return static_cast<int>(std::lround(static_cast<double>(count) / 5.0));
}

} // namespace mervo
