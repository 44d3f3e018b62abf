// Purchase-order numbering, the order mail and the storing of orders.
#include "orderpad/purchase.h"

#include <cmath>

#include "common/config.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "orderpad/formats.h"
#include "orderpad/tables.h"
#include "platform/values/codepage.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"

namespace xq::orderpad {

namespace {

// 56 is also the width to which signatureBlock pads its lines; change both together.
const std::string kDashes(56, '-');

void tell(OrderPad& p, const std::string& text, const char* title = " ACHTUNG") {
    winui::msgOk(winui::messageText(text), QString::fromUtf8(title), p.window);
}

std::string num(double v, const char* picture) { return xq::transform(xq::Value(v, 15, 4), picture); }

// A CR LF pair makes one break, a lone CR or LF one each: "a\r\nb\nc" becomes "a<br>b<br>c". The
// pair is tested first, otherwise it would give two breaks.
std::string replaceBreaks(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += "<br>";
            ++i;
        } else if (s[i] == '\r' || s[i] == '\n') {
            out += "<br>";
        } else {
            out += s[i];
        }
    }
    return out;
}

// Frames the signature lines with dashes and pads each to 56 characters. Length is counted in
// UTF-8 characters, not bytes, so umlauts do not shift the padding; a line of 50 gets 6 blanks and
// a longer one stays as it is. The closing tags and the end mark are part of the block, so it has
// to be the last piece of the mail.
std::string signatureBlock(const OrderPad& p) {
    std::string s = kDashes;
    for (const auto& l : p.lines(kSignatureLines)) {
        size_t chars = xq::utf8Length(l);
        s += "\r\n" + l + std::string(chars < 56 ? 56 - chars : 0, ' ');
    }
    s += "\r\n" + kDashes + "\r\n</BODY>\r\n</HTML>\r\n@@HTML@@";
    return s;
}

// Builds the mail figures of one line from the article master. An article that is not found still
// gives a row with its number and quantity, but with empty texts and zero price and volume.
OrderRow rowFor(OrderPad& p, const std::string& artnr, double qty) {
    OrderRow r;
    r.artnr = artnr;
    r.qty = qty;
    xbase::Table& art = p.area("ART");
    const common::ArticleFields& a = p.fields.art();
    common::KeepPosition keep(art);
    art.setOrder("artnr");
    double unit = 1, price = 0;
    if (art.seek(xq::Value(artnr), false)) {
        r.lfbestnr = common::textAt(art, a.LFBESTNR);
        r.bez = common::textAt(art, a.BEZ);
        r.zustext = common::textAt(art, a.ZUSTEXT);
        r.curr = common::textAt(art, a.IMPCURR);
        r.packsize = common::numberAt(art, a.PACKSIZE);
        r.singlevol = common::numberAt(art, a.SINGLEVOL);
        // The price applies to LF_UNIT pieces. An empty or zero unit counts as 1, which keeps the
        // division below from failing.
        unit = std::max(1.0, common::numberAt(art, a.LF_UNIT));
        price = common::numberAt(art, a.IMPPREISLW);
    }
    // Boxes are not rounded here: 10 pieces at 4 to a box are 2.5 boxes. Without a pack size there
    // are no boxes.
    r.masterBoxes = r.packsize > 0 ? qty / r.packsize : 0;
    // With a pack size SINGLEVOL is taken per box, without one per piece: 13 pieces at 0.2 give
    // 0.65 when 4 go into a box, and 2.6 when no pack size is set.
    r.volume = r.packsize > 0 ? qty / r.packsize * r.singlevol : qty * r.singlevol;
    // A price of 50 for a unit of 100 makes 200 pieces worth 100, and the single price below 0.5.
    r.value = price * qty / unit;
    // rowsOfOrder can ask for lines without a quantity, so zero must not be divided by.
    r.single = qty != 0 ? r.value / qty : 0;
    return r;
}

}  // namespace

