/*
 * Describes the pages of the customer record as lists of fields and runs them, either for plain
 * display or for entry and saving. A builder picks the fields according to the build's mask
 * variant, the user's rights and the fields the customer table really has. For entry, addGets
 * turns the list into a Read with one Get per field in the same order; that shared index later
 * ties an entered value to its description and to the value it opened with. Saving goes through
 * writeFields with the lock held and, for an existing customer, leaves unchanged fields alone. The
 * address page is the one that appends a new customer, so it has to be saved before the other
 * pages can work on that record.
 */
#include "console/customers/customer_masks.h"

#include <functional>
#include <map>

#include "common/desk_fields.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "common/valuehelpers.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/kit_menu.h"
#include "console/core/notices.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_mask_variants.h"
#include "console/customers/customer_ops.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/codepage.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::desk {
using namespace xq::customers;
namespace key = tui::key;

namespace {

// Decides how recordValue reads a field and how writeFields stores it. Display fields are barred
// from entry by addGets and skipped by writeFields, so they can carry computed texts that have no
// table field behind them.
enum class Kind { Text, Flag, Number, Display };

// One entry of a page. Its `field` also becomes the name of the Get, which is how the check of one
// field finds another with Read::find, for example the nation's check looking for LAND. The hooks
// are kept in the page and outlive the builder, so they must capture the builder's locals by
// value.
struct PageField {
    std::string field;                 // table field; "#..." for a computed field
    std::string label;
    int row = 0, col = 0;              // of the label; the entry stands at valueCol
    int valueCol = 0;
    std::string picture;
    Kind kind = Kind::Text;
    // Used for a new customer alone; an existing record ignores it. Left nil, a flag starts as no,
    // a number as 0 and a text as blanks.
    xq::Value initial;                 // for a new customer (nil: empty)
    int width = 0;                     // entry width of a text field (0: the field's width)
    tui::GetCheck valid, when;
    tui::GetCheck pick;                // chosen from a list, never typed
    tui::GetHook onEnter, onLeave;
    // Not called for a new customer. A computed field that should show something other than blanks
    // there needs `initial` as well, as the seller and the notes do.
    std::function<xq::Value(xbase::Table&)> read;   // a computed value instead of the field
};

// The order of `fields` is the order of entry, and fields that share a row rely on it: labelOf
// walks back through the list to find the label of the row.
struct Page {
    std::vector<PageField> fields;
    std::vector<std::pair<std::pair<int, int>, std::string>> headings;   // texts without a field
    // When set, a save that wrote something also sets ISEDIT in the record. The kind page and the
    // lock page leave it off.
    bool marksEdited = false;
    std::vector<xq::Value> shown;      // the values the page opened with, one per field
};

MaskVariant variantOf(const Desk& d) { return maskVariant(d); }

constexpr int kLegendCol = 58;   // the price-position legend of the export debtor page

// Never less than 1, so that a value still gets a column when fieldWidth reports nothing usable.
int numWidth(xbase::Table& kd, const std::string& f) { return std::max(1, fieldWidth(kd, f)); }

// Gives the value a Get opens with. For a new customer `initial` comes first, for an existing one
// `read`, and only then does the kind decide. With isNew the field contents of the current record
// are not looked at, so nothing of it slips into the new customer's entries.
xq::Value recordValue(Desk& d, xbase::Table& kd, const PageField& f, bool isNew) {
    if (isNew && !f.initial.isNil()) return f.initial;
    if (f.read && !isNew) return f.read(kd);
    switch (f.kind) {
        case Kind::Flag: return xq::Value(flagText(variantOf(d), !isNew && fieldFlag(kd, f.field)));
        case Kind::Number: return xq::Value(isNew ? 0.0 : fieldNum(kd, f.field), numWidth(kd, f.field), 0);
        default: {
            // The page's own width wins over the field's, since some entries show more than is
            // stored: the dispatch kind has at least 10 columns, yet two characters of it are
            // saved.
            int w = f.width > 0 ? f.width : std::max(1, fieldWidth(kd, f.field));
            return xq::Value(padChars(isNew ? std::string() : fieldText(kd, f.field), w));
        }
    }
}

// The variant is captured by value because the check runs long after the builder has returned.
// Which texts count as yes or no depends on it.
tui::GetCheck yesNo(MaskVariant v) {
    return [v](tui::Read&, tui::Get& g) { return flagValid(v, g.current().str()); };
}

// Blanks alone count as empty; entries are padded to their width, so a plain empty() test would
// let an untouched field pass.
tui::GetCheck notEmpty() {
    return [](tui::Read&, tui::Get& g) { return !xq::alltrim(g.current().str()).empty(); };
}

// Serves as a `when` condition: the field is shown but cannot be entered.
tui::GetCheck never() {
    return [](tui::Read&, tui::Get&) { return false; };
}

// Sets the usual layout, label in column 1 and entry in column 20. Callers move or widen the entry
// afterwards by changing valueCol and width on the returned copy.
PageField text(std::string field, std::string label, int row, std::string picture = {}, tui::GetCheck valid = {}) {
    PageField f;
    f.field = std::move(field);
    f.label = std::move(label);
    f.row = row;
    f.col = 1;
    f.valueCol = 20;
    f.picture = std::move(picture);
    f.valid = std::move(valid);
    return f;
}

PageField flag(MaskVariant v, std::string field, std::string label, int row, int col, int valueCol) {
    PageField f;
    f.field = std::move(field);
    f.label = std::move(label);
    f.row = row;
    f.col = col;
    f.valueCol = valueCol;
    f.picture = "!";
    f.kind = Kind::Flag;
    f.valid = yesNo(v);
    return f;
}

// Sets no check of its own; a range narrower than the picture allows has to be added by the
// caller, as VERTR does.
PageField number(std::string field, std::string label, int row, std::string picture, int valueCol = 20) {
    PageField f;
    f.field = std::move(field);
    f.label = std::move(label);
    f.row = row;
    f.col = 1;
    f.valueCol = valueCol;
    f.picture = std::move(picture);
    f.kind = Kind::Number;
    return f;
}

// A value shown beside a field and kept current while the page is entered.
PageField note(std::string name, int row, int col, int width, std::function<std::string(xbase::Table&)> value,
               bool isNew, xbase::Table& kd) {
    PageField f;
    f.field = std::move(name);
    f.row = row;
    f.col = col;
    f.valueCol = col;
    f.kind = Kind::Display;
    f.width = width;
    f.read = [value, width](xbase::Table& t) { return xq::Value(padChars(value(t), width)); };
    // recordValue does not call `read` for a new customer, so the text is worked out here, once,
    // while the page is built. Later changes come from the check of another field, which finds
    // this one by its name and sets it.
    if (isNew) f.initial = xq::Value(padChars(value(kd), width));
    return f;
}

// A field that cannot be typed: entering it runs `pick` on its text, which puts the choice in.
tui::GetCheck picked(int width, std::function<void(std::string&, int row, int col)> pick) {
    // Works on a copy of the text and puts it back padded to `width`, so an unchanged choice still
    // compares equal to the value the page opened with, provided the field opened at the same
    // width.
    return [width, pick](tui::Read& r, tui::Get& g) {
        std::string v = g.current().str();
        // The list wants its position relative to the usable area, while the Get knows its place
        // on the whole screen. With the area starting at row 3, column 1, an entry at screen row
        // 10, column 21 is passed on as 7, 20.
        tui::Rect u = r.screen().usable();
        pick(v, g.screenRow() - u.top, g.screenCol() - u.left);
        g.setValue(xq::Value(padChars(v, width)), true);
        return true;
    };
}

// ---- the pages ----------------------------------------------------------------------------------------

Page addressPage(Desk& d, bool isNew) {
    // `row` moves on only when a field is added, so a field the table lacks leaves no gap. Fields
    // that share a row use `row` without the increment, and the last of them moves it on.
    xbase::Table& kd = customerTable(d);
    MaskVariant v = variantOf(d);
    const MaskTexts& t = maskTexts(v);
    Page p;
    p.marksEdited = true;
    auto& f = p.fields;
    int row = 1;
    f.push_back(text("NAME1", t.name1, row++, {}, notEmpty()));
    f.push_back(text("NAME2", t.name2, row++));
    // Tables name the street differently: STRASSE where it exists, else ADR1. Label and the ban on
    // an empty entry are the same for both.
    f.push_back(text(hasField(kd, "STRASSE") ? "STRASSE" : "ADR1", t.street1, row++, {}, notEmpty()));
    if (hasField(kd, "ADR2")) f.push_back(text("ADR2", t.street2, row++));
    // The row is not moved on here because the postal code stands beside the nation, at column 24,
    // behind the two letters that start at column 20.
    PageField nation = text("NATION", t.nationZip, row, t.nationTwoLetters ? "@K AA" : "@!K");
    nation.width = 2;
    // The record holds the code with a blank behind it, as writeFields stores it; the entry shows
    // just the two letters. The field number is captured instead of the table, which is handed in
    // on each call.
    nation.read = [n = common::CustomerFields(kd).NATION](xbase::Table& tb) { return xq::Value(cutChars(tb.str(n), 2)); };
    // Refuses a code LGET_LAND does not accept. Otherwise the country name goes into the LAND
    // entry of the same page, where it differs from the opening value and is therefore saved like
    // a typed change.
    nation.valid = [&d](tui::Read& r, tui::Get& g) {
        std::string land;
        if (!LGET_LAND(d, g.current().str(), land)) return false;
        if (tui::Get* l = r.find("LAND")) l->setValue(xq::Value(padChars(land, 30)));
        return true;
    };
    f.push_back(nation);
    PageField plz = text("PLZ", "", row++, "@!K", notEmpty());
    plz.valueCol = 24;
    f.push_back(plz);
    f.push_back(text("ORT", t.city, row++, {}, notEmpty()));
    // Shown, never typed: the nation's check fills it, and the save stores it.
    PageField land = text("LAND", t.country, row++);
    land.when = never();
    f.push_back(land);
    // The rules for VAT ids differ for the USA variant; they are copied into the check below,
    // which also lets an empty id pass.
    common::VatIdRules rules = v == MaskVariant::Usa ? common::VatIdRules::usa() : common::VatIdRules::home();
    auto vatValid = [rules](tui::Read&, tui::Get& g) {
        std::string s = xq::alltrim(g.current().str());
        return s.empty() || common::LVALIDUSTID(s, true, rules);
    };
    if (hasField(kd, "EU_MEMBER")) {
        // Members of the EU carry a VAT id; others a company id of their own country.
        PageField eu = flag(v, "EU_MEMBER", t.euroId, row, 1, 20);
        f.push_back(eu);
        PageField id = text("EUROID", "", row++, "@!", vatValid);
        id.valueCol = 24;
        f.push_back(id);
        PageField other = text("ID", "ID", row++, "@!");
        // Looks at the flag as it stands in the entry, not in the record, so switching EU_MEMBER
        // to no opens this field during the same entry. Should the flag's Get not be found, the
        // field stays closed.
        other.when = [v](tui::Read& r, tui::Get&) {
            tui::Get* g = r.find("EU_MEMBER");
            return g && !flagValue(v, g->current().str());
        };
        f.push_back(other);
    } else {
        f.push_back(text("EUROID", t.euroId, row++, "@!", vatValid));
    }
    if (hasField(kd, "DIC_NO")) f.push_back(text("DIC_NO", "DIC_No", row++, "@!"));
    f.push_back(text("INHABER", t.owner, row++));
    PageField nr = text("KDNR", t.number, row++, "999999");
    // The number can be typed only while the customer is being created. For an existing one it is
    // just shown, and writeFields leaves KDNR alone in both cases.
    nr.when = [isNew](tui::Read&, tui::Get&) { return isNew; };
    f.push_back(nr);
    PageField word = text("SUCHWORT", t.searchWord, row++, "@!");
    int width = std::max(1, fieldWidth(kd, "SUCHWORT"));
    // The tested word goes back into the entry, padded to the field's width, even when the test
    // refuses it, so the user goes on with what LTESTSUCHWORT left in `w`.
    word.valid = [&d, width](tui::Read&, tui::Get& g) {
        std::string w = g.current().str();
        bool ok = LTESTSUCHWORT(d, w, width);
        g.setValue(xq::Value(padChars(w, width)));
        return ok;
    };
    f.push_back(word);
    PageField vertr = number("VERTR", t.rep, row++, "9");
    // The picture admits a single digit, but only 0 to 6 are accepted: 7, 8 and 9 are refused
    // here.
    vertr.valid = [](tui::Read&, tui::Get& g) {
        return g.current().isNum() && g.current().dbl() >= 0 && g.current().dbl() <= 6;
    };
    f.push_back(vertr);
    f.push_back(text("VORWAHL", t.areaCode, row++, "9999999999"));
    f.push_back(text("TELEFON", t.phone, row++, "9999999999"));
    f.push_back(text("TELEFAX", t.fax, row++, "9999999999"));
    // Tables carry different numbers of importer fields. The first is labelled "Importeur1", the
    // others just with their digit, and each takes its own row.
    for (int i = 1; i <= 6; ++i) {
        std::string name = "IMPORTER" + std::to_string(i);
        if (hasField(kd, name)) f.push_back(text(name, i == 1 ? "Importeur1" : std::to_string(i), row++));
    }
    if (hasField(kd, "IS4USCA")) f.push_back(flag(v, "IS4USCA", "ISN - ArtNr", row++, 1, 20));
    return p;
}

// The variant supplies the rows with their labels; rows whose field the table lacks are dropped,
// and the rest move up.
Page mailPage(Desk& d) {
    xbase::Table& kd = customerTable(d);
    MaskVariant v = variantOf(d);
    const MaskTexts& t = maskTexts(v);
    Page p;
    p.marksEdited = true;
    if (!t.mailHeading.empty()) p.headings.push_back({{2, 1}, t.mailHeading});
    int row = 1;
    // The entry stays inside the window whatever column it starts in.
    std::string scroll = "@S" + std::to_string(std::min(50, 75 - t.mailValueCol));
    for (const auto& r : t.mailRows) {
        if (!hasField(kd, r.field)) continue;
        // The heading takes row 2, between the first field and the second. With a heading the
        // fields therefore stand in rows 1, 3, 4 and so on; without one in 1, 2, 3.
        int at = row + (row > 1 && !t.mailHeading.empty() ? 1 : 0);
        // The type in the table decides the entry: a logical field becomes a yes/no flag, any
        // other a scrolling text. The hasField test above has to come first, since the definition
        // is looked up by field number.
        if (kd.fieldDef(kd.field(r.field)).type == 'L') {
            p.fields.push_back(flag(v, r.field, r.label, at, 1, t.mailValueCol));
        } else {
            // The visible part is 50 columns or what is left up to column 75, whichever is less:
            // entries starting at column 20 get 50, those starting at column 30 get 45.
            PageField fl = text(r.field, r.label, at, scroll);
            fl.valueCol = t.mailValueCol;
            // A web address would not pass as a mail address, so URL goes without this check.
            if (r.field != "URL")
                fl.valid = [](tui::Read&, tui::Get& g) { return mailFieldValid(g.current().str()); };
            p.fields.push_back(fl);
        }
        ++row;
    }
    return p;
}

// Lays out three columns of flags side by side, at columns 1, 30 and 56, each counted from row 2
// again, and below them the single settings in column 1. The three lists are filtered by the
// table's fields, so a column may be shorter in one build than in another.
Page kindPage(Desk& d, bool isNew) {
    xbase::Table& kd = customerTable(d);
    MaskVariant v = variantOf(d);
    const MaskTexts& t = maskTexts(v);
    Page p;
    p.headings.push_back({{1, 1}, t.kindHeading});
    p.headings.push_back({{1, 30}, t.productHeading});
    const std::pair<const char*, const char*> kinds[] = {
        {"EINZELHDL", "Einzelhandel"}, {"GROSSHDL", "Grosshandel"}, {"HERSTELL", "Hersteller"},
        {"SCHULE", "Musikschule"},     {"WERKSTATT", "Werkstatt"},  {"ENDKD", "Endkunde"},
        {"ENDORS", "Endorser"},        {"DJ", "DJ-Kunde"}};
    const std::pair<const char*, const char*> products[] = {
        {"GITBASS", "Gitarre/Bass"}, {"KEYBOARD", "Keyboard"}, {"DRUM", "Drums"}, {"STUDIO", "Studio"},
        {"BLECH", "Blech"},          {"AKKORDEON", "Akkordeon"}, {"PA", "PA"},  {"STREICHER", "Streicher"},
        {"ZUBEHOER", "Zubehör"},     {"BAGS", "Bags"}};
    // The dealer listings on the maker's site and the brand sites, and two free flags.
    const std::pair<const char*, const char*> web[] = {{"WEB_XQ", "XQ"},       {"WEB_ZORA", "Zora"},
                                                       {"WEB_QKTON", "QK-Ton"}, {"WEB_QKAG", "QK-AG"},
                                                       {"WEB_TALMO", "Talmo"},  {"WEB_01", "Frei 1"},
                                                       {"WEB_02", "Frei 2"}};
    int row = 2;
    for (auto [field, label] : kinds) {
        if (!hasField(kd, field)) continue;
        PageField f = flag(v, field, label, row++, 1, 20);
        // A new customer starts as a retail dealer. The comparison goes through string_view
        // because `field` is a plain character pointer, and == on two of those would compare
        // addresses.
        if (std::string_view(field) == "EINZELHDL" && isNew) f.initial = xq::Value(flagText(v, true));
        p.fields.push_back(f);
    }
    row = 2;
    for (auto [field, label] : products) {
        if (!hasField(kd, field)) continue;
        p.fields.push_back(flag(v, field, label, row++, 30, 50));
    }
    row = 2;
    for (auto [field, label] : web) {
        if (!hasField(kd, field)) continue;
        // `row` is still 2 only at the first flag that exists, so the heading appears once, and
        // not at all when the table has none of these fields.
        if (row == 2) p.headings.push_back({{1, 56}, "WEB-Vertrieb"});
        p.fields.push_back(flag(v, field, label, row++, 56, 70));
    }
    // The longest column has ten flags and ends in row 11 at the latest, so the settings from row
    // 13 on cannot run into it.
    row = 13;
    if (t.depotFlag && hasField(kd, "DEPO_TYPE")) {
        // No field of its own: the flag stands for the letter K within DEPO_TYPE. Saving passes
        // the stored letters and the new answer through depotTypeAfter instead of writing the
        // flag.
        PageField depot = flag(v, "#DEPOT", "Depot-Vereinbarung", row++, 1, 30);
        depot.read = [v, kind = common::CustomerFields(kd).DEPO_TYPE](xbase::Table& tb) {
            return xq::Value(flagText(v, tb.str(kind).find('K') != std::string::npos));
        };
        p.fields.push_back(depot);
    }
    for (auto [field, label] : {std::pair{"DISPOKD", "Dispo-Kunde"},
                                {"DISPOFAX", "Dispo-Fax"},
                                {"HATSIEB", "Drucksieb vorhanden"},
                                {"QK_DRUCK", "Taschen immer mit Druck"},
                                {"FRENCH_GUY", "Franz. Schweizer"}}) {
        if (std::string_view(field) == "HATSIEB" && !t.printScreen) continue;
        if (hasField(kd, field)) p.fields.push_back(flag(v, field, label, row++, 1, 30));
    }
    if (hasField(kd, "VKBNR") && v != MaskVariant::Export) {
        PageField seller = text("#SELLER", t.seller, row++);
        seller.valueCol = 30;
        seller.width = 19;
        // Builds the 19 columns from the number, a blank and up to 16 characters of the name,
        // which fits exactly for a two-character number. An empty number, or one not in the seller
        // table, gives the dashes.
        seller.read = [&d, vkbnr = common::CustomerFields(kd).VKBNR](xbase::Table& tb) {
            std::string nr = common::textAt(tb, vkbnr);
            // The seller table itself: its lookup function complains about an empty table, and
            // showing a page must not ask anything.
            for (const auto& s : d.sellers)
                if (!nr.empty() && s.number == nr) return xq::Value(padChars(nr + " " + cutChars(s.name, 16), 19));
            return xq::Value(padChars("    --------    ", 19));
        };
        if (isNew) seller.initial = xq::Value(padChars("    --------    ", 19));
        // The choice comes back as one text, number first; writeFields takes the number from its
        // first two characters, so the list must keep that form.
        seller.pick = picked(19, [&d](std::string& s, int r, int c) { PICKVK4BNR(d, s, r, c); });
        p.fields.push_back(seller);
    }
    if (t.customerTypes && hasField(kd, "DEPO_TYPE")) {
        // The type letters are chosen from the customer-type list, never typed.
        int w = std::max(1, fieldWidth(kd, "DEPO_TYPE"));
        PageField types = text("DEPO_TYPE", "Customer-Type", row++);
        types.valueCol = 30;
        types.pick = picked(w, [&d](std::string& s, int, int) {
            // Without an installed hook notAvailable runs and the letters stay as they were.
            customerHooks().pickCustomerTypes ? customerHooks().pickCustomerTypes(d, s) : notAvailable(d);
        });
        p.fields.push_back(types);
    }
    if (hasField(kd, "KD_CLASS")) p.fields.push_back(number("KD_CLASS", "Kundenklasse", row++, "9", 30));
    return p;
}

// Builds the bank, payment and terms page. Two rights shape it: one opens the limit and shows the
// balance, the other opens the payment kind. Fields the user may not change are still shown, apart
// from the balance, which is left out altogether.
Page debtorPage(Desk& d, bool isNew) {
    xbase::Table& kd = customerTable(d);
    MaskVariant v = variantOf(d);
    const MaskTexts& t = maskTexts(v);
    const desk::PriceListCurrencies& cur = d.profile.customers.listCurrencies;
    Page p;
    p.marksEdited = true;
    bool limitUser = t.debtorForEveryone || userInList(d, kLimitUsers);
    // False only where the page is open to everyone, the customer already exists and the user
    // lacks the payment right. In the other builds KDEDDEB has already turned away users without
    // that right.
    bool paymentUser = !t.debtorForEveryone || isNew || currentRights(d).kdZahlart;
    auto& f = p.fields;
    int row = 1;
    f.push_back(text("BANK", "Bank", row++));
    f.push_back(text("BLZ", "BLZ", row++));
    f.push_back(text("KONTO", "Konto", row++));
    if (hasField(kd, "IBAN")) {
        PageField iban = text("IBAN", "IBAN", row++, "@!");
        int shown = fieldWidth(kd, "IBAN") + 7;   // room for the blanks between the groups
        iban.width = shown;
        // The field number is fetched once, here, and captured by value, so the hook does not
        // depend on this function's locals.
        const int ibanField = common::CustomerFields(kd).IBAN;
        iban.read = [shown, ibanField](xbase::Table& tb) { return xq::Value(padChars(ibanGroups(tb.str(ibanField)), shown)); };
        iban.valid = [](tui::Read&, tui::Get& g) { return common::LIBAN_OK(g.current().str()); };
        // A wrong check digit is only pointed out, when a new IBAN is typed: stored numbers that
        // passed the rules above stay untouched.
        std::string stored = isNew ? std::string() : ibanToStore(kd.str(ibanField));
        // Both numbers are compared in the form ibanToStore gives them, so a mere difference in
        // grouping does not count as a new IBAN. The hook has no result: after the alert the
        // number stays as typed.
        iban.onLeave = [&d, stored](tui::Read&, tui::Get& g) {
            std::string typed = ibanToStore(g.value().str());
            if (typed.empty() || typed == stored || common::ibanChecksumOk(typed)) return;
            if (englishTexts(d)) NMYALERT(d.kit, "The check digits of this IBAN;do not match.;Please check it.", {"OK"});
            else NMYALERT(d.kit, "Die Prüfziffern dieser IBAN;stimmen nicht.;Bitte prüfen.", {"OK"});
        };
        f.push_back(iban);
    }
    if (hasField(kd, "SWIFT")) f.push_back(text("SWIFT", "SWIFT", row++, "@!"));
    if (hasField(kd, "STEUER_KZ")) f.push_back(text("STEUER_KZ", t.taxKey, row++));
    if (hasField(kd, "ERLOES_KTO")) f.push_back(text("ERLOES_KTO", t.revenueAccount, row++));
    PageField zahlart = text("ZAHLART", t.payment, row++, {}, notEmpty());
    if (!paymentUser) zahlart.when = never();
    zahlart.pick = picked(15, [&d](std::string& s, int r, int c) { PICKZAHLART(d, s, r, c); });
    f.push_back(zahlart);
    // The currency (or list kind) beside the price list, the limit and the balance follows the
    // price list while it is entered.
    const common::CustomerFields kf(kd);
    auto priceNow = [list = kf.PREISLISTE](xbase::Table& tb) { return int(tb.num(list)); };
    // In the Swiss variant the postal code of the current record picks the first price list, so
    // for a new customer the address page must already be saved. Elsewhere a new customer starts
    // with list 1. Existing customers keep their stored list.
    int startList = t.swissPriceList ? startPriceList(kd.str(kf.PLZ)) : 1;
    PageField pl = number("PREISLISTE", t.priceList, row, t.priceListPicture);
    // After accepting the list it brings the texts beside it up to date. Each is looked up first
    // because it may be absent: #PLNOTE in the home variant, #CURSALDO for a user who may not see
    // the balance. `cur` may be captured by reference since it refers into the desk's profile, not
    // to a local.
    pl.valid = [v, &cur](tui::Read& r, tui::Get& g) {
        int n = int(g.current().dbl());
        if (!priceListValid(v, n)) return false;
        if (tui::Get* o = r.find("#PLNOTE")) o->setValue(xq::Value(padChars(priceListNote(v, cur, n), 3)));
        for (const char* c : {"#CURLIMIT", "#CURSALDO"})
            if (tui::Get* o = r.find(c)) o->setValue(xq::Value(cur.of(n)));
        return true;
    };
    if (isNew) pl.initial = xq::Value(double(startList), numWidth(kd, "PREISLISTE"), 0);
    if (std::vector<std::string> legend = priceListLegend(v); !legend.empty()) {
        // The price positions are listed beside the page while the field is entered.
        auto check = pl.valid;
        pl.onEnter = [&d, legend](tui::Read&, tui::Get&) {
            tui::Screen& s = d.screen();
            for (size_t i = 0; i < legend.size(); ++i) s.say(int(i) + 1, kLegendCol, padChars(legend[i], 16));
        };
        // The legend is removed only once the price list is accepted; after a refusal the user
        // still needs it. The blanked area matches what onEnter wrote: one row per text from row
        // 1, columns 58 to 73.
        pl.valid = [&d, check, n = int(legend.size())](tui::Read& r, tui::Get& g) {
            if (!check(r, g)) return false;
            d.screen().scroll(1, kLegendCol, n, kLegendCol + 15, 0);
            return true;
        };
    }
    f.push_back(pl);
    // The list the notes start from. For a new customer it has to be the same one PREISLISTE is
    // preset with, or note and entry would disagree on opening.
    auto listOf = [isNew, startList, priceNow](xbase::Table& tb) { return isNew ? startList : priceNow(tb); };
    if (v != MaskVariant::Home)
        f.push_back(note("#PLNOTE", row, 25, 3,
                         [v, &cur, listOf](xbase::Table& tb) { return priceListNote(v, cur, listOf(tb)); }, isNew, kd));
    ++row;
    if (hasField(kd, "KURS_KORR")) f.push_back(flag(v, "KURS_KORR", t.rateCorrection, row++, 1, 20));
    for (int i = 1; i <= 4; ++i) {
        // All four stand in one row, at columns 20, 25, 30 and 35. Only the first has a label, and
        // labelOf uses it in messages about the others too.
        PageField z = number("ZZ" + std::to_string(i), i == 1 ? t.payDays : "", row, "999", 20 + (i - 1) * 5);
        if (i > 1) {
            std::string prev = "ZZ" + std::to_string(i - 1);
            // A further payment term opens only when the one before it is not 0, judged by what is
            // in the entry at that moment.
            z.when = [prev](tui::Read& r, tui::Get&) {
                tui::Get* g = r.find(prev);
                return g && g->current().dbl() != 0;
            };
        }
        f.push_back(z);
    }
    ++row;
    if (t.chainTerms) {
        for (int i = 1; i <= 4; ++i) {
            std::string name = "ZZ3E" + std::to_string(i);
            if (hasField(kd, name)) f.push_back(number(name, i == 1 ? "Dreieck-Ziele" : "", row, "999", 20 + (i - 1) * 5));
        }
        ++row;
    }
    f.push_back(number("SKONTO", t.cashDiscount, row++, "9"));
    PageField limit = number("LIMIT", "Limit", row, "@K 9999999999");
    // Everyone sees the limit, but only users with the right can enter it. Its currency note
    // shares the row, so the row moves on there.
    limit.when = [limitUser](tui::Read&, tui::Get&) { return limitUser; };
    f.push_back(limit);
    auto currency = [&cur, listOf](xbase::Table& tb) { return cur.of(listOf(tb)); };
    f.push_back(note("#CURLIMIT", row++, 32, 3, currency, isNew, kd));
    if (limitUser) {
        PageField saldo = number("SALDO", "    Saldo", row, "9999999999");
        // Turned from a number into a display: the balance cannot be entered and is never written
        // back, whatever changed in the record meanwhile.
        saldo.kind = Kind::Display;
        f.push_back(saldo);
        f.push_back(note("#CURSALDO", row++, 32, 3, currency, isNew, kd));
    }
    if (hasField(kd, "RESELLER")) {
        PageField reseller = flag(v, "RESELLER", "Reseller", row++, 1, 20);
        if (isNew) reseller.initial = xq::Value(flagText(v, true));
        f.push_back(reseller);
    }
    if (hasField(kd, "MWST_PROZ")) f.push_back(number("MWST_PROZ", "VAT-Percent", row++, "99.999"));
    // At least 10 columns, more if the variant's preset text is longer: a preset of 14 characters
    // makes the entry 14 wide, so that it is not cut.
    int dispatchWidth = std::max<int>(10, int(t.newDispatch.size()));
    PageField versand = text("VERSANDPER", t.shipment, row++);
    versand.width = dispatchWidth;
    if (isNew) versand.initial = xq::Value(padChars(t.newDispatch, dispatchWidth));
    // Chosen from the dispatch kinds of the order module, never typed.
    if (!customerHooks().PICKVERSART) versand.when = never();
    // The hook is tested again here because the list may be called up independently of the `when`
    // set above; without it the text stays unchanged.
    versand.pick = picked(dispatchWidth, [&d](std::string& s, int rr, int c) {
        if (customerHooks().PICKVERSART) customerHooks().PICKVERSART(d, s, rr, c);
    });
    f.push_back(versand);
    // Leaves one row blank above the heading. With the dispatch kind in row 17 the heading stands
    // in row 19 and the three cost flags in rows 20 to 22.
    p.headings.push_back({{++row, 1}, t.costsHeading});
    ++row;
    for (auto [field, label] : {std::pair{"VERSAND", t.shipping}, {"VERSICH", t.insurance}, {"VERPACK", t.packing}}) {
        PageField fl = flag(v, field, label, row++, 1, 20);
        // A new customer is charged shipping, insurance and packing unless the user switches them
        // off.
        if (isNew) fl.initial = xq::Value(flagText(v, true));
        f.push_back(fl);
    }
    return p;
}

// Everyone who reaches the page may set the locks on mailings and reminders. The total lock and
// the hiding of a customer are shown too, but open only to users in kHideUsers.
Page lockPage(Desk& d) {
    xbase::Table& kd = customerTable(d);
    MaskVariant v = variantOf(d);
    Page p;
    p.headings.push_back({{1, 1}, maskTexts(v).lockHeading});
    bool hideUser = userInList(d, kHideUsers);
    p.fields.push_back(flag(v, "MAILSPERRE", "Mailings", 2, 1, 20));
    p.fields.push_back(flag(v, "MAHNSPERRE", "Mahnungen", 3, 1, 20));
    PageField total = flag(v, "KDSPERRE", "total ( Anwalt )", 4, 1, 20);
    total.when = [hideUser](tui::Read&, tui::Get&) { return hideUser; };
    p.fields.push_back(total);
    if (hasField(kd, "AUSBLENDEN")) {
        PageField hide = flag(v, "AUSBLENDEN", "Kd ausblenden   ", 5, 1, 20);
        hide.when = [hideUser](tui::Read&, tui::Get&) { return hideUser; };
        p.fields.push_back(hide);
    }
    return p;
}

Page pageOf(Desk& d, CustomerPage which, bool isNew) {
    switch (which) {
        case CustomerPage::Address: return addressPage(d, isNew);
        case CustomerPage::Mail: return mailPage(d);
        case CustomerPage::Kind: return kindPage(d, isNew);
        case CustomerPage::Debtor: return debtorPage(d, isNew);
        case CustomerPage::Locks: return lockPage(d);
    }
    // Reached only with a value outside the enumeration; the empty page then has nothing to draw,
    // enter or write.
    return {};
}

// ---- running a page -------------------------------------------------------------------------------------

void drawLabels(Desk& d, const Page& p) {
    tui::Screen& s = d.screen();
    // blank everything below the window's title row
    s.scroll(1, 0, s.maxRow(), s.maxCol(), 0);
    for (const auto& [at, txt] : p.headings) s.say(at.first, at.second, txt);
    for (const auto& f : p.fields)
        if (!f.label.empty()) s.say(f.row, f.col, f.label);
}

// Adds one Get for every field, display fields included. Leaving one out would shift the indexes,
// and writeFields would store values in the wrong fields.
void addGets(Desk& d, tui::Read& read, Page& p, bool isNew) {
    xbase::Table& kd = customerTable(d);
    p.shown.clear();
    for (auto& f : p.fields) {
        tui::Get g(f.row, f.valueCol, recordValue(d, kd, f, isNew), f.picture);
        g.name = f.field;
        g.valid = f.valid;
        // Display fields lose any `when` and `pick` they were given, so a page builder cannot open
        // one by mistake.
        g.when = f.kind == Kind::Display ? never() : f.when;
        g.pick = f.kind == Kind::Display ? tui::GetCheck() : f.pick;
        g.onEnter = f.onEnter;
        g.onLeave = f.onLeave;
        // Taken back from the Get rather than from recordValue, so the later comparison sees both
        // values in the form the Get holds them.
        p.shown.push_back(g.value());
        read.add(std::move(g));
    }
}

// The name of a field in messages: its label, or that of the field it shares a row with.
std::string labelOf(const Page& p, size_t i) {
    // Starts at the field itself and walks back to the nearest label: a refused postal code, which
    // has none, is reported under the nation's label. The decrement sits in the condition so that
    // index 0 is still visited and the unsigned counter does not wrap. With no label at all the
    // field's name is used.
    for (size_t j = i + 1; j-- > 0;)
        if (!xq::alltrim(p.fields[j].label).empty()) return xq::alltrim(p.fields[j].label);
    return p.fields[i].field;
}

// Tells whether the value differs from the one the page opened with, no matter who changed it: a
// country name filled in by the nation's check counts as well. A field without an opening value
// counts as changed.
bool changedByUser(const Page& p, tui::Read& read, size_t i) {
    return i >= p.shown.size() || !xq::sameValue(p.shown[i], read[i].value());
}

// Writes the page's fields into the current record (the caller holds the lock and has the record
// freshly read): every field of a new customer, else only those the user changed, so that what
// another user saved meanwhile in the other fields stays.
void writeFields(Desk& d, xbase::Table& kd, const Page& p, tui::Read& read, bool all) {
    MaskVariant variant = variantOf(d);
    const common::CustomerFields kf(kd);
    bool wrote = false;
    for (size_t i = 0; i < p.fields.size(); ++i) {
        const PageField& f = p.fields[i];
        const xq::Value& v = read[i].value();
        // Must come before the comparison: the notes change along with the price list, but names
        // such as #CURLIMIT have no field in the table.
        if (f.kind == Kind::Display) continue;
        if (!all && !changedByUser(p, read, i)) {
            // The payment kind of the last save is the base of the accounting notice: it follows
            // the payment kind even when this user left that alone.
            if (f.field == "ZAHLART" && !xq::sameValue(xq::Value(kd.str(kf.SICZAHLART)), v) &&
                xq::sameValue(xq::Value(kd.str(kf.ZAHLART)), v)) {
                // The record's ZAHLART has to match the entry too. If another user has changed it
                // meanwhile, this user saw an outdated payment kind, and SICZAHLART is left as it
                // is.
                kd.putStr(kf.SICZAHLART, v.str());
                wrote = true;
            }
            continue;
        }
        wrote = true;
        if (f.field == "#DEPOT") {
            kd.putStr(kf.DEPO_TYPE, depotTypeAfter(kd.str(kf.DEPO_TYPE), flagValue(variant, v.str())));
        } else if (f.field == "#SELLER") {
            // The first two characters are the seller's number. The dashes shown for "no seller"
            // begin with blanks, so they trim to an empty text and clear the field; a choice that
            // begins with dashes does the same.
            std::string nr = xq::alltrim(cutChars(v.str(), 2));
            putText(kd, "VKBNR", nr == "--" || nr == "-" ? std::string() : nr);
        } else if (f.field == "NATION") {
            // Stored as the two letters and a blank: "CH" becomes "CH ". The page cuts the blank
            // off again when it reads the field.
            putText(kd, "NATION", cutChars(xq::alltrim(v.str()), 2) + " ");
        } else if (f.field == "EUROID") {
            putText(kd, "EUROID", euroIdToStore(xq::alltrim(v.str())));
        } else if (f.field == "IBAN") {
            putText(kd, "IBAN", ibanToStore(v.str()));
        } else if (f.field == "STEUER_KZ" || f.field == "ERLOES_KTO") {
            putText(kd, f.field, xq::alltrim(v.str()));
        } else if (f.field == "VERSANDPER") {
            // The entry shows the whole text of the dispatch kind, the record keeps its first two
            // characters.
            putText(kd, f.field, cutChars(v.str(), 2));
        } else if (f.field == "ZAHLART") {
            putText(kd, "ZAHLART", v.str());
            // Kept equal to ZAHLART on each change, as the next accounting notice takes its old
            // payment kind from here.
            putText(kd, "SICZAHLART", v.str());
        } else if (f.field == "KDNR") {
            continue;   // written when the record was appended
        } else if (f.kind == Kind::Flag) {
            putFlag(kd, f.field, flagValue(variant, v.str()));
        } else if (f.kind == Kind::Number) {
            putNumber(kd, f.field, v.isNum() ? v.dbl() : 0);
        } else {
            putText(kd, f.field, v.str());
        }
    }
    // A page saved without a change does not mark the record as edited.
    if (p.marksEdited && wrote) putFlag(kd, "ISEDIT", true);
}

// The save question, in the build's words and box.
bool keepInput(Desk& d, bool isNew) { return LEDITOK(d.kit, isNew); }

// Runs the entry of a page; true when the user wants it saved. A page left with Esc has not had
// its values checked: the save checks every field again, names the first one refused and takes the
// user back into it.
bool enterPage(Desk& d, CustomerPage, Page& p, tui::Read& read, bool isNew,
               const std::function<bool()>& abandoned = {}) {
    // The labels come first because drawLabels blanks the whole area below the title; done after
    // the entry had started, it would wipe the values off the screen.
    drawLabels(d, p);
    addGets(d, read, p, isNew);
    tui::ReadOptions opt;
    opt.confirm = true;
    // Each round runs the entry, asks whether to save and then checks all fields. A refused field
    // leads to another round with the typed values kept, which ends when the checks pass or the
    // user declines to save.
    for (;;) {
        read.run(opt);
        bool changed = false;
        for (size_t i = 0; i < p.fields.size(); ++i) changed = changed || changedByUser(p, read, i);
        // Esc on an untouched page leaves without a question. With changes the question still
        // comes, so that typed input is not lost by one key.
        if (read.escaped() && !changed) return false;
        if (abandoned && abandoned()) return false;
        if (!keepInput(d, isNew)) return false;
        int bad = read.firstInvalid();
        // Asked a second time because firstInvalid has just run the checks, and the one on the
        // customer number may have found the number taken. The caller then gives up instead of
        // sending the user back into the field.
        if (abandoned && abandoned()) return false;
        if (bad < 0) return true;
        std::string name = labelOf(p, size_t(bad));
        if (englishTexts(d)) NMYALERT(d.kit, "Invalid entry in;" + name + ";Please correct it.", {"OK"});
        else NMYALERT(d.kit, "Ungültige Eingabe in;" + name + ";Bitte korrigieren.", {"OK"});
        // Field and Get share their index, so the next round starts right in the refused field.
        opt.start = bad;
    }
}

// Saves a page of an existing (or just appended) customer: lock (which reads the record afresh),
// write, release.
bool savePage(Desk& d, const Page& p, tui::Read& read, bool isNew) {
    xbase::Table& kd = customerTable(d);
    common::TableLock lock = common::heldWaitingLock(kd);
    // Without the lock nothing is written, and the caller learns of it; KDEDDEB then sends no
    // notice.
    if (!lock) return false;
    writeFields(d, kd, p, read, isNew);
    lock.release();
    return true;
}

// Entry and saving for the pages that need nothing more. At the end of the table there is no
// customer to write to, so it returns before anything is drawn.
void runSimplePage(Desk& d, CustomerPage which, bool isNew) {
    xbase::Table& kd = customerTable(d);
    if (kd.eof()) return;
    Page p = pageOf(d, which, isNew);
    tui::Read read(d.screen(), d.kit.entry);
    if (enterPage(d, which, p, read, isNew)) savePage(d, p, read, isNew);
}


}  // namespace

