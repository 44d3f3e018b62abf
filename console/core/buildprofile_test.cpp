// The seven build profiles: what differs between the builds, as data.
#include "console/core/buildprofile.h"

#include <iterator>

#include <gtest/gtest.h>

using namespace xq::desk;

namespace {

// Looks each build up by its program name and compares it with one row of expected values. The
// loop covers the fields that every row fills, and the lines after it pin single values of single
// builds, so a value that changes in the profiles has to change here too.
TEST(DeskBuildProfile, WhatDiffersBetweenTheBuilds) {
    // The rows fill this struct by position. The four flags stand side by side and share a type,
    // so swapping two of them, or two struct members, still compiles and only shows as a failed
    // expectation.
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
    // The date pattern, epoch and first hotkey move together: the two builds with dotted dates
    // expect 1924 and 'K', the five with slashes expect 1990 and 'C'.
    const Case cases[] = {
        {"deskhome", "GER", "", "dd.mm.yy", 1924, 'K', true, true, true, true, AfterRates::None},
        {"deskexport", "EXP", "", "dd.mm.yy", 1924, 'K', false, true, false, true, AfterRates::ExportCustomerFilter},
        {"deskpoland", "PL", "xq_pl", "dd/mm/yy", 1990, 'C', true, true, true, true, AfterRates::BranchArticleFilter},
        {"deskbenelux", "BN", "xq_bn", "dd/mm/yy", 1990, 'C', true, true, true, true, AfterRates::BranchArticleFilter},
        {"deskbritain", "UK", "xq_eng", "dd/mm/yy", 1990, 'C', true, true, true, true, AfterRates::BranchArticleFilter},
        {"deskczech", "CZ", "xq_cz", "dd/mm/yy", 1990, 'C', true, true, true, true, AfterRates::BranchArticleFilter},
        {"deskusa", "US", "xq_us", "dd/mm/yy", 1990, 'C', false, false, true, false, AfterRates::UsArticleGroups},
    };
    // The count is fixed at seven, the number of rows above. Adding or dropping a build fails here
    // before any row is compared, which is the reminder to extend the table.
    ASSERT_EQ(allBuildProfiles().size(), 7u);
    for (const auto& c : cases) {
        const BuildProfile* p = buildProfile(c.program);
        // Must be an ASSERT, because the lines below dereference p. A misspelt program name ends
        // the test here with the name in the message instead of crashing.
        ASSERT_NE(p, nullptr) << c.program;
        EXPECT_EQ(p->branchCode, c.code);
        EXPECT_EQ(p->dataFolder, c.folder);
        EXPECT_EQ(p->dateFormat.pattern, c.pattern);
        EXPECT_EQ(p->dateFormat.epoch, c.epoch);
        // Guards front() and back() below, and also the menu[4] lookups after the loop, which are
        // only valid while the menu has five entries.
        ASSERT_EQ(p->menu.size(), 5u);
        EXPECT_EQ(p->menu.front().hotkey, c.firstHotkey);
        // The last entry has the same hotkey in every build, so it is a literal here and not a
        // column of the table.
        EXPECT_EQ(p->menu.back().hotkey, 'E');
        EXPECT_EQ(p->buildsSellers, c.sellers) << c.program;
        EXPECT_EQ(p->checksRates, c.rates) << c.program;
        EXPECT_EQ(p->birthdayCheck, c.birthdays) << c.program;
        EXPECT_EQ(p->readsStreetPrice, c.street) << c.program;
        // The step after the rates does not depend on checksRates: deskusa expects checksRates
        // false and still has UsArticleGroups, while deskhome checks the rates and expects None.
        EXPECT_EQ(p->afterRates, c.after) << c.program;
    }
    EXPECT_EQ(buildProfile("deskpoland")->distribFlag, "NO_PL_SALE");
    // The blanks count: three on each side of the words, compared exactly.
    EXPECT_EQ(buildProfile("deskbritain")->sellerPickFirst, "   noch offen   ");
    // For deskhome and deskexport the branch name is the same text as the branch code in the table
    // above.
    EXPECT_EQ(buildProfile("deskhome")->branchName, "GER");
    EXPECT_EQ(buildProfile("deskexport")->branchName, "EXP");
    // Index 4 is the last of the five entries, the one with hotkey 'E'. It sits one column further
    // right in deskusa (76) than in deskhome (75).
    EXPECT_EQ(buildProfile("deskhome")->menu[4].col, 75);
    EXPECT_EQ(buildProfile("deskusa")->menu[4].col, 76);
    EXPECT_EQ(buildProfile("deskusa")->greeting.sendTime, "18:00");
    // An unknown program name gives a null pointer, not a default profile, so a caller with a name
    // it has not checked must test the result.
    EXPECT_EQ(buildProfile("nothing"), nullptr);
}

// Flattens each build's quick edits into two strings, one of keys and one of edits, so that a
// missing, extra or reordered entry shows up as a plain text difference.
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
        // Dereferences the lookup straight away, so each program in the table must name an
        // existing profile; a wrong name would crash here rather than fail an expectation.
        const BuildProfile& p = *buildProfile(c.program);
        // The print code is not always the branch code: deskbritain prints as "ENG" but has the
        // branch code "UK". In the other six builds the two are equal.
        EXPECT_EQ(p.printCode, c.printCode) << c.program;
        std::string keys, edits;
        // Both strings grow in the same pass, which keeps their positions paired.
        for (const auto& q : p.customerScreen.quickEdits) {
            keys += q.key;
            edits += q.edit;
        }
        EXPECT_EQ(keys, c.quickKeys) << c.program;
        EXPECT_EQ(edits, c.quickEdits) << c.program;
        // Only deskhome asks for the edit right here. This flag is separate from
        // editNeedsEditRight, which is also true for the four European branch builds.
        EXPECT_EQ(p.customerScreen.quickEditsNeedEditRight, c.needsEditRight) << c.program;
        EXPECT_EQ(p.customerScreen.headOfficeKeys, c.headOfficeKeys) << c.program;
    }
    // rfind with start position 0 can only match at index 0, so this tests that the help begins
    // with the text. What follows it is left open, unlike the deskpoland help below, which must
    // match in full.
    EXPECT_EQ(buildProfile("deskbritain")->customerScreen.searchHelp.rfind("COD-Cust.=F4", 0), 0u);
    EXPECT_EQ(buildProfile("deskpoland")->customerScreen.searchHelp, "F1 = help screen");
}

}  // namespace

