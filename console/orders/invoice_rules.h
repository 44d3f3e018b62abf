#pragma once
// The build's rules of an invoicing run that the totals window starts from: which kinds of
// document the user may choose, the charges a document begins with in its currency, and the
// dispatch way it starts with. Plain values in and out, no screen.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/valuehelpers.h"
#include "console/orders/invoice_profile.h"
#include "console/orders/invoice_totals.h"

namespace xq::orders {

struct KindChoice {
    std::string label;
    std::optional<DocKind> kind;   // nullopt: cancel
};

// The buttons of the document-kind box; empty: the plain "Rechnung schreiben ?" question.
// Credit notes only for the users who may write them.
std::vector<KindChoice> documentKindChoices(const InvoiceProfile& ip, bool depot, bool creditWriter,
                                            bool depotCreditWriter);

// The build's charge rules for a document in `currency`: the instrument rates converted into it
// (export: NCHANGE_MONEY from their own currencies), the flat fee only for customers flagged
// VERPACK where the build says so, and an invoice's fee by currency.
void applyChargeRules(TotalsInput& in, const InvoiceProfile& ip, std::string_view currency, bool verpackFlag,
                      const common::EuroRates& rates);

// The dispatch way a document starts with: trans documents "Proforma", credit notes none, else the
// broker part of the customer's way (export) or the way found for it in the dispatch ways.
std::string startWay(const InvoiceProfile& ip, DocKind kind, std::string_view customerWay, std::string_view foundWay);

}  // namespace xq::orders
