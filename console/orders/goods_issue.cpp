#include "console/orders/goods_issue.h"

#include <algorithm>

#include "common/config.h"
#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/core/datasets.h"
#include "console/core/kit_box.h"
#include "console/core/kit_browse.h"
#include "console/core/kit_menu.h"
#include "console/core/entry_kit.h"
#include "console/core/startup.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_ops.h"
#include "console/customers/customer_rules.h"
#include "console/lists/shipping_label.h"
#include "console/orders/backorders.h"
#include "console/orders/dispatch_ways.h"
#include "console/orders/invoice_journal.h"
#include "console/orders/invoice_register.h"
#include "console/orders/orders.h"
#include "console/orders/production.h"
#include "console/orders/sscc.h"
#include "platform/textui/browse_table.h"
#include "platform/textui/colour.h"
#include "console/orders/screen_helpers.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/values/codepage.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

namespace key = tui::key;
namespace fs = std::filesystem;
using desk::Desk;

namespace {

using rec::text;
using rec::dateOf;
using rec::trimmed;
using rec::number;
using rec::logical;

// ---- texts of the two languages -------------------------------------------------------------------------

struct MenuDef {
    char hot;
    const char* rest;
    const char* help;
};

struct Texts {
    const char* title;
    const char* keys;
    MenuDef menu[8];
    const char* colDoc;
    const char* colType;
    const char* colCustomer;
    const char* colDate;
    const char* colShipped;
    const char* colWay;
    const char* alreadyBooked[3];   // the English form has one line
    const char* bookingWindow;
    const char* labelWindow;
    const char* wayField;
    const char* clerkField;
    const char* countField;
    const char* customerMissing[2];
    const char* listHeader;
    const char* listTail;
    const char* editHeader;
    const char* editTail;
    const char* newWayWindow;
    const char* withInvoice[2];
    const char* noSuchInvoice;
    const char* searchWindow;
    const char* notFound[3];
    const char* journalOpen;
    const char* resendQuestion[3];
    const char* yes;
    const char* no;
};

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
    "VersArt",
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

bool english(const Desk& d) { return desk::englishTexts(d); }
const Texts& texts(const Desk& d) { return english(d) ? kEnglish : kGerman; }

std::string fill(std::string pattern, std::initializer_list<std::string> values) {
    for (const auto& v : values) {
        size_t at = pattern.find("{}");
        if (at == std::string::npos) break;
        pattern.replace(at, 2, v);
    }
    return pattern;
}

// ---- field access --------------------------------------------------------------------------------------


xbase::Table& register_(Desk& d) { return d.session.area("FAKT"); }

bool isInvoice(const xbase::Table& fakt) { return !fakt.eof() && text(fakt, "BELEGART") == "R"; }
std::string documentNumber(const xbase::Table& fakt) { return trimmed(fakt, "BELEGNUM"); }

std::function<bool()> journalCheck(Desk& d, const std::string& invoice) {
    return [&d, invoice] { return hasOpenJournal(d, 'R', invoice); };
}

void say(Desk& d, const std::string& msg) { desk::message(d, msg); }

void alreadyBooked(Desk& d, const std::string& invoice) {
    const Texts& t = texts(d);
    if (english(d)) desk::ABFRBOX(d.kit, {std::string(t.alreadyBooked[0]) + invoice + t.alreadyBooked[2]}, {"OK"});
    else desk::ABFRBOX(d.kit, {t.alreadyBooked[0], t.alreadyBooked[1] + invoice, t.alreadyBooked[2]}, {"OK"});
}

void reportBooking(Desk& d, Booking b, const std::string& invoice) {
    if (b == Booking::AlreadyBooked) alreadyBooked(d, invoice);
    else if (b == Booking::JournalOpen) say(d, fill(texts(d).journalOpen, {invoice}));
}

// The customer line of a document: name and town.
std::string customerOf(Desk& d, std::string_view kdnr) {
    xbase::Table* kd = d.session.find("KD");
    if (!kd) return {};
    return customers::CGETKDDATEN(*kd, xq::alltrim(kdnr), true, false);
}

// ---- the lines of a document ---------------------------------------------------------------------------

struct DocLine {
    std::string artnr;
    double anz = 0;
    Date lftermin;
};

std::vector<DocLine> linesOf(Desk& d, std::string_view invoice, bool depot) {
    std::vector<DocLine> out;
    auto collect = [&](xbase::Table& auf) {
        common::KeepPosition keep(auf);
        // The order alias by its invoice-number order; a table opened with that order alone has it first.
        auf.setOrder(auf.orderCount() >= common::orders::AUF_INVOICE_NO ? int(common::orders::AUF_INVOICE_NO) : 1);
        auf.seek(Value(std::string(invoice)), false);
        for (; !auf.eof() && trimmed(auf, "FAKT_NR") == invoice; auf.skip(1))
            out.push_back({text(auf, "ARTNR"), number(auf, "ANZ"), dateOf(auf, "LFTERMIN")});
    };
    if (!depot) {
        if (xbase::Table* auf = d.session.find("AUF")) collect(*auf);
        return out;
    }
    // The depot lines of a depot invoice: the depot table, read through its invoice-number order.
    try {
        const common::Catalogue& cat = common::catalogueOf(d.profile.program);
        if (const common::TableDef* def = cat.find("au_depot")) {
            common::OpenOptions o;
            o.alias = "DPLINES";
            o.readOnly = true;
            o.attach = {"dpfaktnr"};
            xbase::Table& t = common::openTable(d.session, {d.dataDir, &d.paths}, *def, o);
            collect(t);
            d.session.close("DPLINES");
        }
    } catch (const std::exception&) {
        // A depot table that cannot be read shows no lines; the booking works on the register.
        if (d.session.find("DPLINES")) d.session.close("DPLINES");
    }
    return out;
}

// A list of lines in a window under `title`; returns true for F3, false for Esc. With `pen` the
// list is only shown.
bool lineList(Desk& d, const std::string& title, const std::string& header, const std::vector<std::string>& rows,
              bool pen) {
    tui::Screen& s = d.screen();
    int previous = s.selected();
    int height = std::min<int>(int(rows.size()) + 3, 20);
    desk::MWIN(d.kit, {5, 2, height, 76, title, std::string("n/bg,w+/n,,,n/bg"), true, std::nullopt});
    s.say(1, 1, header, tui::attr("w+/bg"));
    int visible = std::max(1, s.maxRow() - 1);
    int top = 0;
    bool f3 = false;
    for (;;) {
        for (int r = 0; r < visible; ++r) {
            size_t i = size_t(top + r);
            s.say(2 + r, 1, customers::padChars(i < rows.size() ? rows[i] : std::string(), 74));
        }
        if (pen) break;
        int k = s.inkey(0);
        if (k == key::kEsc) break;
        if (k == key::kF3) {
            f3 = true;
            break;
        }
        int last = std::max(0, int(rows.size()) - visible);
        if (k == key::kDown) top = std::min(top + 1, last);
        else if (k == key::kUp) top = std::max(top - 1, 0);
        else if (k == key::kPgDn) top = std::min(top + visible, last);
        else if (k == key::kPgUp) top = std::max(top - visible, 0);
    }
    s.close();
    s.select(previous);
    return f3;
}

// ---- the way pick list ----------------------------------------------------------------------------------

// Asks the invoice a "99" way names; empty: keep the old way.
std::string askOtherInvoice(Desk& d, std::string_view document) {
    const Texts& t = texts(d);
    tui::Screen& s = d.screen();
    xbase::Table& fakt = register_(d);
    for (;;) {
        int previous = s.selected();
        desk::MWIN(d.kit, {std::nullopt, std::nullopt, 4, 30, std::string(t.withInvoice[0]),
                           std::string("n/w,w+/n,,,n/w*"), true, std::nullopt});
        s.say(1, 2, t.withInvoice[1]);
        tui::Read read(s, d.kit.entry);
        tui::Get& g = read.add(1, 16, Value(std::string(6, ' ')), "999999");
        read.run();
        bool escaped = read.escaped();
        s.close();
        s.select(previous);
        std::string number = xq::alltrim(g.value().str());
        if (escaped || number.empty()) return {};
        number = xq::padl(number, 6, '0');
        if (number == xq::alltrim(document)) {
            s.tone(880, 2);
            continue;
        }
        if (english(d)) {
            common::KeepPosition keep(fakt);
            if (!seekInvoice(fakt, number)) {
                desk::ABFRBOX(d.kit, {t.noSuchInvoice}, {desk::OKWORDS(d.kit, true)});
                continue;
            }
        } else if (!LCHKBELNUM(d, number)) {
            continue;
        }
        return shippedWithInvoice(number);
    }
}

// A get's entry condition that opens the way pick list under the field.
tui::GetCheck wayPicker(Desk& d, std::string document) {
    return [&d, document](tui::Read& r, tui::Get& g) {
        std::string v = g.current().str();
        tui::Rect u = r.screen().usable();
        PICKVERSART(d, v, true, g.screenRow() - u.top, g.screenCol() - u.left, document);
        g.setValue(Value(customers::padChars(v, int(kWayWidth))), true);
        return false;
    };
}

// ---- the carrier file ------------------------------------------------------------------------------------

OwnCountry ownCountryOf(const Desk& d) {
    return {d.profile.orders.ownPostcodePrefix, d.profile.orders.ownCountry};
}

struct RecipientLookup {
    std::optional<CarrierRecipient> recipient;
    std::string logEvent;      // when not found
    std::string message;
    bool logUser = true;
};

RecipientLookup recipientOf(Desk& d, xbase::Table& fakt) {
    RecipientLookup out;
    std::string invoice = documentNumber(fakt);
    std::string kdnr = trimmed(fakt, "KDNR");
    OwnCountry own = ownCountryOf(d);
    bool branch = d.profile.kind == desk::BuildKind::Branch;
    if (logical(fakt, "DVERSAND")) {
        xbase::Table* dv = d.session.find("DV");
        bool found = false;
        if (dv) {
            common::KeepPosition keep(*dv);
            dv->setOrder(std::min(1, dv->orderCount()));
            // The street: STRASSE in the home and export tables, ADR1 in the branch tables; a table
            // with neither fails naming it.
            const common::FieldResolver f(*dv);
            int streetField = f.optional("STRASSE");
            if (streetField < 0) streetField = f("ADR1");
            found = dv->seek(Value(invoice), false) && trimmed(*dv, "BELEGNUM") == invoice;
            if (found) {
                auto [country, postcode] = directDispatchCountry(text(*dv, "PLZ"), own);
                std::string street = dv->str(streetField);
                out.recipient = CarrierRecipient{text(*dv, "NAME"), "", street, country, postcode, text(*dv, "ORT"), "DV"};
            }
        }
        if (!found) {
            out.logEvent = "Direktversand '" + invoice + "' nicht gefunden !!!";
            out.message = "Import Datei zu Dachser - Direktversand '" + invoice + "' nicht gefunden !!!;;";
        }
        return out;
    }
    if (branch && logical(fakt, "WH_SHIP")) {
        xbase::Table* wh = d.session.find("WH");
        bool found = false;
        if (wh) {
            common::KeepPosition keep(*wh);
            wh->setOrder(std::min(1, wh->orderCount()));
            found = wh->seek(Value(kdnr), false) && trimmed(*wh, "KDNR") == kdnr;
            if (found)
                out.recipient = CarrierRecipient{text(*wh, "NAME1"), text(*wh, "NAME2"), text(*wh, "ADR1"),
                                                 xq::upper(trimmed(*wh, "NATION")), carrierPostcode(text(*wh, "PLZ"), own),
                                                 text(*wh, "ORT"), "WH"};
        }
        if (!found) {
            out.logEvent = "Warehouse für '" + invoice + "' nicht gefunden !";
            out.message = "Import Datei zu Dachser - WHouseAdr für '" + invoice + "' nicht gefunden !!!; ;";
        }
        return out;
    }
    std::string adrNo = trimmed(fakt, "LF_ADR");
    if (!adrNo.empty()) {
        xbase::Table* adr = d.session.find("ADR");
        bool found = false;
        if (adr) {
            common::KeepPosition keep(*adr);
            adr->setOrder(std::min(1, adr->orderCount()));
            std::string key = xq::padr(text(fakt, "KDNR"), 6) + xq::padr(text(fakt, "LF_ADR"), 2);
            found = adr->seek(Value(key), false) && trimmed(*adr, "KDNR") == kdnr && trimmed(*adr, "ADR_NO") == adrNo;
            if (found)
                out.recipient = CarrierRecipient{text(*adr, "NAME1"), text(*adr, "NAME2"), text(*adr, "ADR1"),
                                                 xq::upper(trimmed(*adr, "NAT")), carrierPostcode(text(*adr, "ZIP"), own),
                                                 text(*adr, "CITY"), adrNo};
        }
        if (!found) {
            out.logEvent = "alternative Lieferadr. '" + invoice + "' nicht gefunden !";
            out.message = "Import Datei zu Dachser - alternative Lieferadr. '" + invoice + "' nicht gefunden !!!; ;";
        }
        return out;
    }
    xbase::Table& kd = d.session.area("KD");
    const common::CustomerFields kf(kd);
    common::KeepPosition keep(kd);
    auto rec = customers::findCustomerRecord(kd, kdnr);
    if (!rec) {
        out.logEvent = "Kunde '" + kdnr + "' nicht gefunden !";
        out.message = "Import Datei zu Dachser - Kunde '" + kdnr + "' nicht gefunden !!!; ;";
        return out;
    }
    kd.goTo(*rec);
    out.recipient = CarrierRecipient{kd.str(kf.NAME1), kd.str(kf.NAME2), kd.str(kf.street()),
                                     xq::upper(xq::alltrim(kd.str(kf.NATION))), carrierPostcode(kd.str(kf.PLZ), own),
                                     kd.str(kf.ORT), "KD"};
    return out;
}

// The way change's hand-over to the forwarding agent: a changed way sends an invoice not yet
// sent; the same "08" chosen again sends an unsent invoice at once and a sent one after asking.
void carrierAfterWayChange(Desk& d, bool changed) {
    xbase::Table& fakt = register_(d);
    auto folder = carrierFolder(d);
    if (!folder) return;
    std::string invoice = documentNumber(fakt);
    if (changed) {
        PUTINV2DACHS(d, true);
        return;
    }
    CarrierFile file(*folder, d.userCode);
    auto last = file.lastTransfer(invoice);
    if (last) {
        const Texts& t = texts(d);
        std::string when = last->when, who = last->user;
        std::vector<std::string> lines = english(d)
            ? std::vector<std::string>{fill(t.resendQuestion[0], {invoice}), fill(t.resendQuestion[1], {when, who}),
                                       t.resendQuestion[2]}
            : std::vector<std::string>{fill(t.resendQuestion[0], {invoice, when}), fill(t.resendQuestion[1], {who}),
                                       t.resendQuestion[2]};
        if (!desk::LJANEINBOX(d.kit, lines, false)) return;
    }
    PUTINV2DACHS(d, false);
}

// ---- the screen -----------------------------------------------------------------------------------------

void showMenu(Desk& d, int selected) {
    const Texts& t = texts(d);
    std::string hot;
    std::vector<desk::MenItem> items;
    std::vector<std::string> helps;
    int col = 2;
    for (const auto& m : t.menu) {
        hot += m.hot;
        items.push_back({0, col, m.rest});
        helps.push_back(m.help);
        col += int(xq::utf8Length(m.rest)) + 3;
    }
    desk::SHOWMEN(d.kit, hot, items, helps, selected);
}

int menuItemOfKey(const Texts& t, int k) {
    char32_t c = key::toChar(k);
    if (c >= U'a' && c <= U'z') c -= 32;
    for (int i = 0; i < 8; ++i)
        if (char32_t(t.keys[i]) == c) return i + 1;
    return 0;
}

}  // namespace

