/*
 * Checks the charge tables and the look-ups in the users and article tables, including what
 * happens when a code or a field is missing. The charge tests call the functions directly with
 * literal values. The others build an order desk with a few records, put the table into a
 * different order first and compare order and record afterwards, which shows that a look-up leaves
 * no trace. The last test takes one field away at a time and expects the read to stop with its
 * name.
 */
#include "console/lists/orderdocs/doc_lookups.h"

#include <gtest/gtest.h>

#include "common/fields_testsupport.h"
#include "common/orders.h"
#include "console/lists/orderdocs/doc_data.h"
#include "console/orders/orders_testsupport.h"

namespace xq::lists {
namespace {

using orders::testing::addRecord;
using orders::testing::OrderDesk;

TEST(DocLookups, CarbonNeutralSurcharge) {
    // The expected value is a whole CarbonSurcharge, so a group without a surcharge is also
    // checked for a zero quantity and an empty origin.
    struct Case {
        const char* group;
        double qty;
        const char* nation;
        CarbonSurcharge want;
    };
    // The rows cover the prices for AT, CH and other countries, a country with a trailing blank,
    // an empty country, and groups that are unknown or merely resemble a listed code. For 124 and
    // CH the total is 2 x 3.0 = 6.0.
    const Case cases[] = {
        {"028", 3, "AT", {3, 5.5, 16.5, "DE"}},
        {"124", 2, "CH ", {2, 3.0, 6.0, "CN"}},
        {"999", 4, "DE", {0, 0, 0, ""}},
        {"001", 1, "CH", {1, 6.6, 6.6, "DE"}},
        {"089", 2, "CH", {2, 4.8, 9.6, "DE"}},
        {"078", 5, "FR", {5, 4.0, 20.0, "DE"}},
        {"002", 1, "", {1, 2.5, 2.5, "CN"}},
        {" 45", 1, "DE", {0, 0, 0, ""}},    // a group is one of the codes exactly, not a part of one
        {"01", 1, "DE", {0, 0, 0, ""}},
        {"28,", 1, "DE", {0, 0, 0, ""}},
        {"", 1, "DE", {0, 0, 0, ""}},
    };
    for (const auto& c : cases) {
        CarbonSurcharge s = ACARBONNEUTRAL(c.group, c.qty, c.nation);
        // The unit prices are binary fractions, so the amounts are compared with the tolerance of
        // doubles. The group is printed to tell which row failed.
        EXPECT_DOUBLE_EQ(s.quantity, c.want.quantity) << c.group;
        EXPECT_DOUBLE_EQ(s.unit, c.want.unit) << c.group;
        EXPECT_DOUBLE_EQ(s.total, c.want.total) << c.group;
        EXPECT_EQ(s.origin, c.want.origin) << c.group;
    }
    EXPECT_EQ(originLabel("DE"), "( DE )");
    EXPECT_EQ(originLabel("CN"), "( CN / KR )");
}

TEST(DocLookups, InvoiceCharges) {
    EXPECT_DOUBLE_EQ(AINVOICEPRICES("CH").invoice, 45.0);
    EXPECT_DOUBLE_EQ(AINVOICEPRICES("CH").shipping, 0.4);
    EXPECT_DOUBLE_EQ(AINVOICEPRICES("FR").invoice, 9.5);
    // AT has a surcharge price of its own but no invoice charge of its own, so it pays the general
    // 9.5.
    EXPECT_DOUBLE_EQ(AINVOICEPRICES("AT ").invoice, 9.5);
    EXPECT_DOUBLE_EQ(AINVOICEPRICES("").shipping, 0.4);
}

TEST(DocLookups, SellerNames) {
    OrderDesk od("deskhome", {}, {"ABC", "11"});
    xbase::Table& sec = od.area("SEC");
    // This record is the target of the look-up for 00, which is turned into 01 before the seek.
    addRecord(sec, {{"USR_NAME", "01"}, {"FULLNAME", "Haus Konto"}});
    addRecord(sec, {{"USR_NAME", "VKA"}, {"FULLNAME", "Karin Vogel"}, {"FEMALE", "J"}});
    addRecord(sec, {{"USR_NAME", "LAG"}, {"FULLNAME", "Lars Lager"}});
    // The table is put into an order other than the one GETBEARB seeks in. Had it been in that
    // order already, a look-up that failed to restore it would pass unnoticed.
    sec.setOrder(common::orders::SEC_SELLER);
    sec.goTop();
    uint32_t rec = sec.recno();
    Desk& d = od.d();
    EXPECT_EQ(GETBEARB(d, "VKA", false, true), "e Karin Vogel");
    EXPECT_EQ(GETBEARB(d, "LAG", false, true), " Lars Lager");
    EXPECT_EQ(GETBEARB(d, "VKA", false, false), "Karin Vogel");
    // The short name is the USR_NAME field itself, so here it equals the code looked up.
    EXPECT_EQ(GETBEARB(d, "VKA", true, false), "VKA");
    EXPECT_EQ(GETBEARB(d, "00", false, false), "Haus Konto");
    EXPECT_EQ(GETBEARB(d, "ZZZ", false, true), "ABC");   // the working user's code
    // Order 2 is the seller order set above. Six look-ups have run since, among them one that
    // found nothing.
    EXPECT_EQ(sec.order(), 2);
    EXPECT_EQ(sec.recno(), rec);
}

TEST(DocLookups, ArticleTexts) {
    // One German and one English build, because the text for a missing article depends on the
    // build.
    for (const char* program : {"deskhome", "deskbritain"}) {
        OrderDesk od(program);
        od.addArticle({{"ARTCODE", "GIT-100"}, {"BEZ", "<b>Gitarre & Koffer"}, {"ZUSTEXT", "mit Gurt"}});
        // This article has no ZUSTEXT, which must come back as an empty string and not as the text
        // for a missing article.
        od.addArticle({{"ARTCODE", "GIT-200"}, {"BEZ", "Bass"}});
        xbase::Table& art = od.area("ART");
        art.setOrder(common::orders::NATURAL);
        art.goTop();
        Desk& d = od.d();
        EXPECT_EQ(CGETARTBEZ(d, "GIT-100"), "<b>Gitarre & Koffer");
        EXPECT_EQ(CGETZUSTEXT(d, "GIT-100"), "mit Gurt");
        EXPECT_EQ(CGETZUSTEXT(d, "GIT-200"), "");
        bool english = std::string(program) != "deskhome";
        // GIT-1 is the beginning of both stored codes, so it shows that a partial match is not
        // accepted. ZZZ sorts behind both of them.
        EXPECT_EQ(CGETARTBEZ(d, "GIT-1"), english ? "Article GIT-1 not found" : "Artikel GIT-1 nicht gefunden");
        EXPECT_EQ(CGETARTBEZ(d, "ZZZ"), english ? "Article ZZZ not found" : "Artikel ZZZ nicht gefunden");
        // Zero is the natural order and 1 the record goTop reached, both as they were before the
        // look-ups.
        EXPECT_EQ(art.order(), 0);
        EXPECT_EQ(art.recno(), 1u);
    }
}

// A users, article, order-line or customer table without a field the documents read stops them with
// table and field named.
TEST(DocLookups, ATableWithoutAFieldTheDocumentsReadIsNamed) {
    // Names the function under test, so that one loop can run five different reads.
    enum Read { Seller, AddedText, Line, Customer, UserMail };
    struct Case {
        const char* alias;
        const char* field;
        Read read;
    };
    // Each entry pairs a table and the field taken from it with a read that needs that field.
    const Case cases[] = {{"SEC", "FEMALE", Seller},  {"ART", "ZUSTEXT", AddedText}, {"AUF", "GSART", Line},
                          {"KD", "TELEFAX", Customer}, {"SEC", "EMAIL", UserMail}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        OrderDesk od("deskhome", {}, {"ABC", "11"});
        // These records fill FEMALE and ZUSTEXT, so they have to be written before the field is
        // taken away. No order line or customer is added: those two reads must fail while
        // resolving their fields, before they look for a record.
        addRecord(od.area("SEC"), {{"USR_NAME", "VKA"}, {"FULLNAME", "Karin Vogel"}, {"FEMALE", "J"}});
        od.addArticle({{"ARTCODE", "GIT-100"}, {"BEZ", "Gitarre"}, {"ZUSTEXT", "mit Gurt"}});
        // The object is declared after the desk, so it is destroyed first at the end of each
        // round, while the session it was given still exists.
        common::testing::TableWithout lacking(od.d().session, c.alias, c.field);
        Desk& d = od.d();
        common::testing::expectUnknownField(
            [&] {
                switch (c.read) {
                    case Seller: GETBEARB(d, "VKA", false, true); break;
                    case AddedText: CGETZUSTEXT(d, "GIT-100"); break;
                    case Line: readOrderLine(d, "A0001"); break;
                    case Customer: readCustomer(d); break;
                    case UserMail: userField(d, "EMAIL"); break;
                }
            },
            c.alias, c.field);
    }
}

}  // namespace
}  // namespace xq::lists
