/*
 * Reserves stock for order lines while they are being marked for an invoice, and makes sure a run
 * that dies does not keep it. Each ReservationRun adds its quantities to the article's TMP_STOCK
 * and lists them in a journal file that it holds locked for its lifetime. A journal that can be
 * locked therefore belongs to a dead run, and recovery takes its quantities off again. LCHECKARTNR
 * decides for one line, asks the user where stock is short, and then calls reserve or release; the
 * split quantities it notes feed the sums. The order of journal and field writes matters: a
 * reservation in the field must be covered by a journal line.
 */
#include "console/orders/reservation.h"
#include "common/orders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/desk_fields.h"
#include "common/intentjournal.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_desk.h"
#include "console/orders/order_lines.h"
#include "console/orders/orders.h"
#include "platform/textui/get.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/osfile.h"

namespace fs = std::filesystem;

namespace xq::orders {

namespace {

// Recovery picks journals by this extension, so a changed value would leave journals already on
// the disk unnoticed.
constexpr const char* kJournalExt = ".jnl";

struct JournalLine {
    std::string aufNr, artnr;
    double quantity = 0;
};

// Reads lines of order number, tab, quantity, tab, article. For "A0001", "3", "XG-100" the tabs
// are at 5 and 7, so the quantity is the one character from 6 and the article starts at 8. A line
// without two tabs, or with a quantity of 0 or less, is skipped. Blanks at the end of the article
// code are kept.
std::vector<JournalLine> parseJournal(const std::string& text) {
    std::vector<JournalLine> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t a = line.find('\t');
        size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) continue;
        JournalLine j;
        j.aufNr = line.substr(0, a);
        j.quantity = xq::val(line.substr(a + 1, b - a - 1));
        j.artnr = line.substr(b + 1);
        if (j.quantity > 0) out.push_back(j);
    }
    return out;
}

std::string readAll(const xbase::OsFile& f) {
    std::string text(size_t(f.size()), '\0');
    // Cut to the number of bytes really read, so a short read leaves no zero bytes at the end for
    // the parser.
    text.resize(f.readAt(0, text.data(), text.size()));
    return text;
}

// Journals are locked as a whole: from the first byte to any length.
constexpr uint64_t kWhole = 0;

// TMP_STOCK of an article + delta under its record lock (waited for); never below 0.
void addToReserved(xbase::Table& art, int tmpStock, const std::string& artnr, double delta) {
    addToArticle(art, artnr, tmpStock, delta, CounterFloor::Zero);
}

}  // namespace

// Gives back what dead runs had reserved and returns the number of journals settled; hidden
// leftovers are removed but not counted. A missing folder means there is nothing to recover.
// Several desks may do this at once: the lock on each file decides which of them handles it.
int recoverJournals(xbase::Table& art, const fs::path& folder) {
    const int tmpStock = common::ArticleFields(art).TMP_STOCK;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    int given = 0;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        bool hidden = name.rfind(".res_", 0) == 0 && e.path().extension() == ".tmp";
        if (e.path().extension() != kJournalExt && !hidden) continue;
        // Declared outside the try block so that the file stays open and locked until its
        // quantities are given back and its name is removed.
        xbase::OsFile f;
        try {
            f = xbase::OsFile::open(e.path(), xbase::OsFile::Mode::ReadWrite);
            // held by a living run
            if (!f.tryLock(0, kWhole, xbase::LockKind::Exclusive)) continue;
        } catch (const xbase::XbaseError&) {
            continue;   // gone meanwhile
        }
        // given back by another desk that got there first, between our open and our lock
        struct stat st {};
        // A file deleted by another desk stays readable through a descriptor opened before, with a
        // link count of 0. Without this test its quantities would be taken off TMP_STOCK twice.
        if (::fstat(f.fd(), &st) != 0 || st.st_nlink == 0) continue;
        if (hidden) {   // a run that died before it reserved anything
            fs::remove(e.path(), ec);
            continue;
        }
        for (const auto& j : parseJournal(readAll(f))) addToReserved(art, tmpStock, j.artnr, -j.quantity);
        // Removed after the last line has been given back and still under the lock. If an article
        // cannot be updated, the exception leaves the journal in place.
        fs::remove(e.path(), ec);
        ++given;
    }
    return given;
}

