/*
 * Builds Excel requirement lists from open order lines. Two scans walk a table from top to end and
 * turn the records that pass the filters into ModelLine values. These are sorted, and merged where
 * totals are wanted. The parts list then multiplies them through the parts lists of their models
 * into PartReq values. The sheet writers find group ends by comparing a line with the one before
 * it, so they depend on that sorting. The scans and the delivery lookup set the order and move the
 * position of the table areas in the session.
 */
#include "bomkeeper/reqlists.h"

#include <algorithm>
#include <map>

#include "common/orders.h"
#include "platform/values/text.h"

namespace xq::bomkeeper {

namespace {

const xq::DateFormat kDateFormat{"dd.mm.yyyy", 1990};

std::string ftext(xbase::Table& t, int f) { return trim(t.str(f)); }

// Both ends of the period count: with 01.01. to 31.03., a date of 31.03. is inside and 01.04. is
// outside. An empty date is outside whatever the period is, so a record without its date drops out
// of the list.
bool within(xq::Date d, const ReqQuery& q) { return !d.empty() && !(d < q.from) && !(q.to < d); }

std::string period(const ReqQuery& q) { return xq::dtoc(q.from, kDateFormat) + " bis " + xq::dtoc(q.to, kDateFormat); }

}  // namespace

// The hand is read from the whole trimmed number and the model from its first six characters:
// "ABC123L" gives "ABC123" and true, "ABC123" gives the same model and false. Only a capital L
// counts.
void modelOf(const std::string& artnr, std::string& model, bool& leftHand) {
    std::string a = trim(artnr);
    model = trim(left(a, 6));
    leftHand = !a.empty() && a.back() == 'L';
}

// Moves the position in FXH and sets its order, while the calling scan keeps its place in FXP. The
// number is padded to six characters to fill the key, because callers pass it trimmed.
xq::Date DGETDELIVDATE(PartsBook& b, const std::string& poNo) {
    xbase::Table& h = b.session().area("FXH");
    h.setOrder("aufno");
    if (h.seek(xq::Value(padr(poNo, 6)), false)) return h.date(b.fields().fxh.DELIV_DATE);
    return {};
}

std::vector<ModelLine> chainModelLines(PartsBook& b, const ReqQuery& q, bool forParts, const ReqProgress& p) {
    std::vector<ModelLine> out;
    xbase::Table& t = b.session().area("FXP");
    t.setOrder(common::orders::NATURAL);
    const common::ChainPosFields& f = b.fields().fxp;
    const int grp = f.ARTGRP, inv = f.INV_DATE, sub = f.SUB_DATE, po = f.PO_NO, art = f.ARTNR, qty = f.ORDER_QTY;
    const long total = long(t.lastRec());
    long n = 0;
    for (t.goTop(); !t.eof(); t.skip(1)) {
        // Counted before the filters, so skipped records move the progress too.
        if (p) p(++n, total);
        // The group stands in the position itself here, whereas the supplier orders have to look
        // it up by article. A filled INV_DATE means the position is no longer open.
        if (trim(t.str(grp)) != "002" || !t.date(inv).empty()) continue;
        ModelLine l;
        l.po = ftext(t, po);
        // In the parts list the delivery date decides the period, so it has to be fetched before
        // the test. Otherwise the position's own date is tested first, which saves the lookup for
        // rejected positions. A kept line may then have a delivery date outside the period, or
        // none.
        if (forParts) {
            l.delivery = DGETDELIVDATE(b, l.po);
            if (!within(l.delivery, q)) continue;
        } else {
            if (!within(t.date(sub), q)) continue;
            l.delivery = DGETDELIVDATE(b, l.po);
        }
        modelOf(t.str(art), l.model, l.leftHand);
        l.qty = t.num(qty);
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<ModelLine> orderModelLines(PartsBook& b, const ReqQuery& q, bool forParts, const ReqProgress& p) {
    std::vector<ModelLine> out;
    xbase::Table& t = b.session().area("BP");
    t.setOrder(common::orders::NATURAL);
    const common::SupplierLineFields& f = b.fields().bp;
    const int nr = f.BESTNR, art = f.ARTNR, done = f.ERLEDIGTAM, am = f.BESTAM, conf = f.CONF_DATE, qty = f.BESTANZ;
    const long total = long(t.lastRec());
    long n = 0;
    for (t.goTop(); !t.eof(); t.skip(1)) {
        if (p) p(++n, total);
        if (!t.date(done).empty()) continue;
        // CONF_DATE becomes the delivery in both lists but decides the period only for the parts
        // list. There a line without it drops out; in the models list it stays, with an empty
        // delivery.
        if (!within(forParts ? t.date(conf) : t.date(am), q)) continue;
        // Last of the filters, so that the article lookup runs only for open lines within the
        // period.
        if (b.CGETARTGRP(t.str(art)) != "002") continue;
        ModelLine l;
        l.po = ftext(t, nr);
        l.delivery = t.date(conf);
        modelOf(t.str(art), l.model, l.leftHand);
        l.qty = t.num(qty);
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<ModelLine> orderByPoModel(std::vector<ModelLine> lines, bool cumulate) {
    // Padding gives the fields fixed widths, so comparing the joined text compares order, then
    // model, then hand. A blank sorts before "L", which puts the right-hand model first.
    auto key = [](const ModelLine& l) { return padr(l.po, 6) + padr(l.model, 6) + (l.leftHand ? "L" : " "); };
    std::stable_sort(lines.begin(), lines.end(), [&](const ModelLine& a, const ModelLine& b) { return key(a) < key(b); });
    if (!cumulate) return lines;
    // Merging looks only at the last line written, which is enough because sorting has made equal
    // keys neighbours. P00001 with ABC123 4, ABC123L 3 and ABC123 1 sorts to 4, 1, 3 and becomes
    // ABC123 5 and ABC123L 3. A merged line keeps the delivery of its first line.
    std::vector<ModelLine> out;
    for (auto& l : lines) {
        if (!out.empty() && key(out.back()) == key(l))
            out.back().qty += l.qty;
        else
            out.push_back(std::move(l));
    }
    return out;
}

std::vector<PartReq> explode(PartsBook& b, const std::vector<ModelLine>& modelLines) {
    // Parts lists by model, so a model that occurs in several orders is read once. Both hands
    // share the entry, and a model without lines is remembered as an empty list.
    std::map<std::string, std::vector<PartLine>> cache;
    std::vector<PartReq> raw;
    for (const auto& m : modelLines) {
        auto it = cache.find(m.model);
        if (it == cache.end()) {
            std::vector<PartLine> ls;
            for (auto& [recno, l] : b.modelLines(m.model)) ls.push_back(std::move(l));
            it = cache.emplace(m.model, std::move(ls)).first;
        }
        for (const auto& l : it->second) {
            PartReq r;
            r.po = m.po;
            r.delivery = m.delivery;
            // The left-hand model takes its own article, supplier and quantity where the line has
            // them, else those of the right-hand model.
            r.part = m.leftHand && !l.artnrL.empty() ? l.artnrL : l.artnr;
            r.supplier = m.leftHand && !l.supNoL.empty() ? l.supNoL : l.supNo;
            // The test is on the line's own quantity, not on the product, so a negative model
            // quantity works as well: -1 with a left-hand quantity of 0 and a right-hand one of 2
            // gives -2.
            r.qty = m.qty * (m.leftHand && l.qtyL > 0 ? l.qtyL : l.qty);
            raw.push_back(std::move(r));
        }
    }
    // This order is what writePartSheet needs: suppliers together, parts together within a
    // supplier, then by date. dtos writes the year first, so the text sorts as the dates do.
    auto key = [](const PartReq& r) { return padr(r.supplier, 3) + padr(r.part, 20) + xq::dtos(r.delivery) + padr(r.po, 6); };
    std::stable_sort(raw.begin(), raw.end(), [&](const PartReq& a, const PartReq& c) { return key(a) < key(c); });
    std::vector<PartReq> out;
    for (auto& r : raw) {
        if (!out.empty() && key(out.back()) == key(r))
            out.back().qty += r.qty;
        else
            out.push_back(std::move(r));
    }
    return out;
}

namespace {

void heads(SheetOps& sh, int row, const char* third, double thirdWidth) {
    struct Head {
        const char* text;
        double width;
        const char* format;
        int align;
    };
    // The formats are in German notation: "#.##0" shows 1234 as 1.234. "@" makes a column text, so
    // that a number made up of digits is not turned into a numeric value.
    const Head hs[] = {{"PO-Number", 10, "@", xlLeft},
                       {"Delivery", 10, "TT.MM.JJJJ", xlCenter},
                       {third, thirdWidth, "@", xlLeft},
                       {"Qty.", 9, "#.##0", xlRight}};
    for (int c = 1; c <= 4; ++c) {
        const Head& h = hs[c - 1];
        sh.setColumnWidth(c, h.width);
        sh.setColumnNumberFormat(c, h.format);
        sh.setColumnAlignment(c, h.align);
        sh.setValue(row, c, h.text);
        sh.setFontSize(row, c, 9);
        sh.setBold(row, c);
    }
    sh.setBottomBorder("A" + std::to_string(row) + ":J" + std::to_string(row), 1, 2);
}

// The models list passes an empty part because its "total" already stands in column 3, which a
// part would overwrite. The parts list puts "total" in column 2 and the part beside it.
void boldSum(SheetOps& sh, int row, int textCol, const std::string& part, double sum) {
    sh.setValue(row, textCol, "total");
    sh.setBold(row, textCol);
    if (!part.empty()) {
        sh.setValue(row, 3, part);
        sh.setBold(row, 3);
    }
    sh.setValue(row, 4, sum);
    sh.setBold(row, 4);
}

// Sums in the order of first appearance.
template <class T, class K>
std::vector<std::pair<std::string, double>> summary(const std::vector<T>& lines, K keyOf) {
    // A vector searched from the front, since a map would return the keys sorted.
    std::vector<std::pair<std::string, double>> out;
    for (const auto& l : lines) {
        std::string k = keyOf(l);
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == k; });
        if (it == out.end())
            out.emplace_back(k, l.qty);
        else
            it->second += l.qty;
    }
    return out;
}

// Also the key of the summary, so the two hands of a model are totalled apart.
std::string shownModel(const ModelLine& l) { return l.model + (l.leftHand ? "L" : ""); }

}  // namespace

void writeModelSheet(SheetOps sh, const std::vector<ModelLine>& lines, const ReqQuery& q, bool chainSheet) {
    sh.setAllFont("Arial", 10);
    std::string title = std::string(chainSheet ? "offene Veltrane VKs aus Dreiecksverkäufen von "
                                               : "offene Veltrane Supplier Orders von ") +
                        period(q) + " nach Modellen" + (q.cumulate ? " (kumuliert)" : "");
    sh.setValue(1, 1, title);
    sh.setAlignment(1, 1, xlLeft);
    heads(sh, 3, "Model", 8);
    int row = 5;
    double sum = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const ModelLine& l = lines[i];
        // A change of order closes the group above. With quantities 5 and 3 in rows 5 and 6, the
        // total 8 goes to row 7 and the next order starts in row 9. Lines of one order must
        // therefore be neighbours.
        if (i > 0 && l.po != lines[i - 1].po) {
            boldSum(sh, row, 3, "", sum);
            row += 2;
            sum = 0;
        }
        sh.setValue(row, 1, l.po);
        if (!l.delivery.empty()) sh.setValue(row, 2, l.delivery);
        sh.setValue(row, 3, shownModel(l));
        sh.setValue(row, 4, l.qty);
        sum += l.qty;
        ++row;
    }
    // The loop closes a group only when another follows, so the last one is closed here. An empty
    // list has no group and goes straight to the summary.
    if (!lines.empty()) {
        boldSum(sh, row, 3, "", sum);
        row += 2;
    }
    sh.setValue(row, 1, "Summary");
    sh.setValue(row, 3, "Model");
    sh.setValue(row, 4, "Qty.");
    for (int c : {1, 3, 4}) sh.setBold(row, c);
    for (const auto& [model, qty] : summary(lines, shownModel)) {
        ++row;
        sh.setValue(row, 3, model);
        sh.setValue(row, 4, qty);
    }
    // The panes freeze at the selected cell, so the selection has to come first.
    sh.select(3, 1);
    sh.freezePanes();
}

void writePartSheet(SheetOps sh, PartsBook& b, const std::vector<PartReq>& lines, const ReqQuery& q, bool chainSheet) {
    sh.setAllFont("Arial", 10);
    const std::string text = std::string(chainSheet ? "aus Dreiecksverkäufen von " : "aus Supplier Orders von ") + period(q) +
                             " nach Bauteilen" + (q.cumulate ? " (kumuliert)" : "");
    sh.setValue(1, 1, std::string(chainSheet ? "offene Veltrane VKs aus Dreiecksverkäufen von "
                                             : "offene Veltrane Supplier Orders von ") +
                          period(q) + " nach Bauteilen" + (q.cumulate ? " (kumuliert)" : ""));
    sh.setAlignment(1, 1, xlLeft);
    // Writes a supplier's heading and returns the row of its first line: started at row 3, the
    // name is in row 3, the column heads in row 5 and the lines begin in row 7.
    auto block = [&](int row, const std::string& supplier) {
        const std::string r = std::to_string(row);
        sh.merge("A" + r + ":C" + r);
        sh.setValue(row, 1, b.CGETSUPNAM(supplier));
        sh.setBold(row, 1);
        sh.setValue(row, 4, text);
        heads(sh, row + 2, "Part No.", 22);
        return row + 4;
    };
    int row = 3;
    // Without lines no supplier block is written; the heads go where the first block would have
    // put them.
    if (lines.empty()) {
        heads(sh, 5, "Part No.", 22);
        row = 7;
    }
    double sum = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const PartReq& l = lines[i];
        if (i == 0) {
            row = block(row, l.supplier);
        } else {
            const PartReq& prev = lines[i - 1];
            // A new supplier closes the part's sum as a new part does: sums never run across suppliers.
            if (l.part != prev.part || l.supplier != prev.supplier) {
                // Has to come before the new supplier's block, which starts at the row left here;
                // the total belongs under the old supplier.
                boldSum(sh, row, 2, prev.part, sum);
                row += 2;
                sum = 0;
            }
            if (l.supplier != prev.supplier) row = block(row, l.supplier);
        }
        sh.setValue(row, 1, l.po);
        sh.setAlignment(row, 1, xlLeft);
        if (!l.delivery.empty()) sh.setValue(row, 2, l.delivery);
        sh.setAlignment(row, 2, xlCenter);
        sh.setValue(row, 3, l.part);
        sh.setValue(row, 4, l.qty);
        sum += l.qty;
        ++row;
    }
    if (!lines.empty()) {
        boldSum(sh, row, 2, lines.back().part, sum);
        row += 3;
    }
    sh.setValue(row, 2, "Summary");
    sh.setValue(row, 3, "Part No.");
    sh.setValue(row, 4, "Qty.");
    for (int c : {2, 3, 4}) sh.setBold(row, c);
    // Keyed by part alone, so a part bought from two suppliers has two sums above but one row
    // here.
    for (const auto& [part, qty] : summary(lines, [](const PartReq& r) { return r.part; })) {
        ++row;
        sh.setValue(row, 3, part);
        sh.setValue(row, 4, qty);
    }
    sh.select(3, 1);
}

namespace {

// A workbook with one sheet; the chain sheet first ("Dreieck", empty when the chain sales are not
// chosen), the supplier orders on "OrderProgramm" after it.
void newWorkbook(SheetApp& app) {
    app.addWorkbook();
    // Excel asks before it deletes a sheet, and that question would hold up the loop.
    app.setDisplayAlerts(false);
    while (app.sheetCount() > 1) app.deleteSheet(1);
    app.setDisplayAlerts(true);
}

}  // namespace

// The progress runs from 1 to its total once per chosen source. Without the chain sales the first
// sheet stays empty and keeps its default name. The workbook is made visible last, when its sheets
// are complete.
void MODELTOEXCEL(PartsBook& b, SheetApp& app, const ReqQuery& q, const ReqProgress& p) {
    newWorkbook(app);
    if (q.chain) {
        auto lines = orderByPoModel(chainModelLines(b, q, false, p), q.cumulate);
        app.sheet(1).setName("Dreieck");
        writeModelSheet(app.sheet(1), lines, q, true);
    }
    if (q.orders) {
        auto lines = orderByPoModel(orderModelLines(b, q, false, p), q.cumulate);
        SheetOps sh(app.workbook().addSheet("OrderProgramm"));
        writeModelSheet(sh, lines, q, false);
    }
    app.setVisible(true);
}

void PARTTOEXCEL(PartsBook& b, SheetApp& app, const ReqQuery& query, const ReqProgress& p) {
    ReqQuery q = query;
    // Reaches only the titles, which then say "(kumuliert)"; the totalling below is asked for
    // directly. The caller's query stays unchanged.
    q.cumulate = true;
    newWorkbook(app);
    if (q.chain) {
        // Totalling first leaves fewer lines to explode: ABC123 with 4 and 1 in one order goes in
        // as 5, and a part needed twice per model comes out as 10.
        auto parts = explode(b, orderByPoModel(chainModelLines(b, q, true, p), true));
        app.sheet(1).setName("Dreieck");
        writePartSheet(app.sheet(1), b, parts, q, true);
    }
    if (q.orders) {
        auto parts = explode(b, orderByPoModel(orderModelLines(b, q, true, p), true));
        SheetOps sh(app.workbook().addSheet("OrderProgramm"));
        writePartSheet(sh, b, parts, q, false);
    }
    app.setVisible(true);
}

}  // namespace xq::bomkeeper
