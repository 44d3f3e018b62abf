/*
 * Builds the German confirmation as two lists of lines, a head and a body. homeConfirmation()
 * writes the head from the customer and the first item, then adds a block of lines for each item
 * while summing the amounts by currency, and closes with totals, addresses and greeting. The
 * printer form differs from the mail and fax form in widths and line order, and only the latter
 * counts lines to insert page gaps. The left margin is added at the very end, so widths in the
 * code are without it.
 */
#include "console/lists/orderdocs/confirmation.h"

#include "console/lists/orderdocs/doc_lookups.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::lists {

namespace {

const std::string kEsc = "\x1B";
const std::string kIn4(4, ' ');
const std::string kIn13(13, ' ');

// A depot line counts each piece as 1, which agrees with lineTotal() returning the quantity.
// Otherwise the price is derived from the line amount: 150.00 for 4 pieces gives 37.50, and a
// quantity of 0 gives 0 instead of a division by zero.
double unitPrice(const DocLine& l, bool depot) {
    if (depot) return 1;
    return l.anz == 0 ? 0 : l.gesamt / l.anz;
}
double lineTotal(const DocLine& l, bool depot) { return depot ? l.anz : l.gesamt; }

std::string payTerms(const DocLine& l) {
    return pic(l.zz1, "999") + " " + pic(l.zz2, "999") + " " + pic(l.zz3, "999");
}

// Adds four blanks in front of every line (the documents' left margin).
std::vector<std::string> indented(std::vector<std::string> lines) {
    // Empty lines get the margin too, so in the finished text they hold four blanks and a test for
    // an empty string no longer finds them.
    for (auto& l : lines) l = kIn4 + l;
    return lines;
}

}  // namespace