// Dead runs are settled first, then this run gets a journal of its own, still empty. Failures with
// that file reach the caller as std::runtime_error.
ReservationRun::ReservationRun(xbase::Table& art, fs::path folder)
    : art_(art), tmpStock_(common::ArticleFields(art).TMP_STOCK) {
    std::error_code ec;
    // The error code is not looked at here: a folder that could not be made shows when the journal
    // is created in it.
    fs::create_directories(folder, ec);
    recoverJournals(art_, folder);
    try {
        // A name of its own (process and running number), hidden until it is locked, so that
        // recovery never takes it for a dead run's journal.
        static int runs = 0;
        // Process 4711 starting its second run gets ".res_4711_2.tmp" and then "res_4711_2.jnl".
        // The leading ".res_" and ".tmp" are what recoverJournals looks for, so both places have
        // to change together.
        std::string stem = "res_" + std::to_string(::getpid()) + "_" + std::to_string(++runs);
        fs::path hidden = folder / ("." + stem + ".tmp");
        file_ = xbase::OsFile::create(hidden, true);
        if (!file_.tryLock(0, kWhole, xbase::LockKind::Exclusive))
            throw std::runtime_error(hidden.string() + ": cannot be locked");
        path_ = folder / (stem + kJournalExt);
        // The lock belongs to the open file and not to its name, so the journal is already locked
        // when it appears under the extension that recovery searches for.
        file_.renameTo(path_);
        // The name on the disk too: a power cut must not leave the reservations without it.
        common::flushFolder(folder);
    } catch (const xbase::XbaseError& e) {
        throw std::runtime_error(e.what());
    }
}

// Gives everything back before the journal goes. No exception may leave a destructor; on a failure
// file_ is closed after the body, which ends the lock and lets a later recovery take the journal.
ReservationRun::~ReservationRun() {
    try {
        DELTMPSTOCK();
    } catch (...) {
        return;   // the journal stays; the next start gives the rest back
    }
    std::error_code ec;
    fs::remove(path_, ec);
}

// Writes the whole list anew from the first byte, one line for each order that still holds a
// quantity. It returns once the data is synced, so callers may rely on the journal being on the
// disk.
void ReservationRun::writeJournal() {
    std::string text;
    for (const auto& [nr, e] : entries_)
        if (e.quantity > 0) text += nr + "\t" + xq::alltrim(xq::str(e.quantity, 10)) + "\t" + e.artnr + "\n";
    try {
        file_.writeAt(0, text.data(), text.size());
        // After a release the text is shorter than before. Without the cut, the tail of the old
        // list would remain, and recovery would give those quantities back again.
        file_.truncate(text.size());
        file_.sync();
    } catch (const xbase::XbaseError&) {
        throw std::runtime_error(path_.string() + ": the reservation journal cannot be written");
    }
}

// Repeated calls for one order add up: 3 and then 2 make a journal line of 5, while the field is
// raised by the new 2 alone. An order number has to stay with one article, as its entry holds a
// single article code and release gives the full sum back to that one. Quantities of 0 or less are
// ignored.
void ReservationRun::reserve(std::string_view aufNr, std::string_view artnr, double quantity) {
    if (quantity <= 0) return;
    Entry& e = entries_[std::string(aufNr)];
    e.artnr = std::string(artnr);
    e.quantity += quantity;
    try {
        writeJournal();   // first the journal, then the field
    } catch (...) {
        // The field has not been touched yet, so taking the quantity out of the entry is enough to
        // undo the call.
        e.quantity -= quantity;
        if (e.quantity <= 0) entries_.erase(std::string(aufNr));
        throw;
    }
    addToReserved(art_, tmpStock_, e.artnr, quantity);
}

// Returns the quantity given back, 0 for an order without a reservation. If the field cannot be
// updated, entry and journal stay as they were and the release can be repeated.
double ReservationRun::release(std::string_view aufNr) {
    auto it = entries_.find(std::string(aufNr));
    if (it == entries_.end()) return 0;
    // A copy, because the entry is erased before its quantity is returned.
    Entry e = it->second;
    addToReserved(art_, tmpStock_, e.artnr, -e.quantity);   // first the field, then the journal
    entries_.erase(it);
    writeJournal();
    return e.quantity;
}

// Each release erases the first entry, which ends the loop. An exception stops it with the
// remaining entries still in the journal.
void ReservationRun::DELTMPSTOCK() {
    while (!entries_.empty()) release(entries_.begin()->first);
}

double ReservationRun::reserved(std::string_view aufNr) const {
    auto it = entries_.find(std::string(aufNr));
    return it == entries_.end() ? 0 : it->second.quantity;
}

// An empty setting gives "journal", and a relative path is taken from the data folder. Desks
// working on the same data thus find each other's journals wherever they were started.
fs::path journalFolder(const Desk& d) {
    fs::path p = d.settings.str(kJournalFolder);
    if (p.empty()) p = "journal";
    return p.is_absolute() ? p : d.dataDir / p;
}

// Does nothing while the article table is not open.
void recoverReservations(Desk& d) {
    if (xbase::Table* art = d.session.find("ART")) recoverJournals(*art, journalFolder(d));
}

