#pragma once
// The arithmetic of an invoice or credit note: line amounts, goods value, the charges of the
// build, payment terms, currency adjustment and the totals. Plain values in, plain values out:
// nothing here reads a table or the screen, so every rule can be checked on its own.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values/date.h"

namespace xq::orders {

// The kinds of document an invoicing run can write.
enum class DocKind {
    Invoice,        // "Rechnung"
    CreditNote,     // "Gutschrift"
    DepotInvoice,   // goods placed at the customer
    DepotCredit,    // depot goods taken back
    DepotSale,      // goods sold from the depot
    TransInvoice,   // export: an invoice of goods that do not pass through our stores
    TransCredit,    // export: its credit note
};
bool isCredit(DocKind k);                 // credit note, depot credit note or trans credit note
bool isTrans(DocKind k);                  // trans invoice or trans credit note
int depotInv(DocKind k);                  // home DEPOTINV: 1 depot invoice / credit, 2 depot sale, 0
char docType(DocKind k);                  // 'R' or 'G'

// The charges of a build in one currency.
struct ChargeTable {
    double flatFee = 0;            // "RE-Pausch." (VERPACK)
    double smallOrder = 0;         // "MM-Zuschlag" below `smallOrderBelow`
    double smallOrderBelow = 0;
    double carbonShipping = 0;     // KLNEU_VERS
    bool hasCarbonShipping = true;
    double rateDe = 0, ratePs = 0, rateCn = 0;   // per instrument: made in DE, "DE / Pro S", CN/KR
    double insuranceMin = 0;       // insurance: max(min, 0.5 % of the goods value)
};

// A fee by document currency (the export build's bank charges).
struct CurrencyFee {
    std::string currency;
    double amount = 0;
    std::string text;
};

// An order line marked for the document, as the work table holds it.
struct MarkedLine {
    std::string aufNr;
    std::string artnr;
    std::string artgrp;
    std::string aufArt;
    std::string curr;
    Date aufVom;
    double anz = 0;                    // the line's quantity
    double gesamt = 0;                 // the line's total
    std::optional<double> toInvoice;   // a split line: the quantity this document takes
    bool currAdjust = false;           // the article group allows currency adjustment
    int vatClass = 19;                 // 7 or 19, from the article
    double skonto = 0;
    int zz1 = 0, zz2 = 0, zz3 = 0;
    bool onDepotInvoice = false;       // depot: already on a depot invoice
};

// The quantity and amount this document takes of a line (the split quantity and its share, or
// the whole line).
double quantityInvoiced(const MarkedLine& l);
double amountInvoiced(const MarkedLine& l);
// The line's amount as the document counts it: |amount|, but a discount line ("RAB") negative.
double lineAmount(const MarkedLine& l);

// Instrument groups whose pieces carry the carbon-neutral instrument charge.
enum class InstrumentKind { None, De, ProS, CnKr };
InstrumentKind instrumentKind(std::string_view artgrp, std::string_view artnr);

struct InstrumentCounts {
    double de = 0, ps = 0, cn = 0;
};
InstrumentCounts countInstruments(const std::vector<MarkedLine>& lines);

// Everything the document's totals depend on besides the lines.
struct TotalsInput {
    DocKind kind = DocKind::Invoice;
    ChargeTable charges;
    bool cashOnDelivery = false;       // customer's payment way begins "N" (branch builds: "COD")
    double codFee = 7.50;
    std::string codText = "Nachnahme-Gebühr";
    double handlingFee = -30.00;       // credit notes
    std::string handlingText = "Bearbeitungsgebühr";
    bool noSmallOrder = false;         // internal customers
    bool packing = true;               // the flat fee applies (export: customers flagged VERPACK)
    std::optional<CurrencyFee> invoiceFee;   // an invoice's extra charge when not cash on delivery
    bool insured = false;              // customer's VERSICH
    double printedInvoiceFee = 0;      // 1 EUR in the document currency when the customer's PRINT_INV is set
    double vatRate = 0;                // percent
    // currency adjustment
    double base = 0;                   // amounts of the lines that take part
    bool deduction = false;            // applies (customer takes part, factor not 1)
    double deductionFactor = 1;
    bool surcharge = false;
    double surchargeFactor = 1;
};

// The charge fields of a document, as the totals window shows and edits them.
struct Charges {
    double verpack = 0, versich = 0, versand = 0, mindzuschl = 0, rechnAusg = 0;
    double zuschl1 = 0;
    std::string zustxt1;
    double klneuVers = 0;
    double inDe = 0, inPs = 0, inCn = 0;   // counts
    double prDe = 0, prPs = 0, prCn = 0;   // rates per piece
    double klneuInde() const;
    double klneuInps() const;
    double klneuIncn() const;
};

// The charges a new document starts with.
Charges initialCharges(double goodsValue, const InstrumentCounts& counts, const TotalsInput& in);

struct Totals {
    double goods = 0;       // as counted in the net (1 for depot invoices and depot credits)
    double currMinus = 0;   // deduction taken off (positive), when applied
    double currPlus = 0;    // surcharge added, when applied
    double net = 0;         // GESBETRAG
    double vat = 0;         // MWST
    double gross = 0;       // TOTAL
};

// The totals: net = goods + charges, less a deduction or plus a surcharge, VAT = ROUND(net x rate
// / 100, 2), gross = net + VAT. A credit note's handling fee is cut so that its net never goes
// below 0 (the fee field is changed in `charges`).
Totals COMPTOTAL(double goodsValue, Charges& charges, const TotalsInput& in);

struct PaymentTerms {
    int zz1 = 0, zz2 = 0, zz3 = 0;
};
// Credit notes 0, 0, 0; otherwise the terms of the first marked line.
PaymentTerms PUTZAHLZIEL(bool credit, const std::vector<MarkedLine>& lines);

// The sum that cash on delivery may not exceed with VAT (2,500 EUR at 19 %): true when refused.
bool codLimitExceeded(double markedSum);
// What a document would put above the customer's limit (0 or less: within it).
double limitExcess(double saldo, double markedSum, double limit);

// The currency adjustment base: amounts of the lines whose group takes part and (credit notes:
// always) whose order date lies in the window.
double adjustmentBase(const std::vector<MarkedLine>& lines, bool credit, Date from, Date to);

}  // namespace xq::orders
