/*
 * Checks the whole name and its code, first with a lambda in place of the environment, then
 * against the real process environment.
 */
#include "common/username.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace xq::common {
namespace {

TEST(UserName, WholeValueAndCode) {
    struct Case {
        std::optional<std::string> value;
        const char* whole;
        const char* code;
    } cases[] = {
        {"Mkl Lager 2", "Mkl Lager 2", "MKL"},
        {"de", "de", "DE"},
        {std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        // The lambda also checks which variable is asked for.
        UserName u = readUserName([&](const char* name) {
            EXPECT_STREQ(name, "XQ_NAME");
            return c.value;
        });
        EXPECT_EQ(u.whole, c.whole);
        EXPECT_EQ(u.code, c.code);
    }
}

TEST(UserName, ComesWholeFromTheProcessEnvironment) {
    ::setenv("XQ_NAME", "Mkl Lager 2", 1);
    // Without an argument the default lookup, processEnvironment, is used.
    EXPECT_EQ(readUserName().whole, "Mkl Lager 2");
    ::unsetenv("XQ_NAME");
    EXPECT_EQ(readUserName().whole, "");
}

}  // namespace
}  // namespace xq::common
