/*
 * Collects what a list needs and starts the print program with a call describing it. Larger lists
 * travel through files: rows go into a work table, a per-user line table or an order-number file,
 * the file is closed, startPrintHub runs, and the file is removed afterwards. Short lists pass
 * their values in the call itself. The build profile picks texts, table form and print code, and
 * the current customer record supplies name and number, so it must be positioned before a customer
 * list is started.
 */
#include "console/lists/printhub_lists.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "common/fields.h"
#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/printhub_start.h"
#include "console/core/startup.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_rules.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace fs = std::filesystem;

namespace xq::lists {

using desk::Desk;
using xbase::Table;
namespace ho = common::handover;

const settings::Setting kCompanyVatId{"company", "vat_id", "", "the company's VAT id, printed on the order documents"};

// One shared set for the whole program, returned by reference so that it can be filled from
// outside. An entry may be unset; PRAUFTRAG tests for that before it calls the mail.
PrintListHooks& printListHooks() {
    static PrintListHooks h;
    return h;
}

// PRARTUMS and PRAUBEST carry on with the next statement after this call, so they count on ENDE
// not coming back.
void workTableFailed(Desk& d, std::string_view message) {
    desk::NMYALERT(d.kit, message, {"OK ┘"});
    desk::ENDE(d);
}

namespace {

// A field of the current record without leading and trailing blanks (the field resolved by the
// caller, once: a table without it fails when the list starts, naming table and field).
std::string trimmed(const Table& t, int field) { return xq::alltrim(t.str(field)); }

// The current customer's field `name`, trimmed.
std::string customerField(Desk& d, std::string_view name) {
    // Reads whatever record the customer table stands on. The field is looked up by name on each
    // call, so loops resolve their fields once beforehand instead.
    Table& kd = desk::customerTable(d);
    return trimmed(kd, common::FieldResolver(kd)(name));
}

// Puts a table's order and record back at the end of a list.
struct KeepTable {
    // Order and record are taken when the guard is built, so it has to be created before the first
    // setOrder or goTop of a list.
    Table& t;
    int order;
    uint32_t rec;
    explicit KeepTable(Table& table) : t(table), order(table.order()), rec(table.recno()) {}
    ~KeepTable() {
        // The destructor can run while another exception is unwinding; one escaping from here
        // would end the program.
        try {
            // The record is set last, so that the table ends on it whatever changing the order
            // does to the position.
            t.setOrder(order);
            t.goTo(rec);
        } catch (...) {
        }
    }
};

// The wait box of the print-program lists.
struct WaitBox {
    tui::Screen& s;
    int previous;
    // The selected window is noted before the box opens, because the destructor has to select it
    // again after closing the box.
    WaitBox(Desk& d, std::string_view text) : s(d.screen()), previous(s.selected()) {
        s.open(8, 28, 12, 48);
        s.setColour("w+/w");
        s.clear();
        s.frame(tui::FrameStyle::Single);
        s.say(1, 1, text);
    }
    ~WaitBox() {
        s.close();
        s.select(previous);
    }
};

// A user's line table: its legacy name (passed to printhub) and where it lies.
struct LineTableFile {
    std::string legacy;
    fs::path file;
};
// Both names stem from the user code and the suffix: the legacy name goes into the call, the
// mapped path is used to write and remove the file. Two tables in use together need different
// suffixes, as with _HEAD and _AUFB.
LineTableFile userLineTable(Desk& d, std::string_view suffix) {
    LineTableFile f;
    f.legacy = ho::lineTableName(d.userCode, suffix);
    f.file = ho::mapPath(d.paths, d.userCode, f.legacy);
    return f;
}

// Never reports an error: a file that is already gone or cannot be removed must not disturb a list
// that has been handed over.
void removeFile(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// The lines of a text without a leading four-blank indent.
std::string unindent(std::string_view line) {
    // Exactly four blanks are cut, and only once: a line with six keeps two, a line with three
    // stays as it is.
    return line.substr(0, 4) == "    " ? std::string(line.substr(4)) : std::string(line);
}

}  // namespace

std::string turnoverTableSuffix(const Desk& d) { return "_UM" + d.profile.printLists.lineTableTag + ".DBF"; }

// ---- backorder list -----------------------------------------------------------------------------------------

namespace {

// The two "by" texts end in a blank because the article number or group name is appended directly
// to them.
struct BackorderTexts {
    const char* groupTitle;
    const char* articleTitle;
    const char* articleLabel;
    const char* allGroups;
    const char* wait;
    const char* byArticle;
    const char* byGroup;
    const char* all;
};

const BackorderTexts& backorderTexts(const Desk& d) {
    static const BackorderTexts home{" Esc = egal ", " Esc = alle ", " Art.-Nr.", "Alle Warengruppen", " Bitte warten ...",
                                     "Rückstände für Artikel ", "Rückstände für Artikel-Gruppe ",
                                     "Rückstände aller Artikel"};
    static const BackorderTexts exportForm{" Esc = egal ", " Esc = alle ", " Art.-Nr.", "Alle Warengruppen",
                                           " Bitte warten ...", "Export-Rückstände für Artikel ",
                                           "Export-Rückstände für Artikel-Gruppe ", "Export-Rückstände aller Artikel"};
    static const BackorderTexts branch{" Esc = All ", " Esc = all ", " Art.-No.", "All Product Groups", " Please wait ...",
                                       "Backorders of Article ", "Backorders of Product Group ",
                                       "Backorders of all Articles"};
    // Home leaves the switch and reaches the common return, which also serves a value without a
    // case of its own.
    switch (d.profile.printLists.texts) {
        case desk::PrintListProfile::Texts::Home: break;
        case desk::PrintListProfile::Texts::Export: return exportForm;
        case desk::PrintListProfile::Texts::English: return branch;
    }
    return home;
}

// Copies the open lines of `from` that pass the selection into the backorder table (the fields
// the two have in common: the branch builds' table has all fields of the order table).
int copyBackorders(Table& from, Table& to, std::string_view group, std::string_view artnr) {
    // Returns the number of lines added, so that the caller can add up several source tables. Rows
    // are appended, never replaced, and a refused append throws to the caller, which owns the
    // cleanup.
    common::FieldResolver field(from);
    int fFakt = field("FAKT_NR"), fArt = field("ARTNR"), fGrp = field("ARTGRP");
    // the fields the two tables have in common: {backorder table field, order table field}
    std::vector<std::pair<int, int>> shared;
    // Fields are paired by name, not by position; a field of the target that the source lacks is
    // left as the append created it.
    for (int f = 0; f < to.fieldCount(); ++f)
        if (int src = field.optional(to.fieldDef(f).name); src >= 0) shared.push_back({f, src});
    int copied = 0;
    KeepTable keep(from);
    // `from` may be the order table the desk is working on, so the guard above must exist before
    // order and position change here.
    from.setOrder(common::orders::NATURAL);
    for (from.goTop(); !from.eof(); from.skip(1)) {
        // A line with an invoice number is no longer open.
        if (!xq::alltrim(from.raw(fFakt)).empty()) continue;
        // An article outranks the group: once one is given, the group is not tested at all. With
        // both empty every open line passes. The whole value has to match, so "GIT-10" does not
        // select "GIT-100".
        if (!artnr.empty()) {
            if (xq::trim(from.raw(fArt)) != artnr) continue;
        } else if (!group.empty()) {
            if (xq::trim(from.raw(fGrp)) != group) continue;
        }
        if (!to.append()) throw std::runtime_error("append refused");
        for (auto [f, src] : shared) to.put(f, from.value(src));
        to.commit();
        ++copied;
    }
    return copied;
}

}  // namespace

// Builds the table, fills and indexes it, then starts the print. The title follows the same
// precedence as the selection in copyBackorders: article, then group, then all; changing one
// without the other would print a heading that does not fit the rows.
void printBackorders(Desk& d, std::string_view group, std::string_view groupName, std::string_view artnr) {
    const BackorderTexts& tx = backorderTexts(d);
    const desk::PrintListProfile& pl = d.profile.printLists;
    const bool fixedTable = pl.backordersInOrderTable;
    std::string title = !artnr.empty() ? tx.byArticle + std::string(artnr)
                        : !group.empty() ? tx.byGroup + std::string(groupName)
                                         : std::string(tx.all);
    Table& auf = d.session.area("AUF");
    Table& kd = desk::customerTable(d);
    KeepTable keepKd(kd);
    ho::WorkTableName w;
    int copied = 0;
    {
        // The surrounding braces end the wait box before the empty-list message or the print
        // program appears.
        WaitBox wait(d, tx.wait);
        std::string error;
        if (fixedTable) {
            // A fixed name means that the previous list's table is created anew here; the other
            // builds reserve a name for each list.
            w = {d.dataDir / "det_pr.dbf", d.dataDir / "det_pr.ntx"};
        } else {
            // An empty table path signals failure, with the reason in `error`; nothing has been
            // reserved then that would need removing.
            w = ho::reserveWorkTable(d.dataDir, -1, &error);
            if (w.table.empty()) {
                desk::NMYALERT(d.kit, "Die Rückstandstabelle kann nicht angelegt werden;" + error + ";", {"OK"});
                return;
            }
        }
        try {
            // The fixed table takes over the order table's own structure, so copyBackorders finds
            // a partner for each of its fields.
            if (fixedTable) Table::create(w.table, auf.fields(), xbase::MemoKind::Dbt);
            else Table::create(w.table, ho::backorderTable().fields, ho::backorderTable().memo);
            xbase::TableOptions o;
            o.mode = xbase::OpenMode::Exclusive;
            auto t = Table::open(w.table, o);
            copied += copyBackorders(auf, *t, group, artnr);
            // Depot lines go into the same table before it is indexed, so they are sorted among
            // the others and count towards `copied`. Without a depot file the list simply holds
            // the order table's lines.
            if (pl.backordersWithDepot) {
                // The depot orders count as backorders as well.
                fs::path depot = d.dataDir / "au_depot.dbf";
                if (Table::exists(depot)) {
                    xbase::TableOptions ro;
                    ro.readOnly = true;
                    auto dep = Table::open(depot, ro);
                    copied += copyBackorders(*dep, *t, group, artnr);
                }
            }
            // The index is built once, after the last row is in, and sorts by article number.
            t->createIndex(xbase::IndexSpec{w.index, "", fixedTable ? "artnr" : "field->artnr", "", false, false});
            // The table is open exclusively and must be released before another program can read
            // it.
            t->close();
        } catch (const std::exception& e) {
            // The reserved table is dropped when creating, copying or indexing fails, so a
            // half-filled one is never printed; the fixed one keeps its place.
            if (!fixedTable) ho::removeWorkTable(w);
            desk::NMYALERT(d.kit, "Die Rückstandstabelle kann nicht angelegt werden;" + std::string(e.what()) + ";",
                           {"OK"});
            return;
        }
    }
    if (pl.emptyBackordersRefused && copied == 0) {
        ho::removeWorkTable(w);
        desk::NMYALERT(d.kit, "Keine Export-Rückstände für ArtGrp   " + std::string(group) + "  " + std::string(groupName),
                       {"OK"});
        return;
    }
    desk::startPrintHub(d, ho::backorders(d.profile.printCode, w.tableName(), w.indexName(), title));
    // The branch builds keep their fixed-name table for the next list.
    if (!fixedTable) ho::removeWorkTable(w);
}

// Asks for a group, then for an article, and prints in any case: Esc in either window only leaves
// that choice open. An article typed in the second window overrides the group chosen in the first.
void PRARTBO(Desk& d) {
    const BackorderTexts& tx = backorderTexts(d);
    tui::Screen& s = d.screen();
    std::vector<std::string> items, groups, names;
    if (Table* ag = d.session.find("AG")) {
        KeepTable keep(*ag);
        common::FieldResolver field(*ag);
        const int fGroup = field("ARTGRP"), fName = field("NAME");
        ag->setOrder(common::orders::AG_GROUP);
        for (ag->goTop(); !ag->eof(); ag->skip(1)) {
            groups.push_back(trimmed(*ag, fGroup));
            names.push_back(trimmed(*ag, fName));
            // The three vectors grow together, so that a position in the displayed list also finds
            // the group and its name.
            items.push_back(groups.back() + (d.profile.printLists.texts == desk::PrintListProfile::Texts::Export ? " " : "-") + names.back());
        }
    }
    std::string group, groupName = tx.allGroups, artnr;
    {
        desk::MWinArgs a;
        a.height = 12;
        a.width = 24;
        a.title = tx.groupTitle;
        a.colour = "N/W,W+/N";
        a.frame = true;
        desk::MWIN(d.kit, a);
        // The choice counts from 1 and 0 means none: 3 selects groups[2]. An empty list is not
        // offered at all, which then prints all groups.
        int chosen = items.empty() ? 0 : tui::chooseFromList(s, 1, 0, s.maxRow(), s.maxCol(), items);
        s.close();
        if (chosen > 0) {
            group = groups[size_t(chosen - 1)];
            groupName = names[size_t(chosen - 1)];
        }
    }
    {
        desk::MWinArgs a;
        a.height = 2;
        a.width = 34;
        a.title = tx.articleTitle;
        a.colour = "W+/B,N/W,,,W+/B";
        a.frame = true;
        desk::MWIN(d.kit, a);
        tui::Read r(s, d.kit.entry);
        s.say(1, 1, tx.articleLabel);
        // The "@!" picture turns the input into capitals, which matters because copyBackorders
        // compares exactly.
        r.add(1, 11, xq::Value(std::string(20, ' ')), "@!");
        r.run();
        s.close();
        // A field left blank trims to an empty string and so has the same effect as Esc: the group
        // choice decides.
        if (!r.escaped()) artnr = xq::alltrim(r[0].value().str());
    }
    printBackorders(d, group, groupName, artnr);
}

void ATBOSUMMLIST(Desk& d) { desk::startPrintHub(d, ho::backorderTotals(d.profile.printCode)); }

// ---- line tables ----------------------------------------------------------------------------------------------

void PRARTUMS(Desk& d, std::string_view groupName, const std::vector<std::string>& lines, std::string_view currency,
              std::string_view year) {
    // The heading is three rows in either language plus the ruler below, so the caller's rows
    // start at the fifth. Only the home form shows the year.
    std::string name = customerField(d, "NAME1");
    std::vector<std::string> all;
    using Texts = desk::PrintListProfile::Texts;
    if (d.profile.printLists.texts == Texts::English) {
        all = {"Turnover of " + name + " in " + std::string(groupName), "Sales via  " + std::string(currency),
               "Article                 Qty.    Turnover    recently   Inv. No."};
    } else {
        all = {"Umsätze von " + name + " in " + std::string(groupName),
               d.profile.printLists.texts == Texts::Export
                   ? "Verkäufe für " + std::string(currency)
                   : "Verkäufe ( in " + std::string(currency) + " ) für " + std::string(year),
               "Artikel                 Anz.    Umsatz       zuletzt   BelegNr."};
    }
    all.push_back("─────────────────────┬───────┬────────────┬──────────┬─────────");
    // The rows are taken as they come; the caller has to space them to the columns of the heading
    // and ruler.
    all.insert(all.end(), lines.begin(), lines.end());
    LineTableFile f = userLineTable(d, turnoverTableSuffix(d));
    if (!ho::writeLineTable(f.file, all)) workTableFailed(d, "KdArtUms_Tmp  -  NetError");
    desk::startPrintHub(d, ho::lineTable(d.profile.printCode, f.legacy, 4));
    removeFile(f.file);
}

bool PRAUBEST(Desk& d, std::string_view headText, const std::vector<std::string>& lines) {
    return PRAUBEST(d, ho::splitLines(headText), lines);
}

// Writes heading and lines as two tables, because the print program takes them separately. The
// result tells whether the print program ran; the tables are removed either way.
bool PRAUBEST(Desk& d, const std::vector<std::string>& headLines, const std::vector<std::string>& lines) {
    LineTableFile head = userLineTable(d, "_HEAD.DBF"), body = userLineTable(d, "_AUFB.DBF");
    std::vector<std::string> headRows;
    for (const std::string& l : headLines) headRows.push_back(unindent(l));
    if (!ho::writeLineTable(head.file, headRows)) workTableFailed(d, "AuftragBest  -  NetError");
    std::vector<std::string> bodyRows;
    for (const std::string& l : lines) bodyRows.push_back(unindent(l));
    if (!ho::writeLineTable(body.file, bodyRows)) {
        // The heading table is already written at this point, and the cleanup at the end is not
        // reached once workTableFailed ends the program.
        removeFile(head.file);
        workTableFailed(d, "AuftragBest  -  NetError");
    }
    // The body comes before the heading in this call, the reverse of the order in which they are
    // written.
    bool ran = desk::startPrintHub(d, ho::preparedConfirmation(d.profile.printCode, body.legacy, head.legacy));
    removeFile(head.file);
    removeFile(body.file);
    return ran;
}

// ---- order documents ------------------------------------------------------------------------------------------

size_t writeOrderNumbers(Desk& d, std::string_view kdnr, const std::vector<std::string>& orderNumbers) {
    // Returns the length that belongs in the print call, or 0 after a message was shown; callers
    // then stop without a message of their own.
    std::string error;
    // The customer number becomes part of a file name: letters and digits only.
    bool plain = !kdnr.empty() && std::all_of(kdnr.begin(), kdnr.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) && static_cast<unsigned char>(ch) < 0x80;
    });
    if (!plain) {
        desk::NMYALERT(d.kit, "Die Auftragsnummern können nicht übergeben werden:;ungültige Kundennummer '" +
                                  std::string(kdnr) + "';",
                       {"OK"});
        return 0;
    }
    size_t length = ho::writeOrderNumberFile(d.paths, d.userCode, kdnr, orderNumbers, &error);
    if (length == 0) desk::NMYALERT(d.kit, "Die Auftragsnummern können nicht übergeben werden:;" + error + ";", {"OK"});
    return length;
}

