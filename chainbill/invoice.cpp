/*
 * Books chain invoices and credit notes over three tables: the order head, the customer's turnover
 * and the order's positions. SAVEINV, followInvoicedValue and deleteInvoicedHead each turn their
 * work into a plan of steps, and runPlan writes that plan to a journal on disk before it touches a
 * table. A booking that stops halfway keeps its journal, which blocks further bookings of the same
 * order until recoverChainJournals finishes it at a program start. The functions share the open
 * table areas of the session, and every seek moves the current record, so they seek again before
 * reading fields. An invoice number is drawn once per order; later saves keep the number, rate and
 * currency.
 */
#include "chainbill/invoice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chainbill/lookups.h"
#include "chainbill/order.h"
#include "chainbill/pricing.h"
#include "chainbill/tables.h"
#include "common/drawnote.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "platform/settings/settings.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

namespace fs = std::filesystem;
using common::FieldChange;
using common::FieldRaw;
using common::IntentJournal;
using common::JournalPlan;
using common::JournalRunner;
using common::JournalStep;
using common::StepKind;
using common::StepResult;
using xbase::Table;

namespace {

const settings::Setting kNoBankFee{"chainbill", "no_bankfee_customers", "",
                                   "customer numbers that pay no bank fee on chain invoices (comma-separated)"};
const settings::Setting kNoVat{"chainbill", "no_vat_customers", "",
                               "customer numbers never charged VAT on chain invoices (comma-separated)"};
const settings::Setting kJournalFolder{"chainbill", "journal_folder", "journal/chain",
                                       "folder of the chain invoices' booking journals (relative: in the data root)"};
// The comments per customer: section [chainbill_comments], key = customer number.
constexpr std::string_view kCommentSection = "chainbill_comments";

// Both sides are trimmed before comparing. A blank customer number is refused first, so an empty
// entry in the list cannot match it.
bool listed(const settings::Setting& s, std::string_view kdnr) {
    std::string k = xq::alltrim(kdnr);
    if (k.empty()) return false;
    for (const auto& v : settings::current().list(s))
        if (xq::alltrim(v) == k) return true;
    return false;
}


double cents(double v) { return xq::round(v, 2); }

// The journal names a field by its name in the table; the handle gives it.
std::string nameOf(const Table& t, int f) { return t.fieldDef(f).name; }

// Converts the value to the field's stored form while the plan is being built. A value that does
// not fit therefore throws here, before any step has been booked.
FieldChange setTo(const Table& t, int f, const xq::Value& v) {
    FieldChange c;
    c.field = nameOf(t, f);
    c.after = common::rawValue(t, c.field, v).raw;
    return c;
}

FieldRaw rawAt(const Table& t, int f) { return common::rawOf(t, nameOf(t, f)); }

// Carries the amount to add instead of a resulting figure, so the turnover read while planning
// does not enter the plan.
FieldChange addTo(std::string_view field, double delta) {
    FieldChange c;
    c.field = std::string(field);
    c.numeric = true;
    c.delta = delta;
    return c;
}

// The key is padded to six characters to fit the index, so 4711 is sought with two trailing
// blanks. On success KD stands on the customer, and callers read its fields directly afterwards.
bool seekCustomer(ChainBill& cb, std::string_view kdnr) {
    Table& kd = cb.area("KD");
    kd.setOrder("xkdnum");
    return kd.seek(xq::Value(xq::padr(kdnr, 6)), false);
}

// One fixed name per order, for instance FX-000101. journalOpen finds an unfinished booking by it,
// and the recovery cuts the prefix off to get back to the order number.
std::string journalName(const std::string& poNo) { return "FX-" + xq::alltrim(poNo); }

// The error code keeps a missing or unreadable folder from throwing; it then counts as no open
// journal.
bool journalOpen(const ChainBill& cb, const std::string& poNo) {
    std::error_code ec;
    return fs::exists(chainJournalFolder(cb) / (journalName(poNo) + ".jrn"), ec);
}

// Translates the table names written in the journal into the aliases of this session. A name other
// than these three yields null. The returned function refers to cb, which must outlive the runner.
common::TableResolver resolver(ChainBill& cb) {
    return [&cb](const std::string& table) -> Table* {
        const char* alias = table == "fx_head" ? "AU" : table == "fx_pos" ? "PO" : table == "xkd" ? "KD" : nullptr;
        if (!alias) return nullptr;
        return cb.session.find(alias);
    };
}

// The plans here consist of Update and Delete steps alone, so the runner's action handler has no
// work and simply reports Done.
common::ActionHandler noActions() {
    return [](const JournalStep&, bool) { return common::ActionResult::Done; };
}

// The customer's step: the turnover moved by `delta`, and the fields of `more`. nullopt when there
// is nothing to write or no such customer.
std::optional<JournalStep> customerStep(ChainBill& cb, std::string_view kdnr, double delta,
                                        std::vector<FieldChange> more) {
    // The seek puts KD on the customer, whose record number and raw key go into the step. An
    // unknown customer gives no step, and the rest of the plan is booked without it.
    if (!seekCustomer(cb, kdnr)) return std::nullopt;
    Table& kd = cb.area("KD");
    JournalStep s;
    s.kind = StepKind::Update;
    s.table = "xkd";
    s.recno = kd.recno();
    const ChainCustomerFields& f = cb.f().kd;
    s.key = {rawAt(kd, f.KDNR)};
    // A movement below half a cent is left out, so a repeated save with an unchanged value does
    // not touch the turnover.
    if (std::fabs(delta) >= 0.005) s.changes.push_back(addTo(nameOf(kd, f.UMSATZLFDJ), cents(delta)));
    for (auto& c : more) s.changes.push_back(std::move(c));
    if (s.changes.empty()) return std::nullopt;
    s.label = "Kunde " + xq::alltrim(kdnr);
    return s;
}

// The positions of the order with their records and line totals.
struct PosRef {
    uint32_t recno = 0;
    FieldRaw poNo, recId;
    double total = 0;
};
// Relies on the index placing the lines of one order next to each other and stops at the first
// line of another order. The number is padded to the field's width because the comparison is made
// on the full field. The caller's place in the table is restored at the end.
std::vector<PosRef> positionsOf(ChainBill& cb, const std::string& poNo) {
    std::vector<PosRef> out;
    Table& po = cb.area("PO");
    common::KeepPosition keep(po);
    po.setOrder("aufnr");
    const common::ChainPosFields& f = cb.f().po;
    std::string key = xq::padr(poNo, po.fieldDef(f.PO_NO).length);
    for (bool ok = po.seek(xq::Value(key), false); ok && !po.eof() && po.str(f.PO_NO) == key; po.skip())
        out.push_back({po.recno(), rawAt(po, f.PO_NO), rawAt(po, f.REC_ID), common::numberAt(po, f.N_TOTAL)});
    return out;
}

// Writes the journal and carries out its steps. Step 0 not done: nothing was booked.
InvoiceSaveResult runPlan(ChainBill& cb, const std::string& poNo, const JournalPlan& plan) {
    // Ends in one of three ways: saved, nothing written with a message, or leftOpen with a journal
    // that still has steps to do.
    InvoiceSaveResult out;
    fs::path folder = chainJournalFolder(cb);
    std::optional<IntentJournal> journal;
    try {
        // The journal has to exist before the first table is written, since it is what the
        // recovery works from. If it cannot be created, no table has been touched yet.
        journal.emplace(IntentJournal::create(folder, journalName(poNo), plan));
    } catch (const common::JournalError& e) {
        common::writeJournalLog(folder, journalName(poNo) + ": " + plan.title + " nicht gebucht: " + e.what());
        out.message = "The booking journal cannot be written:\r\n" + std::string(e.what()) + "\r\nNothing was saved.";
        return out;
    }
    JournalRunner runner(*journal, resolver(cb), noActions());
    StepResult r = runner.runAll();
    if (r == StepResult::Done) {
        journal->remove(false);   // every step marked done on the disk
        out.saved = true;
        return out;
    }
    const int i = runner.failedStep();
    // Nothing reached the tables, so the journal has nothing to finish and is removed; the order
    // can be booked again at once.
    if (runner.wroteNothing()) {
        common::writeJournalLog(folder, journalName(poNo) + ": " + plan.title + " nicht gebucht");
        journal->remove();
        // In SAVEINV and followInvoicedValue step 0 is the head with its expected raw values, so a
        // failure there means that the head no longer is as it was read.
        out.message = r == StepResult::GivenUp ? "Nothing was saved."
                      : i == 0 ? "Order No. " + poNo + " was changed by another user meanwhile.\r\n"
                                 "Nothing was saved. Please open it again."
                               : runner.problem() + "\r\nNothing was saved.";
        return out;
    }
    std::string why = r == StepResult::GivenUp ? plan.steps[size_t(i)].label + ": given up" : runner.problem();
    common::writeJournalLog(folder, journalName(poNo) + ": offen: " + why);
    // Lets go of the file without deleting it. From now on journalOpen finds it and refuses
    // further bookings of this order until the recovery has completed it.
    journal->release();
    out.leftOpen = true;
    out.message = plan.title + " is not completely booked:\r\n" + why +
                  "\r\nThe rest is booked at the next start of the program.";
    return out;
}

}  // namespace