// Checks the order settings of each build: counters, branch prices, production origins, carrier
// data, archive origins and the confirmation. An empty string is an expected value like any other
// here, so filling in a field that a build leaves empty fails the test.
TEST(DeskBuildProfile, OrdersDispatchAndDocuments) {
    // Most columns are plain strings in a row, so a value put one place too early still compiles.
    // When adding a column, extend every row at the same position.
    struct Case {
        const char* program;
        const char* counter;          // the article's open-order counter
        const char* firstPrice;       // branch price field and currency of list 1 and of the others
        const char* firstCurrency;
        const char* otherPrice;
        const char* otherCurrency;
        bool phoneKinds;
        const char* planOrder;        // production plan origins
        const char* planDepot;
        bool englishBack;
        const char* prefix;           // the carrier file's own postcode prefix and country
        const char* country;
        const char* protocol;         // deletion protocol and confirmation archive origins
        const char* archive;
        EnglishForm form;
        const char* question;
        bool mailToList;
    };
    // The two questions differ only in their trailing blanks, two here and one in the narrow text.
    // The comparison is exact, so an editor or formatter that trims blanks would break it.
    const char* wide = " Print Confirmation to  ";
    const char* narrow = " Print Confirmation to ";
    // List 1 has its own price field, and the other lists share a second one. deskpoland has PLN
    // on list 1 and EUR on the rest, deskczech the reverse pattern with EUR first and CZK after.
    // In deskusa both are USD but come from different fields. The production origins are distinct
    // across builds, so a new build must not reuse one of these numbers.
    const Case cases[] = {
        {"deskhome", "ANZ_BO_GER", "", "", "", "", false, "01", "02", false, "", "", "", "DE", EnglishForm::Branch,
         wide, false},
        {"deskexport", "ANZ_BO_EXP", "", "", "", "", false, "05", "", false, "", "", "XP", "XP", EnglishForm::Export,
         wide, false},
        {"deskpoland", "ANZ_BO_PL", "PLN_PL", "PLN", "EURO_GER", "EUR", false, "09", "10", true, "PL-", "PL", "PL", "PL",
         EnglishForm::Branch, wide, false},
        {"deskbenelux", "ANZ_BO_BE", "EURO_GER", "EUR", "EURO_GER", "EUR", false, "11", "12", true, "", "", "BN", "BN",
         EnglishForm::Branch, wide, false},
        {"deskbritain", "ANZ_BO_UK", "GBP_ENGL", "GBP", "EURO_GER", "EUR", false, "03", "04", false, "GB-", "GB", "UK",
         "UK", EnglishForm::Branch, narrow, true},
        {"deskczech", "ANZ_BO_CZ", "EURO_GER", "EUR", "KRO_TSCH", "CZK", true, "07", "08", false, "CZ-", "CZ", "CZ", "CZ",
         EnglishForm::Czech, narrow, true},
        {"deskusa", "", "USA_DLR", "USD", "USA_ENDKD", "USD", true, "", "", false, "", "", "US", "", EnglishForm::Usa,
         wide, false},
    };
    // Ties the table to the real number of profiles, so a new build cannot be added without a row
    // here. It stands before the loop because the loop only visits the rows and would not notice a
    // build that has none.
    ASSERT_EQ(std::size(cases), allBuildProfiles().size());
    for (const auto& c : cases) {
        const OrderProfile& o = buildProfile(c.program)->orders;
        // Adds the program name to every failure message in this pass of the loop, which is why
        // the expectations below do not append it themselves.
        SCOPED_TRACE(c.program);
        EXPECT_EQ(o.backorderCounter, c.counter);
        EXPECT_EQ(o.firstListPrice.field, c.firstPrice);
        EXPECT_EQ(o.firstListPrice.currency, c.firstCurrency);
        EXPECT_EQ(o.otherListPrice.field, c.otherPrice);
        EXPECT_EQ(o.otherListPrice.currency, c.otherCurrency);
        EXPECT_EQ(o.phoneOrderKinds, c.phoneKinds);
        EXPECT_EQ(o.productionOrderOrigin, c.planOrder);
        EXPECT_EQ(o.productionDepotOrigin, c.planDepot);
        EXPECT_EQ(o.productionEnglishBack, c.englishBack);
        // Prefix and country are filled together or not at all: "PL-" with "PL", "GB-" with "GB",
        // "CZ-" with "CZ", and both empty in the other four builds.
        EXPECT_EQ(o.ownPostcodePrefix, c.prefix);
        EXPECT_EQ(o.ownCountry, c.country);
        // The protocol and archive origins are separate settings even though five builds give them
        // the same value. deskhome has only the archive origin "DE", deskusa only the protocol
        // origin "US".
        EXPECT_EQ(o.protocolNation, c.protocol);
        EXPECT_EQ(o.archiveNation, c.archive);
        EXPECT_EQ(o.confirmationForm, c.form);
        EXPECT_EQ(o.confirmationQuestion, c.question);
        EXPECT_EQ(o.confirmationMailToList, c.mailToList);
    }
}