// Opens the frame the pages are drawn in and returns what MWIN gives. The size follows the screen:
// 25 rows by 80 columns make a window 20 high and 78 wide, starting in row 2.
int pageWindow(Desk& d, std::string_view title) {
    MWinArgs a;
    a.top = 2;
    a.left = 0;
    a.height = d.screen().rows() - 5;
    a.width = d.screen().cols() - 2;
    a.title = std::string(title);
    a.colour = "W+/B,N/W,,,W+/B";
    a.frame = true;
    return MWIN(d.kit, a);
}

// ---- country --------------------------------------------------------------------------------------------

bool LGET_LAND(Desk& d, std::string_view nation, std::string& land) {
    // Small letters and blanks around the code do not matter: " de" is looked up as "DE". Any
    // other length than two is refused without touching the table, and `land` is set only when the
    // country was found.
    std::string code = xq::upper(xq::alltrim(nation));
    if (code.size() != 2) return false;
    xbase::Table* ctry = d.session.find("CTRY");
    // The build's catalogue says where the country table lies (the data root for the branch
    // builds); a build without one cannot check the code, and the name stays as it is.
    const common::TableDef* def = d.profile.catalogue.find("Country");
    if (!ctry && !def) return true;
    // A country table that is already open is used as it stands; otherwise it is opened read-only
    // with the order the search below needs.
    if (!ctry) {
        try {
            common::OpenOptions o;
            o.readOnly = true;
            o.attach = {"id"};
            ctry = &common::openTable(d.session, {d.dataDir, &d.paths}, *def, o);
        } catch (const std::exception&) {
            // Failing to open the table counts like having none: the code is accepted unchecked,
            // so a customer can still be saved.
            return true;
        }
    }
    // Has to stand before setOrder and seek, which move a table that may have been open for
    // someone else.
    KeepPosition keep(*ctry);
    if (!ctry->setOrder("id") || !ctry->seek(xq::Value(code))) return false;
    land = cutChars(fieldTrim(*ctry, "COUNTRY_EN"), 30);
    return true;
}

