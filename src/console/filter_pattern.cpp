/*
 * Matches items against a pattern of the form a*b#c, ignoring ASCII case. The text before the
 * first '*' or '#' must occur, the text after '*' must occur too, and the text after '#' must not.
 * FilterPattern parses and lowers the pattern once, so filterByPattern can test many items against
 * it.
 */
#include "console/filter_pattern.h"

#include <algorithm>

namespace mervo {
namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

std::string lowered(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), lower);
    return r;
}

} // namespace

bool containsLower(std::string_view hay, std::string_view needle) {
    // The needle must already be lower case, while hay is lowered byte by byte; only hay bytes
    // equal to the needle's first character, in either case, start a comparison.
    if (needle.empty())
        return true;
    if (needle.size() > hay.size())
        return false;
    const char first = needle[0];
    const char firstUpper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 32) : first;
    const size_t last = hay.size() - needle.size();
    for (size_t i = 0; i <= last; ++i) {
        char h = hay[i];
        if (h != first && h != firstUpper)
            continue;
        size_t k = 1;
        while (k < needle.size() && lower(hay[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

// An empty pattern leaves all_ set and matches everything. A pattern starting with '*' or '#' sets
// none_ and matches nothing.
FilterPattern::FilterPattern(std::string_view pattern) {
    if (pattern.empty())
        return;
    all_ = false;
    size_t star = pattern.find('*');
    size_t hash = pattern.find('#');
    size_t firstEnd = std::min(star, hash);
    a_ = lowered(pattern.substr(0, firstEnd));
    if (a_.empty()) {
        none_ = true;
        return;
    }
    // A '*' after the '#' is not a separator. Example: "gear#light*x" gives a_ "gear", no b_, and
    // c_ "light*x".
    if (star != std::string_view::npos && (hash == std::string_view::npos || star < hash))
        b_ = lowered(pattern.substr(
            star + 1, hash == std::string_view::npos ? std::string_view::npos : hash - star - 1));
    if (hash != std::string_view::npos)
        c_ = lowered(pattern.substr(hash + 1));
}

bool FilterPattern::matches(std::string_view item) const {
    if (all_)
        return true;
    if (none_)
        return false;
    if (!containsLower(item, a_))
        return false;
    if (!b_.empty() && !containsLower(item, b_))
        return false;
    if (!c_.empty() && containsLower(item, c_))
        return false;
    return true;
}

bool matchesFilterPattern(std::string_view item, std::string_view pattern) {
    return FilterPattern(pattern).matches(item);
}

std::vector<std::string> filterByPattern(const std::vector<std::string>& items,
                                         std::string_view pattern) {
    FilterPattern p(pattern);
    std::vector<std::string> out;
    for (const auto& i : items)
        if (p.matches(i))
            out.push_back(i);
    return out;
}

} // namespace mervo