// Compares the customer screen's menu letters, filter form, name mark and behaviour flags, and for
// the builds with the branch filters also ties the menu to the search help.
TEST(DeskBuildProfile, CustomerScreenVariants) {
    // menuKeys is case-sensitive and in menu order: "sADUeLMz" mixes small and capital letters on
    // purpose of the comparison, so changing the case of one letter fails the test.
    struct Case {
        const char* program;
        std::string menuKeys;   // the hot letters of the menu line
        FilterForm filters;
        NameMark mark;
        bool displayColour, country, refuseBlocked, alert, workTable, checkView, editRight, targets, surcharge;
    };
    // The five builds with FilterForm::Branch share one menu, "SODTEB". deskusa differs from the
    // other four only in ordersCheckView and editNeedsEditRight, both false there.
    const Case cases[] = {
        {"deskhome", "sADUeLMz", FilterForm::Home, NameMark::FrenchDealer, false, false, true, false, false, true, true,
         false, false},
        {"deskexport", "SAUKeEz", FilterForm::Export, NameMark::DisplayColour, true, true, false, true, true, true, false,
         true, true},
        {"deskpoland", "SODTEB", FilterForm::Branch, NameMark::None, false, true, true, false, false, true, true, false,
         false},
        {"deskbenelux", "SODTEB", FilterForm::Branch, NameMark::None, false, true, true, false, false, true, true, false,
         false},
        {"deskbritain", "SODTEB", FilterForm::Branch, NameMark::None, false, true, true, false, false, true, true, false,
         false},
        {"deskczech", "SODTEB", FilterForm::Branch, NameMark::None, false, true, true, false, false, true, true, false,
         false},
        {"deskusa", "SODTEB", FilterForm::Branch, NameMark::None, false, true, true, false, false, false, false, false,
         false},
    };
    ASSERT_EQ(std::size(cases), allBuildProfiles().size());
    for (const auto& c : cases) {
        const CustomerScreenProfile& s = buildProfile(c.program)->customerScreen;
        SCOPED_TRACE(c.program);
        std::string keys;
        // Appends the letters in menu order, so the result checks the number of entries and their
        // sequence as well as the letters.
        for (const auto& item : s.menu) keys += item.hot;
        EXPECT_EQ(keys, c.menuKeys);
        EXPECT_EQ(s.filters, c.filters);
        EXPECT_EQ(s.nameMark, c.mark);
        // The colour flag and the name mark agree: deskexport is the one build with displayColour
        // set, and also the one marked NameMark::DisplayColour.
        EXPECT_EQ(s.displayColour, c.displayColour);
        EXPECT_EQ(s.countryInAddress, c.country);
        EXPECT_EQ(s.ordersRefuseBlocked, c.refuseBlocked);
        EXPECT_EQ(s.busyNoticeAsAlert, c.alert);
        EXPECT_EQ(s.orderWorkTable, c.workTable);
        EXPECT_EQ(s.ordersCheckView, c.checkView);
        EXPECT_EQ(s.editNeedsEditRight, c.editRight);
        EXPECT_EQ(s.f2StartsTargets, c.targets);
        EXPECT_EQ(s.f7SurchargeViewer, c.surcharge);
        // the help line of "Search" is the build's own
        ASSERT_FALSE(s.menu.empty());
        if (c.filters == FilterForm::Branch) {
            // Compares two fields of the same profile, not a field with the table. Changing
            // searchHelp without the first menu entry, or the other way round, fails here for the
            // branch-filter builds.
            EXPECT_EQ(s.menu.front().help, s.searchHelp);
        }
    }
}

// ==== the customer side and the print-program lists (one block) =============================================