bool paysNoBankFee(std::string_view kdnr) { return listed(kNoBankFee, kdnr); }
bool neverChargedVat(std::string_view kdnr) { return listed(kNoVat, kdnr); }

// The result is exactly 80 characters wide: longer texts are cut, shorter ones filled with blanks,
// which invoiceDefaults trims off again.
std::string CCREATECOMMENT(std::string_view kdnr) {
    std::string c = settings::current().str(kCommentSection, xq::alltrim(kdnr));
    return xq::padr(xq::left(c, 80), 80);
}

// Only a nation beginning with DE, in either case, is charged: a total of 1548.00 gives 294.12. An
// empty nation, as when the customer was not found, gives 0.
double invoiceVat(double total, std::string_view nation, bool noVatCustomer) {
    if (noVatCustomer || xq::upper(xq::left(nation, 2)) != "DE") return 0;
    return cents(total * 0.19);
}

std::string termsForFirstDays(int days) { return days == 0 ? kPaymentInAdvance : ""; }

// A relative setting hangs below the data root, an absolute one is used as it stands.
fs::path chainJournalFolder(const ChainBill& cb) {
    fs::path f = settings::current().str(kJournalFolder);
    return f.is_absolute() ? f : cb.workDir / f;
}

// Fills the invoice form for an order. An order that already has an invoice shows what was stored,
// a new one gets suggestions; an unknown order returns the empty data. Nothing is written here.
InvoiceData invoiceDefaults(ChainBill& cb, const std::string& poNo) {
    InvoiceData d;
    if (!seekHead(cb, poNo)) return d;
    Table& au = cb.area("AU");
    OrderHead h = readHead(cb);
    const bool stored = h.invoiced();
    d.creditNote = h.creditNote;
    d.poNoCust = h.poNoCust;
    d.poDate = h.poDate;
    d.currency = h.currency;
    d.zz = h.zz;
    d.valueOfGoods = common::numberAt(au, cb.f().au.VAL_GOODS);
    d.invDate = stored ? h.invDate : cb.today();
    d.employee = stored ? common::textAt(au, cb.f().au.EMPL_XQ) : xq::upper(cb.user.whole);
    std::string comment = common::textAt(au, cb.f().au.COMMENT);
    d.comment = stored ? comment : xq::trim(CCREATECOMMENT(h.custId));
    std::string fee = common::textAt(au, cb.f().au.KLNEU_TEXT);
    d.flatFeeText = fee.empty() ? kDefaultFlatFeeText : fee;
    d.bankFee = h.creditNote ? 0 : stored ? common::numberAt(au, cb.f().au.BANKFEE) : 10;
    // Comes after the line above on purpose: the exemption also overrides a fee stored with an
    // earlier invoice.
    if (paysNoBankFee(h.custId)) d.bankFee = 0;
    d.shipCond = stored ? common::textAt(au, cb.f().au.SHIPCOND) : "FOB Shanghai";
    d.shipDate = stored ? common::dateAt(au, cb.f().au.SHIPDATE) : cb.today();
    d.aquisit = common::textAt(au, cb.f().au.C_AQUISIT);
    d.proven = common::textAt(au, cb.f().au.C_PROVEN);
    d.grossWeight = common::numberAt(au, cb.f().au.GRO_WEIGHT);
    d.netWeight = common::numberAt(au, cb.f().au.NET_WEIGHT);
    std::string terms = common::textAt(au, cb.f().au.PAYM_TERMS);
    // For a new invoice a first value other than 0 in zz leaves the terms blank, even if the head
    // holds a text. With 0 there, blank terms become payment in advance. A stored invoice keeps
    // its terms, blank or not.
    d.paymTerms = d.zz[0] != 0 && !stored ? "" : terms.empty() && !stored ? kPaymentInAdvance : terms;
    double flat = h.creditNote ? 0 : h.fee.total;
    // The total before VAT, for instance 1520 + 10 + 18 = 1548. A credit note has neither bank fee
    // nor flat fee, so its total is the value of goods.
    d.total = d.valueOfGoods + d.bankFee + flat;
    if (seekCustomer(cb, h.custId)) {
        Table& kd = cb.area("KD");
        for (size_t i = 0; i < 6; ++i) d.importers[i] = common::textAt(kd, cb.f().kd.IMPORTER[i]);
    }
    return d;
}