// ---- hooks, look-ups ---------------------------------------------------------------------------------------

GoodsIssueHooks& goodsIssueHooks() {
    static GoodsIssueHooks hooks;
    return hooks;
}

std::optional<fs::path> carrierFolder(const Desk& d) {
    if (d.profile.kind == desk::BuildKind::Usa) return std::nullopt;
    fs::path folder = d.settings.str(kCarrierFolder);
    if (folder.is_relative()) folder = settings::findNoCase(desk::dataRoot(d), folder.string());
    return folder;
}

bool seekInvoice(xbase::Table& fakt, std::string_view number) {
    std::string n = xq::alltrim(number);
    if (n.empty()) return false;
    uint32_t rec = fakt.recno();
    int order = fakt.order();
    fakt.setOrder(common::orders::FAKT_NUMBER);
    bool found = fakt.seek(Value(xq::padr(n, 6) + "R"), false);
    if (!found) {
        fakt.setOrder(order);
        fakt.goTo(rec);
        return false;
    }
    uint32_t hit = fakt.recno();
    fakt.setOrder(order);
    fakt.goTo(hit);
    return true;
}

namespace {
template <typename F>
auto onInvoice(Desk& d, std::string_view invoice, F f) {
    xbase::Table& fakt = register_(d);
    common::KeepPosition keep(fakt);
    bool current = isInvoice(fakt) && documentNumber(fakt) == xq::alltrim(invoice);
    bool found = current || seekInvoice(fakt, invoice);
    return f(fakt, found);
}
}  // namespace