TEST(DeskBuildProfile, CustomerSideAndPrintLists) {
    using T = PrintListProfile::Texts;
    using R = xq::common::UserRights;
    // market is a pointer to a member of UserRights: it names which field holds the seller for a
    // market, not a value. It is set exactly in the rows with ViewCheckForm::Market and null in
    // the others, so code that uses it must check for null first.
    struct Case {
        const char* program;
        MaskVariant mask;
        ViewCheckForm view;
        std::string R::*market;
        const char* lists;        // the currency of price lists 1 to 9
        const char* ownField;     // the price in the build's own currency
        const char* ownCurrency;
        TurnoverSource turnover;
        int headLines;
        bool groupInEuro, debitAlert;
        const char* tag;
        T texts;
        bool fixedTable, withDepot, emptyRefused;
    };
    // The position in the lists string is the price list number: in deskhome the seventh entry,
    // SFR, is list 7. The own price need not follow the lists, as deskusa has USD throughout but
    // EURO_GER in EUR as its own price.
    const Case cases[] = {
        {"deskhome", MaskVariant::Home, ViewCheckForm::Home, nullptr, "EUR EUR EUR EUR EUR EUR SFR EUR EUR", "EURO_GER",
         "EUR", TurnoverSource::Recompute, 3, false, false, "DE", T::Home, false, true, false},
        {"deskexport", MaskVariant::Export, ViewCheckForm::None, nullptr, "EUR EUR USD USD USD USD USD USD USD",
         "EURO_GER", "EUR", TurnoverSource::ExportLines, 4, true, true, "XP", T::Export, false, false, true},
        {"deskpoland", MaskVariant::Branch, ViewCheckForm::Market, &R::vkbnrPl, "PLN EUR EUR EUR EUR EUR EUR EUR EUR",
         "PLN_PL", "PLN", TurnoverSource::Stored, 4, false, false, "PL", T::English, true, true, false},
        {"deskbenelux", MaskVariant::Branch, ViewCheckForm::Market, &R::vkbnrBn, "EUR EUR EUR EUR EUR EUR EUR EUR EUR",
         "EURO_GER", "EUR", TurnoverSource::Stored, 3, false, false, "BN", T::English, true, true, false},
        {"deskbritain", MaskVariant::Branch, ViewCheckForm::Market, &R::vkbnrGb, "GBP EUR EUR EUR EUR EUR EUR EUR EUR",
         "GBP_ENGL", "GBP", TurnoverSource::Stored, 4, false, false, "EN", T::English, true, true, false},
        {"deskczech", MaskVariant::Branch, ViewCheckForm::Market, &R::vkbnrCz, "EUR CZK CZK CZK CZK CZK CZK CZK CZK",
         "KRO_TSCH", "CZK", TurnoverSource::Stored, 4, false, false, "CZ", T::English, true, true, false},
        {"deskusa", MaskVariant::Usa, ViewCheckForm::None, nullptr, "USD USD USD USD USD USD USD USD USD", "EURO_GER",
         "EUR", TurnoverSource::Stored, 4, false, false, "US", T::English, true, true, false},
    };
    ASSERT_EQ(std::size(cases), allBuildProfiles().size());
    for (const auto& c : cases) {
        const BuildProfile& p = *buildProfile(c.program);
        SCOPED_TRACE(c.program);
        const CustomerSideProfile& cs = p.customers;
        EXPECT_EQ(cs.mask, c.mask);
        EXPECT_EQ(cs.viewCheck, c.view);
        EXPECT_EQ(cs.marketSeller, c.market);
        std::string lists;
        // List numbers start at 1. The blank goes in front of every currency but the first, so
        // deskpoland gives "PLN EUR EUR" and so on, with no blank at either end.
        for (int n = 1; n <= 9; ++n) lists += (n > 1 ? " " : "") + cs.listCurrencies.of(n);
        EXPECT_EQ(lists, c.lists);
        EXPECT_EQ(cs.ownPrice.field, c.ownField);
        EXPECT_EQ(cs.ownPrice.currency, c.ownCurrency);
        EXPECT_EQ(cs.turnover, c.turnover);
        EXPECT_EQ(cs.turnoverHeadLines, c.headLines);
        EXPECT_EQ(cs.turnoverGroupInEuro, c.groupInEuro);
        EXPECT_EQ(cs.debitNoticeAsAlert, c.debitAlert);
        const PrintListProfile& l = p.printLists;
        // A code of its own, not to be swapped with the others: deskbritain has the line table tag
        // "EN", the print code "ENG" and the branch code "UK".
        EXPECT_EQ(l.lineTableTag, c.tag);
        EXPECT_EQ(l.texts, c.texts);
        EXPECT_EQ(l.backordersInOrderTable, c.fixedTable);
        EXPECT_EQ(l.backordersWithDepot, c.withDepot);
        EXPECT_EQ(l.emptyBackordersRefused, c.emptyRefused);
        // the branch and US builds' lists are those of their order prices
        if (!p.orders.firstListPrice.currency.empty()) {
            // The order prices know only list 1 and the rest, so lists 1 and 2 are enough here;
            // the string compared above has already fixed lists 3 to 9. For deskczech both sides
            // give EUR for list 1 and CZK for list 2. Builds with no order price currency,
            // deskhome and deskexport, skip this.
            EXPECT_EQ(cs.listCurrencies.of(1), p.orders.firstListPrice.currency);
            EXPECT_EQ(cs.listCurrencies.of(2), p.orders.otherListPrice.currency);
        }
    }
    // a list outside the ranges (none, or a stray number) has the usual currency
    EXPECT_EQ(buildProfile("deskhome")->customers.listCurrencies.of(0), "EUR");
    // Shows that the fallback is not list 1: deskczech has EUR on list 1, but list 0 gives CZK,
    // the currency of its lists 2 to 9.
    EXPECT_EQ(buildProfile("deskczech")->customers.listCurrencies.of(0), "CZK");
}

