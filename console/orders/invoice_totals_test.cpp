// The document arithmetic as a table of cases: charges of the home build, credit notes, depot
// documents, instrument charges by the quantity invoiced, split lines, limits and rounding.
#include "console/orders/invoice_totals.h"

#include "console/orders/invoice_profile.h"

#include <gtest/gtest.h>

namespace xq::orders {
namespace {

// The values are given by position and follow the member order of ChargeTable: flat fee 9.50,
// small-order surcharge 15.00 below 150.00, carbon shipping 0.40, instrument rates 5.50, 4.00 and
// 2.50, insurance minimum 1.25. Reordering those members would shift the amounts without a compile
// error.
ChargeTable home() { return {9.50, 15.00, 150.00, 0.40, true, 5.50, 4.00, 2.50, 1.25}; }

// Without a split, toInvoice stays empty and the whole line counts. The line takes no part in the
// currency adjustment until a test sets currAdjust.
MarkedLine line(std::string grp, double anz, double gesamt, std::optional<double> split = {}) {
    MarkedLine l;
    l.aufNr = "00001";
    l.artnr = "EG 100";
    l.artgrp = std::move(grp);
    l.aufArt = "TEL";
    l.curr = "EUR";
    l.anz = anz;
    l.gesamt = gesamt;
    l.toInvoice = split;
    l.zz1 = 30;
    l.zz2 = 60;
    return l;
}

// Rows are filled by position, so a new member belongs at the end with a default, as zuschl1 has.
// vat is the rate in percent that goes in, vat_ the tax amount expected back.
struct Case {
    const char* name;
    DocKind kind;
    std::vector<MarkedLine> lines;
    bool cod = false, insured = false;
    double vat = 19;
    // expected
    double goods, net, vat_, gross;
    double zuschl1 = 0;
};

TEST(InvoiceTotals, TableOfDocuments) {
    // First row: 100.00 + 9.50 + 15.00 + 0.40 = 124.90, VAT 23.731 rounds to 23.73, gross 148.63.
    // At exactly 150.00 the surcharge drops out. 0.5 % of 200.00 is 1.00, so the insurance minimum
    // 1.25 applies; of 1000.00 it is 5.00. The depot sale ends at 400.40 although it is insured:
    // it carries neither insurance nor flat fee.
    const Case cases[] = {
        {"plain invoice: fee, small order, carbon", DocKind::Invoice, {line("060", 1, 100.00)}, false, false, 19,
         100.00, 124.90, 23.73, 148.63},
        {"no small-order surcharge from 150", DocKind::Invoice, {line("060", 1, 150.00)}, false, false, 19, 150.00,
         159.90, 30.38, 190.28},
        {"cash on delivery fee", DocKind::Invoice, {line("060", 1, 200.00)}, true, false, 19, 200.00, 217.40, 41.31,
         258.71, 7.50},
        {"insurance at least 1.25", DocKind::Invoice, {line("060", 1, 200.00)}, false, true, 19, 200.00, 211.15,
         40.12, 251.27},
        {"insurance 0.5 %", DocKind::Invoice, {line("060", 1, 1000.00)}, false, true, 0, 1000.00, 1014.90, 0,
         1014.90},
        {"credit note: no charges, handling fee", DocKind::CreditNote, {line("060", -2, -80.00)}, false, false, 19,
         80.00, 50.00, 9.50, 59.50, -30.00},
        {"credit note of 20.00: the fee is cut, net 0", DocKind::CreditNote, {line("060", -1, -20.00)}, false, false,
         19, 20.00, 0.00, 0.00, 0.00, -20.00},
        {"depot invoice counts 1 as goods", DocKind::DepotInvoice, {line("060", 3, 300.00)}, false, false, 19, 1.00,
         10.90, 2.07, 12.97},
        {"depot sale: no flat fee", DocKind::DepotSale, {line("060", 1, 400.00)}, false, true, 19, 400.00, 400.40,
         76.08, 476.48},
        {"instruments: two 001 and one 002", DocKind::Invoice,
         {line("001", 1, 500.00), line("001", 1, 500.00), line("002", 1, 200.00)}, false, false, 0, 1200.00,
         1223.40, 0, 1223.40},
        {"instruments: one of the two 001 invoiced", DocKind::Invoice, {line("001", 2, 1000.00, 1.0)}, false, false,
         0, 500.00, 515.40, 0, 515.40},
        {"VAT rounded half away from zero", DocKind::Invoice, {line("060", 1, 190.05)}, false, false, 7, 190.05,
         199.95, 14.00, 213.95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fees not set here come from the defaults of TotalsInput: 7.50 for cash on delivery,
        // -30.00 handling on credit notes.
        TotalsInput in;
        in.kind = c.kind;
        in.charges = home();
        in.cashOnDelivery = c.cod;
        in.insured = c.insured;
        in.vatRate = c.vat;
        double goods = 0;
        // lineAmount turns a credit line of -80.00 into 80.00, from which the handling fee then
        // takes 30.00.
        for (const auto& l : c.lines) goods += lineAmount(l);
        Charges ch = initialCharges(goods, countInstruments(c.lines), in);
        // ch goes in by reference because COMPTOTAL may cut the handling fee in it: for the credit
        // note of 20.00 it falls from -30.00 to -20.00, which the zuschl1 check reads back.
        Totals t = COMPTOTAL(goods, ch, in);
        // The tolerance lies below a cent, so binary fractions pass but a wrong rounding fails.
        EXPECT_NEAR(t.goods, c.goods, 0.001);
        EXPECT_NEAR(t.net, c.net, 0.001);
        EXPECT_NEAR(t.vat, c.vat_, 0.001);
        EXPECT_NEAR(t.gross, c.gross, 0.001);
        EXPECT_NEAR(ch.zuschl1, c.zuschl1, 0.001);
    }
}

TEST(InvoiceTotals, InstrumentChargesCountTheQuantityInvoiced) {
    std::vector<MarkedLine> two = {line("001", 1, 500), line("001", 1, 500), line("002", 1, 200)};
    TotalsInput in;
    in.charges = home();
    Charges c = initialCharges(1200, countInstruments(two), in);
    // Two pieces of group 001 at 5.50; the single 002 is charged at the CN/KR rate of 2.50.
    EXPECT_DOUBLE_EQ(c.klneuInde(), 11.00);
    EXPECT_DOUBLE_EQ(c.klneuIncn(), 2.50);
    // One of two pieces is invoiced, so one charge of 5.50 is due, not 11.00.
    Charges half = initialCharges(500, countInstruments({line("001", 2, 1000, 1.0)}), in);
    EXPECT_DOUBLE_EQ(half.klneuInde(), 5.50);
    // The group alone would make these four pieces instruments; the article number takes them out
    // again.
    MarkedLine spare = line("001", 4, 40);
    spare.artnr = "SP 100";   // spare parts are no instruments
    EXPECT_DOUBLE_EQ(countInstruments({spare}).de, 0);
}

TEST(InvoiceTotals, SplitLineTakesItsShare) {
    // Three of five pieces take 3/5 of 50.00.
    MarkedLine l = line("060", 5, 50.00, 3.0);
    EXPECT_DOUBLE_EQ(quantityInvoiced(l), 3);
    EXPECT_DOUBLE_EQ(amountInvoiced(l), 30.00);
    MarkedLine rab = line("060", 1, -12.50);
    // Set after the helper, which gives every line the order kind TEL; only RAB keeps its sign.
    rab.aufArt = "RAB";
    EXPECT_DOUBLE_EQ(lineAmount(rab), -12.50);   // a discount line stays negative
    EXPECT_DOUBLE_EQ(lineAmount(line("060", -2, -40.00)), 40.00);
}

TEST(InvoiceTotals, CashOnDeliveryAndCreditLimits) {
    // 2100.84 with 19 % VAT is 2499.9996 and still passes; one cent more gives 2500.0115.
    EXPECT_FALSE(codLimitExceeded(2100.84));
    EXPECT_TRUE(codLimitExceeded(2100.85));
    EXPECT_DOUBLE_EQ(limitExcess(900, 200, 1000), 100);
    EXPECT_LE(limitExcess(0, 0, 0), 0);            // a limit of 0 admits nothing above it
    EXPECT_GT(limitExcess(0, 0.01, 0), 0);
}

TEST(InvoiceTotals, PaymentTermsAndCurrencyAdjustment) {
    std::vector<MarkedLine> lines = {line("060", 1, 100), line("010", 1, 50)};
    // The second line gets another term, so that the 30 expected below can only come from the
    // first.
    lines[1].zz1 = 10;
    EXPECT_EQ(PUTZAHLZIEL(false, lines).zz1, 30);
    EXPECT_EQ(PUTZAHLZIEL(false, lines).zz2, 60);
    EXPECT_EQ(PUTZAHLZIEL(true, lines).zz1, 0);

    Date from = Date::fromYmd(2026, 1, 1), to = Date::fromYmd(2026, 6, 30);
    lines[0].currAdjust = lines[1].currAdjust = true;
    lines[0].aufVom = Date::fromYmd(2026, 3, 1);
    // After the window's end, so an invoice adjusts only the first line's 100.
    lines[1].aufVom = Date::fromYmd(2026, 8, 1);
    EXPECT_DOUBLE_EQ(adjustmentBase(lines, false, from, to), 100);
    EXPECT_DOUBLE_EQ(adjustmentBase(lines, true, from, to), 150);   // credit notes: every taking part line

    TotalsInput in;
    in.kind = DocKind::Invoice;
    in.charges = home();
    in.vatRate = 19;
    in.base = 100;
    in.deduction = true;
    // The factor works on the base, not on the goods value: 100 x 0.03 = 3.00, though the goods
    // are 150.
    in.deductionFactor = 1.03;
    Charges c = initialCharges(150, {}, in);
    Totals t = COMPTOTAL(150, c, in);
    EXPECT_DOUBLE_EQ(t.currMinus, 3.00);
    EXPECT_NEAR(t.net, 150 + 9.50 + 0.40 - 3.00, 1e-9);
    in.deduction = false;
    in.surcharge = true;
    in.surchargeFactor = 1.02;
    // The same charges serve again: 150 + 9.50 + 0.40 + 2.00 = 161.90.
    t = COMPTOTAL(150, c, in);
    EXPECT_DOUBLE_EQ(t.currPlus, 2.00);
    EXPECT_NEAR(t.net, 161.90, 1e-9);
}

TEST(InvoiceProfiles, CashOnDeliveryFeeFollowsTheDocumentCurrency) {
    // deskczech stands here twice, since its fee changes with the currency: 225.00 in CZK, 7.50 in
    // EUR.
    struct Case {
        const char* program;
        const char* currency;
        double fee;
    } cases[] = {{"deskhome", "EUR", 7.50},   {"deskczech", "CZK", 225.00}, {"deskczech", "EUR", 7.50},
                 {"deskusa", "USD", 225.00}, {"deskbritain", "GBP", 7.50}, {"deskpoland", "PLN", 7.50}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(invoiceProfile(*desk::buildProfile(c.program)).codFeeFor(c.currency), c.fee)
            << c.program << " " << c.currency;
}

}  // namespace
}  // namespace xq::orders
