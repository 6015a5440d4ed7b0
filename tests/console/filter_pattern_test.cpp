/*
 * Tests the filter pattern: words joined by * must all occur in any order, and a word after # must
 * not occur. Matching ignores case, and a trailing separator while typing changes nothing.
 */
#include "console/filter_pattern.h"

#include <gtest/gtest.h>

using namespace mervo;

TEST(FilterPattern, TableOfPatterns) {
    struct Case {
        const char* pattern;
        const char* item;
        bool keep;
    };
    // An empty pattern keeps every item, while a pattern starting with a separator keeps none.
    const Case cases[] = {
        {"", "anything", true},
        {"gear", "L:GEAR_HANDLE", true},
        {"GeAr", "l:gear_handle", true},
        {"gear", "L:FLAPS", false},
        {"gear*handle", "L:HANDLE_OF_GEAR", true}, // any order
        {"gear*handle", "L:GEAR_LEVER", false},
        {"gear#lever", "L:GEAR_HANDLE", true},
        {"gear#lever", "L:GEAR_LEVER", false},
        {"gear*handle#light", "L:GEAR_HANDLE", true},
        {"gear*handle#light", "L:GEAR_HANDLE_LIGHT", false},
        {"gear*handle#light", "L:GEAR_LIGHT", false},
        {"*gear", "L:GEAR", false}, // empty first part keeps nothing
        {"#gear", "L:FLAPS", false},
        {"gear*", "L:GEAR", true}, // still typing
        {"gear#", "L:GEAR", true},
        {"ap master", "AP MASTER", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesFilterPattern(c.item, c.pattern), c.keep)
            << "pattern '" << c.pattern << "' item '" << c.item << "'";
}

TEST(FilterPattern, FiltersAListInOrder) {
    std::vector<std::string> items{"AP_MASTER", "GEAR_UP", "AP_ALT_HOLD", "GEAR_DOWN"};
    // filterByPattern keeps items in their input order; "ap#alt" keeps the AP items that lack ALT.
    EXPECT_EQ(filterByPattern(items, "ap#alt"), std::vector<std::string>{"AP_MASTER"});
    EXPECT_EQ(filterByPattern(items, "gear"), (std::vector<std::string>{"GEAR_UP", "GEAR_DOWN"}));
    EXPECT_EQ(filterByPattern(items, "").size(), 4u);
}
