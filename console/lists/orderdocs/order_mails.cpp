/*
 * Composes three messages to the current customer: the order confirmation, the partial-delivery
 * notice and the overview of open orders. Each function reads the customer from KD, checks for a
 * recipient, collects its lines from the order table and passes one job to putJob, whose result
 * decides what it returns. The caller must therefore have made the right customer current. The
 * first two build plain text and turn it into HTML at the end where wanted, while the overview
 * writes its table directly. Sums are kept per currency.
 */
#include "console/lists/orderdocs/order_mails.h"

#include "common/company.h"
#include "common/keepposition.h"
#include "common/mailbody.h"
#include "console/core/buildprofile.h"
#include "console/core/notices.h"
#include "console/lists/orderdocs/doc_data.h"
#include "console/lists/orderdocs/doc_lookups.h"
#include "console/orders/order_lines.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::lists {

namespace {

// The rule under the items of the order mail. The two longer ones belong to the partial-delivery
// notices, whose texts refer to them by pointer.
const std::string kHyphens73(73, '-');
const std::string kHyphens90(90, '-');
const std::string kHyphens87(87, '-');

// Line ends stand between the lines and not after the last one, so the caller decides how the body
// finishes.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

// A table cell's text: escaped, blanks and letters as entities.
std::string cell(std::string_view text) { return common::CUMLTRANS(common::htmlEscape(xq::alltrim(text))); }

// Each of the three values takes three places, so 10, 30 and 0 print as " 10  30   0" and the
// columns stay in step from item to item.
std::string payTerms(const DocLine& l) {
    return pic(l.zz1, "999") + " " + pic(l.zz2, "999") + " " + pic(l.zz3, "999");
}

// The unit price and the total of a line: depot lines carry no prices (1 and the quantity).
double unitOf(const DocLine& l, bool depot) {
    // A unit of 1 matches totalOf, which returns the quantity for depot lines, so unit times
    // quantity still gives the total.
    if (depot) return 1;
    // A line with quantity zero shows a price of 0 where the division would have no usable result.
    // Otherwise 398 for 2 pieces gives 199.
    return l.anz == 0 ? 0 : l.gesamt / l.anz;
}
double totalOf(const DocLine& l, bool depot) { return depot ? l.anz : l.gesamt; }

std::string noRecipient(const Desk& d) {
    return englishDocs(d) ? "The customer has no mail address for order confirmations.;Nothing was sent."
                          : "Der Kunde hat keine Email-Adresse für Auftragsbestätigungen.;Es wurde nichts gemailt.";
}

void notFound(Desk& d, std::string_view nr) {
    docMessage(d, englishDocs(d) ? "Order No. " + std::string(nr) + " not found !!!"
                                 : "Auftrag Nr. " + std::string(nr) + " nicht gefunden !!!");
}

// ---- the partial-delivery notice per build ------------------------------------------------------

struct PartialTexts {
    // The lines before the table head, ending with an empty one that sets it off.
    std::vector<std::string> opening;   // up to the head
    // Two head lines, because an item also takes two rows: the customer's order number above, the
    // date, our number, the article and the quantities below.
    std::string head1, head2;
    // Points to one of the constant rules above, which outlive the returned struct.
    const std::string* rule;
    std::vector<std::string> closing;   // before the letterhead
    std::string subject;
};

PartialTexts partialTexts(const Desk& d) {
    // Export has to be asked for by itself. Its notice is in English, yet englishDocs is false for
    // it, so without this branch it would get the German text.
    if (d.profile.documents.texts == desk::DeskTexts::Export)
        return {{"Dear Brelton Partners,", "", "Of your open orders we have made the following partial deliveries:", ""},
                " Order    Your order no.                              quantity  delivered    in residue",
                "   by     Our order no.         Article-no.            ordered     today        taken  ",
                &kHyphens87,
                {"Best Regards,", "Your telemarketing team"},
                "Message on part delivery"};
    if (englishDocs(d))
        return {{"Dear Brelton Partner,", "", "the following items are a partial delivery", "of your open backorders :", ""},
                "Order     Your Order-No.                                Order-   today        still in    ",
                " Date     Our  Order-No.        Article No.              Qty.    delivered    Backorder   ",
                &kHyphens90,
                {"Kind regards,", "Your Telemarketing-Team"},
                "Info about partial delivery"};
    return {{"Sehr geehrter Brelton Partner,", "", "von Ihren offen Aufträgen, haben wir folgende",
             "Teilauslieferungen vorgenommen :", ""},
            "Auftrag   Ihre Auftr.-Nr.                             Bestell-   heute aus-   in Rückstand",
            " vom      unsere Auftr.-Nr.     Artikel Nr.             Menge    geliefert    genommen    ",
            &kHyphens90,
            {"Mit freundlichen Grüßen,", "Ihr Telemarketing-Team"},
            "Nachricht über Teilauslieferung"};
}

}  // namespace

