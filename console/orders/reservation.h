#pragma once
// Stock reservations of invoicing runs: the field TMP_STOCK of an article holds what the invoicing
// runs in progress have reserved of it.
//
// A run keeps its own list {order number -> article, reserved quantity} and releases exactly what
// it reserved (when a line is unmarked and when the run ends), never another run's share and
// never below 0. The list is mirrored in a journal file in the journal folder that the run holds
// with an open-file-description lock while it lives. The journal never holds less than the run
// has reserved: it is written before the field rises and trimmed after it falls. So a run that
// dies (crash, kill, power cut) leaves a journal nobody holds, and the next start of the order
// desk or of any invoicing run gives its quantities back and removes it: a crash may give back
// a little too much, but never leaves stock reserved for ever.
//
// Journal file: "res_<process>_<run>.jnl", one line per reserved order line: order number, TAB, quantity,
// TAB, article code (the rest of the line).
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/core/desk.h"
#include "platform/xbase/osfile.h"
#include "platform/xbase/table.h"

namespace xq::orders {

using desk::Desk;

// Gives back the quantities of every journal in `folder` that no run holds, and removes those
// journals. Returns how many journals were given back. An article table without TMP_STOCK fails
// with common::UnknownFieldError naming the table and the field (so does a run on it).
int recoverJournals(xbase::Table& art, const std::filesystem::path& folder);

class ReservationRun {
public:
    // Creates the run's journal in `folder` (created when missing) and holds it; throws
    // std::runtime_error when the folder cannot be written. Journals of dead runs are given back
    // first.
    ReservationRun(xbase::Table& art, std::filesystem::path folder);
    ~ReservationRun();   // releases what is still reserved and removes the journal
    ReservationRun(const ReservationRun&) = delete;
    ReservationRun& operator=(const ReservationRun&) = delete;

    // TMP_STOCK of the article + quantity for the order line (quantities of 0 and below reserve
    // nothing). A line reserves once: a second call adds to its entry.
    void reserve(std::string_view aufNr, std::string_view artnr, double quantity);
    // Takes the line's reservation off TMP_STOCK again (never below 0); 0 when it had none.
    double release(std::string_view aufNr);
    void DELTMPSTOCK();   // every reservation of the run taken off TMP_STOCK again
    double reserved(std::string_view aufNr) const;
    const std::filesystem::path& journal() const { return path_; }

private:
    struct Entry {
        std::string artnr;
        double quantity = 0;
    };
    void writeJournal();
    void changeStock(const std::string& artnr, double delta);

    xbase::Table& art_;
    int tmpStock_;   // TMP_STOCK of the article table
    std::filesystem::path path_;
    xbase::OsFile file_;   // the journal, locked while the run lives
    std::map<std::string, Entry> entries_;
};

// The journal folder of the data set ([orders] journal_folder, relative to the data folder).
std::filesystem::path journalFolder(const Desk& d);
// Start-up: gives back the journals of dead runs (nothing when the folder does not exist).
void recoverReservations(Desk& d);
// An invoicing run's reservations on ART; nullptr after the build's message when the journal
// folder cannot be written (the run must not start then).
std::unique_ptr<ReservationRun> startReservations(Desk& d);

// ---- marking lines for an invoice -----------------------------------------------------------------------

struct SplitEntry {
    std::string aufNr;
    double now = 0, later = 0;   // to invoice now, to leave on backorder
};
// What an invoicing run has chosen so far: one VAT rate, one delivery address, the split lines.
struct InvoiceSelection {
    double vat = -1;
    std::optional<std::string> lfAdr;
    std::vector<SplitEntry> splits;
    const SplitEntry* split(std::string_view aufNr) const;
};
// A line of the invoicing work table as the marking sees it.
struct WorkLine {
    std::string aufNr, artnr, lfAdr;
    double anz = 0, gesamt = 0;
    bool marked = false;
};

// The new mark of a work-table line after the checks and reservations of marking (ART is
// positioned on the line's article).
bool LCHECKARTNR(Desk& d, ReservationRun& run, InvoiceSelection& sel, const WorkLine& line);
// The split window: {to invoice, to backorder}; {0, 0} when left with Esc.
std::array<double, 2> NHOWMUCH(Desk& d, double available, double ordered);
// 1: the quantity, 2: the amount that this invoice takes of the line.
double LOOK4SPLIT(const InvoiceSelection& sel, const WorkLine& line, int what);
// The sum of LOOK4SPLIT(2) over the marked lines.
double NSUMSELECTED(const InvoiceSelection& sel, const std::vector<WorkLine>& lines);

}  // namespace xq::orders
