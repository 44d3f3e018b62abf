#include "console/orders/export_entry.h"

#include <gtest/gtest.h>

#include "common/catalogue.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/orders/endorsers.h"
#include "console/orders/order_entry.h"
#include "console/orders/order_lines.h"
#include "console/orders/orders_testsupport.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace {

using testing::OrderDesk;
using testing::setFields;
namespace key = tui::key;

std::vector<int> typed(std::string_view text) {
    std::vector<int> out;
    for (unsigned char c : text) out.push_back(c);
    return out;
}

// An export desk with the customer 600001 (surcharge 1.8 on group 005), the instrument XG-100
// (landed cost 100 USD, freight 10 %, duty 5 %), the salesperson 10 and the endorser "Zappa".
struct ExportEntry : ::testing::Test {
    OrderDesk od{"deskexport", {}, {"ABC", "10"}};
    OrderVisit v;
    void SetUp() override {
        common::Place place{od.data(), &od.d().paths};
        for (const char* name : {"endorser", "endoband", "endorcom"}) {
            const common::TableDef* def = od.d().profile.catalogue.find(name);
            common::createTable(common::tableFile(place, *def), *common::tableLayout(def->layoutName()));
        }
        od.addCustomer({{"KDNR", "600001"}, {"NAME1", "Music Export Ltd"}, {"ORT", "Austin"}, {"PREISLISTE", "3"},
                        {"EMAIL", "orders@example.com"}});
        od.addArticle({{"ARTCODE", "XG-100"}, {"ARTGRP", "005"}, {"AKTBESTAND", "50"}, {"IMPPREISLW", "100"},
                       {"IMPCURR", "USD"}, {"FRACHTANTL", "10"}, {"ZOLLANTEIL", "5"}});
        testing::addRecord(od.area("ASG"), {{"KDNR", "600001"}, {"ARTGRP", "005"}, {"AUFSCHLAG", "1.8"}});
        {
            EndorserFiles files(od.d());
            EndorserEntry e;
            e.name = "Zappa";
            e.adresse1 = "1 Main St";
            e.plz = "90001";
            e.ort = "Los Angeles";
            e.band1 = "Mothers";
            ASSERT_TRUE(saveEndorser(files.ed(), files.eb(), files.ec(), e, "600001"));
        }
        od.selectCustomer("600001");
        resetVisit(od.d(), v);
        v.kdnr = "600001";
    }
    // The keys of a pass up to the delivery date, with `f9` pressed in the quantity field.
    std::vector<int> pass(bool f9, bool endorse) {
        std::vector<int> keys;
        auto add = [&](std::vector<int> k) { keys.insert(keys.end(), k.begin(), k.end()); };
        add(typed("XG"));
        add({key::kEnter});               // take the article
        add({key::kEnter});               // "Position übernehmen ?" ja
        add({key::kRight, key::kEnter});  // "Prices in" USD
        add({key::kEnter});               // order date
        add({key::kEnter});               // kind from the list
        add({key::kEnter, key::kEnter});  // salesperson (10), commission
        add(typed("Mr Buyer"));
        add({key::kEnter, key::kEnter});  // buyer, main address
        if (f9) add({key::kF9, key::kEnter});   // " ja "
        add({key::kEnter});               // quantity 1
        add({key::kEnter, key::kEnter, key::kEnter});   // delivery date, terms 1 and 2
        add({key::kEnter, key::kEnter});  // cash discount and its question
        add({key::kEnter});               // customer's order number
        if (endorse) add({'J', key::kEnter, 's'});
        else add({key::kEnter, key::kEnter});   // endorsement N, text question "nein"
        add({key::kEnter});               // "Auftrag speichern ?" ja
        return keys;
    }
};

