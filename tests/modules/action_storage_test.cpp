/*
 * Checks that storing an action turns each space into an underscore and reading turns underscores
 * back, except that an action starting "M: " keeps its text both ways.
 */
#include "modules/action_storage.h"

#include <gtest/gtest.h>

using namespace mervo;

TEST(ActionStorage, SpacesAndMacros) {
    struct Case {
        const char* action;
        const char* stored;
    } cases[] = {
        {"AP HDG inc", "AP_HDG_inc"},
        {"FSX: PARKING_BRAKES:0", "FSX:_PARKING_BRAKES:0"},
        {"M: PMDG: AP HDG SEL", "M: PMDG: AP HDG SEL"},
        {"empty", "empty"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(actionToStorage(c.action), c.stored);
    }
    EXPECT_EQ(actionFromStorage("AP_HDG_inc"), "AP HDG inc");
    EXPECT_EQ(actionFromStorage("M: PMDG: AP_HDG_SEL"), "M: PMDG: AP_HDG_SEL");
    EXPECT_EQ(actionLuaFunctionName("AP HDG inc"), "AP_HDG_inc");
}