// The texts are all 17 characters wide, the first one padded with two blanks, so what follows
// lines up between items. An unknown or empty code is treated like TEL.
std::string orderMailKind(std::string_view aufArt) {
    static const std::pair<const char*, const char*> kinds[] = {{"TEL", "Tel/Fax-Auftrag  "},
                                                                {"ADM", "Vertreter-Auftrag"},
                                                                {"XQM", "Hausmesse-Auftrag"},
                                                                {"FFM", "Ffm.Messe-Auftrag"}};
    std::string code = xq::alltrim(aufArt);
    for (const auto& [c, text] : kinds)
        if (code == c) return text;
    return kinds[0].second;
}

// ---- the order mail ------------------------------------------------------------------------------------

bool MAILAUF2KD(Desk& d, const std::vector<std::string>& lines, bool depot) {
    // Without lines there is nothing to confirm, and the function ends without a message.
    if (lines.empty()) return false;
    auto first = readOrderLine(d, lines.front());
    // A missing first line stops the mail with a message. Later lines that are missing are passed
    // over in the loop.
    if (!first) {
        notFound(d, lines.front());
        return false;
    }
    // The recipient and the country for the charges come from the current customer and not from
    // the customer number stored in the order line.
    DocCustomer kd = readCustomer(d);
    if (kd.mail.empty()) {
        docMessage(d, noRecipient(d));
        return false;
    }
    const DateFormat df = docDateFormat(d);
    // The ending joins the word before it: one line gives "folgenden Rückstands-Auftrag", several
    // give "folgende Auftragsrückstände".
    std::vector<std::string> t = {"Auftragsbestätigung", "",
                                  std::string("wir bestätigen Ihnen hiermit folgende") +
                                      (lines.size() == 1 ? "n Rückstands-Auftrag" : " Auftragsrückstände"),
                                  ""};
    CurrencyTotals totals;
    // The mail is signed by the seller of the last line that was found, starting with that of the
    // first.
    std::string lastBearb = first->bearb;
    const std::string in5(5, ' ');
    for (size_t n = 0; n < lines.size(); ++n) {
        // The first line has been read already for the check above and is used again here.
        auto l = n == 0 ? first : readOrderLine(d, lines[n]);
        if (!l) continue;
        lastBearb = l->bearb;
        t.push_back("");
        // The item number is the position in the caller's list, counted from 1, and takes two
        // places so that the texts start in the same column up to 99.
        t.push_back(xq::str(double(n + 1), 2) + ".) " + orderMailKind(l->aufArt) + " vom " + dtoc(l->aufVom, df) +
                    ", unsere Auftrags-Nummer " + l->aufNr);
        if (!l->aufNrKd.empty()) t.push_back(in5 + "Ihre Auftrags-Nummer  " + l->aufNrKd);
        t.push_back("");
        // An article that is not in the table leaves the description empty here, unlike the
        // overview, which prints the text for a missing article.
        std::string bez = articleText(d, l->artnr, "BEZ").value_or("");
        t.push_back(in5 + "Artikel  : " + l->artnr + ", " + bez);
        t.push_back("");
        double total = totalOf(*l, depot);
        t.push_back(in5 + "Menge    : " + xq::padr(xq::alltrim(xq::str(l->anz, 10)), 5) + "    " + l->curr + " einzel " +
                    pic(unitOf(*l, depot), "@E 99,999.99") + "      " + l->curr + " gesamt " + pic(total, "@E 99,999.99"));
        // Depot lines carry no prices, so they get no surcharge either.
        if (!depot) {
            CarbonSurcharge s = ACARBONNEUTRAL(l->artgrp, l->anz, kd.nation);
            // An empty origin means that the article group has no surcharge, and the row is left
            // out.
            if (!s.origin.empty()) {
                t.push_back(in5 + "Pauschale: " + "klimaneutr.Instr.   " + pic(s.unit, "@E 99,999.99") + "      " + l->curr +
                            " gesamt " + pic(s.total, "@E 99,999.99") + "   " + originLabel(s.origin));
                // The surcharge is counted into the sum of its currency. Line A0001 with 398 and 2
                // x 5.5 therefore adds 409, and with 152 for A0002 the total becomes 561.00.
                total += s.total;
            }
        }
        totals.add(l->curr, total);
        t.push_back("");
        t.push_back(in5 + "Skonto   : " + pic(l->skonto, "9") + "%,   Z-Ziel : " + payTerms(*l) + " Tage");
        t.push_back(in5 + "unser VK : " + GETBEARB(d, l->bearb, false, false));
        t.push_back(in5 + "Ihr MA   : " + l->ekname);
        // A date in 2999 leaves blanks after these words.
        t.push_back(in5 + "Lieferung  voraussichtlich " + deliveryDate(l->lftermin, df));
        if (!l->text.empty()) {
            t.push_back("");
            t.push_back(in5 + l->text);
        }
        t.push_back(kHyphens73);
    }
    // One total per currency: lines in several currencies are never added up under one of them.
    for (const auto& [curr, sum] : totals.sums())
        t.push_back("Gesamter Auftrags Warenwert netto " + curr + " : " + pic(sum, "@E 999,999.99"));
    t.push_back("");
    t.push_back("Vielen Dank für Ihren Auftrag,");
    // No blank after "Ihr", because the name already starts with "e " or " " according to the
    // FEMALE field.
    t.push_back("Ihr" + GETBEARB(d, lastBearb, false, true));
    // The first line of the letterhead serves as the company's signature.
    t.push_back(common::letterhead(d.settings)[0]);
    // The charges for each invoice are for information and are not part of the totals above. Depot
    // mails leave them out, as they do prices.
    if (!depot) {
        InvoiceCharges c = AINVOICEPRICES(kd.nation);
        t.push_back("");
        t.push_back("    Wir berechnen pro Rechnung:");
        t.push_back("    ---------------------------");
        // The label is padded to 31 places and the amount printed with 6, two of them decimals, so
        // both amounts end in the same column.
        t.push_back("    " + xq::padr("Rechnung erstellen", 31) + xq::str(c.invoice, 6, 2) + " EUR");
        t.push_back("    " + xq::padr("klimaneutraler Versand", 31) + xq::str(c.shipping, 6, 2) + " EUR");
    }
    common::JobFile job = desk::deskJob(common::JobStyle::Closed);
    job.email().to(kd.mail).from(deskSender(d)).subject("Auftragsbestätigung");
    common::appendHtmlBody(job, joinLines(t));
    // putJob has already shown the reason for a failure. The success message may appear only once
    // the job has been written.
    if (!putJob(d, job, jobExtension(d))) return false;
    docMessage(d, "Die Auftragsbestätigung wurde an den Kunden gemailt.");
    return true;
}