// ==== the customer modules, the desk's own lists and the order documents (one block) ==========================

TEST(DeskBuildProfile, ModulesOfTheBuilds) {
    // Covers contacts, addresses, deletion, the customer list and the backorder sets in one row
    // per build. The long runs of flags are filled by position, so count along the member order
    // before changing a value.
    struct Case {
        const char* program;
        bool contactsShort;
        const char* birthdayPattern;
        bool contactDeleteBounded;
        bool addressesEnglish;
        const char* saveLabel;
        int countryWidth;
        bool countryLookup, offerNew;
        bool ownDeleteList, openOrderTest, lockFirst, createNeedsRight;
        const char* previousYear;   // the turnover view's own previous-year table
        bool usTypes, warehouses, comparesConditions, soldOutSettings, twoDigitYears;
        DeskTexts listTexts;
        bool listPrinting, exportHits, depotOrders;
        const char* ownSet;
        const char* otherSets;   // joined by blanks
    };
    // Shared by the five builds with the English branch texts. deskexport has its own label, which
    // differs only in the capital letters of "(J/N)".
    const char* yn = "apply your entries? (y/n)";
    const Case cases[] = {
        {"deskhome", false, "dd.mm.yyyy", false, false, "Einträge übernehmen? (j/n)", 30, true, true, false, true,
         false, true, "posvorj2", false, false, true, false, false, DeskTexts::Home, true, false, true, "Ger",
         "Exp UK CZ PL BN"},
        {"deskexport", true, "dd.mm.yyyy", true, true, "apply your entries? (J/N)", 30, true, true, true, false, true,
         false, "", false, false, true, false, false, DeskTexts::Export, true, true, false, "Exp", "Ger"},
        {"deskpoland", false, "dd/mm/yy", true, true, yn, 0, true, true, false, true, true, true, "", false, true, false,
         false, true, DeskTexts::English, false, false, true, "Ger", "Ger Depot Exp"},
        {"deskbenelux", false, "dd/mm/yy", true, true, yn, 0, true, true, false, true, true, true, "", false, true, false,
         false, true, DeskTexts::English, false, false, true, "Ger", "Ger Depot Exp"},
        {"deskbritain", false, "dd/mm/yy", true, true, yn, 0, true, true, false, true, true, true, "", false, true, false,
         false, true, DeskTexts::English, false, false, true, "Ger", "Ger Depot Exp"},
        {"deskczech", false, "dd/mm/yy", true, true, yn, 0, true, true, false, true, true, true, "", false, true, false,
         false, true, DeskTexts::English, false, false, true, "Ger", "Ger Depot Exp"},
        {"deskusa", false, "dd/mm/yyyy", true, true, yn, 30, false, false, false, true, true, true, "", true, true, false,
         true, false, DeskTexts::English, false, false, true, "Ger", ""},
    };
    ASSERT_EQ(std::size(cases), allBuildProfiles().size());
    for (const auto& c : cases) {
        const ModuleProfile& m = buildProfile(c.program)->modules;
        SCOPED_TRACE(c.program);
        EXPECT_EQ(m.contactsShort, c.contactsShort);
        // Separate from the build's general date format: deskhome shows dates as dd.mm.yy but
        // birthdays with a four-digit year, and deskusa likewise has dd/mm/yyyy here against
        // dd/mm/yy there.
        EXPECT_EQ(m.contactBirthdayPattern, c.birthdayPattern);
        EXPECT_EQ(m.contactDeleteBounded, c.contactDeleteBounded);
        EXPECT_EQ(m.addressesEnglish, c.addressesEnglish);
        EXPECT_EQ(m.addressSaveLabel, c.saveLabel);
        EXPECT_EQ(m.addressCountryWidth, c.countryWidth);
        EXPECT_EQ(m.addressCountryLookup, c.countryLookup);
        EXPECT_EQ(m.addressOfferNew, c.offerNew);
        EXPECT_EQ(m.deletionOwnUserList, c.ownDeleteList);
        EXPECT_EQ(m.deletionOpenOrderTest, c.openOrderTest);
        EXPECT_EQ(m.deletionLockFirst, c.lockFirst);
        EXPECT_EQ(m.createNeedsEditRight, c.createNeedsRight);
        EXPECT_EQ(m.previousYearTable, c.previousYear);
        // Table and index come as a pair: both filled, as in deskhome, or both empty. The index
        // name itself is not compared, only whether there is one.
        EXPECT_EQ(m.previousYearIndex.empty(), m.previousYearTable.empty());
        EXPECT_EQ(m.usCustomerTypes, c.usTypes);
        EXPECT_EQ(m.warehouses, c.warehouses);
        EXPECT_EQ(m.comparesArticleOrderConditions, c.comparesConditions);
        EXPECT_EQ(m.soldOutRecipientsFromSettings, c.soldOutSettings);
        // Follows the birthday pattern: true exactly in the four builds whose pattern ends in a
        // two-digit year. Change the two together.
        EXPECT_EQ(m.twoDigitBirthYears, c.twoDigitYears);
        EXPECT_EQ(m.customerListTexts, c.listTexts);
        EXPECT_EQ(m.customerListPrinting, c.listPrinting);
        EXPECT_EQ(m.exportHitList, c.exportHits);
        EXPECT_EQ(m.depotOrders, c.depotOrders);
        EXPECT_EQ(m.backorderOwnSet, c.ownSet);
        std::string sets;
        // The blank is added only once something is in the string, so a build with no other sets,
        // deskusa, gives an empty string. Set names must not contain blanks, or two different
        // lists could join to the same text.
        for (const auto& s : m.backorderOtherSets) sets += (sets.empty() ? "" : " ") + s;
        EXPECT_EQ(sets, c.otherSets);
    }
}

