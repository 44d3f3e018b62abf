/*
 * Builds the English confirmation and its paginated archive copy. englishConfirmation() makes the
 * body from the items and puts the head of page 1 in front; paginatedArchive() takes that result
 * and calls englishHead() again for each further page. Both functions return lines with the margin
 * already added. The form selects the address fields, the place of the article name and the notes
 * at the end.
 */
#include "console/lists/orderdocs/confirmation.h"

#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::lists {

namespace {

constexpr size_t kArchivePageLines = 28;

// Covers every form except Export, the Czech one included; a form added to the enum would be
// treated like a branch unless this test changes.
bool branchLike(EnglishForm f) { return f != EnglishForm::Export; }
std::string rule(EnglishForm f) { return std::string(branchLike(f) ? 91 : 90, '-'); }

// The length of the head does not depend on the data: 25 lines for Export and 26 for the other
// forms, which have a second address line. Missing letterhead lines and empty customer fields
// still take their line.
std::vector<std::string> englishHead(const ConfDoc& doc, EnglishForm form, int page) {
    const DocCustomer& kd = doc.kd;
    const DocLine* first = doc.items.empty() ? nullptr : &doc.items.front().line;
    std::vector<std::string> h;
    h.push_back("Datum " + dtoc(doc.today, doc.df) + " Cust.# " + kd.kdnr + "  " + (doc.credit ? "Credit Note " : "Order ") +
                (doc.cancel ? "Cancellation" : "Confirmation"));
    for (int i = 0; i < 5; ++i) {
        h.push_back(i < int(doc.letterhead.size()) ? doc.letterhead[i] : std::string());
        if (i == 2) h.push_back("");
    }
    h.push_back("");
    h.push_back("");
    h.push_back(kd.name1);
    h.push_back(kd.name2);
    if (branchLike(form)) {
        h.push_back(kd.adr1);
        h.push_back(kd.adr2);
    } else {
        h.push_back(kd.strasse);
    }
    h.push_back("");
    h.push_back(kd.plz + " " + kd.ort);
    h.push_back(kd.land);
    h.push_back("");
    // The label follows from an @ in the recipient. An empty recipient is labelled as a fax number
    // and replaced by the customer's vorwahl and telefax, joined without a blank.
    const bool mail = doc.recipient.find('@') != std::string::npos;
    h.push_back((mail ? "E-Mail " : "Fax-Nr. ") + (doc.recipient.empty() ? kd.vorwahl + kd.telefax : doc.recipient));
    h.push_back("Id.Nr. " + kd.euroid + (branchLike(form) ? ",  Customer No. " + kd.kdnr : std::string()));
    h.push_back("");
    h.push_back(std::string("O R D E R - ") + (doc.cancel ? "C A N C E L L A T I O N" : "C O N F I R M A T I O N") +
                "  Page # " + std::to_string(page));
    h.push_back("");
    h.push_back(std::string("we ") + (doc.cancel ? "cancel " : "confirm ") + "your " + doc.orderKind + " from " +
                (first ? dtoc(first->aufVom, doc.df) : std::string()) + " as follows :");
    h.push_back("");
    h.push_back("Order #  item                 description                          qty.    single delivery");
    h.push_back(rule(form));
    for (auto& l : h) l = "    " + l;
    return h;
}

}  // namespace

// The trimmed code must match exactly, upper case included; an empty or unknown code gives the
// e-mail text. All texts are padded to 14 characters, and those blanks remain in the sentence of
// the head.
std::string englishOrderKind(std::string_view aufArt) {
    static const std::pair<const char*, const char*> kinds[] = {{"EML", "Email-Order   "},
                                                                {"FAX", "Fax-Order     "},
                                                                {"FFM", "Messe-Order   "},
                                                                {"ERS", "Warranty      "},
                                                                {"VIS", "Personal Order"}};
    std::string code = xq::alltrim(aufArt);
    for (const auto& [c, text] : kinds)
        if (code == c) return text;
    return kinds[0].second;
}

