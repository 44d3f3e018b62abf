/*
 * Keeps the goods-issue wording in two parallel tables and picks one by the desk's language at
 * each call, so that callers mostly need not ask which language is in use. Around the tables sit
 * helpers that fill in patterns, read the current register record and turn a booking result into a
 * message box. The record helpers never move the register: the caller must have placed it on the
 * wanted record first.
 */
#include "console/orders/goods_texts.h"

#include "console/core/kit_box.h"
#include "console/customers/customer_desk.h"
#include "console/core/startup.h"
#include "console/orders/invoice_journal.h"
#include "platform/values/text.h"

namespace xq::orders::goods {

using desk::Desk;

namespace {

// The values are matched to the members of Texts by position alone, so a text added or removed
// must change in the struct and in both tables together. The key string holds the capital of each
// menu entry's hot letter in menu order: s, V, b, A and so on give "SVBA...".
const Texts kGerman = {
    "Warenausgangs-Übersicht",
    "SVBACELZ",
    {{'s', "uchen", "Suchen eines Auftrages"},
     {'V', "ers.Art", "Änderungsmöglichkeit der Versandart"},
     {'b', "earbeiten", "Anzeige, Eingabemöglichkeit von Ausgangsdatum und Versandart dieses Auftrags"},
     {'A', "usg.Liste", "Drucken einer Warenausgangs-Liste"},
     {'C', "heckliste", "Drucken einer Checkliste; was ist fakturiert und trotzdem nicht raus ?"},
     {'E', "tikett", "Ausdruck von Versandaufkleber(n) für diese Rechnung"},
     {'l', "esen", "Warenausgang per Lesestift buchen"},
     {'z', "urück", "Zurück zur vorherigen Auswahl"}},
    "Beleg",
    "Art",
    "Kunde",
    "Datum",
    "raus am",
    "VersArt",
    {"Die Sendung mit der", "Rechnung-Nr. ", " wurde schon ausgebucht !!!"},
    "Warenausgangs-Daten",
    "Etikett für Rechnung ",
    "Ausgang per",
    "Bearbeiter ",
    "Aufkleber  ",
    {"Kundendaten zur Rechnung ", " nicht gefunden !"},
    "Artikel                Menge     Termin    raus am   per             MA  ",
    "            F3=Ausgang",
    "Artikel                Menge     Termin ",
    "  F3=Ändern",
    "Neue Versandart für Rechnung ",
    {"Versand mit", "Rechnung Nr."},
    "Diese Rechnungs-Nr. gibt es nicht !",
    "Bitte Beleg-Nr. eingeben",
    {"Beleg mit Nr. ", "", " nicht gefunden !!!"},
    "Die Rechnung {} wird gerade fakturiert !;Bitte später noch einmal versuchen.;",
    {"Rechnung {} wurde am {}", "von {} an Dachser übergeben.", "Nochmals übergeben ?"},
    " ja ",
    "nein",
};

// Menu entries keep the German order although their letters differ: the fourth prints the list,
// under A in German and r here. Empty middle strings mark places where the number goes between the
// first and last part.
const Texts kEnglish = {
    "Shipment-Report",
    "SVERCLGB",
    {{'s', "earch", "Search Order"},
     {'V', "ers.Art", "Änderungsmöglichkeit der Versandart"},
     {'e', "dit", "Edit Shipping-Data of this Order"},
     {'r', "eport", "Print a List with shipped Orders"},
     {'c', "hecklist", "Print a Checklist about invoiced Orders not yet been shipped"},
     {'l', "abel", "Print Shipment-Label(s) for this Order"},
     {'g', "et", "Get Barcode-Data for Shipment"},
     {'b', "ack", "Back to previous Screen"}},
    "Doc-No.",
    "Typ",
    "Customer",
    "Date",
    "Shipped",
    "via",
    {"Shipment with invoice No. ", "", " is already booked out !!!"},
    "Shipping Data",
    "Label for Invoice ",
    "Shipment via",
    "by Person   ",
    "Label Qty.  ",
    {"Customer for Invoice # ", " not found !"},
    "Item                   Qty.      Termin   Shipment   via             MA  ",
    "            F3=Shipment",
    "Item                   Qty.      Termin ",
    "  F3=Change",
    "New Shipping Way for Invoice ",
    {"Shipment with", "Invoice No."},
    "This Invoice No. does not exist !",
    "Please enter Document Number",
    {"Document Number ", "", " was not found !"},
    "Invoice {} is being invoiced right now !;Please try again later.;",
    {"Invoice {} was handed to Dachser", "on {} by {}.", "Hand it over again ?"},
    " yes ",
    " no ",
};

}  // namespace

bool english(const Desk& d) { return desk::englishTexts(d); }
// The reference points to a constant that lives as long as the program, so callers may keep it and
// the char pointers in it.
const Texts& texts(const Desk& d) { return english(d) ? kEnglish : kGerman; }

// Each value replaces the first "{}" still present: "on {} by {}." with "Monday" and "MKL" becomes
// "on Monday by MKL.". Surplus values are dropped and surplus placeholders stay in the text. The
// search restarts at the beginning, so a value must not contain "{}" itself.
std::string fill(std::string pattern, std::initializer_list<std::string> values) {
    for (const auto& v : values) {
        size_t at = pattern.find("{}");
        if (at == std::string::npos) break;
        pattern.replace(at, 2, v);
    }
    return pattern;
}

// The trailing underscore is needed because register is a reserved word in C++.
xbase::Table& register_(Desk& d) { return d.session.area("FAKT"); }

bool isInvoice(const xbase::Table& fakt, const RegisterFields& rf) {
    return common::textAt(fakt, rf.BELEGART) == "R";
}
std::string documentNumber(const xbase::Table& fakt, const RegisterFields& rf) {
    return common::trimmedAt(fakt, rf.BELEGNUM);
}

// The journal is looked up when the returned function is called, not here, so the answer reflects
// that moment. The invoice number is copied into it, but the desk is held by reference and must
// outlive it.
std::function<bool()> journalCheck(Desk& d, const std::string& invoice) {
    return [&d, invoice] { return hasOpenJournal(d, 'R', invoice); };
}

void say(Desk& d, const std::string& msg) { desk::message(d, msg); }

// The languages differ in layout, not just wording: for invoice 123456 English shows one row with
// the number in the middle, German three rows with "Rechnung-Nr. 123456" as the second.
void alreadyBooked(Desk& d, const std::string& invoice) {
    const Texts& t = texts(d);
    if (english(d)) desk::ABFRBOX(d.kit, {std::string(t.alreadyBooked[0]) + invoice + t.alreadyBooked[2]}, {"OK"});
    else desk::ABFRBOX(d.kit, {t.alreadyBooked[0], t.alreadyBooked[1] + invoice, t.alreadyBooked[2]}, {"OK"});
}

// Results other than the two tested fall through without a box, so a caller can pass on a booking
// result untested.
void reportBooking(Desk& d, Booking b, const std::string& invoice) {
    if (b == Booking::AlreadyBooked) alreadyBooked(d, invoice);
    else if (b == Booking::JournalOpen) say(d, fill(texts(d).journalOpen, {invoice}));
}

}  // namespace xq::orders::goods
