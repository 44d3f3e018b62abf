#pragma once
// What invoicing and the invoice register do differently in each build of the order desk, as data:
// codes handed to the outside programs, the counters of the article, charges per currency, texts.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    // Where the charge fields and the direct-dispatch question sit: the English labels are longer, so
    // their fields stand two columns further right and the question moves beside the dispatch way.
    int chargeCol = 39;
    int directRow = 5, directCol = 49;
    int wayCol = 13;
};
const TotalsTexts& totalsTexts(bool english);

struct InvoiceProfile {
    std::string code;                 // journal names and the parcel-service build code ("GER", "PL ")
    std::string poolNation;           // inv_pool NATION; "" no pool entry
    std::string poolFolder;           // "" the data folder, ".." the parent folder
    bool english = false;
    bool taxField = false;                          // deskusa: a tax percentage in the totals window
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

    const ChargeTable& chargesFor(std::string_view currency, bool swiss) const;
    double codFeeFor(std::string_view currency) const;   // the currency's own fee, else codFee
    std::string docWord(bool credit) const;         // "Rechnung" / "Gutschrift" ("Invoice" / "Creditnote")
};

const InvoiceProfile& invoiceProfile(const desk::BuildProfile& p);

}  // namespace xq::orders