TEST_F(ExportEntry, AnEndorsedInstrumentLineIsPricedWatchedAndNamesItsEndorser) {
    od.screen.keyboard(pass(true, true));
    bool waited = od.runUntilWaiting([&] { AUFNEU(od.d(), v); });
    ASSERT_FALSE(waited) << od.text();
    xbase::Table& auf = od.area("AUF");
    LineFields f(auf);
    auf.setOrder(common::orders::AUF_ORDER_NO);
    auf.goTop();
    ASSERT_FALSE(auf.eof()) << od.text();
    EXPECT_NEAR(auf.num(f.GESAMT), 207.90, 1e-9);
    EXPECT_EQ(xq::trim(auf.str(f.CURR)), "USD");
    EXPECT_EQ(xq::trim(auf.str(f.VKNR)), "10");
    EXPECT_EQ(auf.date(f.LFTERMIN), productionSetsDate());
    EXPECT_EQ(auf.str(auf.field("ENDOID")), "00000000001");
    std::string nr = auf.str(f.AUF_NR);
    EXPECT_EQ(xq::trim(CGETAUFTXT(od.d(), "600001", nr)), "ED:Zappa, Mothers");
    EXPECT_EQ(od.articleNum("XG-100", "ANZ_BO_EXP"), 1);

    const common::TableDef* def = od.d().profile.catalogue.find("prodterm");
    xbase::Table& pt = common::openTable(od.d().session, {od.data(), &od.d().paths}, *def);
    pt.setOrder(common::orders::PRODTERM_ORDER_NO);
    ASSERT_TRUE(pt.seek(xq::Value(nr), false));
    EXPECT_EQ(xq::trim(pt.str(pt.field("KDNR"))), "600001");
    EXPECT_EQ(pt.num(pt.field("AUF_ALIAS")), 5);
    EXPECT_EQ(pt.num(pt.field("QTY")), 1);
    EXPECT_EQ(xq::trim(pt.str(pt.field("VK_MEMBER"))), "10-Anna Beispiel");
    EXPECT_EQ(xq::trim(pt.str(pt.field("KD_ORT"))), "Austin");
}

TEST_F(ExportEntry, WithoutEndorsementOrF9TheLineIsPlain) {
    od.screen.keyboard(pass(false, false));
    bool waited = od.runUntilWaiting([&] { AUFNEU(od.d(), v); });
    ASSERT_FALSE(waited) << od.text();
    xbase::Table& auf = od.area("AUF");
    LineFields f(auf);
    auf.goTop();
    ASSERT_FALSE(auf.eof()) << od.text();
    EXPECT_EQ(auf.date(f.LFTERMIN), od.d().today);
    EXPECT_EQ(xq::trim(auf.str(auf.field("ENDOID"))), "");
    EXPECT_FALSE(std::filesystem::exists(od.data() / "prodterm.dbf") &&
                 [&] {
                     const common::TableDef* def = od.d().profile.catalogue.find("prodterm");
                     xbase::Table& pt = common::openTable(od.d().session, {od.data(), &od.d().paths}, *def);
                     pt.goTop();
                     return !pt.eof();
                 }());
}