void PRAUFTRAG(Desk& d, const std::vector<std::string>& orderNumbers, int kind, bool depot) {
    Table& kd = desk::customerTable(d);
    // The order table need not be open, hence the optional; when it is, every way out of the
    // function puts it back.
    std::optional<KeepTable> keepAuf;
    if (Table* auf = d.session.find("AUF")) keepAuf.emplace(*auf);
    // Only kind 1 offers the mail, and only for a customer with an address; all others go straight
    // to the printer.
    if (kind == 1 && customers::LKDHASEMAIL(kd)) {
        int answer = desk::ABFRBOX(d.kit, {"Auftragsliste per Email verschicken", "oder auf Drucker ausgeben?"},
                                   {"Email", "Drucker", "Abbruch"});
        // "Abbruch" is answer 3, so it ends here together with any other answer that is neither
        // mail nor printer.
        if (answer != 1 && answer != 2) return;
        if (answer == 1) {
            auto& h = printListHooks();
            h.MAILAUF2KD ? h.MAILAUF2KD(d, orderNumbers, depot) : desk::notAvailable(d);
            return;
        }
    }
    std::string kdnr = customerField(d, "KDNR");
    // The file has to exist before the print program starts, and the returned length goes into the
    // call with it.
    size_t length = writeOrderNumbers(d, kdnr, orderNumbers);
    if (length == 0) return;
    desk::startPrintHub(d, ho::orderDocumentsHome(d.profile.printCode, kdnr, length, kind, depot,
                                                  d.settings.str(kCompanyVatId)));
    // printhub removes the file when it has read it; one it never read stays no longer either.
    removeFile(ho::mapPath(d.paths, d.userCode, ho::orderNumberFile(kdnr)));
}