// ---- pages ------------------------------------------------------------------------------------------------

void pageMask(Desk& d, CustomerPage which) {
    // Labels and headings do not depend on whether the customer is new, so the page is always
    // built as for an existing one.
    Page p = pageOf(d, which, false);
    drawLabels(d, p);
}

// Shows the current record's values through the same Gets the entry uses, so both look alike. The
// Read is displayed and not run, and nothing is written.
void pageDisplay(Desk& d, CustomerPage which) {
    Page p = pageOf(d, which, false);
    tui::Read read(d.screen(), d.kit.entry);
    addGets(d, read, p, false);
    read.display();
}

void KDADRMASK(Desk& d) { pageMask(d, CustomerPage::Address); }
void KDADRDISP(Desk& d) { pageDisplay(d, CustomerPage::Address); }
void KDEMLMASK(Desk& d) { pageMask(d, CustomerPage::Mail); }
void KDEMLDISP(Desk& d) { pageDisplay(d, CustomerPage::Mail); }
void KDARTMASK(Desk& d) { pageMask(d, CustomerPage::Kind); }
void KDARTDISP(Desk& d) { pageDisplay(d, CustomerPage::Kind); }
void KDDEBMASK(Desk& d) { pageMask(d, CustomerPage::Debtor); }
void KDDEBDISP(Desk& d) { pageDisplay(d, CustomerPage::Debtor); }
void KDLOCKMASK(Desk& d) { pageMask(d, CustomerPage::Locks); }
void KDLOCKDISP(Desk& d) { pageDisplay(d, CustomerPage::Locks); }

