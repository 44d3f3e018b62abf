/*
 * Tells the suppliers of an order what changed, in two ways. MAKEREVMAILS counts the changed lines
 * per supplier, hands each affected one to a call point for a cancellation or a revised workbook,
 * and then stamps the mail date on the order head. MAKESMALLREVMAILS reports changes of the head:
 * it writes one text job per supplier into the local and the pickup folder. Both group by the
 * supplier numbers in the change list. Tables are shared through their current record, so
 * headChangeJob relies on the supplier having been looked up just before.
 */
#include "chainbill/revmails.h"

#include <algorithm>
#include <map>

#include "chainbill/lookups.h"
#include "chainbill/tables.h"
#include "common/fields.h"
#include "common/netlock.h"
#include "platform/settings/settings.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;

namespace xq::chainbill {

namespace {
QString mt(std::string_view s, winui::LineBreaks b = winui::LineBreaks::CrLf) { return winui::messageText(s, b); }
}  // namespace

namespace {

const settings::Setting kSender{"chainbill", "sender", "", "sender address of the supplier mails"};
const settings::Setting kPartnerCopy{"chainbill", "partner_copy", "",
                                     "copy address of the partner firm for suppliers marked COPY2PTN"};
const settings::Setting kContact{"chainbill", "contact", "", "contact person named in the supplier mails"};
const settings::Setting kCompany{"chainbill", "company", "", "company name in the signature of the supplier mails"};
const settings::Setting kPhone{"chainbill", "phone", "", "telephone number in the signature of the supplier mails"};
const settings::Setting kFax{"chainbill", "fax", "", "fax number in the signature of the supplier mails"};
const settings::Setting kChinaOffice{"chainbill", "china_office", "",
                                     "name of the China office in the signature of revised-order mails"};

std::string dateText(xq::Date d) { return xq::dtoc(d, dateFormat()); }

QString q(const std::string& s) { return QString::fromStdString(s); }

// Positions the supplier table on `lfnr`; false when unknown.
bool seekSupplier(ChainBill& cb, const std::string& lfnr) {
    xbase::Table& lf = cb.area("LF");
    // The order is chosen before each seek, since the seek searches the active order and other
    // code may have left another one set.
    lf.setOrder("lfnr");
    // Padded to three characters, the length lineFromArticle gives a supplier number. On success
    // the record stays current, and headChangeJob reads it from there.
    return lf.seek(xq::Value(xq::padr(lfnr, 3)), false);
}

// The customer record of the order (order xkdnum); false when unknown.
bool seekCustomer(ChainBill& cb, const std::string& kdnr) {
    xbase::Table& kd = cb.area("KD");
    kd.setOrder("xkdnum");
    return kd.seek(xq::Value(xq::padr(kdnr, 6)), false);
}

// Keeps each supplier number once, in the order it first appears, which is also the order in which
// the mails are made. The kind of change is not looked at, so suppliers with only unchanged lines
// are included.
std::vector<std::string> suppliersOf(const ChangeList& changes) {
    std::vector<std::string> out;
    for (const auto& c : changes)
        if (std::find(out.begin(), out.end(), c.lfnr) == out.end()) out.push_back(c.lfnr);
    return out;
}

}  // namespace

MailTexts MailTexts::fromSettings() {
    const settings::Settings& s = settings::current();
    // The values fill MailTexts by position, so their order has to follow its members.
    return {s.str(kSender), s.str(kPartnerCopy), s.str(kContact), s.str(kCompany),
            s.str(kPhone),  s.str(kFax),         s.str(kChinaOffice)};
}

// Empty strings in the lists become blank lines. The China office, when wanted, stands directly
// under the company name and before the blank line that follows it.
std::vector<std::string> MailTexts::signature(bool withChinaOffice) const {
    std::vector<std::string> l = {"If you have questions about this document, please contact", contact, "",
                                  "With best regards,", company};
    if (withChinaOffice) l.push_back(chinaOffice);
    for (const auto& s : {std::string(), std::string("Export Department"), phone + " Phone", fax + " Fax", sender})
        l.push_back(s);
    return l;
}

// ---- the trace -----------------------------------------------------------------------------------------

SaveTrace::SaveTrace(const fs::path& folder, const std::string& poNo, std::function<Moment()> clock)
    : path_(folder / ("trc_" + xq::alltrim(poNo) + "_" + std::to_string(clock().seconds) + ".log")), clock_(clock) {
    // Appending keeps what an earlier trace of the same order in the same second has written.
    // Binary mode stops Windows from turning the "\r\n" written by line() into "\r\r\n".
    out_.open(path_, std::ios::app | std::ios::binary);
}

void SaveTrace::line(const std::vector<std::string>& parts) {
    // A trace file that cannot be opened must not disturb the saving of the order, so the text is
    // dropped silently.
    if (!out_.is_open()) return;
    // The clock is read anew for each line, so the times show how long the steps between them
    // took.
    Moment m = clock_();
    out_ << xq::dtoc(m.today, dateFormat()) << " " << m.hhmmss() << " ";
    for (const auto& p : parts) out_ << p;
    out_ << "\r\n";
    // Flushed after every line, so the steps reached are in the file even if the program ends in
    // the middle of the work.
    out_.flush();
}

// Writes one line per entry, a placeholder included, with fixed widths for the numbers so that the
// columns stay aligned.
void SaveTrace::list(const Positions& p) {
    for (const auto& x : p)
        line({"   {", x.artnr, ", ", xq::str(x.qty, 8), ", ", xq::str(x.gross, 12, 2), ", ", xq::str(x.discount, 6, 2),
              ", ", xq::str(x.net, 12, 2), ", ", xq::str(x.total, 12, 2), ", ", x.recId, ", ", x.lfnr, "}"});
}

void writeQuestionRecord(const ChainBill& cb, const std::string& poNo, bool yes) {
    fs::path dir = localFaxFolder(cb);
    std::error_code ec;
    // The error_code form does not throw, and a folder that already exists is not an error.
    fs::create_directories(dir, ec);
    Moment m = cb.clock();
    // One file per order number: a later answer for the same order replaces the earlier one.
    std::ofstream f(dir / (xq::alltrim(poNo) + "-#.txt"), std::ios::binary | std::ios::trunc);
    f << "Frage nach 'Send emails about revised order'\r\nwurde mit '" << (yes ? "JA" : "nein")
      << "' beantwortet.\r\n"
      << dateText(m.today) << ", " << m.hhmmss();
}

fs::path localFaxFolder(const ChainBill& cb) { return cb.workDir / "faxe"; }

fs::path pickupFolderOf(ChainBill& cb) {
    xbase::Table& cf = cb.area("CF");
    // The folder is read from the first configuration record, wherever the table stood before.
    cf.goTop();
    return common::pickupFolder(common::trimmedAt(cf, cb.f().cf.FAX_PFAD), cb.paths);
}

// ---- revised-order mails ---------------------------------------------------------------------------------

void MAKEREVMAILS(ChainBill& cb, OrderEdit& e, const ChangeList& changes, SaveTrace& trace) {
    // Stays up through the whole loop, and its text is changed to name the supplier being worked
    // on.
    winui::WaitWindow wait(mt("\r\nPlease wait... Creating ExcelFiles ..."),
                           QStringLiteral("Creating Excel Files"), cb.parent);
    trace.line({"in MakeRevMails()"});
    trace.line({"aEdit ist"});
    // Unchanged lines are left out of the trace only; they are still counted below.
    for (const auto& c : changes)
        if (c.kind != 'U') trace.line({"   ", c.lfnr, " ", std::string(1, c.kind), " ", c.recId});
    struct Count {
        int remaining = 0, unchanged = 0, removed = 0;
    };
    std::vector<std::string> suppliers = suppliersOf(changes);
    std::map<std::string, Count> counts;
    for (const auto& c : changes) {
        // The first access creates the supplier's counts with zeros. 'G' is a removed line, 'E' a
        // changed, 'N' a new and 'U' an unchanged one. Unchanged lines are part of remaining: one
        // 'E', two 'U' and one 'G' give remaining 3, unchanged 2, removed 1.
        Count& n = counts[c.lfnr];
        if (c.kind == 'G') {
            ++n.removed;
            trace.line({"gelöschten Satz erkannt"});
        } else {
            ++n.remaining;
            if (c.kind == 'E') trace.line({"geänderten Satz erkannt"});
            if (c.kind == 'N') trace.line({"neu dazu gekommenen Satz erkannt"});
            if (c.kind == 'U') ++n.unchanged;
        }
    }
    trace.line({"Länge von aLfNr ist ", std::to_string(suppliers.size())});
    if (suppliers.empty()) trace.line({"Keine Revmail nötig"});
    for (const auto& lf : suppliers) {
        const Count& n = counts[lf];
        trace.line({"Lieferant: ", lf, "geändert/neu: ", std::to_string(n.remaining), "unveränderte: ",
                    std::to_string(n.unchanged), "gelöschte: ", std::to_string(n.removed)});
    }
    for (const auto& lf : suppliers) {
        const Count& n = counts[lf];
        // Nothing is left for this supplier and something was removed, so the whole order to him
        // is cancelled instead of revised.
        if (n.remaining == 0 && n.removed > 0) {
            trace.line({"Würde jetzt Cancelmail erstellen, da alle Positionen eines Lieferanten gelöscht."});
            if (cb.calls.supplierCancelMail)
                cb.calls.supplierCancelMail(cb, e.head.poNo, lf);
            else
                trace.line({"Cancelmail für ", lf, " nicht verfügbar"});
        } else if (n.removed > 0 || n.remaining != n.unchanged) {
            // Reached when a line was removed or when remaining differs from unchanged, which
            // means at least one 'E' or 'N'. A supplier with remaining 2, unchanged 2 and removed
            // 0 matches neither branch and gets nothing.
            wait.setText(mt("\r\nPlease wait. Creating ExcelFile\r\nFor Supplier No. " + lf));
            trace.line({"Würde jetzt Revmail erstellen"});
            if (cb.calls.revisedWorkbook) {
                trace.line({"Mache RecXLS für : ", lf});
                // The call point gets this supplier's entries only, but with the unchanged and
                // removed ones, so the workbook can show the full picture.
                ChangeList its;
                for (const auto& c : changes)
                    if (c.lfnr == lf) its.push_back(c);
                cb.calls.revisedWorkbook(cb, e, its, lf);
            } else {
                trace.line({"Revmail für ", lf, " nicht verfügbar"});
            }
        }
    }
    winui::msgInfo(QStringLiteral("Mails to Shanghai and Suppliers have been sent."), QStringLiteral(" INFO"), cb.parent);
    wait.close();
    // Puts the order table on this order's head; without that the date would go into whatever
    // record was current.
    if (seekHead(cb, e.head.poNo)) {
        xbase::Table& au = cb.area("AU");
        // The record is written only under its lock, and committed before the lock is released, so
        // that another station cannot lock it while the date is still pending.
        if (common::waitRecordLock(au)) {
            au.putDate(cb.f().au.MAIL2CHN, cb.today());
            au.commit();
            au.unlock();
            // Set only after the table was written, so the head in memory does not carry a date
            // the record lacks.
            e.head.mail2chn = cb.today();
        }
    }
    trace.off();
}

// ---- head-change mails -----------------------------------------------------------------------------------

std::string HeadChanges::what() const {
    std::vector<std::string> parts;
    if (date) parts.push_back(" delivery date");
    if (address) parts.push_back(" delivery address");
    if (broker) parts.push_back(" broker");
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) s += (i ? " and" : "") + parts[i];
    return s;
}

