/*
 * Prints two lists from the invoice register: invoices not yet shipped, and those shipped on a day
 * the user picks. Both collect their rows in memory through `invoices`, close the tables, lay the
 * rows out with a line pager and hand the document to the preview. The shipping date passed to
 * `invoices` is what separates them, with an empty date standing for unshipped. An error while
 * reading ends the call before a document is built.
 */
#include "printhub/shipments.h"

#include <algorithm>
#include <vector>

#include <QLabel>

#include "platform/print/pager.h"
#include "platform/values/text.h"
#include "platform/winui/dialog.h"
#include "platform/winui/scripted.h"
#include "platform/xbase/table.h"
#include "printhub/dialogs.h"
#include "printhub/output.h"
#include "printhub/stockprint.h"
#include "printhub/tables.h"

namespace xq::printhub {

namespace {

constexpr auto L = print::HAlign::Left;
constexpr auto R = print::HAlign::Right;

// Picks the wording only: every other branch, EXP included, gets the English headings.
bool german(const PrintHub& h) { return h.branch == "GER" || h.branch == "XQ"; }

// `date` is the invoice date, not the shipping date. `mark` is DV, LA or empty, and `way` is
// printed by the dispatch list alone.
struct Invoice {
    xq::Date date;
    std::string number, mark, name, town, way;
};

// The invoices (kind "R") whose shipping date is `shipped` (empty: not yet shipped), by number,
// with name, town and address mark.
Result invoices(PrintHub& h, xq::Date shipped, std::vector<Invoice>& out) {
    // The export branch never opens the DV table, so each later use of it or of the fields behind
    // the marks has to stay behind this flag.
    const bool exportBranch = h.branch == "EXP";
    // Each table is opened only if the one before succeeded, and the first failure is returned.
    // Closing is left to the caller, on failure too.
    Result r = AOPEN_KDDBF(h);
    if (r.ok()) r = AOPEN_FAKTDBF(h);
    if (r.ok() && !exportBranch) r = AOPEN_DVDBF(h);
    if (!r.ok()) return r;
    xbase::Table& kd = area(h, "kd");
    xbase::Table& fakt = area(h, "fakt");
    const common::CustomerFields& k = *h.fields.kd;
    const common::RegisterFields& f = *h.fields.fakt;
    for (fakt.goTop(); !fakt.eof(); fakt.skip()) {
        // One comparison serves both lists: an empty `shipped` matches rows whose RAUS_AM is
        // empty, a real date matches that day alone.
        if (xq::alltrim(fakt.str(f.BELEGART)) != "R" || fakt.date(f.RAUS_AM) != shipped) continue;
        Invoice inv;
        inv.date = fakt.date(f.DATUM);
        inv.number = xq::alltrim(fakt.str(f.BELEGNUM));
        inv.way = xq::alltrim(fakt.str(f.RAUS_PER));
        const std::string kdnr = xq::alltrim(fakt.str(f.KDNR));
        if (!exportBranch && fakt.logical(f.DVERSAND)) {
            xbase::Table& dv = area(h, "dv");
            const common::DispatchFields& d = *h.fields.dv;
            // The lookup takes the field as stored, with its padding; the trimmed number is for
            // the message and the printed row.
            if (!dv.seek(xq::Value(fakt.str(f.BELEGNUM)), false))
                return Result::error("Für ReNr '" + inv.number + "' DV-Daten nicht gefunden !");
            inv.mark = "DV";
            inv.name = xq::alltrim(dv.str(d.NAME));
            inv.town = xq::alltrim(dv.str(d.ORT));
        } else {
            // One missing customer ends the whole list. Rows already in `out` stay there, and both
            // callers drop them when they return the error.
            if (!kd.seek(xq::Value(fakt.str(f.KDNR)), false))
                return Result::error("Für ReNr '" + inv.number + "' und KdNr '" + kdnr + "' KD-Daten nicht gefunden !");
            // A filled LF_ADR changes the mark only; name and town still come from the customer
            // record.
            if (!exportBranch && !xq::alltrim(fakt.str(f.LF_ADR)).empty()) inv.mark = "LA";
            inv.name = xq::alltrim(kd.str(k.NAME1));
            inv.town = xq::alltrim(kd.str(k.ORT));
        }
        out.push_back(std::move(inv));
    }
    // Numbers compare as text, so R10001 comes before R10002 but R9 would come after both. Equal
    // numbers keep their register order.
    std::stable_sort(out.begin(), out.end(), [](const Invoice& a, const Invoice& b) { return a.number < b.number; });
    return Result::done();
}

}  // namespace

Result APRAUSCHECK(PrintHub& h) {
    auto wait = WAITDLG(h);
    std::vector<Invoice> rows;
    Result r = invoices(h, xq::Date(), rows);
    // Comes before the error check so that the tables are closed either way; the rows hold their
    // own copies of the text.
    closeTables(h);
    if (!r.ok()) return r;
    const bool de = german(h);
    const xq::DateFormat df = h.dateFormat();
    const std::string stamp = h.stamp();
    print::Document doc("WA_CHECK");
    print::LinePager pager(doc, 51, 9, 5, [&](print::LinePager& p, int page) {
        doc.text(15, 14,
                 h.branch + " - " +
                     (de ? "Warenausgangs-Check   -   Rechnung fakturiert und nicht ausgeliefert"
                         : "Shipment-Check  -  Invoice done but not shipped"),
                 L, kCourierBold);
        doc.text(30, 180, stamp, R, kCourier);
        doc.text(30, 190, std::to_string(page), R, kCourier);
        textRow(doc, 42, kCourier, {{14, de ? "Rg-Datum" : "Inv.Date"}, {36, de ? "ReNr" : "InvNo."},
                {56, de ? "Kunde" : "Customer"}, {135, "Ort"}});
        doc.text(45, 14, std::string(82, '-'), L, kCourier);
        // The counter goes with the height of the heading: 7 here with the rule at 45, 5 in the
        // dispatch list with the rule at 35. A heading line added or removed means changing both.
        p.setCounter(7);
    });
    if (rows.empty()) {
        pager.beforeItem();
        doc.text(pager.next(), 56, de ? "keine Rechnungen" : "no invoices", L, kCourier);
    }
    for (const Invoice& inv : rows) {
        pager.beforeItem();
        // Taken once per row and shared by its columns, since every `next` call moves on to a new
        // line.
        double y = pager.next();
        doc.text(y, 14, xq::dtoc(inv.date, df), L, kCourier);
        doc.text(y, 36, inv.number, L, kCourier);
        doc.text(y, 56, inv.name, L, kCourier);
        doc.text(y, 135, inv.town, L, kCourier);
        doc.text(y, 190, inv.mark, R, kCourier);
    }
    doc.text(pager.next(), 14, std::string(82, '-'), L, kCourier);
    // Takes the wait notice down before the preview opens.
    wait.reset();
    return printWithPreview(h, doc);
}

// With today at 17.12.2026, 01.01.2026 to 17.12.2026 pass; on 1 January that one day is left. The
// empty date must be refused, because `invoices` would read it as "not yet shipped" and list the
// wrong invoices.
bool dispatchDateAccepted(xq::Date date, xq::Date today) {
    return !date.empty() && date.year() == today.year() && date.julian() <= today.julian();
}

// Returns no value when the user cancels. A refused date brings up a fresh box set to today again,
// without a message, until a date passes or the user gives up.
std::optional<xq::Date> askDispatchDate(PrintHub& h) {
    const xq::Date today = h.clock().today;
    const xq::DateFormat fmt{"dd.mm.yyyy", 1924};
    for (;;) {
        // A scripted run has nobody to answer the box, so it notes the dialog and takes today, as
        // if OK had been pressed at once.
        if (winui::scripted()) {
            winui::scriptNote("dialog \"Editieren Datum\"\n  Ausliefer-Datum " + xq::dtoc(today, fmt) + "\n  -> OK");
            return today;
        }
        winui::Dialog dlg(QStringLiteral("Editieren Datum"), h.parent);
        dlg.addLabel(kDispatchPrompt, QStringLiteral("Ausliefer-Datum"), dlg.dlu(8, 10, 70, 10));
        winui::DateEdit* edit = dlg.addDateEdit(kDispatchDate, dlg.dlu(80, 8, 60, 12), fmt);
        edit->setDate(today);
        dlg.addButton(winui::kIdOk, QStringLiteral("OK"), dlg.dlu(30, 30, 50, 14), true);
        dlg.addButton(winui::kIdCancel, QStringLiteral("Abbruch"), dlg.dlu(90, 30, 50, 14));
        // Whatever closes the box other than OK counts as cancelling.
        if (dlg.exec() != winui::kIdOk) return std::nullopt;
        if (dispatchDateAccepted(edit->date(), today)) return edit->date();
    }
}

Result APRAUSGLIST(PrintHub& h) {
    std::optional<xq::Date> day = askDispatchDate(h);
    // Cancelling is a normal end, not an error: nothing is read or printed. The wait notice starts
    // after this, so it does not stand beside the date box.
    if (!day) return Result::done();
    auto wait = WAITDLG(h);
    std::vector<Invoice> rows;
    Result r = invoices(h, *day, rows);
    closeTables(h);
    if (!r.ok()) return r;
    const bool de = german(h);
    const xq::DateFormat df = h.dateFormat();
    const std::string stamp = h.stamp();
    print::Document doc("WAListe");
    print::LinePager pager(doc, 52, 9, 5, [&](print::LinePager& p, int page) {
        doc.text(15, 12,
                 h.branch + " - " + (de ? "Warenausgangsliste  via  " : "Shipment List  via  ") + xq::dtoc(*day, df), L,
                 kCourierBold);
        doc.text(15, 180, stamp, R, kCourier);
        doc.text(15, 190, std::to_string(page), R, kCourier);
        textRow(doc, 32, kCourier, {{12, de ? "Rg-Datum" : "Inv.Date"}, {36, de ? "ReNr" : "InvNo."},
                {56, de ? "raus per" : "shipped via"}, {100, de ? "Kunde / Ort" : "Customer / City"}});
        doc.text(35, 12, std::string(84, '-'), L, kCourier);
        p.setCounter(5);
    });
    // A day without shipments still gives a printed page, with this line in place of the rows.
    if (rows.empty()) {
        pager.beforeItem();
        doc.text(pager.next(), 56, de ? "kein Versand" : "no shipping", L, kCourier);
    }
    for (const Invoice& inv : rows) {
        pager.beforeItem();
        double y = pager.next();
        doc.text(y, 12, xq::dtoc(inv.date, df), L, kCourier);
        doc.text(y, 36, inv.number, L, kCourier);
        doc.text(y, 56, inv.way, L, kCourier);
        doc.text(y, 100, inv.name + " / " + inv.town, L, kCourier);
        doc.text(y, 190, inv.mark, R, kCourier);
    }
    doc.text(pager.next(), 12, std::string(84, '-'), L, kCourier);
    wait.reset();
    return printWithPreview(h, doc);
}

}  // namespace xq::printhub
