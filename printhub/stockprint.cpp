/*
 * Turns a form and its rows into a document in one pass. The pager keeps the line counter and runs
 * the head callback for a page; each row then takes its height from the pager, and the totals
 * follow the last row. Quantities and values are summed while the rows are laid out, so the table
 * is not needed again.
 */
#include "printhub/stockprint.h"

#include "platform/print/pager.h"
#include "platform/values/number.h"

namespace xq::printhub {

std::vector<HeadText> titleLine(double y, double x, const std::string& title, const print::Font& font,
                                double stampRight, double pageRight) {
    return {HeadText{y, x, print::HAlign::Left, font, title},
            HeadText{y, stampRight, print::HAlign::Right, kNormal, {}, HeadText::Stamp},
            HeadText{y, pageRight, print::HAlign::Right, kNormal, {}, HeadText::Page}};
}

std::string pictured(double v, const char* picture) { return xq::transform(xq::Value(v), picture); }

print::Document printStock(const PrintHub& h, const StockForm& f, const std::vector<StockRow>& rows) {
    print::Document doc(f.docName);
    doc.setPaper(f.paper);
    // Read once, so the pages of one document carry the same stamp.
    const std::string stamp = h.stamp();
    auto pic = [](double v, const std::string& picture) { return xq::transform(xq::Value(v), picture); };

    print::LinePager pager(doc, f.linesPerPage, 9, 5, [&](print::LinePager& p, int page) {
        for (const HeadText& t : f.head) {
            std::string text = t.kind == HeadText::Stamp ? stamp : t.kind == HeadText::Page ? std::to_string(page) : t.text;
            doc.text(t.y, t.x, text, t.align, t.font);
        }
        doc.text(f.headRuleY, f.headRuleX, std::string(static_cast<size_t>(f.headRuleCount), '_'), print::HAlign::Left,
                 kNormal);
        // The first row's next() moves the counter to 4, which is 9 + 5 x 4 = 29 mm, below the
        // rule. With 52 lines a page, counters 4 to 52 give 49 single-line rows.
        p.setCounter(3);
    });

    double totalQty = 0, totalValue = 0;
    bool articles = false;
    for (const StockRow& r : rows) {
        pager.beforeItem();
        if (r.message) {
            // On a fresh page a step of 2 puts the message at 34 mm instead of 29.
            double y = pager.next(f.messageLineDown ? 2 : 1);
            doc.text(y, f.messageX, r.text, print::HAlign::Left, f.messageBold ? kBold : kNormal);
            continue;
        }
        articles = true;
        double y = pager.next();
        doc.text(y, f.codeX, r.code, print::HAlign::Left, kBold);
        doc.text(y, f.descX, r.text, print::HAlign::Left, kNormal);
        doc.text(y, f.qtyX, pic(r.quantity, f.qtyPicture), print::HAlign::Right, kNormal);
        double value = r.quantity * r.price;
        if (!f.priceOnlyWhenPositive || r.price > 0) {
            if (f.priceX > 0) doc.text(y, f.priceX, pic(r.price, f.pricePicture), print::HAlign::Right, kNormal);
            if (f.valueX > 0) doc.text(y, f.valueX, pic(value, f.valuePicture), print::HAlign::Right, kNormal);
        }
        totalQty += r.quantity;
        totalValue += value;
        // The additional text takes a line of its own, so such an article uses two counter steps.
        if (f.extraX > 0 && !r.extra.empty()) doc.text(pager.next(), f.extraX, r.extra, print::HAlign::Left, kNormal);
    }

    // The rule is drawn at the height of the last line without a step, so its underscores run
    // along that line; the totals go one line lower.
    if (articles || f.totalRuleWhenEmpty)
        doc.text(pager.y(), f.totalRuleX, std::string(static_cast<size_t>(f.totalRuleCount), '_'), print::HAlign::Left,
                 kNormal);
    if (articles) {
        double y = pager.next();
        if (f.totalQty) doc.text(y, f.qtyX, pic(totalQty, f.totalQtyPicture), print::HAlign::Right, kNormal);
        if (!f.totalValuePicture.empty() && f.valueX > 0)
            doc.text(y, f.valueX, pic(totalValue, f.totalValuePicture), print::HAlign::Right, kNormal);
    }
    return doc;
}

void textRow(print::Document& doc, double y, const print::Font& font, std::initializer_list<RowText> texts) {
    for (const RowText& t : texts) doc.text(y, t.x, t.text, t.align, t.font ? *t.font : font);
}

}  // namespace xq::printhub