// For each page the mask must come before the values, since drawing the labels blanks the window.
void showPage(Desk& d, CustomerPage p) {
    switch (p) {
        case CustomerPage::Address: KDADRMASK(d); KDADRDISP(d); break;
        case CustomerPage::Mail: KDEMLMASK(d); KDEMLDISP(d); break;
        case CustomerPage::Kind: KDARTMASK(d); KDARTDISP(d); break;
        case CustomerPage::Debtor: KDDEBMASK(d); KDDEBDISP(d); break;
        case CustomerPage::Locks: KDLOCKMASK(d); KDLOCKDISP(d); break;
    }
}

// Enters the address page and, for a new customer, appends the record. False means that no new
// customer was created; for an existing one the result is true even if the user changed nothing or
// declined to save.
bool KDEDADR(Desk& d, bool isNew) {
    xbase::Table& kd = customerTable(d);
    if (maskTexts(variantOf(d)).countryTool &&
        NMYALERT(d.kit, "Starten des Hilfsprogramms zur Ermittlung 'Nation' ?", {"JA", "nein"}) == 1)
        runOutside(d, kCountryPicker, "countrypicker.exe", {});
    // Shared by the number's check, which hands it to LKDNRFREE, and by the condition under which
    // enterPage gives up. Both hold a reference, so it must live as long as the Read.
    bool numberOk = true;
    Page p = addressPage(d, isNew);
    // The check is put into the page before enterPage copies the fields into Gets; set later it
    // would have no effect.
    if (isNew) {
        for (auto& f : p.fields)
            if (f.field == "KDNR")
                f.valid = [&d, &numberOk](tui::Read&, tui::Get& g) {
                    std::string nr = xq::alltrim(g.current().str());
                    // The length is tested first, so an incomplete number is an ordinary wrong
                    // entry that can be corrected and does not reach numberOk.
                    return nr.size() == 6 && LKDNRFREE(d, nr, &numberOk);
                };
    }
    tui::Read read(d.screen(), d.kit.entry);
    // A new customer left with Esc or with a taken number is not created: no question then.
    bool keep = enterPage(d, CustomerPage::Address, p, read, isNew,
                          [&] { return isNew && (!numberOk || read.escaped()); });
    if (isNew && (!numberOk || read.escaped())) return false;
    if (!keep) return !isNew;
    if (!isNew) {
        int order = kd.order();
        uint32_t rec = kd.recno();
        // The record is written in natural order, where a changed index key cannot move it while
        // its fields are being stored. Each change of order is followed by goTo, so the table ends
        // on the same customer with the order it had before.
        kd.setOrder(common::orders::NATURAL);
        kd.goTo(rec);
        savePage(d, p, read, false);
        kd.setOrder(order);
        kd.goTo(rec);
        return true;
    }
    std::string nr;
    for (size_t i = 0; i < p.fields.size(); ++i)
        if (p.fields[i].field == "KDNR") nr = xq::alltrim(read[i].value().str());
    // The record is created only now, after all checks, so an abandoned entry leaves no empty
    // customer behind.
    auto r = appendCustomer(kd, nr, d.today);
    if (r.status == NewCustomer::NumberTaken) {
        // Another desk took the number since it was checked.
        OKWORDS(d.kit, true);
        ABFRBOX(d.kit, {"Die Kunden-Nummer", nr, "ist schon für", r.owner, "vergeben !!"}, {"OK"});
        return false;
    }
    if (r.status != NewCustomer::Appended) return false;
    // The lock taken while appending is still held in `r`, so savePage is not needed. It is
    // released after the last field has been written.
    writeFields(d, kd, p, read, true);
    if (hasField(kd, "DISP_COLOR")) putNumber(kd, "DISP_COLOR", 1);
    r.lock.release();
    return true;
}

