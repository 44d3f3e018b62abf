/*
 * Tests the parts of the US code that need no screen or article table: the building rules, run
 * through a table of cases, and the log line with its file in a temporary folder.
 */
#include "console/articles/us_code.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/values/temp_folder_testsupport.h"

namespace xq::articles {
namespace {

TEST(ArticlesUsCode, CodesBuiltFromTheArticleCode) {
    // The expected text is compared with its blanks, so ten blanks for a special article and an
    // empty string for a group without a rule are different results. "SP PSN 1" in group 124 goes
    // through the normal rule: SN from positions 5 and 6, blanks at 7, 9 and 10, and "!" because
    // 18 and 19 hold neither FR nor FL.
    struct Case {
        const char* code;
        const char* group;
        const char* want;
    } cases[] = {
        // positions 2-3 AB, 4 C, 7-8 DE, 10 F, 11 G, 20 L
        {"XABCxxDExFG........L", "001", "WABC_DEFGL"},
        {"XABCxxDExFG........R", "028", "WABC_DEFGR"},
        {"XABCxxDExFG         ", "002", "RABC_DEFGR"},
        {"XABCxxDExFG", "005", "FABC_DEFGR"},
        {"XABCxxDExFG", "045", "FABC_DEFGR"},
        {"XABCxxDExFG", "125", "CABC_DEFGR"},
        // positions 5-6, 7, 9-10, 18-19 FR/FL, 20
        {"xxxxABCxDE.......FLR", "046", "SABC_DE1CR"},
        {"xxxxABCxDE.......FRL", "047", "LABC_DE0CL"},
        {"xxxxABCxDE.......XXR", "123", "PABC_DE!CR"},
        {"xxxxABCxDE.......FR ", "124", "AABC_DE0CR"},
        {"xxxxABCxDE.......FR ", "127", "AABC_DE0CR"},
        // no code for special and fair articles
        {"SON 123", "001", "          "},
        {"MESSE 2026", "046", "          "},
        {"SP PSN 1", "123", "          "},
        {"SP PSN 1", "124", "ASN _  !CR"},   // outside group 123 no special article
        // groups without a rule
        {"GIT-100", "010", ""},
        {"GIT-100", "", ""},
    };
    for (const auto& c : cases) {
        std::string got = CSET_ARTCODE_US(c.code, c.group);
        EXPECT_EQ(got, c.want) << c.code << " " << c.group;
    }
}

TEST(ArticlesUsCode, TheLogLineAndItsFile) {
    DateFormat df;
    df.pattern = "dd.mm.yy";
    std::string line = usCodeLogLine("EG-100", "00000000042", "WAB3_DEFGL", "WAB3_DEFGR", Date::fromYmd(2026, 12, 17),
                                     "14:05:33", "DEM", df);
    EXPECT_EQ(line, "EG-100  00000000042  WAB3_DEFGL ===> WAB3_DEFGR  17.12.26  14:05  DEM\r\n");
    testkit::TempFolder dir{"uslog"};
    ASSERT_TRUE(appendUsCodeLog(dir.path(), line));
    // The second call finds the folder and the file in place and must add to them, not start the
    // file again.
    ASSERT_TRUE(appendUsCodeLog(dir.path(), line));
    // Read in binary mode, so that the CR LF endings are compared byte for byte.
    std::ifstream in(dir.path() / "log" / "Upd_ArtCode_US.log", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(all, line + line);
}

}  // namespace
}  // namespace xq::articles
