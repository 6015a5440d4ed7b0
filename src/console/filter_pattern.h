// The filter pattern shared by the LVar lists, the Console's watch filter and the control
// picker: "a" keeps items containing a; "a*b" items containing a and b in any order; "a#c"
// items containing a but not c; "a*b#c" both. Case is ignored. An empty pattern keeps
// everything; a pattern whose first part is empty keeps nothing. While a pattern is being typed,
// an empty second or third part ("a*", "a#") is left out rather than matching nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mervo {

class FilterPattern {
public:
    explicit FilterPattern(std::string_view pattern = {});
    bool matches(std::string_view item) const;
    bool keepsAll() const { return all_; }

private:
    bool all_ = true;
    bool none_ = false;
    std::string a_, b_, c_; // lower case
};

bool matchesFilterPattern(std::string_view item, std::string_view pattern);

// The items the pattern keeps, in their order.
std::vector<std::string> filterByPattern(const std::vector<std::string>& items,
                                         std::string_view pattern);

// Case-insensitive (ASCII) search; `needleLower` must already be lower case.
bool containsLower(std::string_view haystack, std::string_view needleLower);

} // namespace mervo