// ---- the partial-delivery notice ----------------------------------------------------------------------

bool TEILFAKTEML(Desk& d, const std::vector<SplitLine>& split) {
    DocCustomer kd = readCustomer(d);
    // Mail has priority, and the fax number is used only when there is no address. This decides
    // the form of the job further down.
    const bool mail = !kd.mail.empty();
    // Area code and number are joined without a separator: 030 and 1234567 give 0301234567. Both
    // empty means that the customer has no fax.
    const std::string fax = kd.vorwahl + kd.telefax;
    const bool en = englishDocs(d);
    if (!mail && fax.empty()) {
        docMessage(d, en ? "The customer has neither a mail address nor a fax number:;the notice of the partial delivery was not sent."
                         : "Der Kunde hat weder Email-Adresse noch Fax-Nummer:;die Nachricht über die Teilauslieferung wurde nicht verschickt.");
        return false;
    }
    const PartialTexts pt = partialTexts(d);
    const DateFormat df = docDateFormat(d);
    // The notice is built as plain text first, because the same lines serve the mail and the fax.
    std::vector<std::string> t = pt.opening;
    t.push_back(pt.head1);
    t.push_back(pt.head2);
    t.push_back(*pt.rule);
    for (const auto& s : split) {
        auto l = readOrderLine(d, s[0]);
        // A line that is not in the order table is passed over, and the others are still reported.
        if (!l) continue;
        // The entry holds the order number, the quantity delivered today and the quantity still
        // open, the last two as text. The ordered quantity is their sum: "3" and "2" print as 5
        // ordered, 3 delivered and 2 open.
        double delivered = xq::val(s[1]), open = xq::val(s[2]);
        // Ten blanks put the customer's number under its heading in column 11. In the row below, a
        // date of eight characters and two blanks bring our number to the same column.
        t.push_back(std::string(10, ' ') + xq::padr(l->aufNrKd, 20) + std::string(58, ' '));
        // After the number come 5 + 17 places, so the article starts in column 33, under its
        // heading in all three texts.
        t.push_back(dtoc(l->aufVom, df) + "  " + xq::padr(l->aufNr, 5) + std::string(17, ' ') + xq::padr(l->artnr, 20) +
                    "    " + xq::str(delivered + open, 5) + std::string(6, ' ') + xq::str(delivered, 5) +
                    std::string(8, ' ') + xq::str(open, 5));
        t.push_back(*pt.rule);
    }
    t.push_back("");
    for (const auto& c : pt.closing) t.push_back(c);
    t.push_back("");
    std::vector<std::string> lh = common::letterhead(d.settings);
    // The letterhead must have at least five lines. An empty line goes in before the fourth, which
    // splits them three and two.
    for (int i = 0; i < 5; ++i) {
        if (i == 3) t.push_back("");
        t.push_back(lh[i]);
    }
    const std::string text = joinLines(t);

    const desk::DocumentProfile& docs = d.profile.documents;
    common::JobFile job = desk::deskJob(docs.closedJobLines ? common::JobStyle::Closed : common::JobStyle::Plain);
    if (mail) {
        job.email().to(kd.mail);
        // The build decides who appears as sender: the seller mailbox, the working user's own
        // address or, for other settings, no sender from this function.
        if (docs.sender == desk::MailSender::Desk) job.from(deskSender(d));
        else if (docs.sender == desk::MailSender::User) job.from(userField(d, "EMAIL"));
        job.subject(pt.subject).line();
        // The same text goes out as HTML or as it stands, depending on the build. The plain form
        // ends without a line end.
        if (docs.htmlMailBody) {
            common::appendHtmlBody(job, text);
        } else {
            job.line(text).noFinalLineEnd();
        }
    } else {
        // The fax job carries the number as a command in place of the mail headers, and its body
        // is plain text in every build.
        job.command("@@NUMMER ", fax, false);
        job.line(text).noFinalLineEnd();
    }
    return putJob(d, job, jobExtension(d));
}