// Saves an invoice or credit note, for the first time or again. It reads the head, draws a number
// if there is none, plans head, customer and positions in that order, and lets runPlan book them.
// Early refusals return with a message and without a number.
InvoiceSaveResult SAVEINV(ChainBill& cb, const std::string& poNo, const InvoiceData& d) {
    InvoiceSaveResult out;
    // Checked first, because the rest of the earlier booking is still due and its journal goes by
    // the same name.
    if (journalOpen(cb, poNo)) {
        out.message = "A booking of Order No. " + poNo + " is not finished yet.\r\nPlease start the program again.";
        return out;
    }
    if (!seekHead(cb, poNo)) {
        out.message = "Order No. " + poNo + " is no longer there.\r\nNothing was saved.";
        return out;
    }
    Table& au = cb.area("AU");
    const uint32_t headRec = au.recno();
    const OrderHead h = readHead(cb);
    const std::string storedNo = common::textAt(au, cb.f().au.INV_NO);
    // The raw contents as read now. They are compared again under the lock and travel with the
    // head step, so a save by another user in the meantime is noticed.
    const FieldRaw storedNoRaw = rawAt(au, cb.f().au.INV_NO);
    const FieldRaw storedEuroRaw = rawAt(au, cb.f().au.VAL_EURO);
    const double storedEuro = common::numberAt(au, cb.f().au.VAL_EURO);
    const bool numbering = storedNo.empty();
    // The rate and the currency are fixed when the number is drawn.
    const std::string currency = numbering ? d.currency : h.currency;
    // A later save takes the stored rate, so reprinting or correcting an invoice does not shift
    // its euro values with the current rate.
    const double rate = numbering ? NGETEXRATE(currentRates(cb), currency) : common::numberAt(au, cb.f().au.EXCHG_RATE);
    std::string nation;
    xq::Date lastSale;
    if (seekCustomer(cb, h.custId)) {
        nation = cb.area("KD").str(cb.f().kd.NATION);
        lastSale = common::dateAt(cb.area("KD"), cb.f().kd.LETZTVK);
    }
    const double vat = invoiceVat(d.total, nation, neverChargedVat(h.custId));
    const double valEuro = cents(d.valueOfGoods * rate);
    const double sign = h.creditNote ? -1 : 1;
    // The first save moves the turnover by the full value, later ones by the difference. At a rate
    // of 0.9, goods of 1520 book +1368; raising them to 1620 gives 1458 and books +90. A credit
    // note books the same amounts with a minus.
    const double delta = sign * (numbering ? valEuro : valEuro - storedEuro);
    std::vector<PosRef> positions = positionsOf(cb, poNo);

    std::string number = storedNo;
    auto titleOf = [&](const std::string& no) {
        return std::string(h.creditNote ? "Creditnote " : "Invoice ") + no + " (Order " + poNo + ")";
    };
    // The drawn number is noted in the journal folder before the counter moves and the note is held
    // until the booking's journal exists: a program killed in between leaves the gap in the journal
    // log at the next start (recoverChainJournals), never a number lost without a trace.
    NumberNote noted{chainJournalFolder(cb), journalName(poNo), titleOf, {}};
    // Reads the number at the time of the call, so it may be used only after a number has been
    // drawn. It writes the gap into the log and then drops the note, which would otherwise report
    // the same gap at the next start.
    auto gap = [&](const std::string& why) {
        common::writeJournalLog(noted.folder, noted.journalName + ": " + titleOf(number) + " nicht gebucht (Lücke): " + why);
        noted.note.remove();
    };
    // A new number is drawn only under the head's lock, on a head still as read: one numbered or
    // changed by another save meanwhile draws none (the booking keeps the lock to its end).
    common::TableLock headLock;
    if (numbering) {
        // Goes back to the record read at the beginning. Without the lock no number is drawn, so
        // giving up here leaves no gap.
        if (!au.goTo(headRec) || !(headLock = common::heldWaitingLock(au))) {
            out.message = "Nothing was saved.";
            return out;
        }
        // The record number alone does not prove that this is still the same order, so the order
        // number is compared too, along with the two raw values read before the lock.
        if (au.deleted() || xq::trim(common::textAt(au, cb.f().au.PO_NO)) != xq::trim(poNo) ||
            !common::sameRaw(rawAt(au, cb.f().au.INV_NO).raw, storedNoRaw.raw) ||
            !common::sameRaw(rawAt(au, cb.f().au.VAL_EURO).raw, storedEuroRaw.raw)) {
            out.message = "Order No. " + poNo + " was changed by another user meanwhile.\r\n"
                          "Nothing was saved. Please open it again.";
            return out;
        }
        std::optional<std::string> n;
        try {
            n = CNEWINVID(cb, h.creditNote, &noted);
        } catch (const NumbersExhausted& e) {
            out.message = std::string(e.what()) + "\r\nNothing was saved.";
            return out;
        } catch (const common::JournalError& e) {   // the note could not be written: nothing drawn
            out.message = std::string(e.what()) + "\r\nNothing was saved.";
            return out;
        }
        if (!n) {
            out.message = "No number was drawn: nothing was saved.";
            return out;
        }
        number = *n;
        common::atJournalSeam(common::kSeamNumberDrawn);
        try {
            // The counter on the disk before the booking can be: a power cut must not hand out the
            // number of a booked document again.
            common::flushToDisk(cb.area("CF"));
        } catch (const std::exception& e) {
            // The number is already drawn at this point, so the failure is logged as a gap before
            // it is passed on.
            gap(e.what());
            throw;
        }
    }
    out.invNo = number;

    JournalPlan plan;
    // Everything that can refuse a value happens inside this block, so that a number drawn above
    // does not vanish without a log entry.
    try {
        plan.title = titleOf(number);
        JournalStep head;
        head.kind = StepKind::Update;
        head.table = "fx_head";
        head.recno = headRec;
        // Puts AU back on the head, since the key below is read from the current record.
        seekHead(cb, poNo);
        head.key = {rawAt(au, cb.f().au.PO_NO)};
        head.expect = {storedNoRaw, storedEuroRaw};
        head.label = "Order " + poNo;
        auto& c = head.changes;
        using V = xq::Value;
        c.push_back(setTo(au, cb.f().au.PO_NO_CUST, V(d.poNoCust)));
        c.push_back(setTo(au, cb.f().au.PO_DATE, V(d.poDate)));
        // Written on the first save alone; afterwards the stored number stays untouched.
        if (numbering) c.push_back(setTo(au, cb.f().au.INV_NO, V(number)));
        c.push_back(setTo(au, cb.f().au.INV_DATE, V(d.invDate)));
        c.push_back(setTo(au, cb.f().au.EMPL_XQ, V(d.employee)));
        c.push_back(setTo(au, cb.f().au.CURRENCY, V(currency)));
        c.push_back(setTo(au, cb.f().au.VAL_GOODS, V(d.valueOfGoods)));
        c.push_back(setTo(au, cb.f().au.EXCHG_RATE, V(rate)));
        c.push_back(setTo(au, cb.f().au.VAL_EURO, V(valEuro)));
        c.push_back(setTo(au, cb.f().au.SHIPCOND, V(d.shipCond)));
        c.push_back(setTo(au, cb.f().au.SHIPDATE, V(d.shipDate)));
        c.push_back(setTo(au, cb.f().au.BANKFEE, V(d.bankFee)));
        c.push_back(setTo(au, cb.f().au.COMMENT, V(d.comment)));
        c.push_back(setTo(au, cb.f().au.VAT, V(vat)));
        c.push_back(setTo(au, cb.f().au.INV_TOTAL, V(cents(d.total + vat))));
        // Converted from the sum itself and rounded once: (1548.00 + 294.12) x 0.9 = 1657.908,
        // stored as 1657.91.
        c.push_back(setTo(au, cb.f().au.INV_EURO, V(cents((d.total + vat) * rate))));
        c.push_back(setTo(au, cb.f().au.KLNEU_TEXT, V(d.flatFeeText)));
        for (int i = 0; i < 4; ++i) c.push_back(setTo(au, cb.f().au.zz(i + 1), V(double(d.zz[size_t(i)]))));
        c.push_back(setTo(au, cb.f().au.C_AQUISIT, V(d.aquisit)));
        c.push_back(setTo(au, cb.f().au.C_PROVEN, V(d.proven)));
        c.push_back(setTo(au, cb.f().au.GRO_WEIGHT, V(d.grossWeight)));
        c.push_back(setTo(au, cb.f().au.NET_WEIGHT, V(d.netWeight)));
        c.push_back(setTo(au, cb.f().au.PAYM_TERMS, V(d.paymTerms)));
        // The head must stay the first step: its expected values are tested before anything else
        // is written, so a conflict leaves customer and positions as they were.
        plan.steps.push_back(head);

        std::vector<FieldChange> more;
        // A credit note changes neither the importers nor the date of the last sale.
        if (!h.creditNote && seekCustomer(cb, h.custId)) {
            Table& kd = cb.area("KD");
            const ChainCustomerFields& k = cb.f().kd;
            for (size_t i = 0; i < 6; ++i) more.push_back(setTo(kd, k.IMPORTER[i], V(d.importers[i])));
            // The date moves forward only, so saving an older invoice again does not set the last
            // sale back.
            if (!d.invDate.empty() && (lastSale.empty() || lastSale < d.invDate)) more.push_back(setTo(kd, k.LETZTVK, V(d.invDate)));
        }
        // No step is added when the customer is unknown, or when neither turnover nor fields
        // change.
        if (auto s = customerStep(cb, h.custId, delta, std::move(more))) plan.steps.push_back(*s);

        Table& po = cb.area("PO");
        // Each position repeats number, date and rate of the head and gets its own euro value,
        // rounded line by line. Order number and record id together form the key.
        for (const PosRef& p : positions) {
            JournalStep s;
            s.kind = StepKind::Update;
            s.table = "fx_pos";
            s.recno = p.recno;
            s.key = {p.poNo, p.recId};
            s.label = "Pos. " + xq::trim(p.recId.raw);
            s.changes = {setTo(po, cb.f().po.INV_NO, V(number)), setTo(po, cb.f().po.INV_DATE, V(d.invDate)),
                         setTo(po, cb.f().po.EXCHG_RATE, V(rate)), setTo(po, cb.f().po.VAL_EURO, V(cents(p.total * rate)))};
            plan.steps.push_back(s);
        }
    } catch (const std::exception& e) {
        // A value the plan refuses (a number too wide for its field): nothing is booked.
        if (numbering) gap(e.what());
        throw;
    }
    InvoiceSaveResult run = runPlan(cb, poNo, plan);
    // The journal exists (and tells the rest), or its refusal wrote the number into the log.
    noted.note.remove();
    run.invNo = number;
    // A booking left open will still use its number, so the remark is made only when nothing was
    // written and the number was drawn in this call.
    if (!run.saved && !run.leftOpen && numbering)
        run.message += "\r\nThe number " + number + " stays unused.";
    // Leaves AU on the order again for the caller.
    seekHead(cb, poNo);
    return run;
}