std::string CGETRAUSDATE(Desk& d, std::string_view invoice) {
    return onInvoice(d, invoice, [&](xbase::Table& fakt, bool found) {
        return dtoc(found ? dateOf(fakt, "RAUS_AM") : Date(), d.profile.dateFormat);
    });
}

std::string CGETRAUSVIA(Desk& d, std::string_view invoice, int n) {
    return onInvoice(d, invoice, [&](xbase::Table& fakt, bool found) {
        return xq::padr(found ? xq::left(text(fakt, "RAUS_PER"), size_t(n)) : std::string(), size_t(n));
    });
}

bool LISDVERSAND(Desk& d, std::string_view invoice) {
    return onInvoice(d, invoice, [](xbase::Table& fakt, bool found) { return found && logical(fakt, "DVERSAND"); });
}

// The register record is a depot document of the home build (its lines are in the depot table).
static bool depotDocument(Desk& d, xbase::Table& fakt) {
    return invoiceProfile(d.profile).registerKind(int(number(fakt, "DEPOTINV"))) == RegisterKind::Depot;
}

bool LISDEPOT(Desk& d, std::string_view invoice) {
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    return onInvoice(d, invoice, [&ip](xbase::Table& fakt, bool found) {
        return found && ip.registerKind(int(number(fakt, "DEPOTINV"))) == RegisterKind::Depot;
    });
}

