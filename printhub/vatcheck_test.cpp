/*
 * Runs the VAT check over accepted and refused numbers, and sets one value against the order
 * desk's function of the same name to show that the two give different answers.
 */
#include "printhub/vatcheck.h"

#include <gtest/gtest.h>

#include "common/valuehelpers.h"

namespace {

TEST(VatCheck, CountryTable) {
    struct Case {
        const char* id;
        bool placeholder;
        bool valid;
    };
    // RO012345 has a permitted length but starts with 0 where 1 to 9 is needed; NL123456789A01
    // fails on the fixed B; "" and "D" are too short to match a prefix.
    const Case cases[] = {
        {"DE123456789", false, true},   {"DE12345678", false, false},   {"XY123456789", false, false},
        {"AT123456789", false, false},  {"ATU12345678", false, true},   {"-", true, true},
        {"-", false, false},            {"x 123", true, true},          {".", false, false},
        {"BE123456789", false, false},  {"BE0123456789", false, true},  {"HR12345678901", false, false},
        {"GST1234567", false, false},   {"NOVAT", false, false},        {"de 123456789", false, true},
        {"NL123456789B01", false, true}, {"NL123456789A01", false, false}, {"RO012345", false, false},
        {"RO123456", false, true},      {"IE1A23456B", false, true},    {"ES X1234567Y", false, true},
        {"GB123456789", false, true},   {"", false, false},             {"D", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(xq::printhub::LVALIDUSTID(c.id, c.placeholder), c.valid);
    }
}

// The order desk's check is another table: the same identification may differ.
TEST(VatCheck, KeptApartFromTheDesksCheck) {
    EXPECT_TRUE(xq::common::LVALIDUSTID("NOVAT"));
    EXPECT_FALSE(xq::printhub::LVALIDUSTID("NOVAT"));
}

}  // namespace
