/*
 * Turns an invoice profile into what an invoicing run starts with: the kinds on offer, the charges
 * and the dispatch way. Only applyChargeRules changes its argument: it edits the TotalsInput that
 * initialCharges later reads, so it has to run after in.charges is filled and before
 * initialCharges.
 */
#include "console/orders/invoice_rules.h"

#include "console/orders/export_money.h"

namespace xq::orders {

std::vector<KindChoice> documentKindChoices(const InvoiceProfile& ip, bool depot, bool creditWriter,
                                            bool depotCreditWriter) {
    const bool en = ip.english;
    std::vector<KindChoice> choices;
    // Depot is tested first and hides the trans kinds; here only depotCreditWriter counts, not
    // creditWriter. With no branch taken the list stays empty.
    if (depot) {
        choices.push_back({en ? "FOC-Invoice" : "Depot-Rechnung", DocKind::DepotInvoice});
        if (depotCreditWriter) choices.push_back({en ? "Creditnote" : "Gutschrift", DocKind::DepotCredit});
        choices.push_back({en ? "Invoice Products" : "Abverkaufs-Rechnung", DocKind::DepotSale});
        choices.push_back({en ? "Escape" : "Abbruch", std::nullopt});
    } else if (ip.transDocuments) {
        choices.push_back({"Rechnung", DocKind::Invoice});
        if (creditWriter) choices.push_back({"Gutschrift", DocKind::CreditNote});
        choices.push_back({"Trans. Invoice", DocKind::TransInvoice});
        if (creditWriter) choices.push_back({"Trans. Cred.Note", DocKind::TransCredit});
        choices.push_back({"Abbruch", std::nullopt});
    } else if (creditWriter) {
        choices.push_back({en ? "Invoice" : "Rechnung", DocKind::Invoice});
        choices.push_back({en ? "Creditnote" : "Gutschrift", DocKind::CreditNote});
        choices.push_back({en ? "Escape" : "Abbruch", std::nullopt});
    }
    return choices;
}

void applyChargeRules(TotalsInput& in, const InvoiceProfile& ip, std::string_view currency, bool verpackFlag,
                      const common::EuroRates& rates) {
    // The rates are matched by position (De, Ps, Cn), so a list of any other length leaves the
    // rates already in in.charges.
    if (ip.instrumentRates.size() == 3) {
        double* target[] = {&in.charges.rateDe, &in.charges.ratePs, &in.charges.rateCn};
        for (size_t i = 0; i < 3; ++i)
            *target[i] = NCHANGE_MONEY(ip.instrumentRates[i].rate, ip.instrumentRates[i].currency, currency, rates);
    }
    if (ip.packingByFlag) in.packing = verpackFlag;
    // Cleared first so that a fee from an earlier currency cannot survive when none matches; if
    // two entries share the currency, the later one wins.
    in.invoiceFee.reset();
    for (const auto& f : ip.invoiceFees)
        if (f.currency == currency) in.invoiceFee = f;
}

std::string startWay(const InvoiceProfile& ip, DocKind kind, std::string_view customerWay, std::string_view foundWay) {
    // TransCredit is both trans and credit, so this test must come before the credit one, or it
    // would start with an empty way.
    if (isTrans(kind)) return "Proforma";
    if (isCredit(kind)) return {};
    if (ip.brokerWay) return EXTRBROKER(customerWay);
    return std::string(foundWay);
}

}  // namespace xq::orders
