/*
 * Answers from the production plan whether an order line is still being built, and collects and
 * stores complaints about defective goods. The plan half opens the plan through openPlan for each
 * request. planState then finds an order line by origin code and order number and leaves the table
 * on that record, from which LOOKATPROD walks on. The complaint half runs in two steps that share
 * one static slot: AGETREKLAMAT fills it from the dialog and the KD and ART areas, and PUTREKL2DBF
 * later empties it into the table. Neither step does the other's work, so a complaint that was
 * asked for is not stored until the second call.
 */
#include "console/orders/production.h"

#include <algorithm>

#include "common/desk_fields.h"
#include "common/netlock.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/core/datasets.h"
#include "console/core/kit_box.h"
#include "console/core/kit_browse.h"
#include "console/core/kit_menu.h"
#include "console/customers/customer_desk.h"
#include "console/orders/goods_issue.h"
#include "console/orders/production_release.h"
#include "platform/settings/pathmap.h"
#include "platform/textui/browse_table.h"
#include "platform/textui/colour.h"
#include "console/orders/screen_helpers.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"

namespace xq::orders {

namespace fs = std::filesystem;
namespace key = tui::key;
using desk::Desk;

namespace {

// A text of the current record; "" at the end of the table (no customer or article chosen).
std::string text(const xbase::Table& t, int f) { return t.eof() ? std::string() : t.str(f); }


bool english(const Desk& d) { return desk::englishTexts(d); }

void say(Desk& d, const std::string& msg) { desk::message(d, msg); }

std::string unreadablePlan(const Desk& d, const std::string& why) {
    return english(d) ? "The production plan cannot be read:;" + why + ";Instruments count as planned.;"
                      : "Der Produktionsplan ist nicht lesbar:;" + why + ";Instrumente gelten als eingeplant.;";
}

// Each label is 21 characters: a two-digit number, a space and 18 characters of text, which is the
// part a complaint stores. Both language lists must stay in the same order, because the stored
// code comes from the index and not from the printed number: "99 sonstiger Defekt" is at index 13
// and is stored as "14".
const char* const kGermanDefects[] = {
    " 1 Reißverschluß     ", " 2 Innen Naht        ", " 3 Außen Naht        ", " 4 Gurt defekt       ",
    " 5 Gurtbefestigung   ", " 6 Karabinerhaken    ", " 7 Rost / Korrosion  ", " 8 gebrochen/verbogen",
    " 9 taube Saiten      ", "10 Schloss defekt    ", "11 Scharnier defekt  ", "12 Holz defekt       ",
    "13 Elektr. Defekt    ", "99 sonstiger Defekt  "};
const char* const kEnglishDefects[] = {
    " 1 ZIP               ", " 2 Inner Sewing      ", " 3 Outer Sewing      ", " 4 Belt damaged      ",
    " 5 Beltfastening     ", " 6 Hook              ", " 7 Corrosion         ", " 8 broken            ",
    " 9 Deaf Strings      ", "10 defective Lock    ", "11 defective Joints  ", "12 Wood Damage       ",
    "13 Elektr. Defect    ", "99 other Defect      "};

// The value of a complaint field in the order it is stored.
enum class Kind { Date, Text, Number };
// Indexed by field position and parallel to the writes in appendComplaint: 0 is the date, 1 to 7
// are text, 8 and 9 are the part count and landed price, 10 to 14 are text. A change to the record
// layout has to be made in both places.
const Kind kComplaintKinds[15] = {Kind::Date, Kind::Text, Kind::Text, Kind::Text,   Kind::Text,
                                  Kind::Text, Kind::Text, Kind::Text, Kind::Number, Kind::Number,
                                  Kind::Text, Kind::Text, Kind::Text, Kind::Text,   Kind::Text};

// Numbers may be in an N or an F field; dates and texts accept one field type each.
bool fits(char type, Kind k) {
    switch (k) {
        case Kind::Date: return type == 'D';
        case Kind::Number: return type == 'N' || type == 'F';
        case Kind::Text: return type == 'C';
    }
    return false;
}

}  // namespace

// An unknown program and a build with an empty order origin both give nullopt, so callers need one
// test for "no production status". The depot code can still be empty in a result that has a value,
// and callers asking for depot lines must check it themselves.
std::optional<OriginCodes> originCodes(std::string_view program) {
    const desk::BuildProfile* p = desk::buildProfile(program);
    if (!p || p->orders.productionOrderOrigin.empty()) return std::nullopt;
    return OriginCodes{p->orders.productionOrderOrigin, p->orders.productionDepotOrigin};
}

// Turns every standard exception from opening into nullopt, so that each caller chooses what an
// unreadable plan means for it. `why` is written on failure alone and may be null.
std::optional<common::ProductionPlan> openPlan(const Desk& d, std::string* why, std::string_view order) {
    try {
        return common::openProductionPlan(productionFolder(d), order);
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return std::nullopt;
    }
}

// The key is the origin followed by the number padded to five characters: origin "01" and number
// "123" seek "01123  ". On success the table stays on the record found, with bo_no controlling,
// and LOOKATPROD depends on both.
PlanState planState(common::ProductionPlan& plan, std::string_view origin, std::string_view aufNr) {
    PlanState s;
    xbase::Table& t = *plan.table;
    const common::PlanFields& f = plan.fields;
    t.setOrder(std::string_view("bo_no"));
    std::string nr = xq::alltrim(aufNr);
    t.seek(Value(std::string(origin) + xq::padr(nr, 5)), false);
    // The fields are compared again after the seek, so a record counts only when origin and
    // trimmed number both match.
    if (t.eof() || t.str(f.BO_POINTER) != origin || xq::alltrim(t.str(f.KD_ORD_NO)) != nr) return s;
    s.planned = true;
    s.finished = !t.date(f.EINBUCH).empty();
    return s;
}

// A build without origin codes, or without a code for this kind of line, returns false before the
// plan is opened and shows no message. An unreadable plan returns true after telling the user, so
// the line stays protected while its state is unknown.
bool LISINPROD(Desk& d, std::string_view aufNr, bool depot) {
    auto codes = originCodes(d.profile.program);
    if (!codes) return false;
    std::string origin = depot ? codes->depot : codes->order;
    if (origin.empty()) return false;
    std::string why;
    auto plan = openPlan(d, &why);
    if (!plan) {
        say(d, unreadablePlan(d, why));
        return true;
    }
    PlanState s = planState(*plan, origin, aufNr);
    return s.planned && !s.finished;
}

void LOOKATPROD(Desk& d, std::string_view aufNr, bool depot) {
    auto codes = originCodes(d.profile.program);
    if (!codes) return;
    std::string origin = depot ? codes->depot : codes->order;
    std::string why;
    auto plan = openPlan(d, &why);
    if (!plan) {
        say(d, unreadablePlan(d, why));
        return;
    }
    std::string nr = xq::alltrim(aufNr);
    // An empty origin is treated like a line without plan records. Otherwise this call also
    // positions the table for the loop below.
    if (origin.empty() || !planState(*plan, origin, nr).planned) {
        // The plan is closed before the message, so the table is not held open while the user
        // reads it.
        plan.reset();
        say(d, "Es gibt keinen Produktionsauftrag für diese Order!; ; ");
        return;
    }
    // Four-digit years make each date ten characters wide, which with a space on either side fills
    // the twelve dashes between the two crossings of the header line.
    DateFormat longDates{"dd.mm.yyyy", d.profile.dateFormat.epoch};
    xbase::Table& p = *plan->table;
    const common::PlanFields& f = plan->fields;
    // Read before the loop, which moves off the first record and may end at the end of the table.
    std::string instrument = xq::trim(p.str(f.ARTNR));
    std::vector<std::string> rows;
    for (; !p.eof() && p.str(f.BO_POINTER) == origin && xq::alltrim(p.str(f.KD_ORD_NO)) == nr; p.skip(1))
        rows.push_back(" 1 │ " + dtoc(p.date(f.PRODDATE), longDates) + " │ " + dtoc(p.date(f.EINBUCH), longDates));
    // The rows are plain strings by now, so the table can be closed before the window waits for a
    // key.
    plan.reset();
    tui::Screen& s = d.screen();
    int previous = s.selected();
    int height = rows.size() > 16 ? 22 : 15;
    desk::MWIN(d.kit, {std::nullopt, std::nullopt, height, 40, "Status of Order# " + nr, std::string("n/w,w+/n,,,n/w*"),
                       true, std::nullopt});
    s.say(1, 0, xq::padc(instrument, 40));
    s.say(3, 1, "Anz  Prod.-Date     Einbuch");
    s.say(4, 1, std::string("───┼────────────┼───────────"));
    // Rows start at window row 5, and those that would fall below the last row are left out, since
    // this window does not scroll.
    for (size_t i = 0; i < rows.size() && int(i) + 5 <= s.maxRow(); ++i) s.say(5 + int(i), 1, rows[i]);
    s.inkey(0);
    s.close();
    s.select(previous);
}

void KDAUPRODBROW(Desk& d) {
    xbase::Table& kd = d.session.area("KD");
    const common::CustomerFields kf(kd);
    std::string kdnr = xq::alltrim(text(kd, kf.KDNR));
    std::string name = xq::trim(text(kd, kf.NAME1));
    std::string why;
    // The plan is opened in customer number order because the scope set below is a range of that
    // key.
    auto plan = openPlan(d, &why, "kdnr");
    if (!plan) {
        say(d, unreadablePlan(d, why));
        return;
    }
    bool eng = english(d);
    bool backItem = d.profile.orders.productionEnglishBack;
    xbase::Table& p = *plan->table;
    const common::PlanFields f = plan->fields;
    // The same value as lower and upper bound limits the table to one customer. It is padded to
    // six characters to match the key, so "123" becomes "123   ".
    p.setScope(Value(xq::padr(kdnr, 6)), Value(xq::padr(kdnr, 6)));
    // The export build lists only instruments still in production.
    if (d.profile.orders.productionOnlyUnfinished)
        p.setFilter([f](const xbase::Table& t) { return t.date(f.EINBUCH).empty(); });
    // Comes after scope and filter, so that it lands on the first record passing both; the end of
    // the table then means there is nothing to list.
    p.goTop();
    if (p.eof()) {
        // an empty browse would look as if the key had done nothing
        plan.reset();
        say(d, eng ? "There are no Production Orders for " + name + " !; ; "
                   : "Für " + name + " gibt es keine Produktionsaufträge!; ; ");
        return;
    }

    tui::Screen& s = d.screen();
    int previous = s.selected();
    std::string title = (eng ? "Production Orders for " : "Produktionsaufträge for ") + name;
    int win = desk::MWIN(d.kit, {2, 0, s.rows() - 3, 80, title, std::string("n/W, w+/n,,,n/W"), false, std::nullopt});
    tui::Browse browse(s, 1, 0, s.maxRow(), s.maxCol(), tui::tableSource(p, [&p](long n) { return common::SKIPPER(p, n); }));
    browse.setColours("n/w,w+/n");
    browse.setHeadSep("─┬─");
    browse.setColSep(" │ ");
    const DateFormat& df = d.profile.dateFormat;
    auto column = [&](const char* heading, int width, std::function<std::string()> block) {
        tui::BrowseColumn c;
        c.heading = heading;
        c.width = width;
        // `block` is captured by value because it is a parameter of this helper and is called
        // later, when the browse draws. At the end of the table the cell is filled with blanks of
        // the column's width, so no field is read there.
        c.block = [&p, width, block] { return p.eof() ? std::string(size_t(width), ' ') : xq::padr(block(), size_t(width)); };
        browse.addColumn(c);
    };
    column("Instrument", 20, [&] { return p.str(f.ARTNR); });
    column(eng ? "Order" : "Auftrag", 7, [&] { return p.str(f.KD_ORD_NO); });
    column(eng ? "Delivery" : "Lf.Termin", 10, [&] { return dtoc(p.date(f.DELIV_DATE), df); });
    column(eng ? "Production" : "Produktion", 10, [&] { return dtoc(p.date(f.PRODDATE), df); });
    rec::endTones(browse, s);
    // The hot key is the first letter of the menu word, and the item text holds the rest: "z" and
    // "urück", or "b" and "ack". Subtracting 32 in the loop gives the capital letter, so both
    // cases leave the browse.
    char hot = backItem ? 'b' : 'z';
    std::vector<desk::MenItem> items = {{0, 2, backItem ? "ack" : "urück"}};
    std::vector<std::string> helps = {backItem ? "back to order screen" : "zurück zum Auftrags-Hauptbildschirm"};
    for (;;) {
        desk::SHOWMEN(d.kit, std::string(1, hot), items, helps, 1);
        // Selected again on each pass after the menu is shown, so that the browse is drawn and the
        // key is read in its own window.
        s.select(win);
        desk::FORCESTABLE(browse);
        int k = s.inkey(0);
        if (k == key::kEsc || k == key::kEnter) break;
        char32_t c = key::toChar(k);
        if (c == char32_t(hot) || c == char32_t(hot - 32)) break;
        // Keys that do not move vertically are ignored; the four columns need no sideways
        // movement.
        if (desk::LVERTICALKEY(k)) browse.applyKey(k);
    }
    s.select(win);
    s.close();
    s.select(previous);
}

// ---- complaints ---------------------------------------------------------------------------------------------

std::vector<DefectEntry> defectList(const Desk& d) {
    std::vector<DefectEntry> out;
    bool eng = english(d);
    const bool withoutBelt = d.profile.orders.defectsWithoutBelt;
    for (int i = 0; i < 14; ++i) {
        // The list without " 4 Gurt defekt" keeps the home codes of the later entries.
        if (withoutBelt && i == 3) continue;
        // The code comes from `i` and not from the position in `out`. In the list without the belt
        // entry, " 5 Gurtbefestigung" is the fourth line shown but keeps "05".
        out.push_back({eng ? kEnglishDefects[i] : kGermanDefects[i], xq::strZero(i + 1, 2)});
    }
    return out;
}

bool asksInformationLines(const Desk& d) { return d.profile.orders.complaintInformationLines; }

// One slot for the whole program and not one per desk. A second AGETREKLAMAT that is completed
// replaces a complaint not yet stored.
std::optional<Complaint>& preparedComplaint() {
    static std::optional<Complaint> prepared;
    return prepared;
}

// Runs the dialog and writes nothing to the tables. When the user leaves it, the slot is not
// touched, so a complaint prepared earlier stays there. ART may be absent from the session; the
// article fields then keep their defaults.
std::optional<int> AGETREKLAMAT(Desk& d) {
    xbase::Table& kd = d.session.area("KD");
    const common::CustomerFields kf(kd);
    xbase::Table* art = d.session.find("ART");
    std::optional<common::ArticleFields> af;
    if (art) af.emplace(*art);
    bool eng = english(d);
    auto list = defectList(d);
    std::vector<std::string> labels;
    for (const auto& e : list) labels.push_back(e.label + "      ");
    tui::Screen& s = d.screen();
    int previous = s.selected();
    int height = int(list.size()) + 6;
    desk::MWIN(d.kit, {std::nullopt, std::nullopt, height, 40, std::string(eng ? "Please Describe Defect" : "Bitte Defekt beschreiben"),
                       std::string("n/w,w+/n,,,n/w*"), true, std::nullopt});
    tui::ChooserOptions o;
    int chosen = tui::chooseFromList(s, 1, 2, int(list.size()), 30, labels, o);
    // Esc takes the last entry, the unspecified defect.
    if (chosen == 0) chosen = int(list.size());
    const DefectEntry& entry = list[size_t(chosen - 1)];
    labels[size_t(chosen - 1)] = entry.label + " <====";
    for (size_t i = 0; i < labels.size(); ++i) s.say(1 + int(i), 2, labels[i]);
    int row = int(list.size()) + 2;
    tui::Read read(s, d.kit.entry);
    s.say(row, 2, eng ? "Qty. def. Parts " : "Anz. def. Teile ");
    tui::Get& parts = read.add(row, 19, Value(0.0, 3, 0), "999");
    // Zero is refused because the count becomes the quantity of the line being entered.
    parts.valid = [](tui::Read&, tui::Get& g) { return g.current().dbl() > 0; };
    std::vector<tui::Get*> info;
    // Compares stored codes and not printed numbers: "14" is the entry labelled 99. These two, the
    // electrical and the unspecified defect, get the extra lines.
    bool withInfo = asksInformationLines(d) && (entry.code == "13" || entry.code == "14");
    if (withInfo) {
        // The first window has no room for three more lines, so it is replaced by a taller and
        // wider one and its contents are drawn again. `row` is unchanged, so the quantity field
        // already added still fits: with 14 entries it is on row 16 and the extra lines are on 17
        // to 19.
        s.close();
        desk::MWIN(d.kit, {std::nullopt, std::nullopt, height + 3, 54,
                           std::string("Bitte Defekt beschreiben"), std::string("n/w,w+/n,,,n/w*"), true, std::nullopt});
        for (size_t i = 0; i < labels.size(); ++i) s.say(1 + int(i), 2, labels[i]);
        s.say(row, 2, "Anz. def. Teile ");
        for (int i = 0; i < 3; ++i) info.push_back(&read.add(row + 1 + i, 2, Value(std::string(48, ' '))));
    }
    read.run();
    bool escaped = read.escaped();
    s.close();
    s.select(previous);
    // The count is tested again because the field starts at 0, and nothing may be prepared with
    // that value.
    if (escaped || parts.value().dbl() <= 0) return std::nullopt;

    Complaint c;
    c.date = d.today;
    c.kdnr = xq::alltrim(text(kd, kf.KDNR));
    c.name1 = text(kd, kf.NAME1);
    c.ort = text(kd, kf.ORT);
    c.code = entry.code;
    c.text = xq::right(entry.label, 18);
    c.user = d.userCode;
    if (art) {
        c.artnr = text(*art, af->ARTCODE);
        c.landedEur = art->eof() ? 0 : art->num(af->LANDED_EUR);
        c.artgrp = text(*art, af->ARTGRP);
        c.lieferant = text(*art, af->LIEFERANT);
    }
    c.parts = int(parts.value().dbl());
    // In a build with information lines, all three exist even when they were not asked for, as
    // with code "01". A non-empty `info` is what makes appendComplaint expect 15 fields instead of
    // 12.
    if (asksInformationLines(d)) {
        c.info.assign(3, std::string());
        for (size_t i = 0; i < info.size(); ++i) c.info[i] = info[i]->value().str();
    }
    preparedComplaint() = c;
    return c.parts;
}

fs::path complaintTable(const Desk& d) {
    return common::tableFile({d.dataDir, &d.paths}, d.profile.catalogue.table("reklamat"));
}

std::string appendComplaint(const fs::path& file, const Complaint& c, common::LockUi& ui) {
    common::Located at = common::entryAt("reklamat", file);
    return appendComplaint(at.where, at.def, c, ui);
}

// Every check of the table comes before the record is added, so a table with another layout does
// not gain a blank record. A failure to open and a wrong layout are returned as messages and not
// thrown.
std::string appendComplaint(const common::Place& where, const common::TableDef& def, const Complaint& c,
                            common::LockUi& ui) {
    const std::string notStored = "Die Reklamation wurde nicht gespeichert.;";
    std::unique_ptr<xbase::Table> t;
    try {
        t = common::openOwnTable(where, def);
    } catch (const std::exception& e) {
        return "Die Reklamationsdatei ist nicht zugänglich:;" + std::string(e.what()) + ";" + notStored;
    }
    // A table with more fields than needed is accepted; the extra ones are neither checked nor
    // written.
    size_t n = c.info.empty() ? 12 : 15;
    if (size_t(t->fieldCount()) < n) return "Die Reklamationsdatei hat zu wenige Felder !;" + notStored;
    for (size_t i = 0; i < n; ++i)
        if (!fits(t->fieldDef(int(i)).type, kComplaintKinds[i]))
            return "Die Reklamationsdatei hat nicht den erwarteten Aufbau (Feld " + std::to_string(i + 1) + ") !;" +
                   notStored;
    if (!common::NETADDREC(*t, ui)) return notStored;
    // Texts are cut to the length of the field they go into, so a long name is shortened instead
    // of exceeding it.
    auto put = [&](int i, const std::string& v) { t->putStr(i, xq::utf8Left(v, size_t(t->fieldDef(i).length))); };
    t->putDate(0, c.date);
    put(1, c.kdnr);
    put(2, c.name1);
    put(3, c.ort);
    put(4, c.code);
    put(5, c.text);
    put(6, c.user);
    put(7, c.artnr);
    try {
        t->putNum(8, c.parts);
        t->putNum(9, c.landedEur);
    } catch (const std::exception&) {
        // A value wider than the table's field stays 0 rather than losing the complaint.
    }
    put(10, c.artgrp);
    put(11, c.lieferant);
    for (size_t i = 0; i < c.info.size() && i < 3; ++i) put(12 + int(i), c.info[i]);
    // Committed while the record is still locked, so that other stations cannot lock it before its
    // values are written.
    t->commit();
    t->unlock();
    return {};
}

void PUTREKL2DBF(Desk& d) {
    auto& prepared = preparedComplaint();
    if (!prepared) return;
    // The slot is emptied before the write, so a complaint that could not be stored is reported
    // once and not written by a later call for another line.
    Complaint c = *prepared;
    prepared.reset();
    std::string msg = appendComplaint({d.dataDir, &d.paths}, d.profile.catalogue.table("reklamat"), c, common::lockUi());
    if (!msg.empty()) say(d, msg);
}

}  // namespace xq::orders