bool LFINDDVDATA(Desk& d, std::string_view invoice) {
    xbase::Table* dv = d.session.find("DV");
    if (!dv) return false;
    common::KeepPosition keep(*dv);
    std::string n = xq::alltrim(invoice);
    dv->setOrder(std::min(1, dv->orderCount()));
    return !n.empty() && dv->seek(Value(n), false) && trimmed(*dv, "BELEGNUM") == n;
}

bool LFINDWHOUSE(Desk& d, std::string_view kdnr) {
    xbase::Table* wh = d.session.find("WH");
    if (!wh) return false;
    common::KeepPosition keep(*wh);
    std::string n = xq::alltrim(kdnr);
    wh->setOrder(std::min(1, wh->orderCount()));
    return !n.empty() && wh->seek(Value(n), false) && trimmed(*wh, "KDNR") == n;
}

// ---- booking -----------------------------------------------------------------------------------------------

Booking bookIssue(xbase::Table& fakt, Date today, std::string_view way, std::string_view clerk,
                  const std::function<bool()>& journalOpen, common::LockUi& ui) {
    if (journalOpen && journalOpen()) return Booking::JournalOpen;
    common::TableLock lock = common::heldRecordLock(fakt, ui);
    if (!lock) return Booking::GaveUp;
    // Read under the lock: another desk may have booked it a moment ago.
    fakt.skip(0);
    if (logical(fakt, "DFUE")) return Booking::AlreadyBooked;
    fakt.putDate(fakt.field("RAUS_AM"), today);
    fakt.putStr(fakt.field("RAUS_PER"), way);
    fakt.putStr(fakt.field("RAUS_VON"), clerk);
    fakt.putLogical(fakt.field("DFUE"), true);
    lock.release();
    return Booking::Booked;
}

