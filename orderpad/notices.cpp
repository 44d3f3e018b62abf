// Delay notices to the customers of an article whose supplier date moved.
#include "orderpad/notices.h"

#include <algorithm>
#include <set>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/tableopen.h"
#include "orderpad/formats.h"
#include "orderpad/tables.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"

namespace xq::orderpad {

namespace {

const DateFormat kDateFormat{"dd.mm.yyyy", 1990};

std::string d(Date x) { return xq::dtoc(x, kDateFormat); }

// kunden and auftrag of the working folder, open for one run.
class CustomerTables {
public:
    explicit CustomerTables(OrderPad& p) : p_(p) {
        const common::Catalogue& cat = common::catalogueOf("orderpad");
        common::Place place{p.workDir, &p.paths};
        // Both tables and their handles are taken before anything is read or written: a table
        // lacking a field stops the notices naming table and field.
        try {
            p.fields.take("KD", common::openTable(p.session, place, cat.table("kunden")));
            p.fields.take("AUF", common::openTable(p.session, place, cat.table("auftrag")));
        } catch (...) {
            // No destructor runs for an object whose constructor throws, so without this call a
            // failure on auftrag would leave kunden open in the session.
            close();
            throw;
        }
    }
    ~CustomerTables() { close(); }
    CustomerTables(const CustomerTables&) = delete;
    CustomerTables& operator=(const CustomerTables&) = delete;

private:
    // Runs after a complete open and after a failed one. The handles are dropped before their
    // table closes, and find() keeps it from closing an alias that was never opened, such as AUF
    // when kunden already failed.
    void close() {
        for (const char* alias : {"AUF", "KD"}) {
            p_.fields.drop(alias);
            if (p_.session.find(alias)) p_.session.close(alias);
        }
    }
    OrderPad& p_;
};

double stockOf(OrderPad& p, const std::string& artnr) {
    xbase::Table& art = p.area("ART");
    common::KeepPosition keep(art);
    art.setOrder("artnr");
    // An article that is not in the table counts as stock 0, so it is treated like one that is
    // sold out and its customers can still be told.
    return art.seek(xq::Value(artnr), false) ? common::numberAt(art, p.fields.art().AKTBESTAND) : 0;
}

// Moves the promised dates of one customer's lines.
void moveDates(OrderPad& p, const std::vector<const NoticeEntry*>& lines, Date newDate) {
    xbase::Table& auf = p.area("AUF");
    common::KeepPosition keep(auf);
    for (const NoticeEntry* e : lines) {
        // Lines are reached by the record number noted when they were collected, whatever order is
        // active.
        if (!auf.goTo(e->recno) || !common::waitRecordLock(auf)) continue;
        // This is the date noticeLine prints in the last column: a new date of 20.01.2027 gives
        // 21.01.2027 in both. If the offset changes in one place only, the letter no longer
        // matches the order line.
        auf.putDate(p.fields.auf().LFTERMIN, newDate + 1);
        auf.commit();
        auf.unlock();
    }
}

}  // namespace

// A valid mail address wins even if a fax number is there too. The result 0 stands for an unknown
// customer as well as for one without a usable address; LDELIVINFO treats both alike and leaves
// the line out.
int NGETMSGART(OrderPad& p, const std::string& kdnr) {
    xbase::Table& kd = p.area("KD");
    common::KeepPosition keep(kd);
    kd.setOrder("kdnum");
    const common::CustomerFields& f = p.fields.kd();
    if (!kd.seek(xq::Value(kdnr), false)) return 0;
    if (LVALIDEMAIL(common::textAt(kd, f.EMAIL))) return 2;
    // Both parts are needed because LDELIVINFO joins them into one number: 030 and 987654 give
    // 030987654, while an area code 040 on its own gives channel 0.
    if (common::textAt(kd, f.VORWAHL).empty() || common::textAt(kd, f.TELEFAX).empty()) return 0;
    return 1;
}

common::JobFile CBUILDHEAD(OrderPad& p, const NoticeEntry& e) {
    common::JobFile job;
    // Any channel other than 1 is taken for mail, so entries with channel 0 must be left out
    // beforehand, as LDELIVINFO does.
    if (e.channel == 1) job.sendAt(p.today(), "21:01").faxNumber(e.address).noCoverForm();
    else job.email().to(e.address).subject("Brelton Liefertermin-Verschiebung");
    return job;
}

std::string noticeLine(const NoticeEntry& e, Date newDate) {
    // The columns start at positions 0, 12, 34, 44, 66 and 80, right under the headings in
    // noticeJob. Changing a width or a gap here means changing both heading lines there. A missing
    // order reference prints as ./. in its column.
    return d(e.aufVom) + "  " + xq::padr(e.aufnrkd.empty() ? std::string("./.") : e.aufnrkd, 20) + "  " +
           xq::str(e.anz, 5, 0) + "     " + xq::padr(e.artnr, 20) + "  " + d(e.lftermin) + "    " + d(newDate + 1);
}

common::JobFile noticeJob(OrderPad& p, const common::JobFile& head, const std::vector<std::string>& body) {
    common::JobFile job = head;
    const std::string rule(92, '=');
    job.line()
        .line("Sehr geehrter Brelton Geschäftspartner,")
        .line()
        .line("wir möchten Sie über folgende Lieferterminverschiebungen informieren :")
        .line()
        .line("Auftrag     Ihre Auftrags-        Bestell-  Artikel-              Liefertermin  Liefertermin")
        .line("vom         Nummer                Menge     Nummer                alt           neu         ")
        .line(rule)
        .lines(body)
        .line(rule)
        .line()
        .line("Sollten Sie Fragen zu dieser Benachrichtigung haben,")
        .line("so steht Ihnen unser Telemarketing-Team gerne zur Verfügung")
        .line()
        .line("von Montag bis Freitag  von  8:30 - 19:00 Uhr")
        .line("           und Samstags von 10:00 - 14:00 Uhr unter")
        .line()
        .lines(p.lines(kNoticeContactLines))
        .line("Ihr")
        .line("Brelton Telemarketing-Team")
        .line()
        .lines(p.lines(kNoticeCompanyLines));
    return job;
}

common::JobWriteResult SENDKDMAIL(OrderPad& p, const common::JobFile& head, const std::vector<std::string>& body) {
    return common::writeJob(noticeJob(p, head, body), pickupFolderOf(p), {}, p.secondsOfDay);
}

// Walks the entries once and treats each run of equal customer numbers as one notice. That is why
// the sorting matters: customers A, A, B give two notices, but A, B, A would give three and count
// A twice.
NoticeOutcome DOINFOMAILS(OrderPad& p, const std::vector<NoticeEntry>& entries, Date oldDate, Date newDate,
                          const std::string& bestnr, const NoticeProgress& progress) {
    NoticeOutcome out;
    std::vector<std::string> articles;   // of the notices written, each once, in entry order
    int n = 0;
    for (size_t i = 0; i < entries.size();) {
        size_t end = i;
        std::vector<std::string> body;
        std::vector<const NoticeEntry*> lines;
        while (end < entries.size() && entries[end].kdnr == entries[i].kdnr) {
            if (progress) progress(++n, int(entries.size()));
            body.push_back(noticeLine(entries[end], newDate));
            lines.push_back(&entries[end]);
            ++end;
        }
        // The first entry can speak for the whole run: LDELIVINFO reads channel and address from
        // the customer record, so they are the same in all of that customer's entries.
        common::JobWriteResult w = SENDKDMAIL(p, CBUILDHEAD(p, entries[i]), body);
        if (w) {
            ++out.customers;
            moveDates(p, lines, newDate);
            for (const NoticeEntry* e : lines)
                if (std::find(articles.begin(), articles.end(), e->artnr) == articles.end()) articles.push_back(e->artnr);
        } else {
            out.failed.push_back(entries[i].kdnr);
            if (out.error.empty()) out.error = w.error;
        }
        i = end;
    }
    // With nobody told there is nothing to sum up. summary stays false, so a caller must look at
    // customers before taking that for a failure.
    if (out.customers == 0) return out;
    common::JobFile sum;
    sum.email();
    for (const auto& r : p.settings.list(kDelayRecipients)) sum.numberListRecipient(r);
    sum.subject("Kundenbenachrichtigung wegen Lieferzeitverschiebung");
    sum.line("Es wurden soeben " + std::to_string(out.customers) + " Kunden über eine");
    sum.line("Lieferzeitverschiebung der Po-Nr. " + bestnr + " vom " + d(oldDate) + " auf den " + d(newDate));
    sum.line("bei folgenden Artikel(n) informiert: ");
    sum.line();
    for (const auto& a : articles) sum.line("   -> " + a);
    sum.line();
    // The time is cut as four digits without a colon: 0915 becomes 09:15.
    std::string hhmm = p.hhmm();
    sum.line("Brelton, am " + d(p.today()) + " um " + hhmm.substr(0, 2) + ":" + hhmm.substr(2, 2));
    common::JobWriteResult w = common::writeJob(sum, pickupFolderOf(p), {}, p.secondsOfDay);
    out.summary = bool(w);
    // An error from a notice takes precedence over the summary's. The notices already written and
    // the moved dates stand even if the summary fails.
    if (!w && out.error.empty()) out.error = w.error;
    return out;
}

NoticeOutcome LDELIVINFO(OrderPad& p, const std::vector<std::string>& articlesIn, Date oldDate, Date newDate,
                         const std::string& bestnr, const NoticeProgress& progress) {
    std::vector<std::string> articles;
    // A repeated article would collect its order lines twice, and the letter would list them
    // twice.
    for (const auto& a : articlesIn)
        if (std::find(articles.begin(), articles.end(), a) == articles.end()) articles.push_back(a);
    if (articles.empty()) return {};
    std::vector<NoticeEntry> entries;
    {
        // Stays in scope until the block ends because DOINFOMAILS still writes to auftrag through
        // moveDates; the destructor then closes both tables on every way out, exceptions included.
        CustomerTables open(p);
        xbase::Table& auf = p.area("AUF");
        const common::OrderLineFields& l = p.fields.auf();
        const common::CustomerFields& c = p.fields.kd();
        auf.setOrder("aufart");
        for (const auto& artnr : articles) {
            if (stockOf(p, artnr) > 0) continue;
            if (!auf.seek(xq::Value(artnr), false)) continue;
            // The walk relies on the aufart order keeping one article's lines together: it begins
            // at the match and stops at the first other article.
            for (; !auf.eof() && common::textAt(auf, l.ARTNR) == artnr; auf.skip()) {
                if (!common::dateAt(auf, l.FAKT_DATUM).empty()) continue;
                if (xq::left(common::textAt(auf, l.AUF_ART), 2) == "DI") continue;
                if (common::numberAt(auf, l.ANZ) <= 0) continue;
                Date promised = common::dateAt(auf, l.LFTERMIN);
                // The comparison is strict. For a new date of 20.01.2027, a line promised for
                // 17.01. is left out (17 + 3 = 20), while one promised for 16.01. is taken.
                if (!(newDate > promised + 3)) continue;
                NoticeEntry e;
                e.kdnr = common::textAt(auf, l.KDNR);
                e.channel = NGETMSGART(p, e.kdnr);
                if (e.channel == 0) continue;   // no usable address: neither told nor changed
                xbase::Table& kd = p.area("KD");
                kd.setOrder("kdnum");
                // NGETMSGART returns just the channel, so the customer is sought again for the
                // address. The result needs no check: a channel other than 0 means the record was
                // found a moment ago.
                kd.seek(xq::Value(e.kdnr), false);
                e.address = e.channel == 2 ? common::textAt(kd, c.EMAIL)
                                           : common::textAt(kd, c.VORWAHL) + common::textAt(kd, c.TELEFAX);
                e.artnr = artnr;
                e.anz = common::numberAt(auf, l.ANZ);
                e.lftermin = promised;
                e.aufnrkd = common::textAt(auf, l.AUFNRKD);
                e.aufVom = common::dateAt(auf, l.AUF_VOM);
                e.recno = auf.recno();
                entries.push_back(e);
            }
        }
        if (entries.empty()) return {};
        // DOINFOMAILS needs equal customer numbers side by side. The stable sort leaves lines with
        // the same customer and article in the order in which they were collected.
        std::stable_sort(entries.begin(), entries.end(), [](const NoticeEntry& a, const NoticeEntry& b) {
            return a.kdnr + a.artnr < b.kdnr + b.artnr;
        });
        return DOINFOMAILS(p, entries, oldDate, newDate, bestnr, progress);
    }
}

void INFO_MAIL(OrderPad& p, const std::vector<std::string>& articles, Date oldDate, Date newDate,
               const std::string& bestnr) {
    winui::Meter meter(QStringLiteral(" Emails über neue Liefertermine"), QStringLiteral("Erzeuge Mails an Kunden ..."),
                       p.window, false);
    meter.setBarColor(QColor(255, 128, 0));
    if (!winui::scripted()) meter.show();
    NoticeOutcome out;
    try {
        out = LDELIVINFO(p, articles, oldDate, newDate, bestnr, [&](int n, int of) {
            meter.setRange(of);
            meter.setText(QString::fromUtf8(("Erzeuge Mail " + std::to_string(n) + "\r\n von " + std::to_string(of)).c_str()));
            meter.setValue(n);
        });
    } catch (const std::exception& e) {
        meter.close();
        winui::msgOk(winui::messageText(std::string("Die Kunden- und Auftragsdateien sind nicht zugänglich:\r\n") + e.what() +
                                        "\r\nEs wurde niemand benachrichtigt."),
                     QStringLiteral(" ACHTUNG"), p.window);
        return;
    }
    meter.close();
    // Failed notices come first: when there are any, a failed summary gets no message of its own.
    // In the other branch out.error can only be the summary's.
    if (!out.failed.empty()) {
        std::string names;
        for (const auto& k : out.failed) names += (names.empty() ? "" : ", ") + k;
        winui::msgOk(winui::messageText("Die Benachrichtigung an die Kunden " + names +
                                        " konnte nicht geschrieben werden\r\n(" + out.error +
                                        ").\r\nDie Liefertermine dieser Kunden bleiben unverändert."),
                     QStringLiteral(" ACHTUNG"), p.window);
    } else if (out.customers > 0 && !out.summary) {
        winui::msgOk(winui::messageText("Die Zusammenfassung der Benachrichtigungen konnte nicht geschrieben werden\r\n(" +
                                        out.error + ")."),
                     QStringLiteral(" ACHTUNG"), p.window);
    }
}

void ASK4MAIL(OrderPad& p, const std::string& artnr, Date oldDate, Date newDate, const std::string& bestnr) {
    // LDELIVINFO checks the stock again; this check spares the user a question that would lead to
    // nothing.
    if (stockOf(p, artnr) > 0) return;
    if (!winui::msgYesNo(winui::messageText(std::string("Sollen die Kunden über die neue Lieferzeit\r\nper Email informiert werden ?")),
                         QStringLiteral(" ACHTUNG"), false, p.window))
        return;
    INFO_MAIL(p, {artnr}, oldDate, newDate, bestnr);
}

}  // namespace xq::orderpad
