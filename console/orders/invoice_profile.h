#pragma once
// What invoicing and the invoice register do differently in each build of the order desk, as data:
// codes handed to the outside programs, the counters of the article, charges per currency, texts.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/valuehelpers.h"
#include "console/core/buildprofile.h"
#include "console/orders/invoice_totals.h"

namespace xq::orders {

struct CurrencyCharges {
    std::string currency;     // "" any currency not listed
    ChargeTable charges;
};

// The labels of the totals window, German in the home and export builds, English elsewhere.
struct TotalsTexts {
    std::string goods, terms, flatFee, discount, carbonShipping, insurance, directDispatch, dispatchWay;
    std::string lqSurcharge, instrumentLabel, printedInvoice, deduction, surcharge, total, paymentWay;
    std::string vat, gross, confirm, useDeduction, useSurcharge, yes, no;
    std::vector<std::string> instrumentOrigins;   // the three instrument charges
    // Where the charge fields and the direct-dispatch question sit: the amount ends one blank before
    // "Direktversand", whose answer takes the window's last column. The English labels are longer,
    // so their fields stand three columns further right and the question moves beside the dispatch way.
    int chargeCol = 38;
    int directRow = 5, directCol = 49;
    int wayCol = 13;
    // The instrument rows show the rate per piece ("( a 3,50 )"), not the count; the English labels
    // are too long for it.
    bool instrumentRates = false;
    // The head of the invoicing run's current line: invoice number, seller, cash discount, remark.
    std::string lineInvoice = "  Rg-Nr. ", lineSeller = "  VK ", lineSkonto = "  Skonto ", lineRemark = "Bemerkung : ";
    // The head of an invoiced line in the list of invoiced orders (remark and delivery address as
    // the order screen shows them).
    std::string lineBuyer = "Einkäufer ", lineCustomerOrder = "  Auftr.NrKd ";
};
const TotalsTexts& totalsTexts(bool english);

// What a register record's DEPOTINV says about the document in a build.
enum class RegisterKind {
    Ordinary,    // lines in the order table, stock moved unless the way is "07"
    Depot,       // home 1: goods placed at the customer's depot (lines in the depot table, amount 1)
    DepotSale,   // home 2: goods sold from the depot (no stock, no sales counter)
    Trans,       // export 2: goods that never pass our stores (no stock)
};

// A carbon-neutral instrument charge per piece in its own currency (export: converted into the
// document currency, the register keeps rate and currency).
struct InstrumentRate {
    double rate = 0;
    std::string currency;
};

struct InvoiceProfile {
    std::string code;                 // journal names and the parcel-service build code ("GER", "PL ")
    std::string poolNation;           // inv_pool NATION; "" no pool entry
    std::string poolFolder;           // "" the data folder, ".." the parent folder
    bool english = false;
    bool taxField = false;                          // deskusa: a tax percentage in the totals window
    // Whether a document carries VAT: the home rules by customer number and nation, then the
    // question "Beleg mit MwSt ?"; VAT only for a customer without a valid VAT id (branch builds);
    // no VAT (the US tax field takes its place).
    enum class Vat { Asked, WithoutVatId, None };
    Vat vat = Vat::Asked;
    std::string boCounter = "ANZ_BO_GER";
    std::string vkCounter = "ANZ_VK_GER";
    std::string journalProgram = "XQ-GER";          // PROGRAM of the stock journal
    std::string invoiceText = "XQ-Ger Fakturierung Rg.-Nr. ";
    std::string creditText = "XQ-Ger Gutschrift Gs.-Nr. ";
    std::string runOutCode = "GER";                 // "" no run-out notice
    bool convertToEuro = true;                      // customer revenue in EUR (home) or as stored
    std::vector<CurrencyCharges> charges;           // first match by currency, else the "" entry
    std::vector<CurrencyCharges> swissCharges;      // customers with NATION "CH" (home build)
    std::string codPrefix = "N";                    // payment way of cash on delivery
    double codFee = 7.50;
    std::vector<std::pair<std::string, double>> codFees;   // a currency's own fee (deskczech: CZK)
    std::string codText = "Nachnahme-Gebühr";
    double handlingFee = -30.00;
    std::string handlingText = "Bearbeitungsgebühr";
    bool codLimit = true;                           // 2,500 EUR with VAT
    std::vector<std::string> limitExempt;           // payment ways (contained) that skip the credit limit

    // Document numbers and the register's DEPOTINV.
    std::string invoiceCounter = "LASTRECHNG";
    std::string creditCounter = "LASTGUTSCH";
    bool transDocuments = false;                    // export: trans invoices and credit notes
    int depotInvOrdinary = 0;                       // DEPOTINV of an ordinary document (export 1)
    // Document currencies offered (the last entry cancels); empty: the home choice.
    std::vector<std::string> currencies;
    // Branch and US builds: the document currency is the customer's price-list currency, confirmed
    // with "Continue"/"Cancel" (deskczech and deskusa take it without asking).
    bool currencyFromPriceList = false;
    bool confirmsCurrency = true;
    std::vector<InstrumentRate> instrumentRates;    // made in DE, "DE / Pro S", CN/KR; empty: the charge table's
    std::vector<CurrencyFee> invoiceFees;           // an invoice's fee by currency when not cash on delivery
    bool packingByFlag = false;                     // the flat fee only for customers flagged VERPACK
    bool printedInvoiceFee = true;                  // the additional printed invoice costs one euro
    // The totals window's rows of the carbon-neutral shipping and the printed-invoice fee: a build
    // without either charge (export) leaves them out instead of offering a field of 0,00.
    bool carbonShippingRow = true;
    bool printedInvoiceRow = true;
    bool revenuePerGroup = true;                    // kdumsgrp is kept
    bool customerPerLine = false;                   // customer revenue as the sum of the lines in EUR
    common::EuroTable euroTable = common::EuroTable::Home;
    bool brokerWay = false;                         // the way starts as EXTRBROKER(VERSANDPER)
    // The parcel record's postcode loses only the prefix of its own country (CGETPLZ), from every
    // address; else the part after the last "-" when a country is given (home and branch builds).
    bool ownCountryPrefix = false;
    std::string restText = "Rest aus Auftrag ";     // + number + restDate + order date
    std::string restDate = " vom ";
    std::string savedMessage;                       // told after a document was booked; "" none
    // The build's file of a table the plans name by its home name (export: "auftrag" -> "xauftrag").
    std::vector<std::pair<std::string, std::string>> tableNames;

    RegisterKind registerKind(int depotinv) const;
    int depotInvOf(DocKind k) const;
    std::string tableName(std::string_view home) const;
    const ChargeTable& chargesFor(std::string_view currency, bool swiss) const;
    double codFeeFor(std::string_view currency) const;   // the currency's own fee, else codFee
    std::string docWord(bool credit) const;         // "Rechnung" / "Gutschrift" ("Invoice" / "Creditnote")
    std::string kindWord(DocKind k) const;          // docWord, but a trans document's own word
    // The word of a register record by BELEGART ('R'/'G') and DEPOTINV: a trans document's own
    // word in the export build, "- ? -" for an unknown type.
    std::string registerWord(char belegart, int depotinv) const;
};

const InvoiceProfile& invoiceProfile(const desk::BuildProfile& p);

}  // namespace xq::orders