// The second pass of customers in the USA and Canada searches the US article code, shows both
// codes, and refuses an article locked for export sale with its message; the search goes on.
TEST_F(ExportEntry, TheIsnPassSearchesTheUsCodeAndRefusesArticlesLockedForExport) {
    setFields(od.area("ART"), {{"ARTCODE_US", "A100"}});   // XG-100
    od.addArticle({{"ARTCODE", "ZZ-LOCKED"}, {"ARTGRP", "005"}, {"ARTCODE_US", "A050"}, {"VKLOCKEXP", "J"}});
    od.addArticle({{"ARTCODE", "NO-US"}, {"ARTGRP", "005"}});
    std::vector<int> search = typed("A0");
    search.push_back(key::kEnter);
    od.screen.keyboard(search);
    bool waited = od.runUntilWaiting([&] { AUFNEU_ISN(od.d(), v); });
    ASSERT_TRUE(waited);
    std::string screen = od.text();
    EXPECT_NE(screen.find("bitte Auftrag ausfüllen  ( ISN )"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Dieser Artikel ist für den Export-Verkauf gesperrt!"), std::string::npos) << screen;
    EXPECT_NE(screen.find("ZZ-LOCKED"), std::string::npos) << screen;   // the article code beside the US code

    // After the message, Down takes the next US code; the pass writes its line as the first pass does.
    std::vector<int> keys = typed("A0");
    keys.push_back(key::kEnter);
    keys.push_back(key::kEnter);   // the message
    keys.push_back(key::kDown);
    std::vector<int> rest = pass(false, false);
    rest.erase(rest.begin(), rest.begin() + 2);   // the typed "XG"
    keys.insert(keys.end(), rest.begin(), rest.end());
    od.screen.keyboard(keys);
    waited = od.runUntilWaiting([&] { AUFNEU_ISN(od.d(), v); });
    ASSERT_FALSE(waited) << od.text();
    xbase::Table& auf = od.area("AUF");
    LineFields f(auf);
    auf.goTop();
    ASSERT_FALSE(auf.eof());
    EXPECT_EQ(xq::trim(auf.str(f.ARTNR)), "XG-100");
    EXPECT_NEAR(auf.num(f.GESAMT), 207.90, 1e-9);
    auf.skip();
    EXPECT_TRUE(auf.eof());
}

// The export mask's own captions, with the salesperson and the commission under theirs.
TEST_F(ExportEntry, TheMaskShowsTheExportCaptionsWithTheFieldsUnderThem) {
    std::vector<int> keys = pass(false, false);
    keys.resize(8);   // up to the commission field
    od.screen.keyboard(keys);
    ASSERT_TRUE(od.runUntilWaiting([&] { AUFNEU(od.d(), v); }));
    std::string screen = od.text();
    std::vector<std::string> rows;
    for (size_t at = 0, next; at <= screen.size(); at = next + 1) {
        next = screen.find('\n', at);
        if (next == std::string::npos) next = screen.size();
        rows.push_back(screen.substr(at, next - at));
    }
    auto row = [&](std::string_view caption) {
        for (const auto& r : rows)
            if (r.find(caption) != std::string::npos) return r;
        ADD_FAILURE() << caption << "\n" << screen;
        return std::string();
    };
    // The fields stand in the captions' gaps: "Auftrag-Nr. 00000  vom 15.01.24    Auf-Art EML ...".
    std::string head = row("Auftrag-Nr. 00000  vom ");
    EXPECT_NE(head.find("    Auf-Art EML    VkNr. 10    Provision J"), std::string::npos) << head;
    EXPECT_NE(row("Z-Ziele    0    0    0          Skonto % 0"), "");
    EXPECT_NE(row("shipment :").find("on main address"), std::string::npos);
    row("Menge  MBox    brutto GsA   Rabatt  Marg.Rab        netto        gesamt");
    row("Auftrags-Nr. des Kunden");
}

// The production-date record's fields are resolved before its append: a table lacking one (or a
// customer table lacking the name or town) gets no blank record, and the caller is told "no".
TEST(ExportEntryRules, AProductionDateTableLackingAFieldGetsNoRecord) {
    const std::pair<const char*, const char*> cases[] = {{"prodterm", "QTY"}, {"prodterm", "KD_ORT"}, {"KD", "ORT"}};
    for (auto [table, field] : cases) {
        SCOPED_TRACE(std::string(table) + " " + field);
        OrderDesk od("deskexport");
        const common::TableDef* def = od.d().profile.catalogue.find("prodterm");
        ASSERT_NE(def, nullptr);
        auto file = common::tableFile({od.data(), &od.d().paths}, *def);
        if (table == std::string("KD")) od.dropField("KD", field);
        else common::testing::createTableWithout(file.parent_path(), def->table, field);
        od.addCustomer({{"KDNR", "600001"}});
        od.selectCustomer("600001");
        ProdTermLine line{"600001", "A0001", "PO-7", "XG-100", od.d().today, 2};
        EXPECT_FALSE(PUTPRODTERM(od.d(), line));
        if (table == std::string("KD")) {
            EXPECT_FALSE(std::filesystem::exists(file) && xbase::Table::open(file)->lastRec() > 0);
        } else {
            EXPECT_EQ(xbase::Table::open(file)->lastRec(), 0u);
        }
    }
    // With every field the record is written.
    OrderDesk od("deskexport");
    od.addCustomer({{"KDNR", "600001"}});
    od.selectCustomer("600001");
    EXPECT_TRUE(PUTPRODTERM(od.d(), {"600001", "A0001", "PO-7", "XG-100", od.d().today, 2}));
}

TEST(ExportEntryRules, InstrumentGroups) {
    for (const char* g : {"001", "005", "028", "044", "045", "126"}) EXPECT_TRUE(instrumentGroup(g)) << g;
    for (const char* g : {"002", "", "0050", "888"}) EXPECT_FALSE(instrumentGroup(g)) << g;
}

}  // namespace
}  // namespace xq::orders
