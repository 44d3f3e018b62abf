/*
 * Lays out the revenue list as a page document. DOPRINT walks the work table once and watches the
 * area code: a change closes the old area with its subtotal and opens a page for the new one, and
 * a last page carries the totals and rates. Printer holds the document, the page number and the
 * line counter that its methods share. The sums come from the caller and are not added up here, so
 * they must belong to the rows in the table.
 */
#include "stats/turnoverboard/listprint.h"

#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::turnoverboard {

namespace {

// The highest line counter a row may take. A page head leaves the counter at 4, so rows use 5 to
// 52, which is 48 rows a page.
constexpr int kLinesPerPage = 52;
const DateFormat kLongDate{"dd.mm.yyyy", 1990};

std::string money(double v) { return xq::transform(Value(v, 12, 2), "@E 99,999,999.99"); }
// Counter 5, the first row, gives 9 + 25 = 34; counter 52, the last one, gives 269.
double rowY(int counter) { return 9 + 5.0 * counter; }

// `counter_` is the line last used, not the next free one: row() and areaTotal() count up before
// they write.
class Printer {
public:
    Printer(const ListHead& head) : doc_("UmsList") {
        title_ = "Fakturierte Umsätze vom " + dtoc(head.from, kLongDate) + " bis " + dtoc(head.to, kLongDate);
        stamp_ = head.stamp;
        doc_.setFont("Arial", 10);
    }

    // The first line of a page head, on a new page after the first.
    void firstLine() {
        if (page_ > 0) doc_.newPage();
        ++page_;
        doc_.text(10, 14, title_, print::HAlign::Left, bold());
        doc_.text(10, 180, stamp_, print::HAlign::Right);
        doc_.text(10, 190, std::to_string(page_), print::HAlign::Right);
    }

    void pageHead(const std::string& areaCode) {
        firstLine();
        doc_.text(15, 14, "Nation / Bereich");
        doc_.text(15, 44, areaName(areaCode), print::HAlign::Left, bold());
        doc_.text(28, 15, "KdNr", print::HAlign::Left, bold());
        doc_.text(28, 30, "Kunde", print::HAlign::Left, bold());
        doc_.text(28, 130, "Rechn.-Nr.", print::HAlign::Right);
        doc_.text(28, 160, "Betrag ", print::HAlign::Right);
        doc_.text(28, 190, "Datum", print::HAlign::Right);
        doc_.rule(29, 14, 90);
        // rowY(4) is 29, the height of the rule just drawn, so the first row lands right below it.
        counter_ = 4;
    }

    void row(const xbase::Table& w, const WorkFields& f, const std::string& areaCode) {
        // A full page is followed by a new head of the same area; no subtotal is printed in
        // between.
        if (counter_ >= kLinesPerPage) pageHead(areaCode);
        ++counter_;
        const double y = rowY(counter_);
        doc_.text(y, 15, xq::trim(w.str(f.KDNR)));
        doc_.text(y, 30, xq::trim(w.str(f.KUNDE)));
        doc_.text(y, 130, xq::trim(w.str(f.DOCNO)), print::HAlign::Right);
        doc_.text(y, 160, money(w.num(f.EURO)), print::HAlign::Right);
        doc_.text(y, 190, dtoc(w.date(f.DATUM), kLongDate), print::HAlign::Right);
    }

    void areaTotal(double total) {
        doc_.rule(rowY(counter_), 15, 90);
        ++counter_;
        doc_.text(rowY(counter_), 160, money(total), print::HAlign::Right, bold());
    }

    void totalsPage(const std::array<double, kAreaCount>& totals, const std::array<bool, kAreaCount>& on, double grand,
                    const common::StatisticsRates& rates) {
        firstLine();
        doc_.text(15, 14, "Gesamt");
        double y = 34;
        doc_.text(y, 15, "Fakturierte Umsätze ( in € ) von");
        doc_.rule(y, 15, 60);
        for (int i = 0; i < kAreaCount; ++i) {
            // A switched-on area without documents has no page of its own but is listed here with
            // its zero total.
            if (!on[i]) continue;
            y += 5;
            doc_.text(y, 20, kAreas[i].name, print::HAlign::Left, bold());
            doc_.text(y, 120, money(totals[i]), print::HAlign::Right, bold());
        }
        doc_.rule(y, 15, 60);
        // `y` moves on from the last area printed: with three areas on they stand at 39, 44 and
        // 49, the grand total at 54 and the heading of the rates at 74.
        y += 5;
        doc_.text(y, 120, money(grand), print::HAlign::Right, bold());
        y += 20;
        doc_.text(y, 15, "angesetzte Kurse je €");
        doc_.rule(y, 15, 60);
        const std::pair<const char*, double> shown[] = {
            {"SFR", rates.sfr}, {"CZK", rates.czk}, {"PLN", rates.pln}, {"GBP", rates.gbp}, {"USD", rates.usd}};
        for (const auto& [code, rate] : shown) {
            y += 5;
            doc_.text(y, 24, code, print::HAlign::Right, bold());
            doc_.text(y, 44, xq::transform(Value(rate, 10, 4), "@E 99.9999"), print::HAlign::Right, bold());
        }
    }

    // Moves the document out, so it has to be the last call on a Printer.
    print::Document take() { return std::move(doc_); }

private:
    print::Font bold() const { return print::Font{"Arial", 10, true, false}; }

    print::Document doc_;
    std::string title_, stamp_;
    int page_ = 0;
    int counter_ = 0;
};

}  // namespace

print::Document DOPRINT(xbase::Table& work, const std::array<double, kAreaCount>& areaTotals,
                        const std::array<bool, kAreaCount>& on, double grandTotal, const ListHead& head,
                        const common::StatisticsRates& rates) {
    Printer p(head);
    // Noted before goTop() moves the table, for the return at the end.
    const uint32_t stood = work.recno();
    const bool wasEof = work.eof();
    const WorkFields f(work);
    work.goTop();
    std::string current;
    bool any = false;
    // Relies on the table's order, which begins with the area's sort key: an area's rows stand
    // together, so it gets one subtotal.
    for (; !work.eof(); work.skip()) {
        const std::string code = xq::trim(work.str(f.NAT));
        if (!any || code != current) {
            // Has to come before `current` changes, because the subtotal belongs to the area just
            // finished.
            if (any) p.areaTotal(areaTotals[areaIndex(current)]);
            current = code;
            any = true;
            p.pageHead(current);
        }
        p.row(work, f, current);
    }
    // No change of code follows the last area, so its subtotal is printed here. An empty table
    // skips it and yields the totals page alone.
    if (any) p.areaTotal(areaTotals[areaIndex(current)]);
    p.totalsPage(areaTotals, on, grandTotal, rates);
    // A table that stood at its end had no row to return to, and the loop has left it at the end
    // again.
    if (!wasEof && stood > 0) work.goTo(stood);
    return p.take();
}

}  // namespace xq::turnoverboard