// Returns null after telling the user, so the caller has to test the result before marking lines.
std::unique_ptr<ReservationRun> startReservations(Desk& d) {
    fs::path folder = journalFolder(d);
    try {
        return std::make_unique<ReservationRun>(d.session.area("ART"), folder);
    } catch (const std::exception&) {
        bool en = desk::englishTexts(d);
        desk::NMYALERT(d.kit,
                       (en ? "The reservation folder;" + folder.string() + ";cannot be written. Invoicing cannot start !;"
                           : "Der Reservierungsordner;" + folder.string() +
                                 ";ist nicht beschreibbar. Die Fakturierung kann nicht starten !;"),
                       {"OK"});
        return nullptr;
    }
}

// ---- marking lines for an invoice -----------------------------------------------------------------------

const SplitEntry* InvoiceSelection::split(std::string_view aufNr) const {
    // The pointer leads into the splits vector and is valid until an entry is added or removed.
    for (const auto& s : splits)
        if (s.aufNr == aufNr) return &s;
    return nullptr;
}

// With what 1 the result is the quantity to invoice now, otherwise the amount for it. A line of 10
// pieces worth 500 that is split to 4 now gives 4 * 500 / 10 = 200. A line quantity of 0 gives 0
// instead of a division by zero.
double LOOK4SPLIT(const InvoiceSelection& sel, const WorkLine& line, int what) {
    const SplitEntry* s = sel.split(line.aufNr);
    if (!s) return what == 1 ? line.anz : line.gesamt;
    if (what == 1) return s->now;
    return line.anz == 0 ? 0 : s->now * line.gesamt / line.anz;
}

double NSUMSELECTED(const InvoiceSelection& sel, const std::vector<WorkLine>& lines) {
    double sum = 0;
    for (const auto& l : lines)
        if (l.marked) sum += LOOK4SPLIT(sel, l, 2);
    return sum;
}

// Returns the quantities for now and for later, which together make up the ordered one; Esc gives
// {0, 0}. With 4 available and 10 ordered the fields start at 4 and 6.
std::array<double, 2> NHOWMUCH(Desk& d, double available, double ordered) {
    bool en = desk::englishTexts(d);
    tui::Screen& s = d.screen();
    desk::MWinArgs a;
    a.height = 5;
    a.width = 40;
    a.title = en ? "Please enter new Quantities" : "Bitte neue Mengen eingeben";
    a.colour = "W+/B,N/W,,,W+/B";
    a.frame = true;
    desk::MWIN(d.kit, a);
    s.say(1, 1, (en ? "Qty. on Stock is      " : "Auf Lager vorhanden   ") + xq::alltrim(xq::str(available, 10)));
    s.say(2, 1, en ? "Qty. for Invoice     " : "Anzahl zu Fakturieren");
    s.say(3, 1, en ? "Qty. to Backorder    " : "Anzahl in Rückstand  ");
    tui::Read read(s, d.kit.entry);
    auto& now = read.add(2, 24, xq::Value(available, 5, 0), "@K 99999");
    auto& later = read.add(3, 24, xq::Value(ordered - available, 5, 0), "@K 99999");
    now.valid = [available](tui::Read&, tui::Get& g) {
        double v = g.current().isNum() ? g.current().dbl() : 0;
        return v >= 0 && v <= available;
    };
    // Leaving the first field recomputes the second: 3 out of 10 puts 7 there and redraws it at
    // once.
    now.onLeave = [&later, ordered](tui::Read& r, tui::Get& g) {
        later.setValue(xq::Value(ordered - g.num(), 5, 0));
        r.show(later);
    };
    // The sum must match the order exactly, so with 3 entered above, 7 is the one value accepted
    // here.
    later.valid = [&now, ordered](tui::Read&, tui::Get& g) {
        double v = g.current().isNum() ? g.current().dbl() : 0;
        return v >= 0 && now.num() + v == ordered;
    };
    tui::ReadOptions o;
    o.confirm = true;
    read.run(o);
    s.close();
    if (read.escaped()) return {0, 0};
    return {now.num(), later.num()};
}