Booking storeWay(xbase::Table& fakt, std::string_view way, const std::function<bool()>& journalOpen,
                 common::LockUi& ui) {
    if (journalOpen && journalOpen()) return Booking::JournalOpen;
    common::TableLock lock = common::heldRecordLock(fakt, ui);
    if (!lock) return Booking::GaveUp;
    fakt.skip(0);
    if (logical(fakt, "DFUE")) return Booking::AlreadyBooked;
    fakt.putStr(fakt.field("VERSANDART"), way);
    lock.release();
    return Booking::Booked;
}

// ---- the pick list ------------------------------------------------------------------------------------------

bool PICKVERSART(Desk& d, std::string& way, bool pseudo, int row, int col, std::string_view document) {
    xbase::Table* va = d.session.find("VA");
    if (!va) return false;
    auto ways = dispatchWays(*va, pseudo, english(d));
    if (ways.empty()) return false;
    std::vector<std::string> items;
    for (const auto& w : ways) items.push_back(w.text);
    tui::Rect u = d.screen().usable();
    int chosen = desk::pickListAt(d.kit, u.top + row, u.left + col, items, way);
    if (chosen == 0) return false;
    if (pseudo && chosen == int(items.size())) {
        std::string other = askOtherInvoice(d, document);
        if (!other.empty()) way = xq::padr(other, kWayWidth);
        return false;
    }
    way = items[size_t(chosen - 1)];
    return false;
}

// ---- the document search --------------------------------------------------------------------------------------

bool findDocument(Desk& d) {
    const Texts& t = texts(d);
    tui::Screen& s = d.screen();
    xbase::Table& fakt = register_(d);
    int previous = s.selected();
    desk::MWIN(d.kit, {std::nullopt, std::nullopt, 3, 34, std::string(t.searchWindow), std::string("n/w,w+/n,,,n/w*"),
                       true, std::nullopt});
    tui::Read read(s, d.kit.entry);
    tui::Get& g = read.add(1, 13, Value(std::string(6, ' ')), "@K!");
    read.run();
    bool escaped = read.escaped();
    s.close();
    s.select(previous);
    std::string entry = xq::alltrim(g.value().str());
    if (escaped || entry.empty()) return false;
    if (entry.size() == 6 && seekInvoice(fakt, entry)) return true;
    // A part of a number: the first invoice whose number begins with it.
    uint32_t rec = fakt.recno();
    int order = fakt.order();
    fakt.setOrder(common::orders::FAKT_NUMBER);
    fakt.seek(Value(entry), true);
    while (!fakt.eof() && xq::left(text(fakt, "BELEGNUM"), entry.size()) == entry && !isInvoice(fakt)) fakt.skip(1);
    bool found = !fakt.eof() && xq::left(text(fakt, "BELEGNUM"), entry.size()) == entry;
    uint32_t hit = fakt.recno();
    fakt.setOrder(order);
    fakt.goTo(found ? hit : rec);
    if (!found) {
        if (english(d)) desk::ABFRBOX(d.kit, {t.notFound[0] + entry + t.notFound[2]}, {desk::OKWORDS(d.kit, true)});
        else desk::ABFRBOX(d.kit, {t.notFound[0], entry, t.notFound[2]}, {desk::OKWORDS(d.kit, true)});
    }
    return found;
}

// ---- the carrier file ----------------------------------------------------------------------------------------

bool PUTINV2DACHS(Desk& d, bool onlyOnce) {
    xbase::Table& fakt = register_(d);
    auto folder = carrierFolder(d);
    // Goods that never leave our stores go to no carrier: depot sales, trans documents.
    RegisterKind rk = invoiceProfile(d.profile).registerKind(int(number(fakt, "DEPOTINV")));
    if (!folder || !isInvoice(fakt) || rk == RegisterKind::DepotSale || rk == RegisterKind::Trans) return false;
    std::string invoice = documentNumber(fakt);
    CarrierFile file(*folder, d.userCode);
    RecipientLookup r = recipientOf(d, fakt);
    if (!r.recipient) {
        file.log(invoice, r.logEvent, r.logUser);
        say(d, r.message);
        return false;
    }
    CarrierFile::Result result = file.send(invoice, *r.recipient, trimmed(fakt, "KDNR"), onlyOnce);
    if (!result.message.empty()) say(d, result.message);
    return result.sent;
}

// ---- booking and labels -----------------------------------------------------------------------------------------