// Compares the edited head with the reference copy in e.ref. The address and broker numbers are
// trimmed first, so that padding from a table field does not pass for a change. The three results
// fill HeadChanges by position: date, address, broker.
HeadChanges headChanges(const OrderEdit& e) {
    return {e.head.delivDate != e.ref.delivDate, xq::alltrim(e.head.delivAdr) != xq::alltrim(e.ref.delivAdr),
            xq::alltrim(e.head.brokerId) != xq::alltrim(e.ref.brokerId)};
}

// The supplier table must already stand on the recipient's record; this function does not look it
// up. It moves the customer table, and the address and broker tables when those parts changed, so
// callers must not rely on their positions afterwards.
common::JobFile headChangeJob(ChainBill& cb, const OrderEdit& e, const HeadChanges& h, const MailTexts& texts) {
    const OrderHead& head = e.head;
    xbase::Table& lf = cb.area("LF");
    common::JobFile job;
    job.email();
    job.listRecipient(common::textAt(lf, cb.f().lf.EMAIL[0]));
    // Addresses two to five are optional, and empty ones are skipped so that they do not become
    // blank recipients.
    for (size_t i = 1; i < 5; ++i)
        if (!common::textAt(lf, cb.f().lf.EMAIL[i]).empty()) job.listRecipient(common::textAt(lf, cb.f().lf.EMAIL[i]));
    // The partner gets a copy only if the supplier is marked for it and an address is configured.
    if (common::flagAt(lf, cb.f().lf.COPY2PTN) && !texts.partnerCopy.empty()) job.listRecipient(texts.partnerCopy);
    job.from(texts.sender);
    // An unknown customer does not stop the mail: the country stays blank and the name reads
    // "unknown Customer".
    bool known = seekCustomer(cb, head.custId);
    xbase::Table& kd = cb.area("KD");
    std::string land = known ? common::textAt(kd, cb.f().kd.LAND) : "";
    std::string name = known ? common::textAt(kd, cb.f().kd.NAME1) : "unknown Customer";
    job.subject("Revised PO " + head.poNo + " for " + land + " from " + dateText(head.poDate));
    job.line(common::textAt(lf, cb.f().lf.ANREDE1)).line();
    job.line("attached you will find our revised order PO# " + head.poNo + ".");
    job.line("Customer Order Number : " + head.poNoCust + ".");
    job.line("Customer is : " + name + ".");
    if (h.date) job.line().line("Please register the new delivery date as " + dateText(head.delivDate) + ".").line();
    if (h.address) {
        job.line().line("Please register the new shipping address as follows:").line().line("New Shipping Address");
        xbase::Table& adr = cb.area("ADR");
        adr.setOrder("adr");
        // A blank number is sorted out before the seek, since it means no separate ship-to
        // address. Otherwise the key is padded to the defined length of the id field. When no
        // address record is found, the customer's own address is used instead.
        bool own = !xq::empty(head.delivAdr) &&
                   adr.seek(xq::Value(xq::padr(head.delivAdr, adr.fieldDef(cb.f().adr.id).length)), false);
        if (own) {
            job.line(xq::trim(common::textAt(adr, cb.f().adr.NAME1) + " " + common::textAt(adr, cb.f().adr.NAME2)));
            job.line(common::textAt(adr, cb.f().adr.ADR1)).line(common::textAt(adr, cb.f().adr.ADR2)).line(common::textAt(adr, cb.f().adr.ADR3));
            job.line(common::textAt(adr, cb.f().adr.ZIPCODE) + " " + common::textAt(adr, cb.f().adr.CITY)).line(common::textAt(adr, cb.f().adr.COUNTRY));
        } else if (known) {
            job.line(xq::trim(common::textAt(kd, cb.f().kd.NAME1) + " " + common::textAt(kd, cb.f().kd.NAME2))).line(common::textAt(kd, cb.f().kd.STRASSE));
            job.line(common::textAt(kd, cb.f().kd.PLZ) + " " + common::textAt(kd, cb.f().kd.ORT)).line(common::textAt(kd, cb.f().kd.LAND));
        }
        job.line();
    }
    if (h.broker) {
        job.line().line("Please register the new broker for this shipment as follows:").line().line("New Broker Address");
        CGETBROKER(cb, head.brokerId);
        xbase::Table& bro = cb.area("BRO");
        // The broker table is read only if the lookup left it on a record; at its end there are no
        // fields worth printing.
        if (!bro.eof()) {
            job.line(xq::trim(common::textAt(bro, cb.f().bro.NAME1) + " " + common::textAt(bro, cb.f().bro.NAME2))).line("att: " + common::textAt(bro, cb.f().bro.CONTACT));
            job.line(common::textAt(bro, cb.f().bro.ADR1)).line(common::textAt(bro, cb.f().bro.ADR2)).line(common::textAt(bro, cb.f().bro.ADR3));
            job.line(common::textAt(bro, cb.f().bro.ZIPCODE) + " " + common::textAt(bro, cb.f().bro.CITY)).line(common::textAt(bro, cb.f().bro.COUNTRY));
            job.line("Phone " + common::textAt(bro, cb.f().bro.PHONE)).line("Fax   " + common::textAt(bro, cb.f().bro.FAX)).line("Email " + common::textAt(bro, cb.f().bro.EMAIL));
        }
        job.line();
    }
    // The closing lines come from the supplier's record again, which is still current because the
    // lookups above work on other tables.
    job.line(common::textAt(lf, cb.f().lf.ENDETXT1)).line(common::textAt(lf, cb.f().lf.ENDETXT2)).line();
    job.lines(texts.signature());
    return job;
}

