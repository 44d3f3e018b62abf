// The seven build profiles: what differs between the builds, as data.
#include "console/core/buildprofile.h"

#include <gtest/gtest.h>

using namespace xq::desk;

namespace {

TEST(DeskBuildProfile, WhatDiffersBetweenTheBuilds) {
    struct Case {
        const char* program;
        const char* code;
        const char* folder;
        const char* pattern;
        int epoch;
        char firstHotkey;
        bool sellers, rates, birthdays, street;
        AfterRates after;
    };
    const Case cases[] = {
        {"deskhome", "GER", "", "dd.mm.yy", 1924, 'K', true, true, true, true, AfterRates::None},
        {"deskexport", "EXP", "", "dd.mm.yy", 1924, 'K', false, true, false, true, AfterRates::ExportCustomerFilter},
        {"deskpoland", "PL", "xq_pl", "dd/mm/yy", 1990, 'C', true, true, true, true, AfterRates::BranchArticleFilter},
        {"deskbenelux", "BN", "xq_bn", "dd/mm/yy", 1990, 'C', true, true, true, true, AfterRates::BranchArticleFilter},
        {"deskbritain", "UK", "xq_eng", "dd/mm/yy", 1990, 'C', true, true, true, true, AfterRates::BranchArticleFilter},
        {"deskczech", "CZ", "xq_cz", "dd/mm/yy", 1990, 'C', true, true, true, true, AfterRates::BranchArticleFilter},
        {"deskusa", "US", "xq_us", "dd/mm/yy", 1990, 'C', false, false, true, false, AfterRates::UsArticleGroups},
    };
    ASSERT_EQ(allBuildProfiles().size(), 7u);
    for (const auto& c : cases) {
        const BuildProfile* p = buildProfile(c.program);
        ASSERT_NE(p, nullptr) << c.program;
        EXPECT_EQ(p->branchCode, c.code);
        EXPECT_EQ(p->dataFolder, c.folder);
        EXPECT_EQ(p->dateFormat.pattern, c.pattern);
        EXPECT_EQ(p->dateFormat.epoch, c.epoch);
        ASSERT_EQ(p->menu.size(), 5u);
        EXPECT_EQ(p->menu.front().hotkey, c.firstHotkey);
        EXPECT_EQ(p->menu.back().hotkey, 'E');
        EXPECT_EQ(p->buildsSellers, c.sellers) << c.program;
        EXPECT_EQ(p->checksRates, c.rates) << c.program;
        EXPECT_EQ(p->birthdayCheck, c.birthdays) << c.program;
        EXPECT_EQ(p->readsStreetPrice, c.street) << c.program;
        EXPECT_EQ(p->afterRates, c.after) << c.program;
    }
    EXPECT_EQ(buildProfile("deskpoland")->distribFlag, "NO_PL_SALE");
    EXPECT_EQ(buildProfile("deskbritain")->sellerPickFirst, "   noch offen   ");
    EXPECT_EQ(buildProfile("deskhome")->branchName, "GER");
    EXPECT_EQ(buildProfile("deskexport")->branchName, "EXP");
    EXPECT_EQ(buildProfile("deskhome")->menu[4].col, 75);
    EXPECT_EQ(buildProfile("deskusa")->menu[4].col, 76);
    EXPECT_EQ(buildProfile("deskusa")->greeting.sendTime, "18:00");
    EXPECT_EQ(buildProfile("nothing"), nullptr);
}

TEST(DeskBuildProfile, CustomerScreenAndPrintCodes) {
    struct Case {
        const char* program;
        const char* printCode;
        std::string quickKeys;   // the keys of the quick edits, in order
        std::string quickEdits;  // the edits they open
        bool needsEditRight, headOfficeKeys;
    };
    const Case cases[] = {
        {"deskhome", "GER", "ITFPK", "ITFPK", true, true},
        {"deskexport", "EXP", "CMTF", "CITF", false, false},
        {"deskpoland", "PL", "MPFI", "ITFP", false, true},
        {"deskbenelux", "BN", "MPFI", "ITFP", false, true},
        {"deskbritain", "ENG", "MPFI", "ITFP", false, false},
        {"deskczech", "CZ", "MPFI", "ITFP", false, true},
        {"deskusa", "US", "MPF", "ITF", false, true},
    };
    for (const auto& c : cases) {
        const BuildProfile& p = *buildProfile(c.program);
        EXPECT_EQ(p.printCode, c.printCode) << c.program;
        std::string keys, edits;
        for (const auto& q : p.customerScreen.quickEdits) {
            keys += q.key;
            edits += q.edit;
        }
        EXPECT_EQ(keys, c.quickKeys) << c.program;
        EXPECT_EQ(edits, c.quickEdits) << c.program;
        EXPECT_EQ(p.customerScreen.quickEditsNeedEditRight, c.needsEditRight) << c.program;
        EXPECT_EQ(p.customerScreen.headOfficeKeys, c.headOfficeKeys) << c.program;
    }
    EXPECT_EQ(buildProfile("deskbritain")->customerScreen.searchHelp.rfind("COD-Cust.=F4", 0), 0u);
    EXPECT_EQ(buildProfile("deskpoland")->customerScreen.searchHelp, "F1 = help screen");
}

}  // namespace