// Checks how each build prints and mails its order documents: texts, the question about the route
// with its buttons, the recipients and the sender.
TEST(DeskBuildProfile, OrderDocumentsOfTheBuilds) {
    // The buttons are joined by "|" because a label can hold a slash: deskhome's "Email/Fax" is
    // one button, so that build has two buttons where the English builds have four.
    struct Case {
        const char* program;
        DeskTexts texts;
        const char* datePattern;
        bool german;
        const char* buttons;   // the route question's buttons, joined by "|"
        bool charges, contacts, printDevice;
        const char* workshop;
        bool closedLines;
        MailSender sender;
        bool html, openOrdersMail;
    };
    const char* english = "Printer|Email|Fax|Cancel";
    const Case cases[] = {
        {"deskhome", DeskTexts::Home, "dd.mm.yy", true, "Drucker|Email/Fax", true, false, false, "WS", true,
         MailSender::Desk, true, true},
        {"deskexport", DeskTexts::Export, "", false, "Drucker|Email|Fax|gar nicht", false, true, true, "", false,
         MailSender::User, false, false},
        {"deskpoland", DeskTexts::English, "", false, english, false, false, false, "", false, MailSender::None, false,
         true},
        {"deskbenelux", DeskTexts::English, "", false, english, false, false, false, "", false, MailSender::None, false,
         true},
        {"deskbritain", DeskTexts::English, "", false, english, false, false, false, "", false, MailSender::None, false,
         true},
        {"deskczech", DeskTexts::English, "", false, english, false, false, false, "", false, MailSender::None, false,
         true},
        {"deskusa", DeskTexts::English, "", false, english, false, false, false, "", false, MailSender::None, false, true},
    };
    ASSERT_EQ(std::size(cases), allBuildProfiles().size());
    for (const auto& c : cases) {
        const BuildProfile& p = *buildProfile(c.program);
        const DocumentProfile& doc = p.documents;
        SCOPED_TRACE(c.program);
        EXPECT_EQ(doc.texts, c.texts);
        EXPECT_EQ(doc.datePattern, c.datePattern);
        // The confirmation's language is not that of the desk's question: deskexport expects false
        // here but still asks the German route question checked below.
        EXPECT_EQ(doc.germanConfirmation, c.german);
        std::string buttons;
        for (const auto& b : doc.routeButtons) buttons += (buttons.empty() ? "" : "|") + b;
        EXPECT_EQ(buttons, c.buttons);
        // the German question, or the build's English one over a blank line
        ASSERT_EQ(doc.routeQuestion.size(), 2u);
        // The English builds take over the order profile's question, trailing blanks included, so
        // deskbritain and deskczech keep one blank and the other three keep two.
        if (c.texts == DeskTexts::English) {
            EXPECT_EQ(doc.routeQuestion[0], p.orders.confirmationQuestion);
            EXPECT_EQ(doc.routeQuestion[1], " ");
        } else {
            EXPECT_EQ(doc.routeQuestion[0], " Bestätigung  ");
            EXPECT_EQ(doc.routeQuestion[1], " ausgeben auf ");
        }
        EXPECT_EQ(doc.confirmationCharges, c.charges);
        EXPECT_EQ(doc.contactRecipients, c.contacts);
        EXPECT_EQ(doc.printDeviceJobs, c.printDevice);
        EXPECT_EQ(doc.workshopArchiveNation, c.workshop);
        EXPECT_EQ(doc.closedJobLines, c.closedLines);
        // The sender goes with the HTML body only in deskhome. deskexport sends as the user
        // without HTML, and the English builds name no sender yet still have openOrdersMail set.
        EXPECT_EQ(doc.sender, c.sender);
        EXPECT_EQ(doc.htmlMailBody, c.html);
        EXPECT_EQ(doc.openOrdersMail, c.openOrdersMail);
    }
}

