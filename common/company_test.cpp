/*
 * Feeds settings written as INI text to the letterhead, footer and sender functions and compares
 * the results, including those for lines and values that are not set.
 */
#include "common/company.h"

#include <gtest/gtest.h>

namespace xq::common {
namespace {

settings::Settings settingsOf(const std::string& text) {
    return settings::Settings(settings::IniFile::parse(text));
}

TEST(Company, LetterheadAndFooter) {
    auto s = settingsOf("[printhub]\nletterhead_1 = Brelton Musik GmbH\nletterhead_4 = 63450 Hanau\n"
                        "[company]\nmail_footer = Brelton Musik GmbH | Postfach 12 ||63450 Hanau \n");
    EXPECT_EQ(letterhead(s), (std::vector<std::string>{"Brelton Musik GmbH", "", "", "63450 Hanau", ""}));
    EXPECT_EQ(companyFooter(s), (std::vector<std::string>{"Brelton Musik GmbH", "Postfach 12", "63450 Hanau"}));
    EXPECT_TRUE(companyFooter(settings::Settings()).empty());
}

// Covers a padded staff number and both ways to the default sender: no staff number, and no
// domain.
TEST(Company, SellerSender) {
    auto s = settingsOf("[company]\nseller_mail_domain = brelton.example\ndefault_sender = info@brelton.example\n");
    EXPECT_EQ(sellerSender(s, "12"), "sales_12@brelton.example");
    EXPECT_EQ(sellerSender(s, " 7 "), "sales_7@brelton.example");
    EXPECT_EQ(sellerSender(s, ""), "info@brelton.example");
    auto noDomain = settingsOf("[company]\ndefault_sender = info@brelton.example\n");
    EXPECT_EQ(sellerSender(noDomain, "12"), "info@brelton.example");
}

}  // namespace
}  // namespace xq::common