// Brings the euro value of an invoiced order into line with its current value of goods, at the
// rate stored with the invoice, and moves the turnover by the difference. An order that is missing
// or has no invoice returns unsaved and without a message.
InvoiceSaveResult followInvoicedValue(ChainBill& cb, const std::string& poNo) {
    InvoiceSaveResult out;
    if (!seekHead(cb, poNo)) return out;
    Table& au = cb.area("AU");
    const OrderHead h = readHead(cb);
    out.invNo = h.invNo;
    if (!h.invoiced()) return out;
    const double rate = common::numberAt(au, cb.f().au.EXCHG_RATE);
    const double valEuro = cents(common::numberAt(au, cb.f().au.VAL_GOODS) * rate);
    const double stored = common::numberAt(au, cb.f().au.VAL_EURO);
    // Less than half a cent of difference counts as unchanged: reported as saved, with no journal
    // written.
    if (std::fabs(valEuro - stored) < 0.005) {
        out.saved = true;
        return out;
    }
    if (journalOpen(cb, poNo)) {
        out.message = "A booking of Order No. " + poNo + " is not finished yet.\r\nPlease start the program again.";
        return out;
    }
    JournalPlan plan;
    plan.title = std::string(h.creditNote ? "Creditnote " : "Invoice ") + xq::trim(h.invNo) + " (Order " + poNo + ")";
    JournalStep head;
    head.kind = StepKind::Update;
    head.table = "fx_head";
    head.recno = au.recno();
    head.key = {rawAt(au, cb.f().au.PO_NO)};
    // The new value rests on the stored rate and the turnover difference on the old value, so the
    // step expects both to be as read.
    head.expect = {rawAt(au, cb.f().au.VAL_EURO), rawAt(au, cb.f().au.EXCHG_RATE)};
    head.changes = {setTo(au, cb.f().au.VAL_EURO, xq::Value(valEuro))};
    head.label = "Order " + poNo;
    plan.steps.push_back(head);
    // Going from 1368 to 1278 books -90 for an invoice and +90 for a credit note.
    if (auto s = customerStep(cb, h.custId, (h.creditNote ? -1 : 1) * (valEuro - stored), {})) plan.steps.push_back(*s);
    out = runPlan(cb, poNo, plan);
    out.invNo = h.invNo;
    seekHead(cb, poNo);
    return out;
}