void PUTRAUSDATE(Desk& d, bool booking) {
    xbase::Table& fakt = register_(d);
    if (!isInvoice(fakt)) return;
    const Texts& t = texts(d);
    std::string invoice = documentNumber(fakt);
    if (booking && logical(fakt, "DFUE")) {
        alreadyBooked(d, invoice);
        return;
    }
    tui::Screen& s = d.screen();
    int previous = s.selected();
    std::string title = booking ? std::string(t.bookingWindow) : t.labelWindow + invoice;
    desk::MWIN(d.kit, {std::nullopt, std::nullopt, 5, 40, title, std::string("n/w,w+/n,,,n/w*"), true, std::nullopt});
    tui::Read read(s, d.kit.entry);
    s.say(1, 2, t.wayField);
    tui::Get& way = read.add(1, 15, Value(xq::padr(text(fakt, "VERSANDART"), kWayWidth)));
    way.when = wayPicker(d, invoice);
    s.say(2, 2, t.clerkField);
    tui::Get& clerk = read.add(2, 15, Value(xq::padr(d.userCode, 3)), "@!");
    clerk.valid = [](tui::Read&, tui::Get& g) { return !xq::alltrim(g.current().str()).empty(); };
    s.say(3, 2, t.countField);
    tui::Get& count = read.add(3, 15, Value(0.0, 3, 0), "999");
    read.run();
    bool escaped = read.escaped();
    s.close();
    s.select(previous);
    std::string wayText = xq::trim(way.value().str());
    if (escaped || xq::alltrim(wayText).empty()) return;
    std::string clerkText = xq::upper(xq::alltrim(clerk.value().str()));
    int labels = int(count.value().dbl());

    if (booking) {
        Booking b = bookIssue(fakt, d.today, wayText, clerkText, journalCheck(d, invoice));
        if (b != Booking::Booked) {
            reportBooking(d, b, invoice);
            return;
        }
    }
    if (labels <= 0) return;
    xbase::Table& kd = d.session.area("KD");
    common::KeepPosition keepKd(kd);
    auto rec = customers::findCustomerRecord(kd, trimmed(fakt, "KDNR"));
    if (!rec) {
        say(d, t.customerMissing[0] + invoice + t.customerMissing[1]);
        return;
    }
    kd.goTo(*rec);
    lists::LabelAddress to = lists::labelAddress(kd, d.profile.kind == desk::BuildKind::Branch ||
                                                        d.profile.kind == desk::BuildKind::Usa);
    std::string iln;
    if (xbase::Table* cnf = d.session.find("CNF"))
        if (auto c = common::readConfigRecord(*cnf)) iln = c->iln;
    CarrierStamp now = carrierStampNow();
    SsccRequest req;
    req.log = d.dataDir / "sscc.log";
    // A data set sharing the ILN with others has a digit of its own: "sscc_extension_<program>".
    req.extension = d.settings.str(kSsccExtension.section(), kSsccExtension.key() + "_" + d.profile.program,
                                   d.settings.str(kSsccExtension));
    req.iln = iln;
    req.invoice = invoice;
    req.count = labels;
    req.user = d.userCode;
    req.stamp = now.date + " " + now.time;
    req.english = english(d);
    SsccOutcome out = printWithSsccs(req, [&](const std::vector<std::string>& ssccs) {
        lists::LabelJob job{labels, wayText, clerkText, invoice, ssccs};
        lists::LabelOutcome r = lists::DRUCKAUFKL(d.settings, d.dataDir, to, job, english(d));
        return r.printed ? std::string() : r.message;
    });
    if (!out.message.empty()) say(d, out.message);
}

// ---- the issue list --------------------------------------------------------------------------------------------

void AURAUS(Desk& d, bool pen) {
    xbase::Table& fakt = register_(d);
    if (!isInvoice(fakt) || documentNumber(fakt).empty()) return;
    const Texts& t = texts(d);
    std::string invoice = documentNumber(fakt);
    bool issued = logical(fakt, "DFUE");
    std::string rausAm = dtoc(dateOf(fakt, "RAUS_AM"), d.profile.dateFormat);
    std::string per = xq::padr(xq::left(text(fakt, "RAUS_PER"), 13), 13);
    std::string von = issued ? text(fakt, "RAUS_VON") : std::string();
    std::vector<std::string> rows;
    for (const auto& l : linesOf(d, invoice, depotDocument(d, fakt)))
        rows.push_back(xq::padr(l.artnr, 20) + " " + xq::str(l.anz, 5) + "  " + dtoc(l.lftermin, d.profile.dateFormat) +
                       "  " + rausAm + "  " + per + "   " + von);
    std::string title = customerOf(d, text(fakt, "KDNR")) + t.listTail;
    bool f3 = lineList(d, title, t.listHeader, rows, pen);
    if (pen || f3) PUTRAUSDATE(d, true);
}

void PENREAD(Desk& d) {
    while (findDocument(d)) AURAUS(d, true);
}