ConfText englishConfirmation(const ConfDoc& doc, EnglishForm form) {
    const bool plainOrder = !doc.credit && !doc.cancel && !doc.depot;
    const std::string in5(5, ' ');
    std::vector<std::string> b;
    CurrencyTotals totals;
    for (const auto& item : doc.items) {
        const DocLine& l = item.line;
        b.push_back("Your Order No : " + (l.aufNrKd.empty() ? std::string(" - ") : l.aufNrKd));
        // The same rule as unitPrice() and lineTotal() in confirmation.cpp: depot pieces count 1
        // each, and a quantity of 0 gives a price of 0. A change there has to be made here as
        // well.
        double unit = doc.depot ? 1 : (l.anz == 0 ? 0 : l.gesamt / l.anz);
        double total = doc.depot ? l.anz : l.gesamt;
        // Either way 36 characters are filled, so the quantity starts in the same column. Branch
        // forms cut the article name to fit, a name of 50 characters losing its last 14; Export
        // leaves the space blank and prints the full name on a line of its own.
        std::string description = branchLike(form) ? xq::padr(xq::left(item.bez, 36), 36) : std::string(36, ' ');
        b.push_back(xq::padr(l.aufNr, 5) + "    " + xq::padr(l.artnr, 20) + " " + description + pic(l.anz, "99999") + " " +
                    pic(unit, "99,999.99") + " " + deliveryDate(l.lftermin, doc.df));
        if (!branchLike(form)) b.push_back(in5 + item.bez);
        if (!item.zustext.empty()) b.push_back(in5 + item.zustext);
        totals.add(l.curr, total);
    }
    // With no items, one total of 0 without a currency is shown.
    if (totals.empty()) totals.add("", 0);
    b.push_back(rule(form));
    for (const auto& [c, sum] : totals.sums()) b.push_back(std::string(61, ' ') + "total " + c + " " + pic(sum, "999,999.99"));
    b.push_back(rule(form));
    b.push_back("approx. volume of shipment : " + pic(doc.volume, "999.999") + " cub.-meter");
    b.push_back("");
    // The terms are those of the first item, so the list must not be empty here: front() on an
    // empty vector is undefined. Unlike the shipping address below, they also appear on depot
    // documents.
    if (branchLike(form) && !doc.credit && !doc.cancel && !doc.items.empty()) {
        const DocLine& f = doc.items.front().line;
        b.push_back("Payment terms : " + doc.kd.zahlart + ", " + xq::alltrim(xq::str(f.zz1, 3)) + " days, " +
                    xq::alltrim(xq::str(f.skonto, 1)) + "% discount");
        b.push_back("");
    }
    // The caller decides on this note through vatNote, while the Czech note below depends directly
    // on an empty dicNo.
    if (form == EnglishForm::Branch && doc.vatNote) {
        b.push_back("As you do not have a VAT Registration Number, the invoice");
        b.push_back("will additionally include the current german VAT ( 19% )");
        b.push_back("");
    }
    if (form == EnglishForm::Czech && doc.kd.dicNo.empty()) {
        b.push_back("Ponevadz Vase  cislo DIC neni registrovane v nasem systemu,");
        b.push_back("musi byt  vyse uvedena objednavka uhrazena vcetne dane z pridane hodnoty.");
        b.push_back("Podle nemeckeho zakonu cini dan z pridane hodnoty 19 %");
        b.push_back("");
    }
    if (plainOrder) {
        if (form == EnglishForm::Czech)
            b.push_back("Dodaci adresa : " +
                        (doc.deliveryAddress.empty() ? std::string("Hlavni dorucovaci adresa") : doc.deliveryAddress));
        else
            b.push_back("Shipping address : " +
                        (doc.deliveryAddress.empty() ? std::string("Main shipping address") : doc.deliveryAddress));
        b.push_back("");
    }
    b.push_back("Thanks for your order.");
    b.push_back("With best regards");
    b.push_back(branchLike(form) ? doc.sellerName : doc.signatory);
    for (auto& l : b) l = "    " + l;
    return {englishHead(doc, form, 1), std::move(b)};
}

// Only body lines are counted, not the heads. A body of 60 lines breaks before indexes 28 and 56
// and gives three pages; one of exactly 28 lines stays on one page. The doc and form must be those
// the text was built from, or the later heads will not match the first.
std::vector<std::string> paginatedArchive(const ConfText& text, const ConfDoc& doc, EnglishForm form) {
    std::vector<std::string> out = text.head;
    int page = 1;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        // Index 0 is also a multiple of 28; without the first test a page break would follow the
        // head at once.
        if (i > 0 && i % kArchivePageLines == 0) {
            ++page;
            out.push_back("    " + std::string(90, '-'));
            out.push_back("    continued on page " + std::to_string(page));
            out.push_back("");
            for (auto& h : englishHead(doc, form, page)) out.push_back(h);
        }
        out.push_back(text.lines[i]);
    }
    return out;
}

}  // namespace xq::lists
