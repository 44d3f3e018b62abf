// The build rules an invoicing run starts from: the kinds offered, the export charges converted
// into the document currency, the starting way, and what DEPOTINV means in each build.
#include "console/orders/invoice_rules.h"

#include <gtest/gtest.h>

#include "console/core/buildprofile.h"

namespace xq::orders {
namespace {

const InvoiceProfile& profileOf(const char* program) { return invoiceProfile(*desk::buildProfile(program)); }

std::vector<std::string> labels(const std::vector<KindChoice>& c) {
    std::vector<std::string> out;
    for (const auto& k : c) out.push_back(k.label);
    return out;
}

TEST(InvoiceRules, DocumentKindsByBuildAndRight) {
    struct Case {
        const char* program;
        bool depot, creditWriter;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"deskhome", false, false, {}},
        {"deskhome", false, true, {"Rechnung", "Gutschrift", "Abbruch"}},
        {"deskhome", true, false, {"Depot-Rechnung", "Abverkaufs-Rechnung", "Abbruch"}},
        {"deskexport", false, true, {"Rechnung", "Gutschrift", "Trans. Invoice", "Trans. Cred.Note", "Abbruch"}},
        {"deskexport", false, false, {"Rechnung", "Trans. Invoice", "Abbruch"}},
        {"deskpoland", false, true, {"Invoice", "Creditnote", "Escape"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + (c.depot ? " depot" : "") + (c.creditWriter ? " credit" : ""));
        auto choices = documentKindChoices(profileOf(c.program), c.depot, c.creditWriter, false);
        EXPECT_EQ(labels(choices), c.expected);
    }
    auto exp = documentKindChoices(profileOf("deskexport"), false, true, false);
    EXPECT_EQ(exp[2].kind, DocKind::TransInvoice);
    EXPECT_EQ(exp[3].kind, DocKind::TransCredit);
    EXPECT_FALSE(exp[4].kind.has_value());
}

// Whether a document carries VAT and where its currency comes from, per build.
TEST(InvoiceRules, VatAndCurrencyRulesOfTheBuilds) {
    using V = InvoiceProfile::Vat;
    struct Case {
        const char* program;
        V vat;
        bool fromPriceList, confirms, taxField;
    };
    const Case cases[] = {
        {"deskhome", V::Asked, false, true, false},        {"deskexport", V::Asked, false, true, false},
        {"deskpoland", V::WithoutVatId, true, true, false}, {"deskbenelux", V::WithoutVatId, true, true, false},
        {"deskbritain", V::WithoutVatId, true, true, false}, {"deskczech", V::WithoutVatId, true, false, false},
        {"deskusa", V::None, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const InvoiceProfile& ip = profileOf(c.program);
        EXPECT_EQ(ip.vat, c.vat);
        EXPECT_EQ(ip.currencyFromPriceList, c.fromPriceList);
        EXPECT_EQ(ip.confirmsCurrency, c.confirms);
        EXPECT_EQ(ip.taxField, c.taxField);
    }
    // the US documents are always in dollars, whatever the customer's list
    const desk::BuildProfile& us = *desk::buildProfile("deskusa");
    for (int list = 0; list <= 21; ++list) EXPECT_EQ(us.customers.listCurrencies.of(list), "USD") << list;
}

// Ordinary export documents are DEPOTINV 1, trans documents 2; the home build's 1 and 2 are its
// depot documents. The register's reversal reads them back by build.
TEST(InvoiceRules, DepotInvMeansWhatTheBuildWrote) {
    const InvoiceProfile& home = profileOf("deskhome");
    const InvoiceProfile& exp = profileOf("deskexport");
    EXPECT_EQ(home.depotInvOf(DocKind::Invoice), 0);
    EXPECT_EQ(home.depotInvOf(DocKind::DepotInvoice), 1);
    EXPECT_EQ(home.depotInvOf(DocKind::DepotSale), 2);
    EXPECT_EQ(exp.depotInvOf(DocKind::Invoice), 1);
    EXPECT_EQ(exp.depotInvOf(DocKind::CreditNote), 1);
    EXPECT_EQ(exp.depotInvOf(DocKind::TransInvoice), 2);
    EXPECT_EQ(exp.depotInvOf(DocKind::TransCredit), 2);
    EXPECT_EQ(home.registerKind(0), RegisterKind::Ordinary);
    EXPECT_EQ(home.registerKind(1), RegisterKind::Depot);
    EXPECT_EQ(home.registerKind(2), RegisterKind::DepotSale);
    EXPECT_EQ(exp.registerKind(0), RegisterKind::Ordinary);
    EXPECT_EQ(exp.registerKind(1), RegisterKind::Ordinary);
    EXPECT_EQ(exp.registerKind(2), RegisterKind::Trans);
    EXPECT_EQ(profileOf("deskbritain").registerKind(1), RegisterKind::Depot);
    EXPECT_TRUE(isCredit(DocKind::TransCredit));
    EXPECT_EQ(docType(DocKind::TransCredit), 'G');
    EXPECT_EQ(exp.tableName("auftrag"), "xauftrag");
    EXPECT_EQ(exp.tableName("artikel"), "artikel");
    EXPECT_EQ(home.tableName("auftrag"), "auftrag");
}

// A register record's word: a trans document keeps its own word in the export build; a depot
// document of the home build is an invoice or credit note as its type says.
TEST(InvoiceRules, TheRegisterNamesADocumentByItsOwnWord) {
    struct Case {
        const char* program;
        char belegart;
        int depotinv;
        const char* word;
    } cases[] = {
        {"deskexport", 'R', 1, "Rechnung"},       {"deskexport", 'G', 1, "Gutschrift"},
        {"deskexport", 'R', 2, "Trans. Invoice"}, {"deskexport", 'G', 2, "Trans. Cred.Note"},
        {"deskhome", 'R', 2, "Rechnung"},         {"deskhome", 'G', 1, "Gutschrift"},
        {"deskpoland", 'G', 0, "Creditnote"},     {"deskhome", ' ', 0, "- ? -"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(profileOf(c.program).registerWord(c.belegart, c.depotinv), c.word)
            << c.program << " " << c.belegart << c.depotinv;
}

// The export charges in the document currency: instruments 3.50 / 1.90 EUR and 0.90 USD converted
// (1 USD = 0.80 EUR), packing only with VERPACK, the bank fee by currency, none for SFR.
TEST(InvoiceRules, ExportChargesInTheDocumentCurrency) {
    const InvoiceProfile& exp = profileOf("deskexport");
    common::EuroRates rates;
    rates.usdKurs = 0.80;
    rates.gbpKurs = 1.25;
    struct Case {
        const char* currency;
        bool verpack;
        double de, ps, cn;
        double fee;
        const char* text;
        double flat;
    };
    const Case cases[] = {
        {"EUR", false, 3.50, 1.90, 0.72, 10.00, "Bank Fee", 0.00},
        {"USD", true, 4.38, 2.38, 0.90, 10.00, "Bank Charges", 7.00},
        {"GBP", false, 2.80, 1.52, 0.58, 0.00, "", 0.00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currency);
        TotalsInput in;
        in.charges = exp.chargesFor(c.currency, false);
        applyChargeRules(in, exp, c.currency, c.verpack, rates);
        EXPECT_DOUBLE_EQ(in.charges.rateDe, c.de);
        EXPECT_DOUBLE_EQ(in.charges.ratePs, c.ps);
        EXPECT_DOUBLE_EQ(in.charges.rateCn, c.cn);
        Charges ch = initialCharges(50.0, InstrumentCounts{2, 0, 1}, in);
        EXPECT_DOUBLE_EQ(ch.verpack, c.flat);
        EXPECT_DOUBLE_EQ(ch.zuschl1, c.fee);
        EXPECT_EQ(ch.zustxt1, c.text);
        EXPECT_DOUBLE_EQ(ch.mindzuschl, 15.00);
        EXPECT_DOUBLE_EQ(ch.klneuVers, 0.0);
    }
    // Cash on delivery takes the collection fee instead of the bank fee; credit notes the handling charge.
    TotalsInput in;
    in.charges = exp.chargesFor("USD", false);
    applyChargeRules(in, exp, "USD", false, rates);
    in.cashOnDelivery = true;
    in.codFee = exp.codFee;
    in.codText = exp.codText;
    EXPECT_EQ(initialCharges(50, {}, in).zustxt1, "Collection Fee  ");
    in.cashOnDelivery = false;
    in.kind = DocKind::TransCredit;
    in.handlingText = exp.handlingText;
    EXPECT_EQ(initialCharges(50, {}, in).zustxt1, "Handling Charge");
}

TEST(InvoiceRules, StartingWay) {
    const InvoiceProfile& home = profileOf("deskhome");
    const InvoiceProfile& exp = profileOf("deskexport");
    EXPECT_EQ(startWay(exp, DocKind::TransInvoice, "DH01", "01 Paket"), "Proforma");
    EXPECT_EQ(startWay(exp, DocKind::TransCredit, "DH01", ""), "Proforma");
    EXPECT_EQ(startWay(exp, DocKind::Invoice, "DH01", "01 Paket"), "DH  ");
    EXPECT_EQ(startWay(exp, DocKind::CreditNote, "DH01", ""), "");
    EXPECT_EQ(startWay(home, DocKind::Invoice, "01", "01 Paketdienst"), "01 Paketdienst");
}

}  // namespace
}  // namespace xq::orders