// ==== order entry, order screen, production and dispatch; the article screen ==================================

TEST(DeskBuildProfile, OrderEntryOfTheBuilds) {
    using DT = OrderProfile::DepotText;
    // kinds is an ordered list of codes, so moving an order kind within a build's profile fails
    // the test even when the set of codes stays the same.
    struct Case {
        const char* program;
        const char* kinds;   // the codes of the order kinds, joined by blanks
        const char* depot;
        const char* promotion;
        const char* seller;
        bool swiss, byPosition, fromConditions;
        DT depotText;
        bool endorsements, usCode, quantityChecks, offMultiples, group888, saveChecks, stamps;
        const char* mainAddress;
    };
    const char* branchKinds = "EML FAX FOC SPC DIS ERS RAB VIS NOS";
    // Not just the branch list with TEL in front: DIS comes before SPC here and after it above,
    // FFO is added, and NOS is missing.
    const char* phoneKinds = "TEL EML FAX FOC FFO DIS SPC ERS RAB VIS";
    // Must be a named string that lives as long as cases, because the deskczech row stores only
    // the pointer from c_str(). A temporary in its place would leave that pointer dangling.
    const std::string czKinds = std::string(phoneKinds) + " NOS";
    const Case cases[] = {
        {"deskhome", "TEL DIG SCH DIS AKT ERS DEP RAB FFM END NOS", "DEP", "AKT", "00", true, true, false, DT::German,
         false, false, true, true, true, true, true, "an Hauptadresse"},
        {"deskexport", "EML FAX FFM ERS VIS", "DEP", "AKT", "10", false, true, true, DT::German, true, true, true, true,
         true, true, true, "on main address"},
        {"deskpoland", branchKinds, "FOC", "SPC", "00", false, false, false, DT::English, false, false, true, false,
         true, true, true, "to main address"},
        {"deskbenelux", branchKinds, "FOC", "SPC", "00", false, false, false, DT::English, false, false, true, false,
         true, true, true, "to main address"},
        {"deskbritain", branchKinds, "FOC", "SPC", "00", false, false, false, DT::English, false, false, true, false,
         true, true, true, "to main address"},
        {"deskczech", czKinds.c_str(), "FOC", "SPC", "00", false, false, false, DT::English, false, false, true, false,
         true, true, true, "to main address"},
        {"deskusa", phoneKinds, "FOC", "SPC", "00", false, false, false, DT::None, false, false, false, false, false,
         false, false, "to main address"},
    };
    ASSERT_EQ(std::size(cases), allBuildProfiles().size());
    for (const auto& c : cases) {
        const OrderProfile& o = buildProfile(c.program)->orders;
        SCOPED_TRACE(c.program);
        std::string kinds;
        for (const auto& k : o.kinds) kinds += (kinds.empty() ? "" : " ") + k.code;
        EXPECT_EQ(kinds, c.kinds);
        // Works in both directions: DIG must have no label, and every other kind must have one. A
        // new kind added without a label fails here with its code in the message.
        for (const auto& k : o.kinds) EXPECT_EQ(k.label.empty(), k.code == "DIG") << k.code;
        // The depot and promotion codes need not be among the kinds offered: deskexport expects
        // DEP and AKT although its list is "EML FAX FFM ERS VIS".
        EXPECT_EQ(o.depotKind, c.depot);
        EXPECT_EQ(o.promotionKind, c.promotion);
        EXPECT_EQ(o.defaultSeller, c.seller);
        EXPECT_EQ(o.swissCustomers, c.swiss);
        EXPECT_EQ(o.pricesByListPosition, c.byPosition);
        EXPECT_EQ(o.pricesFromConditions, c.fromConditions);
        EXPECT_EQ(o.depotText, c.depotText);
        EXPECT_EQ(o.endorsements, c.endorsements);
        EXPECT_EQ(o.usArticleCodeEntry, c.usCode);
        EXPECT_EQ(o.entryQuantityChecks, c.quantityChecks);
        EXPECT_EQ(o.offMultipleExceptions, c.offMultiples);
        EXPECT_EQ(o.internalGroupRefused, c.group888);
        EXPECT_EQ(o.saveChecks, c.saveChecks);
        EXPECT_EQ(o.stampsLines, c.stamps);
        EXPECT_EQ(o.mainAddressText, c.mainAddress);
        // the internal customers are the same in every build
        EXPECT_TRUE(o.isInternal("900001") && o.isInternal("900002") && o.isInternal("900004"));
        // 900003 lies between internal numbers, so a range test in isInternal would fail here. An
        // empty number is not internal either, and neither is 900009, the free-of-charge customer.
        EXPECT_FALSE(o.isInternal("900009") || o.isInternal("900003") || o.isInternal(""));
        EXPECT_EQ(o.freeOfChargeCustomer, "900009");
        // This customer has two roles: 900004 is VAT-free and also one of the internal customers
        // accepted above.
        EXPECT_EQ(o.vatFreeCustomer, "900004");
    }
}