void PRAUFLIST(Desk& d, const std::vector<std::string>& orderNumbers, bool depot) {
    // The order numbers are part of the call itself here, so no file has to be written or removed.
    std::string kdnr = customerField(d, "KDNR");
    desk::startPrintHub(d, ho::orderOverview(d.profile.printCode, kdnr, orderNumbers, depot));
}

// ---- lists without preparation ----------------------------------------------------------------------------------

void PRAUSCHECK(Desk& d) { desk::startPrintHub(d, ho::shipmentCheck(d.profile.printCode)); }
void PRWARAUSLIST(Desk& d) { desk::startPrintHub(d, ho::dispatchList(d.profile.printCode)); }

void PRKDKOND(Desk& d) {
    desk::startPrintHub(d, ho::exportConditions(d.profile.printCode, customerField(d, "KDNR")));
}

void PRLAGERLIST(Desk& d, std::string_view from, std::string_view to) {
    // A blank start means the whole stock, and `to` is then ignored.
    if (xq::alltrim(from).empty()) desk::startPrintHub(d, ho::stockListUs(true));
    else desk::startPrintHub(d, ho::stockRangeUs(true, from, to));
}

// The right to see stock values is passed on in the call rather than decided here. A blank group
// becomes "000".
void PRLAGERWERTE(Desk& d, double value, std::string_view group, std::string_view groupName) {
    bool right = desk::currentRights(d).prLagwert;
    ho::Call c = ho::groupValuesUs(true, 0, xq::alltrim(group).empty() ? std::string_view("000") : group, groupName,
                                   right);
    // The call is built with 0 and its second argument replaced by the value with two decimals and
    // no padding, so 1234.5 goes out as "1234.50". This depends on groupValuesUs keeping the value
    // at index 1.
    c.args[1] = xq::alltrim(xq::str(value, 10, 2));
    desk::startPrintHub(d, c);
}

}  // namespace xq::lists
