#include "console/customers/customer_mask_variants.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/orders.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_masks.h"
#include "console/customers/customer_ops.h"
#include "console/customers/customer_screen.h"
#include "console/customers/customers_testsupport.h"
#include "platform/textui/keys.h"

namespace xq::customers {
namespace {

namespace key = tui::key;
using testing::addRecord;
using testing::TestDesk;

// ---- the rules as data ----------------------------------------------------------------------------------

TEST(CustomerMaskVariants, CurrencyByBuildAndPriceList) {
    struct Case {
        const char* program;
        int list;
        const char* currency;
        const char* note;
    } cases[] = {
        {"deskhome", 1, "EUR", "EUR"},    {"deskhome", 7, "SFR", "SFR"},    {"deskhome", 8, "EUR", "EUR"},
        {"deskexport", 2, "EUR", "EUR"},  {"deskexport", 3, "USD", "USD"},  {"deskpoland", 1, "PLN", "PLN"},
        {"deskpoland", 2, "EUR", "EUR"},  {"deskbritain", 1, "GBP", "GBP"}, {"deskbritain", 3, "EUR", "EUR"},
        {"deskczech", 1, "EUR", "EUR"},   {"deskczech", 2, "CZK", "CZK"},   {"deskbenelux", 1, "EUR", "EUR"},
        {"deskusa", 1, "USD", "Dlr"},     {"deskusa", 4, "USD", "Con"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + std::to_string(c.list));
        const desk::BuildProfile& p = *desk::buildProfile(c.program);
        EXPECT_EQ(p.customers.listCurrencies.of(c.list), c.currency);
        EXPECT_EQ(priceListNote(p.customers.mask, p.customers.listCurrencies, c.list), c.note);
    }
}

TEST(CustomerMaskVariants, PriceListRange) {
    struct Case {
        MaskVariant v;
        int list;
        bool ok;
    } cases[] = {{MaskVariant::Home, 0, false},    {MaskVariant::Home, 8, true},      {MaskVariant::Home, 9, false},
                 {MaskVariant::Export, 16, true},  {MaskVariant::Export, 17, false}, {MaskVariant::Export, 21, true},
                 {MaskVariant::Export, 22, false}, {MaskVariant::Branch, 8, true},   {MaskVariant::Usa, 9, false}};
    for (const auto& c : cases) EXPECT_EQ(priceListValid(c.v, c.list), c.ok) << c.list;
}

TEST(CustomerMaskVariants, LogicalLetters) {
    EXPECT_EQ(flagText(MaskVariant::Home, true), "J");
    EXPECT_EQ(flagText(MaskVariant::Export, true), "J");
    EXPECT_EQ(flagText(MaskVariant::Branch, true), "Y");
    EXPECT_EQ(flagText(MaskVariant::Usa, false), "N");
    // Branch builds read "Y" and "J" in either case as true; the home build only "J".
    for (const char* t : {"Y", "y", "J", "j"}) EXPECT_TRUE(flagValue(MaskVariant::Branch, t)) << t;
    EXPECT_FALSE(flagValue(MaskVariant::Branch, " "));
    EXPECT_FALSE(flagValue(MaskVariant::Home, "Y"));
    EXPECT_TRUE(flagValid(MaskVariant::Branch, "y"));
    EXPECT_FALSE(flagValid(MaskVariant::Branch, "J"));
    EXPECT_TRUE(flagValid(MaskVariant::Home, "j"));
    EXPECT_FALSE(flagValid(MaskVariant::Home, "Y"));
}

// ---- the pages on the screen per build --------------------------------------------------------------------

constexpr const char* kIni = "[customers]\nlimit_users = ABC\nhide_users = ABC\n";

void addCustomer(TestDesk& t) {
    xbase::Table& kd = t.kd();
    bool street = hasField(kd, "STRASSE");
    addRecord(kd, {{"KDNR", "100001"}, {"SUCHWORT", "KLANG"}, {"NAME1", "Musikhaus Klang"}, {"PLZ", "10115"},
                   {"ORT", "Berlin"}, {"LIMIT", "10000"}, {"ZAHLART", "Lastschrift"}, {"PREISLISTE", "1"},
                   {"MAILSPERRE", "J"}});
    testing::setFields(kd, {{street ? "STRASSE" : "ADR1", "Hauptstr. 1"}});
    kd.setOrder(common::orders::KD_SEARCH);
    kd.goTop();
}

// The text of one screen row.
std::string rowText(const TestDesk& t, int row) {
    std::istringstream in(t.screen.dump(row, row));
    std::string line;
    std::getline(in, line);
    return line;
}

struct LabelCase {
    const char* program;
    desk::CustomerPage page;
    std::vector<const char*> present;
    std::vector<const char*> absent;
};

TEST(CustomerMaskVariants, PageLabelsPerBuild) {
    using P = desk::CustomerPage;
    const LabelCase cases[] = {
        {"deskhome", P::Address, {"Strasse", "LKZ / PLZ", "Euro-ID", "Kd.-Nr.", "Suchwort"}, {"Adr. 1", "DIC_No"}},
        {"deskexport",
         P::Address,
         {"Strasse 1", "Strasse 2", "EU j/n ID", "ID", "Importeur1", "ISN - ArtNr"},
         {"Adr. 1"}},
        {"deskpoland",
         P::Address,
         {"Adr. 1", "Adr. 2", "NAT / ZIP", "City", "Country", "Company-ID", "Main Contact", "Customer #", "Searchkey",
          "Rep.No.", "Areacode", "Phone", "Fax-No."},
         {"Strasse", "Suchwort", "DIC_No"}},
        {"deskusa", P::Address, {"Adr. 1", "NAT / ZIP", "DIC_No"}, {"Strasse"}},
        {"deskhome", P::Mail, {"Haupt-Email", "wenn abweichend", "Rechnung 3", "Umsatz Reports"}, {"Main-Email"}},
        {"deskexport",
         P::Mail,
         {"Haupt-Email-Adresse", "Rechnung an", "Auftragsbestätigung an", "Versandbenachrichtigung an",
          "Reparaturen/Rücksendungen an", "Web-Anzeige ( J/N )", "auf", "zuständig"},
         {"Gutschrift", "Rechnung 2"}},
        {"deskbritain",
         P::Mail,
         {"Main-Email", "Invoice 2", "Invoice 3", "Creditnote", "Orderconfirm.", "Shipping Info.", "Repairs",
          "Action-Mailings", "Turnover Reports", "Web-Site", "Web Contact"},
         {"Haupt-Email", "wenn abweichend"}},
        {"deskusa", P::Mail, {"Main-Email", "Invoice", "Creditnote"}, {"Invoice 2", "Invoice 3"}},
        {"deskhome", P::Kind, {"Kundentyp", "Einzelhandel", "Streicher", "Depot-Vereinbarung", "Franz. Schweizer",
                               "XQ-Verkäufer"}, {"Bags", "Grosshandel"}},
        {"deskexport", P::Kind, {"Firmenart", "Grosshandel", "Bags", "WEB-Vertrieb", "Frei 1", "Frei 2"},
         {"Einzelhandel", "Depot-Vereinbarung", "Drucksieb", "Franz. Schweizer", "XQ-Verk"}},
        {"deskczech", P::Kind, {"Bags", "XQ-Seller"}, {"Studio", "Streicher", "Depot-Vereinbarung", "Franz. Schweizer"}},
        {"deskusa", P::Kind, {"Bags", "Customer-Type"}, {"XQ-Seller", "Depot-Vereinbarung"}},
        {"deskhome", P::Debtor, {"Zahlungsart", "Preisliste Nr.", "Kunde trägt Kosten für :", "IBAN"}, {"Dreieck"}},
        {"deskexport", P::Debtor, {"Dreieck-Ziele", "Zahlungs-Ziele"}, {"Auf-/Abschlag"}},
        {"deskbenelux",
         P::Debtor,
         {"Taxe Key", "revenue account", "Paymenttype", "Prices in", "Curr.Deduction", "Pay Days", "Skonto-Percent",
          "Shipment by", "Customer has to pay for:", "Shipping", "Insurance", "Packing"},
         {"Zahlungsart", "Reseller"}},
        {"deskusa", P::Debtor, {"Reseller", "VAT-Percent", "Paymenttype"}, {"IBAN", "SWIFT", "Taxe Key", "revenue"}},
        {"deskhome", P::Locks, {"Kd ausblenden"}, {}},
        {"deskexport", P::Locks, {"total ( Anwalt )"}, {"Kd ausblenden"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " page " + std::to_string(int(c.page)));
        TestDesk t(c.program, kIni);
        addCustomer(t);
        desk::pageMask(t.d(), c.page);
        desk::pageDisplay(t.d(), c.page);
        std::string screen = t.text();
        for (const char* s : c.present) EXPECT_NE(screen.find(s), std::string::npos) << s << "\n" << screen;
        for (const char* s : c.absent) EXPECT_EQ(screen.find(s), std::string::npos) << s << "\n" << screen;
    }
}

TEST(CustomerMaskVariants, DebtorPageShowsTheCurrencyBesideLimitAndBalance) {
    struct Case {
        const char* program;
        const char* list;
        const char* currency;
    } cases[] = {{"deskhome", "1", "EUR"}, {"deskhome", "7", "SFR"}, {"deskpoland", "1", "PLN"},
                 {"deskczech", "2", "CZK"}, {"deskusa", "1", "USD"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        TestDesk t(c.program, kIni);
        addCustomer(t);
        testing::setFields(t.kd(), {{"PREISLISTE", c.list}});
        desk::pageMask(t.d(), desk::CustomerPage::Debtor);
        desk::pageDisplay(t.d(), desk::CustomerPage::Debtor);
        int limitRow = -1;
        for (int r = 0; r < 43 && limitRow < 0; ++r)
            if (rowText(t, r).rfind(" Limit", 0) == 0) limitRow = r;
        ASSERT_GE(limitRow, 0) << t.text();
        EXPECT_NE(rowText(t, limitRow).find(c.currency), std::string::npos) << rowText(t, limitRow);
        EXPECT_NE(rowText(t, limitRow + 1).find("Saldo"), std::string::npos);
        EXPECT_NE(rowText(t, limitRow + 1).find(c.currency), std::string::npos) << rowText(t, limitRow + 1);
    }
}

// The defaults a new customer's debtor page starts with, seen on the screen before any key.
TEST(CustomerMaskVariants, NewCustomerDebtorDefaults) {
    struct Case {
        const char* program;
        const char* plz;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    } cases[] = {
        {"deskhome", "CH-8000", {"01-GLS", "SFR"}, {"01-German Parcel"}},
        {"deskpoland", "CH-8000", {"01-GLS", "PLN"}, {"SFR"}},   // no Swiss rule: price list 1
        {"deskusa", "10001", {"01-German Parcel", "Dlr", "USD"}, {"01-GLS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        TestDesk t(c.program, kIni);
        addCustomer(t);
        testing::setFields(t.kd(), {{"PLZ", c.plz}});
        t.backend.feed(key::kEsc);
        t.runUntilWaiting([&] { desk::KDEDDEB(t.d(), true); });
        std::string screen = t.text();
        for (const char* s : c.shown) EXPECT_NE(screen.find(s), std::string::npos) << s << "\n" << screen;
        for (const char* s : c.hidden) EXPECT_EQ(screen.find(s), std::string::npos) << s << "\n" << screen;
    }
}

// A branch build shows and takes flags as "Y"/"N" and asks in English before it saves.
TEST(CustomerMaskVariants, BranchLockPageUsesYesLetters) {
    TestDesk t("deskpoland", kIni);
    addCustomer(t);
    desk::pageMask(t.d(), desk::CustomerPage::Locks);
    desk::pageDisplay(t.d(), desk::CustomerPage::Locks);
    EXPECT_NE(rowText(t, 2).find("Y"), std::string::npos) << rowText(t, 2);   // MAILSPERRE set
    auto fields = [&] {
        t.backend.type("N");
        t.backend.feed(key::kEnter);
        t.backend.type("Y");
        t.backend.feed(key::kEnter);
        t.backend.feed(key::kEnter);  // total
        t.backend.feed(key::kEnter);  // hide
    };
    fields();
    ASSERT_TRUE(t.runUntilWaiting([&] { desk::KDEDLOCK(t.d(), false); }));
    EXPECT_NE(t.text().find("Save your Modification"), std::string::npos) << t.text();
    EXPECT_TRUE(fieldFlag(t.kd(), "MAILSPERRE"));   // nothing written before the answer
    fields();
    t.backend.feed(key::kLeft);   // from "no" to "yes"
    t.backend.feed(key::kEnter);
    desk::KDEDLOCK(t.d(), false);
    t.kd().skip(0);
    EXPECT_FALSE(fieldFlag(t.kd(), "MAILSPERRE"));
    EXPECT_TRUE(fieldFlag(t.kd(), "MAHNSPERRE"));
}

TEST(CustomerMaskVariants, ExportPriceListSeventeenIsRefused) {
    TestDesk t("deskexport", kIni);
    addCustomer(t);
    for (int i = 0; i < 3; ++i) t.backend.feed(key::kEnter);   // bank, bank code, account
    for (const char* f : {"IBAN", "SWIFT", "STEUER_KZ", "ERLOES_KTO"})
        if (hasField(t.kd(), f)) t.backend.feed(key::kEnter);
    // The payment kind opens its pick list; Esc keeps the kind and goes on to the price list.
    t.backend.feed(key::kEsc);
    t.backend.type("17");
    t.backend.feed(key::kEnter);
    EXPECT_TRUE(t.runUntilWaiting([&] { desk::KDEDDEB(t.d(), false); }));
    // The entry waits on the price list with the refused number; the first term is untouched.
    int row = -1;
    for (int r = 0; r < 43 && row < 0; ++r)
        if (rowText(t, r).find("Preisliste Nr.") != std::string::npos) row = r;
    ASSERT_GE(row, 0) << t.text();
    EXPECT_NE(rowText(t, row).find("17"), std::string::npos) << rowText(t, row);
    EXPECT_EQ(t.screen.row(), row) << t.text();
    EXPECT_EQ(fieldNum(t.kd(), "PREISLISTE"), 1);
    // the legend of the price positions stands beside the page while the field is entered
    std::string screen = t.text();
    EXPECT_NE(screen.find(" 1 EURO_GER"), std::string::npos) << screen;
    EXPECT_NE(screen.find("17 (not used)"), std::string::npos) << screen;
    EXPECT_NE(screen.find("21 JNR_FOB_CN"), std::string::npos) << screen;
}

// An export customer: the company id only when not in the EU, colour 1 and no US numbers at first.
TEST(CustomerMaskVariants, NewExportCustomer) {
    TestDesk t("deskexport", kIni);
    addCustomer(t);
    auto enter = [&](const char* text) {
        if (text) t.backend.type(text);
        t.backend.feed(key::kEnter);
    };
    for (const char* v : std::initializer_list<const char*>{"Export Shop", nullptr, "Street 1", nullptr, "FR", "75001", "Paris", nullptr, nullptr,
                          "ID-77", nullptr, "300001", "EXPORT", nullptr, nullptr, nullptr, nullptr})
        enter(v);
    for (int i = 0; i < 6; ++i) enter(nullptr);   // importers
    enter(nullptr);                               // US article numbers: "N"
    enter(nullptr);                               // keep the entry: yes
    t.backend.feed(key::kEsc);                    // mail
    t.backend.feed(key::kEsc);                    // kind
    t.backend.feed(key::kEsc);                    // debtor
    enter(nullptr);                               // domains: not available yet
    t.backend.feed(key::kEsc);                    // locks
    enter(nullptr);                               // owner contact: not available yet
    ASSERT_FALSE(t.runUntilWaiting([&] { desk::KDNEU(t.d()); })) << t.text();
    auto rec = findCustomerRecord(t.kd(), "300001");
    ASSERT_TRUE(rec) << t.text();
    t.kd().goTo(*rec);
    EXPECT_EQ(fieldNum(t.kd(), "DISP_COLOR"), 1);
    EXPECT_FALSE(fieldFlag(t.kd(), "IS4USCA"));
    EXPECT_FALSE(fieldFlag(t.kd(), "EU_MEMBER"));
    EXPECT_EQ(fieldTrim(t.kd(), "ID"), "ID-77");
    EXPECT_EQ(fieldTrim(t.kd(), "STRASSE"), "Street 1");
}

// The branch creation: warehouse page after the address, English texts.
TEST(CustomerMaskVariants, BranchCreationThroughItsOwnWrapper) {
    TestDesk t("deskbenelux", kIni);
    addCustomer(t);
    auto enter = [&](const char* text) {
        if (text) t.backend.type(text);
        t.backend.feed(key::kEnter);
    };
    t.backend.type("n");   // no country tool
    for (const char* v : std::initializer_list<const char*>{"Benelux Shop", nullptr, "Grote Markt 1", nullptr, "NL", "1012", "Amsterdam", nullptr,
                          nullptr, "400001", "BENELUX", nullptr, nullptr, nullptr, nullptr})
        enter(v);
    enter(nullptr);              // save your entry: yes
    enter(nullptr);              // warehouse: not available yet
    t.backend.feed(key::kEsc);   // mail
    t.backend.feed(key::kEsc);   // kind
    t.backend.feed(key::kEsc);   // debtor
    enter(nullptr);              // domains
    t.backend.feed(key::kEsc);   // locks
    enter(nullptr);              // owner contact
    uint32_t rec = 0;
    ASSERT_FALSE(t.runUntilWaiting([&] { rec = desk::NKDNEU(t.d()); })) << t.text();
    auto found = findCustomerRecord(t.kd(), "400001");
    ASSERT_TRUE(found);
    EXPECT_EQ(rec, *found);
    t.kd().goTo(*found);
    EXPECT_EQ(fieldTrim(t.kd(), "ADR1"), "Grote Markt 1");
    EXPECT_EQ(t.backend.keysLeft(), 0u);
}

// The US customer types are picked from their list; until that list lands the field says so.
TEST(CustomerMaskVariants, UsCustomerTypeFieldCallsThePicker) {
    TestDesk t("deskusa", kIni);
    addCustomer(t);
    int before = 0;
    for (const char* f : {"EINZELHDL", "HERSTELL", "SCHULE", "WERKSTATT", "ENDKD", "ENDORS", "DJ", "GITBASS",
                          "KEYBOARD", "DRUM", "BLECH", "AKKORDEON", "PA", "BAGS", "DISPOKD", "DISPOFAX", "HATSIEB",
                          "QK_DRUCK"})
        before += hasField(t.kd(), f);
    for (int i = 0; i < before; ++i) t.backend.feed(key::kEnter);
    ASSERT_TRUE(t.runUntilWaiting([&] { desk::KDEDART(t.d(), false); }));
    EXPECT_NE(t.text().find("This function is not available"), std::string::npos) << t.text();

    // with the picker in place its letters go into DEPO_TYPE
    desk::customerHooks().pickCustomerTypes = [](desk::Desk&, std::string& letters) { letters = "AK"; };
    for (int i = 0; i < before; ++i) t.backend.feed(key::kEnter);
    t.backend.feed(key::kEnter);   // class
    t.backend.feed(key::kLeft);    // save: yes
    t.backend.feed(key::kEnter);
    bool waited = t.runUntilWaiting([&] { desk::KDEDART(t.d(), false); });
    desk::customerHooks().pickCustomerTypes = nullptr;
    ASSERT_FALSE(waited) << t.text();
    t.kd().skip(0);
    EXPECT_EQ(fieldTrim(t.kd(), "DEPO_TYPE"), "AK");
}

// The branch page menu opens the warehouse page as new while the customer has no warehouse.
TEST(CustomerMaskVariants, BranchPageMenuOpensTheWarehousePage) {
    TestDesk t("deskpoland", kIni);
    addCustomer(t);
    std::vector<bool> opened;
    bool hasOne = false;
    auto& h = desk::customerHooks();
    h.KDEDWHOUSE = [&](desk::Desk&, bool isNew) { opened.push_back(isNew); };
    h.LSYNC2WH = [&](desk::Desk&) { return hasOne; };
    for (int round = 0; round < 2; ++round) {
        t.backend.type("w");   // the highlight to "Warehouse"
        t.backend.feed(key::kEnter);
        t.backend.feed(key::kEsc);
        uint32_t rec = desk::NKDEDIT(t.d());
        EXPECT_EQ(rec, t.kd().recno());
        hasOne = true;
    }
    h.KDEDWHOUSE = nullptr;
    h.LSYNC2WH = nullptr;
    EXPECT_EQ(opened, (std::vector<bool>{true, false}));
    EXPECT_NE(t.text().find("Warehouse"), std::string::npos);
}

// The customer screen of a branch build: the build's currency and its one-letter flags.
TEST(CustomerMaskVariants, BranchPanelShowsTheBuildsCurrencyAndLetters) {
    struct Case {
        const char* program;
        const char* list;
        const char* currency;
        const char* yes;
    } cases[] = {{"deskbritain", "1", "GBP", "Y"}, {"deskczech", "2", "CZK", "Y"}, {"deskhome", "7", "SFR", "J"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        TestDesk t(c.program, kIni);
        addCustomer(t);
        testing::setFields(t.kd(), {{"PREISLISTE", c.list}, {"KURS_KORR", "J"}});
        desk::CustomerScreen cs(t.d());
        cs.open();
        cs.draw();
        bool limit = false, kurs = false;
        for (int r = 0; r < 43; ++r) {
            std::string line = rowText(t, r);
            if (line.find("Limit") != std::string::npos) limit = line.find(c.currency) != std::string::npos;
            const std::string& label = t.d().profile.customerScreen.panel.rateCorrection;
            if (size_t at = line.find(label); at != std::string::npos)
                kurs = line.substr(at + label.size() + 1, 1) == c.yes;
        }
        EXPECT_TRUE(limit) << t.text();
        EXPECT_TRUE(kurs) << t.text();
        cs.close();
    }
}

}  // namespace
}  // namespace xq::customers