void VERSARTEDIT(Desk& d) {
    xbase::Table& fakt = register_(d);
    if (!isInvoice(fakt) || documentNumber(fakt).empty() || logical(fakt, "DFUE")) return;
    const Texts& t = texts(d);
    std::string invoice = documentNumber(fakt);
    std::vector<std::string> rows;
    for (const auto& l : linesOf(d, invoice, depotDocument(d, fakt)))
        rows.push_back(xq::padr(l.artnr, 20) + " " + xq::str(l.anz, 5) + "  " + dtoc(l.lftermin, d.profile.dateFormat));
    if (!lineList(d, customerOf(d, text(fakt, "KDNR")) + t.editTail, t.editHeader, rows, false)) return;

    tui::Screen& s = d.screen();
    int previous = s.selected();
    desk::MWIN(d.kit, {std::nullopt, std::nullopt, 3, 40, t.newWayWindow + invoice, std::string("n/w,w+/n,,,n/w*"),
                       true, std::nullopt});
    tui::Read read(s, d.kit.entry);
    s.say(1, 2, t.wayField);
    std::string old = xq::padr(text(fakt, "VERSANDART"), kWayWidth);
    tui::Get& way = read.add(1, 15, Value(old));
    way.when = wayPicker(d, invoice);
    read.run();
    bool escaped = read.escaped();
    s.close();
    s.select(previous);
    std::string chosen = xq::padr(way.value().str(), kWayWidth);
    if (escaped || xq::alltrim(chosen).empty()) return;
    bool changed = xq::trim(chosen) != xq::trim(old);
    if (changed) {
        Booking b = storeWay(fakt, xq::trim(chosen), journalCheck(d, invoice));
        if (b != Booking::Booked) {
            reportBooking(d, b, invoice);
            return;
        }
    }
    if (isCarrierWay(chosen)) carrierAfterWayChange(d, changed);
}

void WARENAUSGANG(Desk& d) {
    const Texts& t = texts(d);
    tui::Screen& s = d.screen();
    xbase::Table& fakt = register_(d);
    xbase::Table* va = d.session.find("VA");
    std::vector<DispatchWay> ways = va ? dispatchWays(*va, true, english(d), true) : std::vector<DispatchWay>{};
    fakt.setOrder(common::orders::FAKT_NUMBER);
    fakt.goBottom();
    int previous = s.selected();
    s.select(0);
    s.fill(1, 0, s.rows() - 2, s.cols() - 1, U' ', tui::attr("w/n"));
    int win = desk::MWIN(d.kit, {2, 0, s.rows() - 3, 80, std::string(t.title), std::string("n/W, w+/n,,,n/W"), false,
                                 std::string("n/gr*")});
    tui::Browse browse(s, 1, 0, s.maxRow(), s.maxCol(),
                       tui::tableSource(fakt, [&fakt](long n) { return common::SKIPPER(fakt, n); }));
    browse.setColours("n/w,w+/n");
    browse.setHeadSep("─┬─");
    browse.setColSep("│");
    auto col = [&](const char* heading, int width, std::function<std::string()> block) {
        tui::BrowseColumn c;
        c.heading = heading;
        c.width = width;
        c.block = [width, block, &fakt] {
            return fakt.eof() ? std::string(size_t(width), ' ') : xq::padr(xq::utf8Left(block(), size_t(width)), size_t(width));
        };
        browse.addColumn(c);
    };
    const DateFormat& df = d.profile.dateFormat;
    col(t.colDoc, 6, [&] { return text(fakt, "BELEGNUM"); });
    col(t.colType, 3, [&] {
        double depot = number(fakt, "DEPOTINV");
        return text(fakt, "BELEGART") + " " + (depot == 1 ? "D" : depot == 2 ? "A" : " ");
    });
    col(t.colCustomer, 40, [&] { return customerOf(d, text(fakt, "KDNR")); });
    col(t.colDate, 8, [&] { return dtoc(dateOf(fakt, "DATUM"), df); });
    col(t.colShipped, 8, [&] { return dtoc(dateOf(fakt, "RAUS_AM"), df); });
    col(t.colWay, 7, [&] { return CGETVBEZ(ways, text(fakt, "RAUS_PER")); });
    rec::endTones(browse, s);
    // Starting at the last document, with the ones before it above.
    browse.goBottom();
    int selected = 1;
    auto run = [&](int item) {
        switch (item) {
            case 1:
                if (findDocument(d)) AURAUS(d, false);
                break;
            case 2: VERSARTEDIT(d); break;
            case 3: AURAUS(d, false); break;
            case 4:
                if (goodsIssueHooks().PRWARAUSLIST) goodsIssueHooks().PRWARAUSLIST(d);
                else desk::notAvailable(d);
                break;
            case 5:
                if (goodsIssueHooks().PRAUSCHECK) goodsIssueHooks().PRAUSCHECK(d);
                else desk::notAvailable(d);
                break;
            case 6: PUTRAUSDATE(d, false); break;
            case 7: PENREAD(d); break;
            default: break;
        }
        s.select(win);
        browse.refreshAll();
    };
    for (;;) {
        showMenu(d, selected);
        s.select(win);
        desk::FORCESTABLE(browse);
        int k = s.inkey(0);
        if (k == key::kEsc) break;
        if (desk::LVERTICALKEY(k)) {
            browse.applyKey(k);
            continue;
        }
        if (desk::stepMenuSelection(k, selected, 8)) continue;
        int item = k == key::kEnter ? selected : menuItemOfKey(t, k);
        if (item == 0) continue;
        selected = item;
        if (item == 8) break;
        showMenu(d, selected);
        run(item);
    }
    s.select(win);
    s.close();
    s.select(previous);
}