void KDEDEML(Desk& d, bool isNew) { runSimplePage(d, CustomerPage::Mail, isNew); }
void KDEDART(Desk& d, bool isNew) { runSimplePage(d, CustomerPage::Kind, isNew); }
void KDEDLOCK(Desk& d, bool isNew) { runSimplePage(d, CustomerPage::Locks, isNew); }

// Adds two things to the plain entry: users without the payment right are turned away unless the
// variant opens the page to everyone, and a change of an existing customer may lead to a notice to
// accounting.
void KDEDDEB(Desk& d, bool isNew) {
    if (!maskTexts(variantOf(d)).debtorForEveryone && !currentRights(d).kdZahlart) return;
    xbase::Table& kd = customerTable(d);
    if (kd.eof()) return;
    Page p = debtorPage(d, isNew);
    tui::Read read(d.screen(), d.kit.entry);
    if (!enterPage(d, CustomerPage::Debtor, p, read, isNew)) return;
    // The notice compares the saved values with the entered ones; it is sent only once the change
    // is in the record.
    std::string notice;
    // Has to happen before savePage, which overwrites the limit, ZAHLART and SICZAHLART in the
    // record; afterwards old and new could not be told apart.
    if (!isNew) {
        const common::CustomerFields kf(kd);
        DebtorChange c;
        c.kdnr = common::textAt(kd, kf.KDNR);
        c.name1 = common::textAt(kd, kf.NAME1);
        c.name2 = common::textAt(kd, kf.NAME2);
        c.plz = common::textAt(kd, kf.PLZ);
        c.ort = common::textAt(kd, kf.ORT);
        c.oldLimit = kd.num(kf.LIMIT);
        c.oldZahlart = kd.str(kf.SICZAHLART);
        // The new values start out as the old ones, so a field that is not on the page shows no
        // difference.
        c.newLimit = c.oldLimit;
        c.newZahlart = c.oldZahlart;
        for (size_t i = 0; i < p.fields.size(); ++i) {
            if (p.fields[i].field == "LIMIT") c.newLimit = read[i].value().dbl();
            if (p.fields[i].field == "ZAHLART") c.newZahlart = read[i].value().str();
        }
        c.today = d.today;
        c.userFullName = currentRights(d).fullName;
        c.dateFormat = d.profile.dateFormat;
        notice = debtorNoticeText(c);
    }
    // The save stands first in the condition: if the lock fails, nothing is sent, and an empty
    // text means there is nothing to report.
    if (savePage(d, p, read, isNew) && !notice.empty()) EML2FIBU(d, notice);
}

}  // namespace xq::desk