// Gathers settings that are spread over several parts of the profile: the order screen, orders,
// customers, print lists, modules and the stock journal. A failure here may therefore belong to a
// different part than its neighbours.
TEST(DeskBuildProfile, OrderScreenProductionAndDispatchOfTheBuilds) {
    struct Case {
        const char* program;
        bool listCurrency, chainItems, everyoneDeletes, productionStatus, markingChecks, itemsQuestion;
        const char* protocolSeller;
        const char* sellerNation;
        bool onlyUnfinished, withoutBelt, informationLines, carrierFile, twoAddressLines;
        bool documentList, overviewList, conditionsList, usArticles;
        StockJournal journal;
    };
    // Only shortens the rows: the five builds other than deskhome and deskexport share this
    // journal form.
    const auto per = StockJournal::PerRecordProgram;
    const Case cases[] = {
        {"deskhome", false, false, false, true, true, false, "", "", false, false, true, true, false, true, true, false, false,
         StockJournal::Home},
        {"deskexport", false, true, true, true, true, false, "11", "BG", true, true, false, true, false, false, false, true,
         false, StockJournal::Export},
        {"deskpoland", true, false, false, true, true, false, "", "", false, false, false, true, true, false, true, false, false,
         per},
        {"deskbenelux", true, false, false, true, true, false, "", "", false, false, false, true, true, false, true, false,
         false, per},
        {"deskbritain", true, false, false, true, true, false, "", "", false, false, false, true, true, false, true, false,
         false, per},
        {"deskczech", true, false, false, true, true, false, "", "", false, false, false, true, true, false, true, false, false,
         per},
        {"deskusa", true, false, false, false, false, true, "", "", false, false, false, false, true, false, true, false, true,
         per},
    };
    ASSERT_EQ(std::size(cases), allBuildProfiles().size());
    for (const auto& c : cases) {
        const BuildProfile& p = *buildProfile(c.program);
        const OrderProfile& o = p.orders;
        SCOPED_TRACE(c.program);
        EXPECT_EQ(p.orderScreen.totalInListCurrency, c.listCurrency);
        EXPECT_EQ(p.orderScreen.chainSalesItems, c.chainItems);
        EXPECT_EQ(o.everyoneDeletesLines, c.everyoneDeletes);
        EXPECT_EQ(o.productionStatus, c.productionStatus);
        EXPECT_EQ(o.markingChecks, c.markingChecks);
        // The opposite of the two checks before it in each row: deskusa asks the stock question
        // and has neither production status nor marking checks, while the other builds have both
        // and do not ask.
        EXPECT_EQ(o.itemsStockQuestion, c.itemsQuestion);
        // Seller and seller nation are filled together, in deskexport as "11" and "BG", and are
        // both empty elsewhere.
        EXPECT_EQ(o.protocolSeller, c.protocolSeller);
        EXPECT_EQ(o.protocolSellerNation, c.sellerNation);
        EXPECT_EQ(o.productionOnlyUnfinished, c.onlyUnfinished);
        EXPECT_EQ(o.defectsWithoutBelt, c.withoutBelt);
        EXPECT_EQ(o.complaintInformationLines, c.informationLines);
        // An empty postcode prefix does not mean there is no carrier file: deskhome has the file
        // but no prefix, and only deskusa has neither.
        EXPECT_EQ(o.carrierFile, c.carrierFile);
        EXPECT_EQ(p.customers.twoAddressLines, c.twoAddressLines);
        EXPECT_EQ(p.printLists.orderDocumentList, c.documentList);
        EXPECT_EQ(p.printLists.orderOverviewList, c.overviewList);
        EXPECT_EQ(p.printLists.conditionsList, c.conditionsList);
        EXPECT_EQ(p.modules.usArticleScreens, c.usArticles);
        EXPECT_EQ(p.stockJournal, c.journal);
    }
}

// Covers two builds only, so unlike the tests above it does not compare the table's size with the
// number of profiles.
TEST(DeskBuildProfile, ArticleScreenOfTheHomeAndExportBuilds) {
    struct Case {
        const char* program;
        const char* mode;
        bool exportOwn, isn, priceKey, exportSupplier, hyphenated, singular;
    };
    // The two rows are exact opposites in every flag, so mixing up the two profiles fails on each
    // expectation below.
    const Case cases[] = {
        {"deskhome", "DE", false, false, true, false, false, false},
        {"deskexport", "XP", true, true, false, true, true, true},
    };
    for (const auto& c : cases) {
        const ArticleProfile& a = buildProfile(c.program)->articles;
        SCOPED_TRACE(c.program);
        EXPECT_EQ(a.mode, c.mode);
        EXPECT_EQ(a.exportOwnOrders, c.exportOwn);
        // The table's isn column is compared with usCodeSearch; the names differ, but it is the
        // same setting.
        EXPECT_EQ(a.usCodeSearch, c.isn);
        EXPECT_EQ(a.priceCalculationKey, c.priceKey);
        EXPECT_EQ(a.exportSupplierOrders, c.exportSupplier);
        EXPECT_EQ(a.hyphenatedGroupTexts, c.hyphenated);
        EXPECT_EQ(a.singularGroupHint, c.singular);
    }
}
