#pragma once
// The order desk's side of the intent journal for invoices, credit notes and their deletion: where
// the journals lie, how a plan names its tables, the actions only the desk can carry out (mails),
// running a plan to its end, and the recovery of journals left by a desk that died.
//
// A document's journal is "<journal folder>/<build code>-<R|G>-<number>.jrn" for its booking and
// for its deletion alike, so that any step that must not touch a half-booked document (goods
// issue, deletion) sees it by name.
#include <array>
#include <filesystem>
#include <vector>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/intentjournal.h"
#include "console/core/desk.h"
#include "console/orders/invoice_commit.h"
#include "console/orders/invoice_profile.h"

namespace xq::orders {

using desk::Desk;

// An amount in EUR with the rates of the configuration record (CNF); unchanged without it. With
// `swissTable` francs count by the statistics rate of the franc, else as euros.
double documentEuro(Desk& d, double amount, std::string_view currency, bool swissTable = false);

// A document's amount as the customer's revenue counts it: the export build's multipliers, the
// home conversion, or unchanged (branch builds).
double customerEuro(Desk& d, double amount, std::string_view currency);
// Positions the customer revenue per group (KDU) on the customer's record of that group: both
// parts of the key padded to their widths, so that an empty or short group never lands on
// another group's record of the customer. Sets the customer-and-group order.
bool seekCustomerGroup(xbase::Table& kdu, std::string_view kdnr, std::string_view grp);
// The multipliers of the configuration record (CNF), for the export build's conversions.
common::EuroRates exportRates(Desk& d);

// The journal folder (setting [orders] journal_folder, relative to the data folder).
std::filesystem::path invoiceJournalFolder(const Desk& d);
std::string documentJournalName(const Desk& d, char docType, std::string_view number);
// A journal of this document exists (booking or deletion not finished).
bool hasOpenJournal(const Desk& d, char docType, std::string_view number);

// The calls out of invoicing that other modules fill (goods issue, order documents). Unset, each
// gives the answer its comment names.
struct InvoiceHooks {
    // The dispatch-way pick list of the totals window; unset: the customer's way stays.
    std::function<bool(Desk&, std::string& way)> PICKVERSART;
    // Validation of the direct-dispatch answer ("J"/"N", "Y"/"N" in the branch builds) with the
    // address of the first marked line (none: nullopt); may ask the address and change both.
    // Unset: the answer must be yes or no, the address stays.
    std::function<bool(Desk&, std::string& answer, std::optional<DocumentAddress>& address)> LDVERSAND;
    // A document number is on a depot invoice; unset: false, and depot invoices and sales are
    // refused (they cannot be told apart without it).
    std::function<bool(Desk&, std::string_view faktNr)> LISDEPOT;
    // The partial-delivery notice of the split lines {order number, invoiced, backorder}.
    std::function<void(Desk&, const std::vector<std::array<std::string, 3>>& split, std::string_view kdnr)>
        TEILFAKTEML;
};
InvoiceHooks& invoiceHooks();

// Tables of a plan by file name: the desk's open work areas (whatever alias holds the file), else
// opened for the plan with the index files of the build's catalogue (the print pool in the
// build's pool folder); a table the catalogue does not list is not opened (nullptr).
class PlanTables {
public:
    explicit PlanTables(Desk& d) : d_(d) {}
    ~PlanTables();
    PlanTables(const PlanTables&) = delete;
    PlanTables& operator=(const PlanTables&) = delete;
    xbase::Table* operator()(const std::string& table);
    common::TableResolver resolver() {
        return [this](const std::string& t) { return (*this)(t); };
    }
    // Where a table of the plan lies (the catalogue's folder of the build).
    std::filesystem::path pathOf(const std::string& table) const;

private:
    Desk& d_;
    std::vector<std::string> opened_;   // aliases of the tables opened for the plan
};

// The actions of invoice plans: "runout" (the sold-out notice of an article), "partial" (the
// partial-delivery notice), "release" (reservations: given back by the reservation journals).
common::ActionHandler invoiceActions(Desk& d);

enum class PlanOutcome {
    Done,        // every step carried out, journal removed
    Refused,     // the journal could not be written, or the anchor was given up: nothing booked
    LeftOpen,    // stopped after the anchor: the journal stays for the next start
};
struct PlanRun {
    PlanOutcome outcome = PlanOutcome::Done;
    std::string message;
};

// Writes the journal and carries out every step; `tables`: the tables the booking opened for its
// plan (else opened for the run alone).
PlanRun runDocumentPlan(Desk& d, std::string_view journalName, const common::JournalPlan& plan,
                        PlanTables* tables = nullptr);

// The start-up check: every journal nobody holds is finished or voided; what stays open is told.
void recoverInvoiceJournals(Desk& d);

}  // namespace xq::orders