bool LDVERSAND(Desk& d, bool known, std::string& answer, DirectAddress& address) {
    bool eng = english(d);
    std::string a = xq::upper(xq::alltrim(answer));
    std::string yes = eng ? "Y" : "J";
    if (a != yes && a != "N") return false;
    if (a != yes && !known) return true;
    tui::Screen& s = d.screen();
    int previous = s.selected();
    bool branch = d.profile.kind == desk::BuildKind::Branch || d.profile.kind == desk::BuildKind::Usa;
    int rows = branch ? 7 : 6;
    desk::MWIN(d.kit, {std::nullopt, std::nullopt, rows + 2, 60,
                       std::string(eng ? "Please, enter Direct Shipping Address" : "Bitte Adresse für Direktversand eintragen"),
                       std::string("n/w,w+/n,,,n/w*"), true, std::nullopt});
    tui::Read read(s, d.kit.entry);
    auto notEmpty = [](tui::Read&, tui::Get& g) { return !xq::alltrim(g.current().str()).empty(); };
    int row = 1;
    auto field = [&](const char* label, const std::string& value, int width, const char* picture, bool required) -> tui::Get& {
        s.say(row, 2, label);
        tui::Get& g = read.add(row++, 13, Value(xq::padr(value, size_t(width))), picture);
        if (required) g.valid = notEmpty;
        return g;
    };
    tui::Get& anrede = field(eng ? "Ms./Mr.   " : "Anrede    ", address.anrede, 20, "", false);
    tui::Get& name = field("Name      ", address.name, 40, "", true);
    tui::Get& street = field(eng ? "Address 1 " : "Strasse   ", address.street, 40, "", true);
    tui::Get* street2 = branch ? &field("Address 2 ", address.street2, 40, "", false) : nullptr;
    tui::Get& plz = field(eng ? "NAT / ZIP " : "LKZ / PLZ ", address.plz, 10, "@!", true);
    tui::Get& ort = field(eng ? "City      " : "Ort       ", address.ort, 35, "", true);
    tui::Get& land = field(eng ? "Country   " : "Land      ", address.land, 30, "", false);
    read.run();
    bool escaped = read.escaped();
    s.close();
    s.select(previous);
    if (escaped) {
        if (!known) answer = "N";
        return true;
    }
    address = {xq::trim(anrede.value().str()), xq::trim(name.value().str()), xq::trim(street.value().str()),
               street2 ? xq::trim(street2->value().str()) : std::string(), xq::upper(xq::alltrim(plz.value().str())),
               xq::trim(ort.value().str()), xq::trim(land.value().str())};
    answer = yes;
    return true;
}

void installGoodsIssue(Desk& d) {
    d.targets[4] = [](Desk& desk) { WARENAUSGANG(desk); };
    desk::customerHooks().PICKVERSART = [](Desk& desk, std::string& field, int row, int col) {
        PICKVERSART(desk, field, false, row, col);
    };
    InvoiceHooks& ih = invoiceHooks();
    // The totals window's way: true when a choice changed it.
    ih.PICKVERSART = [](Desk& desk, std::string& way) {
        tui::Screen& s = desk.screen();
        std::string before = way;
        PICKVERSART(desk, way, true, s.row(), s.col());
        return xq::trim(way) != xq::trim(before);
    };
    ih.LDVERSAND = [](Desk& desk, std::string& answer, std::optional<DocumentAddress>& address) {
        DirectAddress a;
        if (address) a = {address->anrede, address->name, address->strasse, "", address->plz, address->ort, address->land};
        bool ok = LDVERSAND(desk, address.has_value(), answer, a);
        if (ok && !a.empty()) address = DocumentAddress{a.anrede, a.name, a.street, a.plz, a.ort, a.land};
        return ok;
    };
    ih.LISDEPOT = [](Desk& desk, std::string_view faktNr) { return LISDEPOT(desk, faktNr); };
    OrderHooks& oh = orderHooks();
    oh.LISDVERSAND = [](Desk& desk, std::string_view faktNr) { return LISDVERSAND(desk, faktNr); };
    oh.DISPATSTATUS = [](Desk& desk) { DISPATSTATUS(desk); };
    oh.KDAUPRODBROW = [](Desk& desk) { KDAUPRODBROW(desk); };
    oh.AGETREKLAMAT = [](Desk& desk) { return AGETREKLAMAT(desk); };
    oh.PUTREKL2DBF = [](Desk& desk) { PUTREKL2DBF(desk); };
    // The US build has no production status: deleting and cancelling do not consult the plan.
    if (originCodes(d.profile.program)) {
        oh.LISINPROD = [](Desk& desk, std::string_view aufNr, bool depot) { return LISINPROD(desk, aufNr, depot); };
        oh.LOOKATPROD = [](Desk& desk, std::string_view aufNr, bool depot) { LOOKATPROD(desk, aufNr, depot); };
    } else {
        oh.LISINPROD = nullptr;
        oh.LOOKATPROD = nullptr;
    }
}

}  // namespace xq::orders