// Tells whether the line is to be marked afterwards: false both for a refusal and for a marked
// line that is being unmarked. The caller sets the mark itself; this function keeps sel and the
// reservations in step with it.
bool LCHECKARTNR(Desk& d, ReservationRun& run, InvoiceSelection& sel, const WorkLine& line) {
    xbase::Table& art = d.session.area("ART");
    const common::ArticleFields af(art);
    bool en = desk::englishTexts(d);
    const bool checks = d.profile.orders.markingChecks;
    std::string code = xq::trim(line.artnr);
    art.setOrder(common::orders::ART_CODE);
    bool found = art.seek(xq::Value(line.artnr), false);
    if (!found && checks) {
        int a = en ? desk::ABFRBOX(d.kit, {"The product", "> " + code + " <", "is discontinued !", "", "Select anyhow ?"},
                                   {" yes ", " no "})
                   : desk::ABFRBOX(d.kit, {"Den Artikel", "> " + code + " <", "gibt es nicht mehr !", "", "trotzdem markieren ?"},
                                   {" ja ", "nein"});
        return a == 1;
    }
    if (!found) return false;
    if (!line.marked) {
        double vat = art.num(af.MWST_SATZ);
        // A VAT rate of -1 in sel stands for none chosen yet: the first line sets it, and later
        // ones must have the same. If the first has 19, a line with 7 is refused.
        if (checks && vat != sel.vat) {
            if (sel.vat != -1) {
                desk::NMYALERT(d.kit,
                               en ? "The product;> " + code + " <;is of different VAT percentage.; ;You can not add it."
                                  : "Der Artikel;> " + code + " <;hat einen anderen MwSt-Satz; ;und kann nicht ausgewählt werden.",
                               {"OK"});
                return false;
            }
            sel.vat = vat;
        }
        // The first line likewise fixes the delivery address, and this holds for builds without
        // marking checks too.
        if (!sel.lfAdr) sel.lfAdr = line.lfAdr;
        else if (*sel.lfAdr != line.lfAdr) {
            desk::NMYALERT(d.kit,
                           en ? "The product;> " + code + " <;has a different shipping address; ;You can not select it."
                              : "Die Position;> " + code + " <;ist für eine andere Lieferadresse; ;und kann nicht ausgewählt werden.",
                           {"OK"});
            return false;
        }
    }
    const SplitEntry* split = sel.split(line.aufNr);
    // Copied out of the split entry before the unmarking below erases it and makes the pointer
    // invalid.
    double q = split ? split->now : line.anz;
    if (line.marked) {
        sel.splits.erase(std::remove_if(sel.splits.begin(), sel.splits.end(),
                                        [&](const SplitEntry& s) { return s.aufNr == line.aufNr; }),
                         sel.splits.end());
        run.release(line.aufNr);
        return false;
    }
    // credit-note lines (negative quantities) reserve nothing and need no stock
    if (q <= 0) return true;
    // A negative stock counts as 0, and quantities reserved by other runs are taken off: a stock
    // of 10 with 7 reserved leaves 3. TMP_STOCK may exceed the stock, since users can reserve more
    // than there is; the second limit then gives 0.
    double stock = std::max(0.0, art.num(af.AKTBESTAND));
    double available = std::max(0.0, stock - art.num(af.TMP_STOCK));
    if (q <= available) {
        run.reserve(line.aufNr, line.artnr, q);
        return true;
    }
    if (available == 0) {
        int a = en ? desk::ABFRBOX(d.kit, {"Stock Qty. for ", "> " + code + " <", "is Zero !", "", "select anyhow?"},
                                   {" yes ", " no "})
                   : desk::ABFRBOX(d.kit, {"Der Artikel", "> " + code + " <", "ist nicht auf Lager !", "", "trotzdem markieren ?"},
                                   {" ja ", "nein"});
        if (a != 1) return false;
        run.reserve(line.aufNr, line.artnr, q);
        return true;
    }
    std::string qs = xq::alltrim(xq::str(q, 10)), as = xq::alltrim(xq::str(available, 10));
    // The texts differ by build, but the buttons must keep their order, because the answer is read
    // by position: 1 partial, 2 nothing, 3 all.
    int a = d.profile.orders.itemsStockQuestion ? desk::NMYALERT(d.kit, "There are only " + as + " items of;" + code + ";on stock.; But order qty. is " + qs +
                                           " items!; ; What to invoice ?; ",
                                 {"partial invoicing", "nothing", "all items"})
            : en ? desk::NMYALERT(d.kit, "The Order contains " + qs + " pieces of " + code + ";Stock Quantity is only " + as +
                                            " pieces !; ; What to Invoice ?; ",
                                  {"Partial Invoice", "Nothing", "Anyhow all"})
                 : desk::NMYALERT(d.kit, "Von den " + qs + " bestellten " + code + ";sind nur " + as +
                                             " Stück auf Lager !; ; Was soll fakturiert werden ?; ",
                                  {"Teilfakturierung", "nichts", "trotzdem Alles"});
    if (a == 1) {
        auto [now, later] = NHOWMUCH(d, available, q);
        if (now == 0 && later == 0) return false;
        // With 10 ordered and 4 available, accepting the proposal notes 4 now and 6 later and
        // reserves the 4. LOOK4SPLIT then counts this line with 4 pieces.
        sel.splits.push_back({line.aufNr, now, later});
        run.reserve(line.aufNr, line.artnr, now);
        return true;
    }
    if (a == 3) {
        run.reserve(line.aufNr, line.artnr, q);
        return true;
    }
    return false;
}

}  // namespace xq::orders
