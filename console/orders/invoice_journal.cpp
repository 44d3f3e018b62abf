/*
 * Carries out the bookings of invoices and credit notes, and their deletion, as plans whose
 * journal is on disk before the first step runs. PlanTables turns the table names of a plan into
 * open work areas, invoiceActions supplies the steps that are not table writes, and a
 * JournalRunner drives both. The start-up recovery builds its runner from the same two parts, so a
 * leftover plan resolves tables and actions just as the first run did. Booking, open-journal check
 * and recovery are tied together by the file name of the journal. The euro helpers beside them
 * read their rates from the CNF work area of the desk.
 */
#include "console/orders/invoice_journal.h"

#include <algorithm>
#include <cctype>

#include "common/config.h"
#include "common/drawnote.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "common/rates.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/notices.h"
#include "console/orders/reservation.h"
#include "platform/values/text.h"

namespace xq::orders {

namespace fs = std::filesystem;
using common::ActionResult;
using common::IntentJournal;
using common::JournalPlan;
using common::JournalRunner;
using common::JournalStep;
using common::StepResult;
using xbase::Table;

namespace {

// Compares without regard to case. Lengths are checked first because std::equal would otherwise
// run past a shorter b, and the casts keep negative char values out of tolower, where they are
// undefined.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

double documentEuro(Desk& d, double amount, std::string_view currency, bool swissTable) {
    Table* cnf = d.session.find("CNF");
    if (!cnf) return amount;
    common::KeepPosition keep(*cnf);
    auto c = common::readConfigRecord(*cnf);
    // A CNF without a readable record still goes through the conversion, with default rates; only
    // a missing work area returns the amount untouched.
    return common::NCOMPEURO(amount, currency, swissTable, *cnf, c ? common::statisticsRatesOf(*c) : common::EuroRates{});
}

double customerEuro(Desk& d, double amount, std::string_view currency) {
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    if (ip.euroTable == common::EuroTable::Export) {
        Table* cnf = d.session.find("CNF");
        if (!cnf) return amount;
        common::KeepPosition keep(*cnf);
        auto c = common::readConfigRecord(*cnf);
        return common::MACHEURO(amount, currency, c ? common::euroRatesOf(*c) : common::EuroRates{});
    }
    // Leaves swissTable at false, so the statistics rate of the franc plays no part in customer
    // revenue.
    return ip.convertToEuro ? documentEuro(d, amount, currency) : amount;
}

// Returns whether the record was found. Both fields must exist in the table, as their widths are
// read from its structure. With widths of 6 and 3, customer "12" and group "A" would give the key
// "12    A  ".
bool seekCustomerGroup(Table& kdu, std::string_view kdnr, std::string_view grp) {
    kdu.setOrder(common::orders::KDU_CUSTOMER_GROUP);
    auto width = [&](const char* f) { return size_t(kdu.fields()[size_t(kdu.field(f))].length); };
    return kdu.seek(Value(xq::padr(xq::alltrim(kdnr), width("KDNR")) + xq::padr(xq::alltrim(grp), width("ARTGRP"))));
}

common::EuroRates exportRates(Desk& d) {
    Table* cnf = d.session.find("CNF");
    if (!cnf) return {};
    common::KeepPosition keep(*cnf);
    auto c = common::readConfigRecord(*cnf);
    return c ? common::euroRatesOf(*c) : common::EuroRates{};
}

// One set of hooks for the whole process, created on the first call. The reference is writable:
// modules fill the hooks by assigning through it.
InvoiceHooks& invoiceHooks() {
    static InvoiceHooks h;
    return h;
}

fs::path invoiceJournalFolder(const Desk& d) { return journalFolder(d); }

// Build code "AB ", type R and number "4711" give "AB-R-4711". Only the code is trimmed, so
// callers must spell the number the same way each time or the open-journal check looks for another
// file.
std::string documentJournalName(const Desk& d, char docType, std::string_view number) {
    return xq::alltrim(invoiceProfile(d.profile).code) + "-" + std::string(1, docType) + "-" + std::string(number);
}

bool hasOpenJournal(const Desk& d, char docType, std::string_view number) {
    std::error_code ec;
    return fs::exists(invoiceJournalFolder(d) / (documentJournalName(d, docType, number) + ".jrn"), ec);
}

// Closes just the areas this object opened; those the desk already had stay open. Table pointers
// handed out for opened tables end here, so the object must outlive any runner using its resolver.
PlanTables::~PlanTables() {
    for (const auto& alias : opened_) d_.session.close(alias);
}

fs::path PlanTables::pathOf(const std::string& name) const {
    const std::string table = invoiceProfile(d_.profile).tableName(name);
    if (const auto* def = d_.profile.catalogue.find(table)) return common::tableFile({d_.dataDir, &d_.paths}, *def);
    return d_.dataDir / table;
}

Table* PlanTables::operator()(const std::string& name) {
    // Plans name the order tables by their home names; the export build keeps its own twins.
    const std::string table = invoiceProfile(d_.profile).tableName(name);
    // A work area of the desk that holds the file: its indexes are attached and kept.
    for (const auto& alias : d_.session.aliases()) {
        // Matches on the file name without extension, not on the alias, so a table open under
        // another alias is reused instead of opened twice.
        Table* t = d_.session.find(alias);
        if (t && sameName(t->path().stem().string(), table)) return t;
    }
    std::string alias = "J_" + xq::upper(table);
    // Only through the build's catalogue: a table it does not list is never written here (its
    // index files would be left behind).
    const auto* def = d_.profile.catalogue.find(table);
    if (!def) return nullptr;
    try {
        common::OpenOptions o;
        o.alias = alias;
        Table& t = common::openTable(d_.session, {d_.dataDir, &d_.paths}, *def, o);
        // Noted only after the open succeeded, so the destructor never closes an alias that was
        // not opened here.
        opened_.push_back(alias);
        return &t;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The handler keeps a reference to the desk, which must outlive it. Its second argument is
// ignored.
common::ActionHandler invoiceActions(Desk& d) {
    return [&d](const JournalStep& s, bool) {
        // The first field of that name wins; a missing one gives an empty string.
        auto arg = [&](std::string_view name) -> std::string {
            for (const auto& f : s.image)
                if (f.field == name) return f.raw;
            return {};
        };
        if (s.action == "runout") {
            auto r = desk::MSGATAUSLAUF(d, arg("artnr"), arg("build"));
            // Without a true result the step is reported as open, not as done.
            return r ? ActionResult::Done : ActionResult::Open;
        }
        if (s.action == "partial") {
            if (invoiceHooks().TEILFAKTEML) {
                std::vector<std::array<std::string, 3>> split;
                // The image is read as triples from index 0: order number, invoiced, backorder.
                // With two triples and a trailing kdnr (7 fields), i takes 0 and 3 and stops at 6,
                // since 8 < 7 fails. The customer number is found by name, so it may follow the
                // triples but must not shift them.
                for (size_t i = 0; i + 2 < s.image.size(); i += 3)
                    if (s.image[i].field == "aufnr") split.push_back({s.image[i].raw, s.image[i + 1].raw, s.image[i + 2].raw});
                invoiceHooks().TEILFAKTEML(d, split, arg("kdnr"));
            }
            // Also reached with no hook set, so an unfilled hook does not hold up the plan.
            return ActionResult::Done;
        }
        // "release": the run's reservations go back through the reservation journals.
        return ActionResult::Done;
    };
}

PlanRun runDocumentPlan(Desk& d, std::string_view journalName, const JournalPlan& plan, PlanTables* given) {
    PlanRun out;
    fs::path folder = invoiceJournalFolder(d);
    std::optional<IntentJournal> journal;
    try {
        // Must come before any table is touched: if it throws, nothing has been booked and the
        // plan can simply be refused.
        journal.emplace(IntentJournal::create(folder, journalName, plan));
    } catch (const common::JournalError& e) {
        common::writeJournalLog(folder, std::string(journalName) + ": " + plan.title + " nicht gebucht (Lücke): " + e.what());
        out.outcome = PlanOutcome::Refused;
        out.message = "Journal nicht schreibbar:;" + std::string(e.what());
        return out;
    }
    PlanTables own(d);
    // Tables passed in by the caller stay open after the run; the local set closes its own on
    // return.
    PlanTables& tables = given ? *given : own;
    JournalRunner runner(*journal, tables.resolver(), invoiceActions(d));
    StepResult r = runner.runAll();
    if (r == StepResult::Done) {
        journal->remove(false);   // every step marked done on the disk
        return out;
    }
    const int i = runner.failedStep();
    std::string why = r == StepResult::GivenUp ? plan.steps[size_t(i)].label + ": abgebrochen" : runner.problem();
    if (runner.wroteNothing()) {
        // A lock given up, a record changed meanwhile or a table gone before anything was
        // written: nothing is booked, the number stays a gap.
        common::writeJournalLog(folder, std::string(journalName) + ": " + plan.title + " nicht gebucht (Lücke): " + why);
        // With the file gone, recovery has nothing to replay and hasOpenJournal no longer reports
        // the document.
        journal->remove();
        out.outcome = PlanOutcome::Refused;
        out.message = plan.title + " wurde nicht gebucht:;" + why;
        return out;
    }
    common::writeJournalLog(folder, std::string(journalName) + ": offen: " + why);
    // Gives up the hold but leaves the file, so that recoverInvoiceJournals can claim it and
    // finish the steps.
    journal->release();
    out.outcome = PlanOutcome::LeftOpen;
    out.message = plan.title + " ist nicht vollständig gebucht:;" + why +
                  ";Der Rest wird beim nächsten Programmstart nachgebucht.";
    return out;
}

void recoverInvoiceJournals(Desk& d) {
    fs::path folder = invoiceJournalFolder(d);
    // Numbers drawn by a desk that died before its booking's journal existed: the gaps go into the
    // journal log (before the journals, whose finished bookings would no longer be seen).
    if (Table* cnf = d.session.find("CNF"); cnf && d.session.find("FAKT")) {
        common::KeepPosition keepCnf(*cnf);
        Table& fakt = d.session.area("FAKT");
        common::KeepPosition keepFakt(fakt);
        // The callback answers whether the number was used; true means no gap is logged. It
        // changes the order and position of FAKT, hence the guard above.
        common::settleDrawNotes(folder, *cnf, [&](const common::DrawnNumber& n) {
            // "<build>-<R|G>-<number>": the register record of that number and kind.
            size_t dash = n.journalName.rfind('-');
            // The last dash counts, so a build code may contain dashes itself. "AB-R-4711" has it
            // at 4, giving type "R", number "4711" and the key "4711  R". The lower bound also
            // keeps dash - 1 from wrapping.
            if (dash == std::string::npos || dash < 2) return true;   // not ours to judge: no gap
            std::string type = n.journalName.substr(dash - 1, 1);
            std::string number = n.journalName.substr(dash + 1);
            fakt.setOrder(common::orders::FAKT_NUMBER);
            return fakt.seek(Value(xq::padr(number, 6) + type));
        });
    }
    // Shared by all journals of the loop, so a table opened for one serves the next; they are
    // closed when the function ends.
    PlanTables tables(d);
    for (const auto& file : common::journalFiles(folder)) {
        std::optional<IntentJournal> j;
        try {
            j = IntentJournal::claim(file);
        } catch (const common::JournalError& e) {
            common::writeJournalLog(folder, e.what());
            desk::NMYALERT(d.kit, "Journal beschädigt:;" + file.filename().string() + ";Bitte den Betreuer informieren !",
                           {"OK ┘"});
            // One damaged journal does not keep the others from being recovered.
            continue;
        }
        if (!j) continue;   // a desk is booking it right now
        JournalRunner runner(*j, tables.resolver(), invoiceActions(d));
        common::RecoveryResult r = runner.recover(folder);
        // Only a booking still unfinished is shown to the user; other outcomes raise no notice
        // here.
        if (r.outcome == common::RecoveryResult::LeftOpen)
            desk::NMYALERT(d.kit, "Buchung nach Abbruch nicht abgeschlossen:;" + r.message + ";Bitte den Betreuer informieren !",
                           {"OK ┘"});
    }
}

}  // namespace xq::orders