// Each job is written twice, first to the local folder as a copy and then to the pickup folder.
// The first write that fails ends the run with false; jobs already written for earlier suppliers
// stay where they are.
bool MAKESMALLREVMAILS(ChainBill& cb, const OrderEdit& e, const ChangeList& changes, const HeadChanges& h) {
    // Read once, so all suppliers of this run get the same sender and signature.
    MailTexts texts = MailTexts::fromSettings();
    fs::path local = localFaxFolder(cb);
    fs::path pickup = pickupFolderOf(cb);
    std::error_code ec;
    fs::create_directories(local, ec);
    // Suppliers whose lines are all unchanged are told as well, because a new date, address or
    // broker concerns the whole order.
    for (const auto& lf : suppliersOf(changes)) {
        if (!seekSupplier(cb, lf)) continue;   // a supplier without a record has no address to mail
        common::JobFile job = headChangeJob(cb, e, h, texts);
        auto clock = [&] { return cb.clock().seconds; };
        // If the local copy fails, the pickup copy is not attempted, so that supplier's job is not
        // handed over without a local record of it.
        if (!common::writeJob(job, local, {}, clock) || !common::writeJob(job, pickup, {}, clock)) {
            winui::msgStop(q("kann kein Revised Mail senden; Netzwerkzugriff Fehler."), QString(), cb.parent);
            return false;
        }
    }
    winui::msgInfo(QStringLiteral("Revised Mails to Shanghai and Suppliers have been sent."), QStringLiteral(" INFO"),
                   cb.parent);
    return true;
}

}  // namespace xq::chainbill