std::vector<std::string> ConfText::all() const {
    std::vector<std::string> out = head;
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

// Returns an empty text when charges are off, for depot documents and when ACARBONNEUTRAL gives no
// origin; total is left alone in those cases. Otherwise the surcharge is added to total, which may
// be null. mailForm makes the unit price one place narrower, as in the item lines of that form.
std::string surchargeText(const ConfItem& item, const ConfDoc& doc, bool mailForm, double* total) {
    if (!doc.charges || doc.depot) return {};
    CarbonSurcharge s = ACARBONNEUTRAL(item.line.artgrp, item.line.anz, doc.kd.nation);
    if (s.origin.empty()) return {};
    if (total) *total += s.total;
    return kIn13 + "klimaneutr. Instrument" + pic(s.quantity, "@E 9999") +
           pic(s.unit, mailForm ? "@E 99,999.99" : "@E 999,999.99") + pic(s.total, "@E 999,999.99") + "     " +
           originLabel(s.origin);
}

ConfText homeConfirmation(const ConfDoc& doc, ConfRoute route) {
    const bool print = route == ConfRoute::Printer;
    const bool fax = route == ConfRoute::Fax;
    const bool plainOrder = !doc.credit && !doc.cancel && !doc.depot;
    // Seller contact, order date and currency come from the first item alone; with no items they
    // stay empty and the document is still built.
    const DocLine* first = doc.items.empty() ? nullptr : &doc.items.front().line;
    const std::string curr = first ? first->curr : std::string();
    const auto& lh = doc.letterhead;
    const DocCustomer& kd = doc.kd;

    std::vector<std::string> h;
    if (!print) h.push_back("");
    h.push_back("Datum " + dtoc(doc.today, doc.df) + " KdNr. " + kd.kdnr + "  " + (doc.credit ? "Gutschrifts" : "Auftrags") +
                (doc.cancel ? "-Storno" : "bestätigung"));
    // Missing letterhead lines become empty ones, so this part takes six lines whatever was passed
    // in. The line counter further down relies on a head of fixed length.
    for (int i = 0; i < 5; ++i) {
        h.push_back(i < int(lh.size()) ? lh[i] : std::string());
        if (i == 2) h.push_back("");
    }
    h.push_back("");
    h.push_back("");
    const std::string bold = fax ? kEsc + "E" : std::string();
    // Both branches give two lines. With a single name, the name moves to the second line and the
    // first holds only blanks, after the fax control code that stays open until the country line.
    if (kd.name2.empty()) {
        h.push_back(bold + std::string(30, ' '));
        h.push_back(kd.name1);
    } else {
        h.push_back(bold + kd.name1);
        h.push_back(kd.name2);
    }
    h.push_back(kd.strasse);
    h.push_back("");
    h.push_back(kd.plz + " " + kd.ort);
    if (print) {
        h.push_back(kd.land);
        h.push_back("Fax-Nummer " + kd.vorwahl + " " + kd.telefax);
        h.push_back("Kunden-Nr. " + kd.kdnr);
        h.push_back("");
    } else {
        h.push_back(kd.land + (fax ? kEsc + "F" : std::string()));
        // The line is added even without an id, to keep the head at its fixed length.
        h.push_back(kd.euroid.empty() ? std::string() : "Id.Nr. " + kd.euroid);
        h.push_back("");
        h.push_back("");
        h.push_back("");
    }
    h.push_back((fax ? kEsc + "E" : std::string()) + (doc.credit ? "G U T S C H R I F T S " : "A U F T R A G S ") +
                (doc.cancel ? " - S T O R N O " : "B E S T Ä T I G U N G") + (fax ? kEsc + "F" + kEsc + "M" : std::string()));
    h.push_back("Auf Grundlage unserer ebenfalls übermittelten Allg. Verkaufs- und Zahlungsbedingungen");
    h.push_back(std::string(doc.cancel ? "stornieren" : "bestätigen") + " wir Ihnen über unseren Verkäufer " +
                doc.sellerName + (doc.credit ? " die mit" : " den von") + " Ihrer Frau/Ihrem Herrn");
    h.push_back((first ? first->ekname : std::string()) + " am " + (first ? dtoc(first->aufVom, doc.df) : std::string()) +
                (doc.credit ? " vereinbarte Gutschrift " : " erteilten Auftrag ") + "wie folgt :");
    h.push_back("");
    if (print) {
        h.push_back("                                    netto " + curr + "   netto " + curr + "   Liefer-                     ");
        h.push_back("Auf-Nr.  Artikel                St.    einzel      gesamt   Termin  VK  Skto     Z.-Ziel");
        h.push_back(std::string(91, '-'));
    } else {
        h.push_back("                                    netto " + curr + "   netto " + curr + "    Liefer-                 ");
        h.push_back("Auf-Nr.  Artikel                St.    einzel      gesamt    Termin  VK  Skto Z.-Ziel");
        h.push_back(std::string(87, '-'));
    }

    std::vector<std::string> b;
    CurrencyTotals totals;
    // The mail and fax head built above has exactly 28 lines; a line added to or taken from it
    // must change this start value too.
    int counter = 28;   // lines of the fax page used
    // Adds three empty lines once the counter has passed the limit, then starts again at restart;
    // the printer form has no such gaps. Items with only the article name take 3 lines each, so
    // the twelfth brings the counter to 28 + 36 = 64, above the limit of 63 used for items.
    auto pageBreak = [&](int limit, int restart) {
        if (print || counter <= limit) return;
        b.insert(b.end(), 3, std::string());
        counter = restart;
    };
    for (const auto& item : doc.items) {
        const DocLine& l = item.line;
        b.push_back((print ? "Ihre Auftrags-Nummer : " : "Ihre Auftrags-Nummer No : ") +
                    (l.aufNrKd.empty() ? std::string("wurde nicht erteilt") : l.aufNrKd));
        std::string pos = xq::padr(l.aufNr, 5) + "    " + xq::padr(l.artnr, 20) + " " + pic(l.anz, "99999") + " " +
                          pic(unitPrice(l, doc.depot), "@E 99,999.99") + "  " +
                          pic(lineTotal(l, doc.depot), "@E 999,999.99") + "  " + deliveryDate(l.lftermin, doc.df);
        if (print)
            pos += " " + xq::padr(l.bearb, 3) + "  " + pic(l.skonto, "9") + "%  " + payTerms(l);
        else
            pos += "  " + xq::padr(l.bearb, 3) + "  " + pic(l.skonto, "9") + "% " + payTerms(l);
        b.push_back(pos);
        counter += 2;
        auto text = [&](const std::string& t) {
            b.push_back(t);
            ++counter;
        };
        text(kIn13 + item.bez);
        if (!item.zustext.empty()) text(kIn13 + item.zustext);
        if (!l.text.empty()) {
            text(kIn13 + l.text);
            text("");
        }
        // surchargeText() raises this amount, so it has to run before totals.add(). The item line
        // above shows the amount without the surcharge, the document total includes it.
        double total = lineTotal(l, doc.depot);
        std::string surcharge = surchargeText(item, doc, !print, &total);
        if (!surcharge.empty()) text(surcharge);
        totals.add(l.curr, total);
        // Checked only after a whole item, so that the gap does not fall between an item and its
        // texts.
        pageBreak(63, 3);
    }
    // Without items this still provides one total line, with the amount 0.
    if (totals.empty()) totals.add(curr, 0);

    if (print) {
        b.push_back(std::string(91, '-'));
        for (const auto& [c, sum] : totals.sums())
            b.push_back(std::string(19, ' ') + "gesamter Auftragswert netto " + c + " " + pic(sum, "@E 999,999.99") +
                        " zzgl. gesetzlicher MwSt.");
        b.push_back("");
        // The printer form shows the payment type on credit notes as well; the mail and fax form
        // leaves it out there and places it after the delivery address.
        if (!doc.cancel) {
            b.push_back("Zahlungs-Art : " + kd.zahlart);
            b.push_back("");
        }
        if (plainOrder) {
            b.push_back("Liefer-Adresse : " + (doc.deliveryAddress.empty() ? std::string("Hauptadresse") : doc.deliveryAddress));
            b.push_back("");
        }
    } else {
        b.push_back(std::string(87, '-'));
        for (const auto& [c, sum] : totals.sums()) {
            b.push_back(kIn13 + "gesamter Auftragswert      netto " + c + "  " + pic(sum, "@E 999,999.99") +
                        "   zzgl. gesetzlicher MwSt.");
            counter += 2;
        }
        b.push_back("");
        // The lower limit keeps the closing block together. With one currency and items of 3
        // lines, six items give 28 + 18 + 2 = 48 and stay on the page; seven give 51 and start a
        // new one.
        pageBreak(50, 3);
        if (plainOrder) {
            b.push_back("Liefer-Adresse : " + (doc.deliveryAddress.empty() ? std::string("Hauptadresse") : doc.deliveryAddress));
            b.push_back("");
        }
        if (!doc.credit && !doc.cancel) b.push_back("Zahlungs-Art : " + kd.zahlart);
    }
    b.push_back(doc.cancel ? "Mit freundlichen Grüßen," : "Vielen Dank für Ihren Auftrag,");
    b.push_back("Ihr" + doc.sellerSalutation);
    b.push_back("");
    // These amounts are for information and are not part of the totals above.
    if (plainOrder && doc.charges) {
        InvoiceCharges c = AINVOICEPRICES(kd.nation);
        const size_t pad = print ? 25 : 31;
        b.push_back("");
        b.push_back("Wir berechnen pro Rechnung:");
        b.push_back("---------------------------");
        b.push_back(xq::padr("Rechnung erstellen", pad) + xq::str(c.invoice, 6, 2) + " EUR");
        b.push_back(xq::padr("klimaneutraler Versand", pad) + xq::str(c.shipping, 6, 2) + " EUR");
        b.push_back("");
    }
    return {indented(std::move(h)), indented(std::move(b))};
}

}  // namespace xq::lists