// Replaces character by character into a new string, so the ampersand of an inserted entity is not
// escaped again. Bytes of UTF-8 sequences pass through unchanged.
std::string htmlText(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Looks the supplier up with the filter off, so that a hidden supplier is found too; gives nullopt
// when the number does not exist.
std::optional<Supplier> readSupplier(OrderPad& p, std::string_view lfnr) {
    xbase::Table& lf = p.area("LF");
    common::KeepPosition keep(lf);
    lf.clearFilter();
    lf.setOrder("lfnr");
    const common::SupplierFields& f = p.fields.lf();
    std::optional<Supplier> out;
    if (lf.seek(xq::Value(std::string(lfnr)), false)) {
        Supplier s;
        s.lfnr = common::textAt(lf, f.LFNR);
        s.name1 = common::textAt(lf, f.NAME1);
        s.name2 = common::textAt(lf, f.NAME2);
        s.ap = common::textAt(lf, f.AP);
        s.fax = common::textAt(lf, f.FAX);
        for (int i = 0; i < 5; ++i) s.email[i] = common::textAt(lf, f.EMAIL[i]);
        s.anrede1 = common::textAt(lf, f.ANREDE1);
        s.anrede2 = common::textAt(lf, f.ANREDE2);
        s.endetxt1 = common::textAt(lf, f.ENDETXT1);
        s.endetxt2 = common::textAt(lf, f.ENDETXT2);
        s.copy2buy = common::flagAt(lf, f.COPY2BUY);
        s.copy2chn = common::flagAt(lf, f.COPY2CHN);
        s.copy2ptn = common::flagAt(lf, f.COPY2PTN);
        out = s;
    }
    // Puts back the filter cleared above, whether or not the supplier was found. A new early
    // return before this line would leave the hidden suppliers visible.
    hideHiddenSuppliers(p);
    return out;
}

// Draws the next number from the counter in CNF and writes it with five digits, 42 as H00042. The
// result is empty when the counter could not be advanced, without a message here, or when H99999
// has been used, with one.
std::optional<std::string> CGETNEUBESTNR(OrderPad& p) {
    try {
        auto n = common::advanceCounter(p.area("CNF"), common::counter::LASTBESTNR, 99999);
        if (!n) return std::nullopt;
        return "H" + xq::strZero(double(*n), 5);
    } catch (const common::CounterExhausted&) {
        tell(p, "Die Bestellnummern sind aufgebraucht (H99999 wurde vergeben).\r\n"
                "Bitte den Zähler LASTBESTNR der Konfiguration prüfen lassen.");
        return std::nullopt;
    }
}

bool LVALIDMAIL(OrderPad& p, std::string_view address, bool quiet) {
    if (LVALIDEMAIL(address)) return true;
    if (!quiet) tell(p, "> " + std::string(address) + " <\r\nist keine gültige E-Mail-Adresse!");
    return false;
}

std::string dateSentence(Date requested) {
    return "Please confirm our order with a delivery date latest on " + CMONTHDATE(requested) + ".";
}

// Puts the delivery date first and the free text after the supplier's closing lines.
// footTextWithFreeText uses the same parts but moves the date sentence behind the free text.
std::string footText(const OrderPad& p, const Supplier& s, Date requested, const std::string& freeText) {
    return dateSentence(requested) + "\r\n\r\n" + s.endetxt1 + "\r\n" + s.endetxt2 + "\r\n\r\n" + freeText +
           "\r\n\r\nBest regards,\r\n" + p.buyer + "\r\n" + signatureBlock(p);
}

std::string footTextWithFreeText(const OrderPad& p, const Supplier& s, Date requested, const std::string& freeText) {
    return s.endetxt1 + "\r\n" + s.endetxt2 + "\r\n\r\n" + freeText + "\r\n" + dateSentence(requested) +
           "\r\nBest regards,\r\n" + p.buyer + "\r\n" + signatureBlock(p);
}

// Fills in the values for the mail; it stores nothing. A supplier that cannot be read leaves its
// fields empty, which recipientProblem later turns into a refusal.
Compose composeValues(OrderPad& p, SendMode mode, const std::string& bestnr, const std::string& lfnr, Date requested,
                      Date orderDate) {
    Compose c;
    c.mode = mode;
    c.bestnr = bestnr;
    c.lfnr = lfnr;
    c.requested = requested;
    // Only a resend keeps the date of the original order; a new order and a reorder carry today's.
    c.orderDate = mode == SendMode::Resend ? orderDate : p.today();
    c.supplier = readSupplier(p, lfnr).value_or(Supplier{});
    const Supplier& s = c.supplier;
    // Without a valid address the field shows the fax number, which fails the address check later
    // and so leads to the fax branch. The padding to 100 is why readers of first and second trim
    // them.
    c.first = xq::padr(LVALIDEMAIL(s.email[0]) ? s.email[0] : "Fax " + CGETONLYNUMS(s.fax), 100);
    c.second = xq::padr(s.email[1], 100);
    c.subject = "Brelton Email Order PO# " + bestnr + " from " + CMONTHDATE(c.orderDate);
    c.salutation = !s.anrede1.empty() ? s.anrede1 + "\r\n" + s.anrede2 + "\r\n" : std::string(120, ' ');
    c.salutation += "\r\n\r\n";
    if (mode != SendMode::New) c.freeText = CGETBSINFO(p, bestnr);
    // The foot takes in the free text as it is now, so the text must be loaded before. If freeText
    // changes later, the foot has to be built again: the mail uses foot, while storeOrder saves
    // freeText.
    c.foot = footText(p, s, requested, c.freeText);
    return c;
}

// Takes the lines with a quantity above zero, the same condition storeOrder uses when it matches
// stored lines with these rows.
std::vector<OrderRow> rowsOfWork(OrderPad& p) {
    std::vector<OrderRow> rows;
    xbase::Table& wrk = p.area("WRK");
    const common::SupplierLineFields& w = p.fields.wrk();
    common::KeepPosition keep(wrk);
    wrk.setOrder(common::orders::NATURAL);
    for (wrk.goTop(); !wrk.eof(); wrk.skip())
        if (double q = common::numberAt(wrk, w.BESTANZ); q > 0) rows.push_back(rowFor(p, common::textAt(wrk, w.ARTNR), q));
    return rows;
}

// Seeks the first line of the order and walks on while the number stays the same, which relies on
// the bsnr order keeping an order's lines together. An unknown number gives an empty list.
std::vector<OrderRow> rowsOfOrder(OrderPad& p, const std::string& bestnr, bool withEmpty) {
    std::vector<OrderRow> rows;
    xbase::Table& bp = p.area("BP");
    const common::SupplierLineFields& l = p.fields.bp();
    common::KeepPosition keep(bp);
    bp.setOrder("bsnr");
    if (bp.seek(xq::Value(bestnr), false))
        for (; !bp.eof() && common::textAt(bp, l.BESTNR) == bestnr; bp.skip())
            if (double q = common::numberAt(bp, l.BESTANZ); q > 0 || withEmpty)
                rows.push_back(rowFor(p, common::textAt(bp, l.ARTNR), q));
    return rows;
}

// Returns an empty string when the order can go out. It tests the first recipient as it stands in
// the compose values, but the fax number from the supplier record.
std::string recipientProblem(const Compose& c) {
    if (LVALIDEMAIL(xq::trim(c.first)) || !CGETONLYNUMS(c.supplier.fax).empty()) return "";
    return "Der Lieferant " + c.supplier.name1 +
           " hat weder eine gültige E-Mail-Adresse noch eine Faxnummer.\r\nDie Bestellung wird nicht gespeichert und "
           "nicht gesendet.";
}

// Writes the mail as a job: recipients, subject, then the HTML page with one table row per line, a
// sum row and the foot. Nothing is stored or sent here. The further recipients and the copies are
// added only when the first address is valid; otherwise the job carries a fax number.
common::JobFile buildOrderJob(const OrderPad& p, const Compose& c, const std::vector<OrderRow>& rows) {
    common::JobFile job;
    const Supplier& s = c.supplier;
    std::string first = xq::trim(c.first);
    if (LVALIDEMAIL(first)) {
        job.email().listRecipient(first);
        for (const std::string& a : {xq::trim(c.second), s.email[2], s.email[3], s.email[4]})
            if (!xq::trim(a).empty()) job.listRecipient(xq::trim(a));
        // A copy flag whose address is not set up names nobody: no line for it.
        auto copyTo = [&](bool flag, const settings::Setting& address) {
            std::string a = xq::trim(p.settings.str(address));
            if (flag && !a.empty()) job.listRecipient(a);
        };
        copyTo(s.copy2buy, kBuyerCopy);
        copyTo(s.copy2chn, kChinaOffice);
        copyTo(s.copy2ptn, kPartnerCopy);
    } else if (LVALIDFAX(s.fax)) {
        job.faxNumber(CGETONLYNUMS(s.fax));
    }
    job.subject(xq::trim(c.subject));
    job.htmlMarker();
    job.lines({"<HTML>", "<head>", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">",
               "<style type=\"text/css\">", "<!--",
               "table { border-width:1px; border-style:solid; border-color:#000000; border-collapse:collapse; "
               "empty-cells:show; padding:0;   }",
               "th    { border-width:1px; border-style:solid; border-color:#000000; font-family: Arial, Helvetica, "
               "sans-serif; font-size: 9pt; color: #000000; font-weight: bold; background-color: #ffcc00; "
               "padding-left: 6px; }",
               "td    { border-width:1px; border-style:solid; border-color:#000000; font-family: Courier New, "
               "Courier, mono; font-size: 9pt; color: #000000; padding-left: 6px; padding-right: 4px; "
               "background-color: #eeeeff;  }",
               "-->", "</style>", "</head>", "<body>"});
    job.line("<p>" + htmlText(c.salutation) + "</p>");
    job.lines({"<p>", "  <table border=\"0\" cellpadding=\"2\" cellspacing=\"2\">", "    <tr>",
               "      <th align=\"right\">Qty.</th>", "      <th align=\"left\">Brelton ref.</th>",
               "      <th align=\"left\">Supplier ref.</th>", "      <th align=\"left\">Description</th>",
               "      <th align=\"right\">MB-Content</th>", "      <th align=\"right\">Qty. M-Boxes</th>",
               "      <th align=\"right\">single cbm</th>", "      <th align=\"right\">total cbm</th>",
               "      <th align=\"right\">single price</th>", "      <th align=\"right\">total price</th>",
               "    </tr>"});
    auto numCell = [&](const std::string& v) { job.line("  <td align=\"right\">" + v + "</td>"); };
    auto textCell = [&](const std::string& v) { job.line("  <td>" + v + "</td>"); };
    // The sums add the unrounded figures, while boxes are printed whole. Two rows of 2.5 boxes
    // therefore add up to 5, whatever the single rows show.
    double boxes = 0, volume = 0, value = 0;
    std::string curr;
    for (const auto& r : rows) {
        job.line("<tr>");
        numCell(xq::str(r.qty, 6, 0));
        textCell(htmlText(r.artnr));
        textCell(htmlText(r.lfbestnr));
        textCell(htmlText(r.bez) + "<br>" + htmlText(r.zustext));
        numCell(num(r.packsize, "999,999"));
        numCell(num(r.masterBoxes, "999,999"));
        numCell(num(r.singlevol, "999.999"));
        numCell(num(r.volume, "99,999.999"));
        numCell(num(r.single, "99,999.999") + " " + htmlText(r.curr));
        numCell(num(r.value, "9,999,999.999") + " " + htmlText(r.curr));
        job.line("</tr>");
        boxes += r.masterBoxes;
        volume += r.volume;
        value += r.value;
        curr = r.curr;
    }
    // The sum row has to fill the same ten columns as the heading: four are spanned, then come the
    // label, the boxes, a blank, the volume, a blank and the value.
    job.lines({"<tr>", "<td colspan=\"4\" align=\"right\">Summery</td>", "  <td align=\"right\">M-Boxes</td>"});
    numCell(num(boxes, "9999,999"));
    job.line("  <td>&nbsp;</td>");
    numCell(num(volume, "9,999.999") + " cbm");
    job.line("  <td>&nbsp;</td>");
    numCell(num(value, "99,999,999.999") + " " + htmlText(curr));
    job.lines({"</tr>", "</table>", "</p>"});
    // The foot already ends with the closing tags from signatureBlock, so it is put in as markup
    // and only its line breaks are converted.
    job.line(replaceBreaks(c.foot));
    return job;
}

// Keeps one BSI record per order number: an existing text is overwritten, otherwise a record is
// added. If the record cannot be locked or added, it returns without a message and the text is not
// saved.
void WRITEPOTEXT(OrderPad& p, const std::string& textIn, const std::string& bestnr) {
    xbase::Table& bsi = p.area("BSI");
    const OrderInfoFields& f = p.fields.bsi();
    bsi.setOrder("bestnr");
    std::string stored = infoForStorage(textIn);
    if (bsi.seek(xq::Value(bestnr), false)) {
        if (!common::LNETRECLOCK(bsi)) return;
    } else {
        if (!common::LNETADDREC(bsi)) return;
        bsi.putStr(f.BESTNR, bestnr);
    }
    bsi.putMemo(f.BS_INFO, stored);
    bsi.commit();
    bsi.unlock();
}

// Adds the order's quantities to SUPPBO of its articles, or takes them off again. It reads the
// stored BP lines, so these must exist first, and a second call counts them twice.
void UPDART(OrderPad& p, const std::string& bestnr, bool subtract) {
    xbase::Table& bp = p.area("BP");
    xbase::Table& art = p.area("ART");
    const common::SupplierLineFields& l = p.fields.bp();
    const common::ArticleFields& a = p.fields.art();
    common::KeepPosition keep(bp);
    common::KeepPosition keepArt(art);
    bp.setOrder("bsnr");
    art.setOrder("artnr");
    if (!bp.seek(xq::Value(bestnr), false)) return;
    for (; !bp.eof() && common::textAt(bp, l.BESTNR) == bestnr; bp.skip()) {
        if (!art.seek(xq::Value(common::textAt(bp, l.ARTNR)), false)) continue;
        double unit = std::max(1.0, common::numberAt(art, a.LF_UNIT));
        // SUPPBO is kept in whole supplier units: 25 pieces at a unit of 10 count as 2. The sign
        // is applied after the cut, so subtracting undoes adding as long as quantity and unit are
        // unchanged.
        double change = std::trunc(common::numberAt(bp, l.BESTANZ) / unit);
        if (!common::waitRecordLock(art)) continue;   // given up: this article stays as it is
        // The old value is read only once the lock is held, so that a change by another station is
        // not overwritten.
        art.putNum(a.SUPPBO, common::numberAt(art, a.SUPPBO) + (subtract ? -change : change));
        art.commit();
        art.unlock();
    }
}

// Copies the date of the order head to all its lines, so the head must be written first. A line
// whose lock is given up keeps its old date.
void DATE2BP(OrderPad& p, const std::string& bestnr) {
    xbase::Table& bs = p.area("BS");
    xbase::Table& bp = p.area("BP");
    const common::SupplierLineFields& l = p.fields.bp();
    Date bestam;
    {
        common::KeepPosition keep(bs);
        bs.setOrder("bestnr");
        if (bs.seek(xq::Value(bestnr), false)) bestam = common::dateAt(bs, p.fields.bs().BESTAM);
    }
    common::KeepPosition keep(bp);
    bp.setOrder("bsnr");
    if (!bp.seek(xq::Value(bestnr), false)) return;
    for (; !bp.eof() && common::textAt(bp, l.BESTNR) == bestnr; bp.skip()) {
        if (!common::waitRecordLock(bp)) continue;
        bp.putDate(l.BESTAM, bestam);
        bp.commit();
        bp.unlock();
    }
}

// Does the storing each send mode needs. A resend changes nothing, a reorder renews the dates and
// the text, and a new order gets its head, text and lines. For a new order rows is cut down to the
// lines really stored; false means that no head could be added and nothing was written.
bool storeOrder(OrderPad& p, const Compose& c, std::vector<OrderRow>& rows) {
    xbase::Table& bs = p.area("BS");
    xbase::Table& bp = p.area("BP");
    const common::SupplierOrderFields& h = p.fields.bs();
    const common::SupplierLineFields& l = p.fields.bp();
    const common::SupplierLineFields& w = p.fields.wrk();
    const Date today = p.today();
    if (c.mode == SendMode::Resend) return true;
    if (c.mode == SendMode::Reorder) {
        common::KeepPosition keep(bs);
        bs.setOrder("bestnr");
        if (bs.seek(xq::Value(c.bestnr), false) && common::waitRecordLock(bs)) {
            bs.putDate(h.BESTAM, today);
            bs.commit();
            bs.unlock();
        }
        DATE2BP(p, c.bestnr);
        // An empty free text leaves a text stored earlier untouched.
        if (!xq::trim(c.freeText).empty()) WRITEPOTEXT(p, c.freeText, c.bestnr);
        return true;
    }
    // The head comes before the lines, so a failure here leaves no lines without an order.
    if (!common::LNETADDREC(bs)) {
        tell(p, "Der Kopf der Bestellung " + c.bestnr + " konnte nicht angelegt werden.\r\n"
                "Die Bestellung wurde weder gespeichert noch gesendet.");
        return false;
    }
    bs.putStr(h.LFNR, c.lfnr);
    bs.putDate(h.BESTAM, today);
    bs.putStr(h.BESTNR, c.bestnr);
    bs.commit();
    bs.unlock();
    if (!xq::trim(c.freeText).empty()) WRITEPOTEXT(p, c.freeText, c.bestnr);
    std::vector<OrderRow> kept;
    xbase::Table& wrk = p.area("WRK");
    common::KeepPosition keepWrk(wrk);
    wrk.setOrder(common::orders::NATURAL);
    // Taken once before the loop, so all lines of the order carry the same stamp even if the
    // minute changes meanwhile.
    const std::string stamp = xq::dtos(today) + p.hhmm();
    for (wrk.goTop(); !wrk.eof(); wrk.skip()) {
        double q = common::numberAt(wrk, w.BESTANZ);
        if (q <= 0) continue;
        std::string artnr = common::textAt(wrk, w.ARTNR);
        if (!common::LNETADDREC(bp)) continue;   // given up: neither stored nor mailed
        bp.putStr(l.ARTNR, artnr);
        bp.putStr(l.LFBESTNR, common::textAt(wrk, w.LFBESTNR));
        bp.putNum(l.EK_SINGLE, common::numberAt(wrk, w.EK_SINGLE));
        bp.putStr(l.EK_CURR, common::textAt(wrk, w.EK_CURR));
        bp.putDate(l.BESTAM, today);
        bp.putNum(l.BESTANZ, q);
        // The missing quantity starts out as the full order quantity.
        bp.putNum(l.QTY_MISS, q);
        bp.putStr(l.BESTNR, c.bestnr);
        bp.putStr(l.LFNR, c.lfnr);
        bp.putStr(l.TIMESTAMP, stamp);
        bp.putStr(l.HANDLE_BY, p.user);
        bp.commit();
        bp.unlock();
        // Keeps the mail row of a line just stored. Comparing the quantities exactly works because
        // both were read from the same WRK field. Two equal lines both match the first row, which
        // still gives two rows with the same content.
        for (const auto& r : rows)
            if (r.artnr == artnr && r.qty == q) {
                kept.push_back(r);
                break;
            }
    }
    rows = kept;
    // Must follow the loop, because UPDART reads the lines back from BP.
    UPDART(p, c.bestnr, false);
    return true;
}

// Checks the recipient, stores the order and then writes the mail job, in that order, so an order
// that cannot be addressed is never stored. A message with sent false means a refusal; sent false
// without a message means that storeOrder has already told the user.
SendResult sendOrder(OrderPad& p, const Compose& c) {
    SendResult r;
    if (std::string problem = recipientProblem(c); !problem.empty()) {
        r.message = problem;
        return r;
    }
    // A resend mails the lines stored in BP, the other modes those in the work table.
    std::vector<OrderRow> rows = c.mode == SendMode::Resend ? rowsOfOrder(p, c.bestnr) : rowsOfWork(p);
    if (!storeOrder(p, c, rows)) return r;
    // Set once storing has succeeded and left set if the job file cannot be written. The caller
    // then gets both sent and a message, and the order must be mailed again rather than entered
    // again.
    r.sent = true;
    // Built after storeOrder, since that may have dropped rows from the list.
    common::JobFile job = buildOrderJob(p, c, rows);
    std::filesystem::path folder = pickupFolderOf(p);
    common::JobWriteResult w = common::writeJob(job, folder, {}, p.secondsOfDay);
    if (!w) {
        r.message = "Die Bestellung " + c.bestnr + " ist gespeichert, konnte aber nicht in den Ordner\r\n" +
                    folder.string() + "\r\ngeschrieben werden (" + w.error +
                    ").\r\nBitte später mit \"Bestellung erneut mailen\" senden.";
        return r;
    }
    r.job = w.path;
    return r;
}

}  // namespace xq::orderpad