// ---- the open-orders overview ---------------------------------------------------------------------------

bool MAILAUFLIST(Desk& d, const std::vector<std::string>& lines, bool depot) {
    const bool en = englishDocs(d);
    if (lines.empty()) return false;
    auto first = readOrderLine(d, lines.front());
    // The German overview stops at a missing first line. The English one goes on, and a list in
    // which nothing is found ends as a table with a zero total.
    if (!first && !en) {
        notFound(d, lines.front());
        return false;
    }
    DocCustomer kd = readCustomer(d);
    // The overview goes out by mail alone, so a fax number does not help here.
    if (kd.mail.empty()) {
        docMessage(d, noRecipient(d));
        return false;
    }
    // The price headings name the currency of the first line. Lines in other currencies are told
    // apart in the total rows.
    const std::string curr = first ? first->curr : std::string();
    const DateFormat df = docDateFormat(d);
    // The @E pictures swap point and comma: 1234.5 prints as 1.234,50 in the German overview and
    // as 1,234.50 in the English one.
    const char* qtyPic = en ? "999,999" : "@E 999,999";
    const char* amountPic = en ? "99,999.99" : "@E 99,999.99";
    const char* sumPic = en ? "999,999.99" : "@E 999,999.99";

    common::JobFile job = desk::deskJob();
    job.email().to(kd.mail);
    // The English overview sets no sender here, the German one uses the seller mailbox.
    if (!en) job.command("@@VON  ", deskSender(d));
    job.subject(en ? "Your Brelton Backorders" : "Ihre Aufträge bei Brelton");
    // The marker is written before the HTML and again after it, so the two have to stay a pair
    // around the body.
    job.htmlMarker();
    // The page declares iso-8859-1. Variable texts go through cell(), which turns special letters
    // into entities, and the fixed German texts spell them as entities already.
    std::vector<std::string> h = {
        "<html>",
        "<head>",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">",
        "<style type=\"text/css\">",
        "table { border: 1px solid #000000; border-collapse: collapse; empty-cells: show; padding: 0; }",
        "th { font-family: Arial, Helvetica, sans-serif; font-size: 9pt; color: #000000; font-weight: bold;"
        " background-color: #ffcc00; padding-left: 10px; border-bottom: 1px solid black; }",
        "td { font-family: \"Courier New\", Courier, mono; font-size: 9pt; color: #000000; padding-left: 10px;"
        " background-color: #eeeeff; border-bottom: 1px solid black; }",
        "</style>",
        "</head>",
        "<body>",
    };
    if (en) {
        h.push_back("<p>Dear Brelton Partner,</p>");
        h.push_back("<p>This is a listing about your actual backorders</p>");
    } else {
        h.push_back("<p>Sehr geehrter Breltonpartner,</p>");
        h.push_back("<p>Ihre z.Zt. offenen Auftr&auml;ge lauten wie folgt :</p>");
    }
    const std::string c = cell(curr);
    h.push_back("<table border=\"0\" cellpadding=\"2\" cellspacing=\"2\">");
    h.push_back(en ? "<tr><th align=\"right\">Ord.No.</th><th align=\"left\">Article</th><th align=\"right\">Qty.</th>"
                     "<th align=\"right\">Netto " + c + "<br>single</th><th align=\"right\">Netto " + c +
                     "<br>total</th><th align=\"right\">Deliv.-<br>Date</th><th align=\"right\">SL #</th></tr>"
                   : "<tr><th align=\"right\">Auf-Nr.</th><th align=\"left\">Artikel</th><th align=\"right\">Anzahl</th>"
                     "<th align=\"right\">Netto " + c + "<br>einzel</th><th align=\"right\">Netto " + c +
                     "<br>gesamt</th><th align=\"right\">Liefer-<br>Termin</th><th align=\"right\">VerK.</th></tr>");
    CurrencyTotals totals;
    for (const auto& nr : lines) {
        auto l = readOrderLine(d, nr);
        if (!l) continue;
        if (!l->aufNrKd.empty())
            h.push_back("<tr><td colspan=\"7\">" + cell((en ? "Your Order No. : " : "Ihre Auftr.-Nr. : ") + l->aufNrKd) +
                        "</td></tr>");
        // No surcharge is added in the overview, so line A0001 counts 398 here and 409 in the
        // order mail.
        double total = totalOf(*l, depot);
        totals.add(l->curr, total);
        h.push_back("<tr><td align=\"right\">" + cell(l->aufNr) + "</td><td>" + cell(l->artnr) + "</td><td align=\"right\">" +
                    cell(pic(l->anz, qtyPic)) + "</td><td align=\"right\">" + cell(pic(unitOf(*l, depot), amountPic)) +
                    "</td><td align=\"right\">" + cell(pic(total, amountPic)) + "</td><td align=\"right\">" +
                    cell(deliveryDate(l->lftermin, df)) + "</td><td align=\"center\">" +
                    cell(GETBEARB(d, l->bearb, true, false)) + "</td></tr>");
        // A missing article yields its "not found" text and so still gets a row. The row is left
        // out only for an empty description.
        std::string bez = CGETARTBEZ(d, l->artnr);
        if (!bez.empty())
            h.push_back("<tr><td>&nbsp;</td><td>" + cell(bez) +
                        "</td><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td></tr>");
        // One empty cell and a span of six fill the seven columns.
        if (!l->text.empty()) h.push_back("<tr><td>&nbsp;</td><td colspan=\"6\">" + cell(l->text) + "</td></tr>");
    }
    // One total row per currency (one row for a one-currency list).
    if (totals.empty()) totals.add(curr, 0);
    for (const auto& [cur, sum] : totals.sums())
        h.push_back("<tr><td colspan=\"4\" align=\"right\">" +
                    cell(en ? "Total Order Value netto ( " + cur + " )" : "gesamter Auftragswert netto " + cur) +
                    "</td><td align=\"right\">" + cell(pic(sum, sumPic)) + "</td><td colspan=\"2\">&nbsp;</td></tr>");
    h.push_back("</table>");
    h.push_back("</p>");
    h.push_back(en ? "<p>With kind regards<br>Your Brelton Telemarketing-Team</p>"
                   : "<p>Mit freundlichen Gr&uuml;&szlig;en<br>Ihr Brelton Telemarketing-Team</p>");
    std::string footer;
    // The break is added outside cell(), because escaping would turn it into visible text.
    for (const auto& f : common::companyFooter(d.settings)) footer += cell(f) + "<br>";
    footer += cell("Germany USt-ID : " + d.settings.str(common::kCompanyVatId));
    h.push_back("<p>" + footer + "</p>");
    h.push_back("</BODY>");
    h.push_back("</HTML>");
    job.lines(h);
    // The closing marker ends the job, without a line end behind it.
    job.htmlMarker().noFinalLineEnd();
    return putJob(d, job, jobExtension(d));
}

}  // namespace xq::lists