// Deletes the head and takes its value out of the turnover. A deletion left open also returns
// true, because the next start completes it; the message is then filled all the same. A head that
// is not found returns false without a message.
bool deleteInvoicedHead(ChainBill& cb, const std::string& poNo, std::string& message) {
    if (journalOpen(cb, poNo)) {
        message = "A booking of Order No. " + poNo + " is not finished yet.\r\nPlease start the program again.";
        return false;
    }
    if (!seekHead(cb, poNo)) return false;
    Table& au = cb.area("AU");
    const OrderHead h = readHead(cb);
    JournalStep del;
    del.kind = StepKind::Delete;
    del.table = "fx_head";
    del.recno = au.recno();
    del.key = {rawAt(au, cb.f().au.PO_NO)};
    del.label = "Order " + poNo;
    JournalPlan plan;
    plan.title = "Deletion of Order " + poNo;
    // The customer first: the anchor. Void, the order stays whole and can be deleted again.
    if (auto s = customerStep(cb, h.custId, (h.creditNote ? 1 : -1) * h.valEuro, {})) plan.steps.push_back(*s);
    plan.steps.push_back(del);
    InvoiceSaveResult r = runPlan(cb, poNo, plan);
    message = r.message;
    return r.saved || r.leftOpen;
}

// Finishes the bookings that an earlier run left behind and returns the messages for the user.
// Without a journal folder there is nothing to do.
std::vector<std::string> recoverChainJournals(ChainBill& cb) {
    std::vector<std::string> out;
    fs::path folder = chainJournalFolder(cb);
    std::error_code ec;
    if (!fs::exists(folder, ec)) return out;
    // Numbers drawn by a program that died before its booking's journal existed: the gaps go into
    // the journal log (before the journals, whose finished bookings would no longer be seen).
    if (Table* cnf = cb.session.find("CF"); cnf && cb.session.find("AU")) {
        common::KeepPosition keepCnf(*cnf);
        common::KeepPosition keepHead(cb.area("AU"));
        common::settleDrawNotes(folder, *cnf, [&](const common::DrawnNumber& n) {
            // "FX-<order>": the order's head carries that number.
            const std::string prefix = journalName("");
            if (n.journalName.rfind(prefix, 0) != 0) return true;   // not ours to judge: no gap
            // An order that no longer exists cannot carry the number, so it counts as a gap.
            if (!seekHead(cb, n.journalName.substr(prefix.size()))) return false;
            const std::string no = common::textAt(cb.area("AU"), cb.f().au.INV_NO);
            // Compared as numbers, so that a stored 008001 equals the drawn 8001 despite its
            // leading zeros.
            return !no.empty() && std::strtoll(no.c_str(), nullptr, 10) == n.number;
        });
    }
    for (const auto& file : common::journalFiles(folder)) {
        std::optional<IntentJournal> j;
        try {
            j = IntentJournal::claim(file);
        } catch (const common::JournalError& e) {
            // A damaged journal is logged and reported, then passed over, so that it does not keep
            // the remaining ones from being booked.
            common::writeJournalLog(folder, e.what());
            out.push_back("Damaged booking journal: " + file.filename().string());
            continue;
        }
        if (!j) continue;   // another user's program is booking it right now
        JournalRunner runner(*j, resolver(cb), noActions());
        common::RecoveryResult r = runner.recover(folder);
        // Only bookings that are still incomplete are reported; those finished here add no
        // message.
        if (r.outcome == common::RecoveryResult::LeftOpen) out.push_back(r.message);
    }
    return out;
}

}  // namespace xq::chainbill
