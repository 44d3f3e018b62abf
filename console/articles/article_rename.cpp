/*
 * Replaces one article code by another, or sets an article's group, in fixed lists of tables
 * spread over several data sets. An entry of a list is resolved to a folder and a catalogue
 * definition, opened through an Opened guard and worked through record by record under a record
 * lock. A table that fails ends up as a label in the skipped list while the run goes on, and
 * nothing is rolled back across tables. The table reference belongs to the guard, whose destructor
 * closes or restores it, so it must not be used after the guard has gone.
 */
#include "console/articles/article_rename.h"

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/articles/article_checks.h"
#include "console/core/buildprofile.h"
#include "console/core/datasets.h"
#include "console/core/kit_box.h"
#include "platform/settings/pathmap.h"
#include "platform/values/text.h"

namespace xq::articles {

namespace fs = std::filesystem;
using common::fieldText;

namespace {

struct Branch {
    const char* set;
    const char* name;
};
// The row order decides the order in which the branch tables are renamed and reported. A row here
// adds four tables to the rename; groupChangeTables keeps its own list of the same sets, so a new
// branch has to be entered in both places.
const Branch kBranches[] = {{"UK", "XQ-England"}, {"CZ", "XQ-Tschechien"}, {"PL", "XQ-Polen"}, {"BN", "XQ-BeNeLux"}};

// The build and folder of a data set of the rename.
struct Where {
    std::string program;
    fs::path folder;
};
// "prod" is handled before the lookup in the data set list: it takes its table definitions from
// the deskhome catalogue but its files from the production folder.
Where whereOf(desk::Desk& d, const std::string& set) {
    if (set == "prod") return {"deskhome", productionFolder(d)};
    const desk::DataSetRef& ref = desk::dataSet(set);
    return {ref.program, desk::dataSetFolder(d, ref)};
}

// Picks the first index whose whole key is the field, ignoring case and outer blanks: "artnr" fits
// ARTNR, a key joined from two fields does not. An index with a condition is passed over because
// it may leave records out, which a rename by seeking would then miss. An empty result makes the
// callers read the table through.
std::string orderOn(const common::TableDef& def, const std::string& field) {
    for (const auto& i : def.indexes)
        if (xq::lower(xq::alltrim(i.key)) == xq::lower(field) && i.condition.empty()) return i.name;
    return {};
}

// Compares the files rather than the spelling of the paths. With the error code a failed
// comparison counts as "different" instead of throwing.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// A table of the rename, opened for writing with every index, or the session's own area when the
// desk has the same file open (its order and record are put back).
class Opened {
public:
    // A file that does not exist leaves t_ null, so callers must ask missing() before table().
    Opened(desk::Desk& d, const RenameTable& rt) : d_(d) {
        Where w = whereOf(d, rt.set);
        const common::TableDef& def = common::catalogueOf(w.program).table(rt.table);
        common::Place place{w.folder, &d.paths};
        fs::path file = common::tableFile(place, def);
        if (!fs::exists(file)) {
            missing_ = true;
            return;
        }
        order_ = rt.order.empty() ? orderOn(def, rt.field) : rt.order;
        // The path decides, not the alias: AUF may hold the home order table while the entry means
        // a branch's file of the same name.
        for (const char* alias : {"AUF", "POVJ", "PVV", "BS", "CAD"}) {
            xbase::Table* t = d.session.find(alias);
            if (t && sameFile(t->path(), file)) {
                t_ = t;
                keepOrder_ = t->order();
                keepRec_ = t->recno();
                own_ = false;
                return;
            }
        }
        common::OpenOptions o;
        // The destructor closes by this fixed name, so two guards that own their table must not
        // live side by side.
        o.alias = "REN_T";
        t_ = &common::openTable(d.session, place, def, o);
    }
    // Errors are swallowed because a destructor that throws, perhaps while another exception is
    // under way, would end the program.
    ~Opened() {
        if (!t_) return;
        try {
            if (own_) d_.session.close("REN_T");
            else {
                t_->setOrder(keepOrder_);
                t_->goTo(keepRec_);
            }
        } catch (...) {
        }
    }
    bool missing() const { return missing_; }
    xbase::Table& table() { return *t_; }
    const std::string& order() const { return order_; }

private:
    desk::Desk& d_;
    xbase::Table* t_ = nullptr;
    bool own_ = true, missing_ = false;
    int keepOrder_ = 0;
    uint32_t keepRec_ = 0;
    std::string order_;
};

// Renames every record of `field` = old in `t`: by seeking the old code again after each change
// when there is an order on the field, else by reading the table through. -1 when the user gave
// up waiting for a lock.
long renameIn(xbase::Table& t, const std::string& order, const std::string& field, std::string_view oldCode,
              std::string_view newCode, common::LockUi& ui, const std::function<void(long)>& tick) {
    const int f = common::FieldResolver(t)(field);
    // Padding to the field width makes the comparison exact: in a field of 20 characters "A"
    // becomes A and 19 blanks, which does not match "AB".
    std::string key = xq::padr(xq::trim(oldCode), size_t(t.fieldDef(f).length));
    long count = 0;
    // False means solely that the wait for the lock was given up. A record that no longer holds
    // the old code once locked gives true but is not counted. The lock is released before the
    // progress is drawn.
    auto change = [&]() -> bool {
        if (!common::waitRecordLock(t, ui)) return false;
        // The lock read the record again: another desk may have changed it meanwhile.
        if (t.str(f) == key) {
            t.putStr(f, xq::trim(newCode));
            ++count;
        }
        t.unlock();
        if (tick) tick(count);
        return true;
    };
    // Writing the field moves the record within this very order, so a skip from its new place
    // could miss lines. Seeking the old code afresh avoids that: with A, A and AB and the old code
    // A, two seeks hit, the third fails and AB is untouched.
    if (!order.empty() && t.setOrder(std::string_view(order))) {
        uint32_t refused = 0;
        for (;;) {
            t.goTop();
            if (!t.seek(Value(key), false)) break;
            if (t.recno() == refused) break;   // the lock was given up on this record
            if (!change()) return -1;
            // When the field still equals the old code after the change, the next seek would find
            // the same record for ever. Remembering it ends the loop: renaming A to A counts one
            // line and stops at the second seek.
            if (t.str(f) == key) refused = t.recno();
        }
        return count;
    }
    // In natural order a record keeps its place whatever is written to it, so here a plain skip is
    // enough.
    t.setOrder(common::orders::NATURAL);
    for (t.goTop(); !t.eof(); t.skip())
        if (t.str(f) == key && !change()) return -1;
    return count;
}

}  // namespace

std::vector<RenameTable> renameTables(bool exportOwn) {
    std::vector<RenameTable> v;
    const RenameTable home[] = {{"XQ-Ger Aufträge", "Ger", "auftrag"},
                                {"XQ-Ger Aufträge Vorjahr", "Ger", "posvorj"},
                                {"XQ-Ger Aufträge Depot", "Ger", "au_depot"},
                                {"XQ-Ger Aufträge Vor-Vorjahr", "Ger", "auvvj"}};
    const RenameTable exp[] = {{"XQ-Exp Aufträge", "Exp", "xauftrag"},
                               {"XQ-Exp Aufträge Vorjahr", "Exp", "xposvorj"},
                               {"XQ-Exp Aufträge Vor-Vorjahr", "Exp", "xauvvj"}};
    // Both cases give the same seven entries in a different sequence, and the export build also
    // takes the home depot table last. With 16 branch entries and three closing ones the list has
    // 26.
    if (exportOwn) {
        for (const auto& t : exp) v.push_back(t);
        v.push_back(home[0]);
        v.push_back(home[1]);
        v.push_back(home[3]);
        v.push_back(home[2]);
    } else {
        for (const auto& t : home) v.push_back(t);
        for (const auto& t : exp) v.push_back(t);
    }
    for (const auto& b : kBranches) {
        std::string n = b.name;
        v.push_back({n + " Aufträge", b.set, "auftrag"});
        v.push_back({n + " Aufträge Depot", b.set, "au_depot"});
        v.push_back({n + " Aufträge Vorjahr", b.set, "posvorj"});
        v.push_back({n + " Aufträge Vor-Vorjahr", b.set, "auvvj"});
    }
    v.push_back({"Aufträge Dreieck", "Ger", "fx_pos", "ARTNR", "artnr"});
    v.push_back({"Lieferantenbestellungen", "Ger", "bestpos", "ARTNR", "bestart"});
    v.push_back({"Produktion Aufträge", "prod", "auftrag"});
    return v;
}

// The storage places stand twice because a pass renames one column by that column's order; a
// record with the old code in both counts as two lines. The trailing blanks of the labels are
// trimmed before a label is reported.
std::vector<RenameTable> renameSideTables() {
    return {{"Artikel Rabatte updaten      ", "Ger", "cuatdis"},
            {"Check auf Lagerplätze      ", "Ger", "xqlager", "ARTIKEL1", "art1"},
            {"Check auf Lagerplätze      ", "Ger", "xqlager", "ARTIKEL2", "art2"}};
}

// Twelve tables: two home, eight branch, one export and one production. The previous-year tables
// are not among them.
std::vector<RenameTable> groupChangeTables() {
    std::vector<RenameTable> v = {{"auftrag", "Ger", "auftrag"}, {"au_depot", "Ger", "au_depot"}};
    for (const char* set : {"BN", "CZ", "UK", "PL"}) {
        v.push_back({std::string(set) + " auftrag", set, "auftrag"});
        v.push_back({std::string(set) + " au_depot", set, "au_depot"});
    }
    v.push_back({"xauftrag", "Exp", "xauftrag"});
    v.push_back({"prod auftrag", "prod", "auftrag"});
    return v;
}

RenameResult renameArticleLines(desk::Desk& d, std::string_view oldCode, std::string_view newCode,
                                common::LockUi& ui, const RenameProgress& progress) {
    RenameResult r;
    const bool exportOwn = d.profile.articles.exportOwnOrders;
    auto run = [&](const RenameTable& rt) {
        // Called before the opening, so the label is also shown for a table that is missing or has
        // no hits.
        if (progress) progress(rt.label, 0);
        try {
            Opened o(d, rt);
            if (o.missing()) return;
            long n = renameIn(o.table(), o.order(), rt.field, oldCode, newCode, ui,
                              [&](long c) { if (progress) progress(rt.label, c); });
            // Lines renamed before the lock was given up stay renamed, but they are not added to
            // the total.
            if (n < 0) r.skipped.push_back(xq::trim(rt.label));
            else r.lines += n;
        } catch (const std::exception&) {
            std::string l = xq::trim(rt.label);
            if (rt.table == "xqlager") l = "Lagerplätze";
            // Both passes over xqlager fail with the same label, one directly after the other, so
            // comparing with the last entry is enough to name the file once.
            if (r.skipped.empty() || r.skipped.back() != l) r.skipped.push_back(l);
        }
    };
    for (const auto& rt : renameTables(exportOwn)) run(rt);
    for (const auto& rt : renameSideTables()) run(rt);
    return r;
}

std::string skippedTablesMessage(const std::vector<std::string>& labels) {
    std::string text = "Folgende Dateien konnten nicht auf die neue Artikel-Nr. geändert werden:;";
    for (const auto& l : labels) text += l + ";";
    return text + "bitte per Hand nachholen !";
}

RenameResult UPDBACKORD(ArticleCtx& ctx, std::string_view oldCode, std::string_view newCode) {
    // The protocol is optional and is written before the first table is touched, so the record
    // exists even if the run breaks off.
    if (ctx.protocol) ctx.protocol->UPDPROT(false, xq::trim(oldCode), xq::trim(newCode), "ArtikelNr");
    tui::Screen& s = ctx.desk.screen();
    int previous = s.selected();
    int w = desk::MWIN(ctx.desk.kit, {std::nullopt, std::nullopt, 5, 46, std::string(" bitte warten ..."),
                                      std::string("w+/r, gr+/n,,,n/W"), false, std::nullopt});
    RenameResult r = renameArticleLines(ctx.desk, oldCode, newCode, *ctx.ui, [&](const std::string& label, long n) {
        s.select(w);
        // The text always fills 42 columns, 36 for the label and 6 for the count, so a shorter
        // label wipes out the longer one before it.
        s.say(2, 1, xq::padr("Update " + label, 36) + xq::padl(std::to_string(n), 6));
    });
    s.select(w);
    s.close();
    s.select(previous);
    bool placesSkipped = false;
    std::vector<std::string> others;
    for (const auto& l : r.skipped) {
        // The storage places arrive under two labels: the first from a failed opening, the second
        // when a lock was given up.
        if (l == "Lagerplätze" || l == "Check auf Lagerplätze") placesSkipped = true;
        else others.push_back(l);
    }
    if (placesSkipped)
        ctx.message("LagerplatzArtikel konnten nicht auf neue Artikel-Nr.geändert werden !;bitte per Hand nachholen !");
    if (!others.empty()) ctx.message(skippedTablesMessage(others));
    return r;
}

long CHANGE_ARTGRP(desk::Desk& d, const RenameTable& rt, std::string_view code, std::string_view group,
                   common::LockUi& ui) {
    try {
        Opened o(d, rt);
        if (o.missing()) return 0;
        xbase::Table& t = o.table();
        // Resolved before the first write: a table without one stops the change, naming table and field.
        const common::FieldResolver resolve(t);
        const int f = resolve("ARTNR"), g = resolve("ARTGRP"), inv = resolve("FAKT_NR");
        std::string key = xq::padr(xq::trim(code), size_t(t.fieldDef(f).length));
        long n = 0;
        // The record numbers are gathered first and written afterwards, so the walk along the
        // order is finished before anything changes.
        std::vector<uint32_t> lines;
        if (!o.order().empty() && t.setOrder(std::string_view(o.order()))) {
            // Lines of one code lie together in this order, so the walk ends at the first other
            // code; the same test covers a seek without a hit.
            t.seek(Value(key), false);
            for (; !t.eof() && t.str(f) == key; t.skip())
                if (xq::alltrim(t.str(inv)).empty()) lines.push_back(t.recno());
        } else {
            t.setOrder(common::orders::NATURAL);
            for (t.goTop(); !t.eof(); t.skip())
                if (t.str(f) == key && xq::alltrim(t.str(inv)).empty()) lines.push_back(t.recno());
        }
        for (uint32_t rec : lines) {
            t.goTo(rec);
            if (!common::waitRecordLock(t, ui)) return -1;
            // Between the gathering and the lock another desk may have invoiced or recoded the
            // line, so both conditions are tested again on the locked record.
            if (t.str(f) == key && xq::alltrim(t.str(inv)).empty()) {
                t.putStr(g, xq::trim(group));
                ++n;
            }
            t.unlock();
        }
        return n;
    } catch (const common::UnknownFieldError&) {
        throw;   // an order table without a field of its layout is a fault, not a table to skip
    } catch (const std::exception&) {
        return -1;
    }
}

std::vector<std::string> changeGroupEverywhere(desk::Desk& d, std::string_view code, std::string_view group,
                                               common::LockUi& ui) {
    std::vector<std::string> skipped;
    // An UnknownFieldError passes through this loop, so the tables after the faulty one are not
    // reached.
    for (const auto& rt : groupChangeTables())
        if (CHANGE_ARTGRP(d, rt, code, group, ui) < 0) skipped.push_back(rt.label);
    return skipped;
}

}  // namespace xq::articles
