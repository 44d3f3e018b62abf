/*
 * Appends records to the change protocol, the stock journal and the China queue, and draws
 * confirmation numbers from a counter. The caller places ART on the article first, since the
 * journal and the queue copy from its current record. Each writer resolves its fields and takes
 * the time before it appends under a lock, so a missing field throws before a blank record exists.
 * A result of false means that nothing was written, because the user gave up waiting, a file could
 * not be opened or the article's group is held back.
 */
#include "common/protocol.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "common/config.h"
#include "common/fields.h"
#include "common/tableopen.h"

namespace xq::common {

using xbase::Table;

namespace {

// A queue table opened for one record and closed again (closing releases its lock), with every
// index the catalogue lists for it.
std::unique_ptr<Table> openForOneRecord(xbase::Session& s, const std::filesystem::path& file, std::string_view table) {
    // A missing file, a missing index and an unknown catalogue entry all end as null. The caller
    // decides whether to tell the user, so the cause itself is not passed on.
    try {
        Located at = entryAt(table, file);
        return openOwnTable(at.where, at.def, {}, &s);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Adds to `out` without clearing it. "a;b" gives two lines, "a;" gives "a" and an empty line, and
// an empty text gives one empty line.
void splitLines(std::string_view text, std::vector<std::string>& out) {
    size_t start = 0;
    for (;;) {
        size_t at = text.find(';', start);
        out.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
}

// The article fields the China office's queue record carries, each under the same name in both
// tables (every article and queue layout has them).
constexpr std::string_view kSyncFields[] = {"LIEFERANT", "BEZ",      "ZUSTEXT", "IMPCURR", "IMPPREISLW",
                                            "ARTGRP",    "PACKSIZE", "SINGLEVOL", "WEIGHT", "EAN",
                                            "EAN_MB",    "MINVKANZ", "ART_ID"};

// Positions in the two tables, which may differ for the same name; they are looked up once, before
// the append.
struct FieldPair {
    int dst, src;
};

// Copies a field of the current article into the same-named field of the queue record, by the
// type of the target (texts as stored bytes: both tables keep the same code page).
void copyField(Table& dst, const Table& src, FieldPair f) {
    const int d = f.dst, s = f.src;
    switch (dst.fieldDef(d).type) {
        case 'N':
        case 'F':
            dst.putNum(d, src.num(s));
            break;
        case 'L':
            dst.putLogical(d, src.logical(s));
            break;
        case 'D':
            dst.putDate(d, src.date(s));
            break;
        default:
            // With different code pages the bytes would mean other characters, so the text then
            // goes through str and putStr instead of being copied raw.
            if (src.codePage() == dst.codePage())
                dst.putRaw(d, src.raw(s));
            else
                dst.putStr(d, src.str(s));
    }
}

// A shorter name is returned whole. An empty one stays empty, and writeJournal then falls back to
// the user.
std::string firstThree(std::string_view s) { return std::string(s.substr(0, 3)); }

// Removes blanks at both ends but no other white space; a text of blanks alone becomes empty.
std::string trimmed(std::string s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

Stamp stampNow() {
    // Date and time come from one reading of the clock, so a stamp taken at midnight cannot pair
    // the old date with the new time.
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return {Date::fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), buf};
}

// Fills up with zeros to eight digits, so 1234 gives "00001234". A longer number is kept in full,
// not cut.
std::string formatConfirmationNumber(int64_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08lld", static_cast<long long>(n));
    return buf;
}

ProtocolSetup ProtocolSetup::home(std::string user) {
    ProtocolSetup s;
    s.user = std::move(user);
    s.program = "XQ-GER";
    return s;
}

ProtocolSetup ProtocolSetup::exportBuild(std::string user, std::string_view xqName, std::filesystem::path dataRootJournal) {
    ProtocolSetup s;
    s.user = std::move(user);
    s.program = "XQ-EXP";
    s.journalFile = std::move(dataRootJournal);
    s.englishJournalAppend = true;
    s.journalUser = firstThree(xqName);
    return s;
}

ProtocolSetup ProtocolSetup::branch(std::string user, std::filesystem::path journal) {
    ProtocolSetup s;
    s.user = std::move(user);
    s.journalFile = std::move(journal);
    return s;
}

ChangeProtocol::ChangeProtocol(xbase::Session& session, ProtocolSetup setup, LockUi& ui)
    : session_(session), setup_(std::move(setup)), ui_(ui) {}

// Each semicolon in the text starts a new line. There is a single button, and the answer is
// ignored.
void ChangeProtocol::message(const std::string& text) {
    LockQuestion q;
    splitLines(text, q.lines);
    q.buttons = {"OK ┘"};
    q.alert = true;
    ui_.ask(q);
}

// ---- change protocol ------------------------------------------------------------------------------------

bool ChangeProtocol::UPDPROT(bool deleted, std::string_view oldValue, std::string_view newValue, std::string_view field) {
    Table& prot = session_.area("PROT");
    // Fields first: a layout without them must fail before a blank record is appended.
    int fLoeschen = prot.field("LOESCHEN"), fAlt = prot.field("ALTWERT"), fNeu = prot.field("NEUWERT"),
        fUser = prot.field("USER"), fDatum = prot.field("DATUM"), fFeld = prot.field("FELD");
    // Taken before the lock is asked for, so the record shows when the change was reported and not
    // when a long wait for the table ended.
    Stamp when = clock_();
    // May ask the user. If a put below throws, the guard still releases the record on the way out.
    TableLock lock = heldAppend(prot, ui_);
    if (!lock) return false;
    prot.putLogical(fLoeschen, deleted);
    prot.putStr(fAlt, oldValue);
    prot.putStr(fNeu, newValue);
    prot.putStr(fUser, setup_.user);
    prot.putDate(fDatum, when.date);
    prot.putStr(fFeld, field);
    lock.release();
    return true;
}

// ---- stock journal ---------------------------------------------------------------------------------------

bool ChangeProtocol::PROTSTOCK(double oldStock, double quantity, std::string_view text, std::optional<double> newStock) {
    return PROTSTOCK(oldStock, quantity, text, setup_.program, newStock);
}

bool ChangeProtocol::PROTSTOCK(double oldStock, double quantity, std::string_view text, std::string_view program,
                               std::optional<double> newStock) {
    Table& art = session_.area("ART");
    // Without a given value the stock is read from the current ART record, so the article must
    // already carry its new stock when this is called.
    double stockNew = newStock ? *newStock : art.num(art.field("AKTBESTAND"));
    Stamp when = clock_();
    // Without a journal file the journal is the area SKP, which is already open and stays open.
    // Otherwise the file is opened for this record alone and closed again.
    if (setup_.journalFile.empty()) return writeJournal(session_.area("SKP"), oldStock, quantity, text, program, stockNew, when);
    auto skp = openForOneRecord(session_, setup_.journalFile, "sk_lager");
    if (!skp) {
        message(setup_.journalMissing);
        return false;
    }
    bool ok = writeJournal(*skp, oldStock, quantity, text, program, stockNew, when);
    skp->close();
    return ok;
}

bool ChangeProtocol::appendJournal(Table& skp) {
    // Both variants leave the new record locked for the caller and return false if the user
    // declines to wait; they differ in their questions and in how they pause.
    return setup_.englishJournalAppend ? LNETADDREC(skp, ui_) : NETADDREC(skp, ui_);
}

// Writes nothing. It looks the fields up just for the exception a missing one throws, so that a
// caller can find out before changing any stock.
void ChangeProtocol::checkStockJournal() {
    FieldResolver a(session_.area("ART"));
    a("ART_ID");
    a("ARTCODE");
    if (setup_.journalFile.empty()) {
        (void)StockJournalFields{FieldResolver(session_.area("SKP"))};
        return;
    }
    // A journal that cannot be opened is told when the record is written.
    if (auto skp = openForOneRecord(session_, setup_.journalFile, "sk_lager")) {
        (void)StockJournalFields{FieldResolver(*skp)};
        skp->close();
    }
}

bool ChangeProtocol::writeJournal(Table& skp, double oldStock, double quantity, std::string_view text,
                                  std::string_view program, double stockNew, const Stamp& when) {
    Table& art = session_.area("ART");
    const StockJournalFields f{FieldResolver(skp)};
    const FieldResolver a(art);
    int aId = a("ART_ID"), aCode = a("ARTCODE");
    if (!appendJournal(skp)) return false;
    // The append has already locked the new record. The guard takes that lock over, so that it is
    // released even if one of the puts throws.
    TableLock lock(&skp);
    skp.putStr(f.ART_ID, art.str(aId));
    skp.putStr(f.ARTNR, art.str(aCode));
    skp.putDate(f.DATUM, when.date);
    skp.putStr(f.ZEIT, when.time);
    skp.putStr(f.BEARB, setup_.journalUser.empty() ? setup_.user : setup_.journalUser);
    // The three figures are stored as given; nothing here checks that old stock and quantity add
    // up to the new stock.
    skp.putNum(f.STOCK_OLD, oldStock);
    skp.putNum(f.UPD_QTY, quantity);
    skp.putNum(f.STOCK_NEW, stockNew);
    skp.putStr(f.PROGRAM, program);
    skp.putStr(f.TEXT, text);
    lock.release();
    return true;
}

// ---- China sync queue -------------------------------------------------------------------------------------

bool ChangeProtocol::SYNC2CHN(bool isNew, std::string_view oldCode, std::string_view artCode, bool deleted) {
    Table& art = session_.area("ART");
    std::string group = trimmed(art.str(art.field("ARTGRP")));
    // If AG is not open there is no check of the group, and the article is queued.
    if (Table* ag = session_.find("AG")) {
        // Only a group that is found and not released for China holds the record back.
        uint32_t rec = ag->recno();
        bool wasEof = ag->eof();
        bool found = false;
        int gf = ag->field("ARTGRP");
        // An empty group counts as not found, which lets the article through instead of holding it
        // back.
        if (group.empty()) {
            found = false;
        } else if (ag->order() > 0) {
            found = ag->seek(Value(group));
        } else {
            // Without a controlling order the table is read from the top, comparing the values
            // without their blanks.
            for (ag->goTop(); !ag->eof(); ag->skip(1))
                if (trimmed(ag->str(gf)) == group) {
                    found = true;
                    break;
                }
        }
        // Has to be read before the position is restored, while AG still stands on the group that
        // was found.
        bool released = found && ag->logical(ag->field("IS4CHINA"));
        // At the end of the table there is no record to go back to, so that state is made again by
        // stepping past the last record.
        if (wasEof) {
            ag->goBottom();
            ag->skip(1);
        } else {
            ag->goTo(rec);
        }
        // Held back without a message; the caller gets the same false as for a failed write.
        if (found && !released) return false;
    }

    auto chn = openForOneRecord(session_, setup_.syncFile, "sync2chn");
    if (!chn) {
        message("Sync-Datei zu XQ-China ist nicht zugänglich !;");
        return false;
    }
    Stamp when = clock_();
    // Fields first: a table without one fails, naming it, before a blank record is appended.
    const FieldResolver q(*chn), a(art);
    int fDel = q("TO_DELETE"), fNew = q("NEW"), fCode = q("ARTCODE"), fOld = q("OLDCODE"), fStamp = q("TIMESTAMP"),
        fUpd = q("UPDATED"), fSel = q("SELECTED");
    std::vector<FieldPair> copied;
    // Looks each name up in both tables, so a field missing in either one throws here.
    for (std::string_view name : kSyncFields) copied.push_back({q(name), a(name)});
    if (!NETADDREC(*chn, ui_)) return false;
    {
        // The inner block ends the guard's life before the table it points to is closed.
        TableLock lock(chn.get());
        chn->putLogical(fDel, deleted);
        chn->putLogical(fNew, isNew);
        chn->putStr(fCode, artCode);
        chn->putStr(fOld, oldCode);
        for (FieldPair f : copied) copyField(*chn, art, f);
        // The date as eight digits followed directly by the time: 2 May 2024, 14:05:09 becomes
        // "2024050214:05:09", 16 characters.
        chn->putStr(fStamp, dtos(when.date) + when.time);
        // An empty date, so the field is left blank in a new queue record.
        chn->putDate(fUpd, Date());
        chn->putLogical(fSel, true);
        lock.release();
    }
    chn->close();
    return true;
}

// ---- confirmation numbers ------------------------------------------------------------------------------------

std::optional<std::string> ChangeProtocol::CGETNEWCONFNO() {
    auto n = advanceCounter(session_.area("CNF"), counter::PR_CONF_NO, ui_);
    // No number was drawn, and the caller must not go on with a made-up one.
    if (!n) return std::nullopt;
    return formatConfirmationNumber(*n);
}

}  // namespace xq::common
