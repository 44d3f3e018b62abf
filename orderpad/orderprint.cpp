// The printed purchase order.
#include "orderpad/orderprint.h"

#include "common/fields.h"
#include "common/keepposition.h"
#include "orderpad/formats.h"
#include "orderpad/purchase.h"
#include "orderpad/tables.h"
#include "platform/print/choose.h"
#include "platform/print/render.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"

namespace xq::orderpad {

namespace {

// The printed lines are padded with spaces, so this font must be fixed-pitch or the columns would
// not line up.
const print::Font kBody{"Courier New", 8, false, false};
const print::Font kTitle{"Arial", 12, true, false};
// The spacing follows the field widths of the line built in orderDocument; change both together.
const std::string kColumnHead =
    "  Qty.  Article-Reference     single cbm  total cbm    single price        total price";

// Places texts by cell.
struct Cells {
    print::Document& doc;
    // Row 6, column 8 lands 23.4 mm down and 13.76 mm from the left.
    void text(int row, int col, const std::string& s, const print::Font& f = kBody) {
        doc.text(row * kRowMm, col * kColMm, s, print::HAlign::Left, f);
    }
    // Right-aligned in `width` characters from `col`.
    void right(int row, int col, int width, const std::string& s, const print::Font& f = kBody) {
        // The anchor is the right edge: column 92 with width 22 ends at column 114, and longer
        // text grows to the left without being cut.
        doc.text(row * kRowMm, (col + width) * kColMm, s, print::HAlign::Right, f);
    }
};

std::string pic(double v, const char* picture) { return xq::transform(xq::Value(v, 15, 4), picture); }

}  // namespace

// Collects supplier number and rows from the work table or the stored order, then lays out the
// page from top to bottom with row as the running cursor. KeepPosition guards the table read, so a
// caller's place in it is kept. Only the stored path can return nullopt.
std::optional<print::Document> orderDocument(OrderPad& p, bool fromWork, const std::string& bestnr, Date date,
                                             bool resend, std::string* message) {
    std::string lfnr;
    Date bestam;
    std::vector<OrderRow> rows;
    if (fromWork) {
        xbase::Table& wrk = p.area("WRK");
        common::KeepPosition keep(wrk);
        wrk.goTop();
        lfnr = common::textAt(wrk, p.fields.wrk().LFNR);
        rows = rowsOfWork(p);
    } else {
        xbase::Table& bs = p.area("BS");
        common::KeepPosition keep(bs);
        bs.setOrder("bestnr");
        if (!bs.seek(xq::Value(bestnr), false)) {
            if (message) *message = "Eine Bestellung mit der\r\nPO-Nr. " + bestnr + "\r\nexistiert nicht !";
            return std::nullopt;
        }
        lfnr = common::textAt(bs, p.fields.bs().LFNR);
        bestam = common::dateAt(bs, p.fields.bs().BESTAM);
        rows = rowsOfOrder(p, bestnr);
        if (rows.empty()) {
            if (message) *message = "Für die Bestellung mit der\r\nPO-Nr. " + bestnr + "\r\nexistieren keine Positionen !";
            return std::nullopt;
        }
    }
    // An unknown supplier does not stop the printout; its texts stay blank.
    Supplier s = readSupplier(p, lfnr).value_or(Supplier{});
    std::vector<std::string> head = p.lines(kPrintHeaderLines);
    // Guarantees that head[0] to head[4] exist, even when fewer lines are configured.
    head.resize(5);
    print::Document doc("Print Order");
    doc.setFont(kBody);
    Cells c{doc};
    const std::string shownDate = xq::dtoc(resend ? bestam : p.today(), {"dd.mm.yyyy", 1990});
    c.text(3, 8, "EMail", kTitle);
    c.right(3, 92, 22, head[0]);
    c.right(4, 92, 22, head[1]);
    int row = 6;
    const std::string who[3] = {s.name1, s.name2, s.ap};
    // Rows 6 to 8 pair the supplier's name lines on the left with head[2] to head[4] on the right.
    // The cursor leaves at 9, so the order number comes on row 17.
    for (int i = 0; i < 3; ++i, ++row) {
        c.text(row, 8, who[i]);
        c.right(row, 92, 22, head[size_t(2 + i)]);
    }
    row += 8;
    c.text(row, 8, "PO #  " + bestnr, kTitle);
    c.right(row, 92, 22, shownDate);
    row += 2;
    c.text(row++, 8, s.anrede1);
    c.text(row++, 8, s.anrede2);
    row++;
    // Works on row by reference: prints the heading at the cursor, draws the rule just under it
    // and leaves the cursor two rows further down.
    auto columnHead = [&] {
        c.text(row, 8, kColumnHead);
        doc.rule(row * kRowMm + 0.4, 8 * kColMm, 86);
        row += 2;
    };
    columnHead();
    double volume = 0, value = 0;
    std::string curr;
    for (const auto& r : rows) {
        // singlevol is the volume of a whole box: 0.05 with 20 pieces gives 0.0025 per piece, and
        // 40 pieces make 0.1. The test on packsize prevents a division by zero.
        double single = r.packsize > 0 ? r.singlevol / r.packsize : 0;
        double lineVol = r.packsize > 0 ? r.qty * r.singlevol / r.packsize : r.singlevol;
        std::string line = xq::str(r.qty, 6, 0) + "  " + xq::padr(r.artnr, 20) + "  " + pic(single, "99,999.999") +
                           "  " + pic(lineVol, "99,999.99") + "  " + pic(r.single, "999,999.99") + " " + r.curr +
                           "  " + xq::padl(xq::str(r.value, 15, 2), 15) + " " + r.curr;
        c.text(row++, 8, line);
        volume += lineVol;
        value += r.value;
        curr = r.curr;
        // Checked after a line is written, so a line may still use row 70. The first page starts
        // its lines on row 24 and holds 47, later pages start on row 8 and hold 63. When the last
        // line fills a page, the totals move to the next one.
        if (row > 70) {
            doc.newPage();
            row = 3;
            c.text(row, 8, "continue Order # " + bestnr, kTitle);
            c.right(row, 92, 22, xq::dtoc(p.today(), {"dd.mm.yyyy", 1990}));
            row += 3;
            columnHead();
        }
    }
    // The cursor is already on the next free row, so row - 1 puts the rule under the last line.
    doc.rule((row - 1) * kRowMm + 0.4, 8 * kColMm, 86);
    // Does not advance the cursor: the total value goes on the same row, its 69 leading blanks
    // clearing the 55 characters of the volume text.
    c.text(row, 8,
           std::string(18, ' ') + "total volume of shipment " + pic(volume, "9,999.99") + " cbm");
    c.text(row++, 8, std::string(69, ' ') + pic(value, "99,999,999.99") + " " + curr);
    row++;
    c.text(row++, 8, s.endetxt1);
    c.text(row++, 8, s.endetxt2);
    row++;
    c.text(row++, 8, dateSentence(date));
    row++;
    c.text(row++, 8, "Best regards,");
    c.text(row++, 8, p.buyer);
    return doc;
}

bool BSPRINT(OrderPad& p, bool fromWork, const std::string& bestnr, Date date, bool /*reprint*/, bool resend) {
    std::string message;
    auto doc = orderDocument(p, fromWork, bestnr, date, resend, &message);
    if (!doc) {
        winui::msgOk(winui::messageText(message), QStringLiteral(" ACHTUNG"), p.window);
        return false;
    }
    std::string printer = p.settings.str(kPrinter);
    if (printer.empty()) {
        printer = print::choosePrinter(p.settings, p.window);
        if (printer.empty()) return false;   // cancelled, or no printer at all
    }
    print::PrintResult r = print::output(*doc, printer, p.settings, false, p.window);
    // A printout the user cancels is not a failure: no box appears and the result is true.
    if (!r.ok && !r.cancelled) {
        winui::msgOk(winui::messageText("Die Bestellung " + bestnr + " konnte nicht gedruckt werden:\r\n" + r.error),
                     QStringLiteral(" ACHTUNG"), p.window);
        return false;
    }
    return true;
}

}  // namespace xq::orderpad
