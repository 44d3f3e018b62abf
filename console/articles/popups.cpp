/*
 * Runs the in-place field edits of the article screen from one table that maps a key to fields and
 * checks. runPopup turns the record's fields into working values, lets the user edit them without
 * holding a lock, and hands the values from before and after to storePopup. The two lists are
 * compared by position, so both must keep the order of the pop-up's fields. Prices and Us rows
 * leave this path for functions of their own, while the Ean row passes one extra test and then
 * follows it.
 */
#include "console/articles/popups.h"

#include <cctype>

#include "common/fields.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "console/articles/price_calc.h"
#include "console/articles/us_code.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::articles {

namespace {

FieldCheck atLeast(double min) {
    return [min](const Value& v, const PopupValues&, const xbase::Table&) { return v.isNum() && v.dbl() >= min; };
}
// Unlike atLeast, this refuses the bound itself: above(0) rejects 0 and accepts 1. A value that is
// not a number fails in both.
FieldCheck above(double min) {
    return [min](const Value& v, const PopupValues&, const xbase::Table&) { return v.isNum() && v.dbl() > min; };
}
FieldCheck between(double lo, double hi) {
    return [lo, hi](const Value& v, const PopupValues&, const xbase::Table&) {
        return v.isNum() && v.dbl() >= lo && v.dbl() <= hi;
    };
}

PopupField num(std::string f, int row, int col, std::string pic, FieldCheck check = {}) {
    return {std::move(f), row, col, std::move(pic), FieldKind::Number, std::move(check)};
}
PopupField text(std::string f, int row, int col, std::string pic = {}) {
    return {std::move(f), row, col, std::move(pic), FieldKind::Text, {}};
}
// No check is set because checkField tests both flag kinds itself, before it would look at one.
PopupField flag(std::string f, int row, int col, FieldKind kind = FieldKind::Flag) {
    return {std::move(f), row, col, "@!", kind, {}};
}
PopupField twoDigits(std::string f, int row, int col, FieldCheck check) {
    return {std::move(f), row, col, "@K 99", FieldKind::TwoDigits, std::move(check)};
}

PopupDef def(char key, std::string name, int level, int row, int col, std::vector<PopupField> fields,
             bool sync = false, std::string colour = "r+/w") {
    PopupDef p;
    p.key = key;
    p.name = std::move(name);
    p.level = level;
    p.markRow = row;
    p.markCol = col;
    p.markColour = std::move(colour);
    p.fields = std::move(fields);
    p.sync = sync;
    return p;
}

PopupDef special(PopupDef p, PopupSpecial s) {
    p.special = s;
    return p;
}

PopupDef noConfirm(PopupDef p) {
    p.confirm = false;
    return p;
}

std::vector<PopupDef> makeTable() {
    // The rack of a storage place goes up to 38 in the rows above 49, else to 28.
    FieldCheck rack = [](const Value& v, const PopupValues& all, const xbase::Table&) {
        // The row is the second working value, REIHE in the 'z' pop-up, so the field order there
        // must stay. Row 49 allows racks up to 28 and row 50 up to 38; a missing or non-numeric
        // row counts as 0 and gives 28.
        double row = all.size() > 1 && all[1].isNum() ? all[1].dbl() : 0;
        return v.isNum() && v.dbl() >= 0 && v.dbl() <= (row > 49 ? 38 : 28);
    };
    FieldCheck singleBox = [](const Value& v, const PopupValues&, const xbase::Table& art) {
        // The limit is read from the current article when the check runs, because the pop-up
        // itself does not edit PACKSIZE. With 10 stored, 10 passes and 11 fails.
        double pack = art.num(common::FieldResolver(art)("PACKSIZE"));
        return v.isNum() && v.dbl() >= 0 && v.dbl() <= pack;
    };
    // The order matters to popupForKey, which returns the first match without regard to case: a
    // second row whose key differs just in case would not be reached. The Prices and Us rows have
    // no fields because their own functions do the editing.
    return {
        special(def('#', "ATGETEAN", 2, 15, 41, {text("EAN", 15, 44), text("EAN_MB", 16, 44)}, true), PopupSpecial::Ean),
        def('%', "ATGETZPROZ", 3, 17, 35, {num("ZOLLANTEIL", 17, 30, "@E 99.99")}),
        def('e', "ATGETSARTDATA", 2, 25, 36, {num("ART_WEIGHT", 25, 51, "@E 999.99")}, true),
        def('B', "ATGETMBARTDATA", 2, 25, 2,
            {num("MB_X", 25, 6, "@E 9999"), num("MB_Y", 25, 13, "@E 9999"), num("MB_Z", 25, 20, "@E 9999")}),
        def('K', "ATGETVKLOCK", 3, 21, 2,
            {flag("VKLOCKGER", 21, 16), flag("VKLOCKEXP", 21, 24), flag("VKLOCK_FX", 21, 32), flag("VKLOCKCHN", 21, 40),
             flag("VKLOCKUSA", 21, 46)}),
        def('M', "ATGETMINVK", 3, 28, 1,
            {num("MINVKANZ", 28, 14, "@E 9999", above(0)), num("MINVK_FOB", 28, 23, "@E 9999", above(0))}, true),
        def('N', "ATGETLFBNR", 3, 15, 21, {text("LFBESTNR", 16, 1)}, true),
        def('P', "ATGETCLASS", 3, 27, 1, {flag("IS4PROD", 27, 14)}),
        def('R', "ATGETRABATT", 3, 28, 28, {flag("RABATT", 28, 31), flag("QTY_RABATT", 29, 31)}),
        def('S', "ATGETSBOXDATA", 2, 24, 1,
            {num("SBX_INH", 24, 19, "99999", singleBox), num("SBX_VOL", 24, 31, "@E 99.999"),
             num("SBX_WEIGHT", 24, 51, "@E 999.99")},
            true),
        def('U', "ATGETLFUNIT", 3, 18, 47, {num("LF_UNIT", 18, 52, "99999", above(0))}, true),
        noConfirm(def('V', "ATGETVPE", 3, 10, 25, {num("VPE", 10, 31, "99999")}, true)),
        noConfirm(def('W', "ATGETWSHOP", 3, 28, 33, {flag("IS4WSHOP", 28, 36)})),
        def('a', "ATGETMBOXDATA", 2, 23, 2,
            {num("PACKSIZE", 23, 19, "99999", above(0)), num("SINGLEVOL", 23, 31, "@E 99.999"),
             num("WEIGHT", 23, 51, "@E 999.99")},
            true),
        def('c', "ATGETMINBEST", 3, 18, 9,
            {num("MIN_BEST", 18, 13, "99999", atLeast(0)), num("MELD_BEST", 18, 30, "99999", atLeast(0)),
             num("MIN_ORD", 19, 13, "99999", atLeast(0)), num("MAX_ORD", 19, 30, "99999", atLeast(0))}),
        def('f', "ATGETAUSL", 3, 22, 32, {flag("AUSLAUF", 22, 40)}),
        def('d', "ATGETSONDART", 3, 22, 4, {flag("SONDER_ART", 22, 16)}),
        def('?', "ATGETLTD", 3, 22, 22, {flag("LTD", 22, 24)}),
        def('i', "ATGETBZL", 3, 17, 46, {text("BZL", 17, 54, "@! AAA")}),
        def('l', "ATGETVTLISTJN", 3, 29, 12, {flag("DLR_NOLIST", 29, 19, FieldKind::FlagNot)}),
        def('o', "ATGETZOLLTARIF", 3, 17, 2, {text("ZOLLTARIF", 17, 13)}),
        special(def('t', "ATGETVTPREISE", 3, 31, 4, {}, false, "r+/bg"), PopupSpecial::Prices),
        special(def('x', "ATGETXPPREISE", 3, 35, 2, {}, false, "r+/bg"), PopupSpecial::Prices),
        def('z', "ATGETLAGPLATZ", 2, 27, 25,
            {text("HALLE", 27, 27, "9"), twoDigits("REIHE", 27, 29, between(0, 94)), twoDigits("REGAL", 27, 32, rack),
             twoDigits("FACH", 27, 35, between(0, 5))}),
        special(def('!', "ATGET_ISN", 3, 19, 41, {}), PopupSpecial::Us),
        special(def('4', "ATGET_ART4US", 3, 29, 33, {}), PopupSpecial::Us),
        special(def(':', "ATGET_USP", 3, 17, 40, {}), PopupSpecial::Us),
    };
}

bool isYes(const Value& v) { return v.isChar() && xq::upper(xq::alltrim(v.str())) == "J"; }

// The width is that of the template behind the function part: "@E 999.99" gives 6. A picture of
// functions alone, such as "@!", gives the fallback.
int pictureWidth(const std::string& picture, int fallback) {
    auto parts = xq::parsePicture(picture);
    return parts.hasTemplate() ? int(parts.tmpl.size()) : fallback;
}

}  // namespace

const std::vector<PopupDef>& popupTable() {
    // Built on the first call and unchanged afterwards, so pointers from popupForKey stay valid
    // while the program runs.
    static const std::vector<PopupDef> table = makeTable();
    return table;
}

const PopupDef* popupForKey(int key) {
    // Keeps the argument within the range std::toupper is defined for; codes outside one byte
    // belong to no row.
    if (key <= 0 || key > 255) return nullptr;
    char k = char(std::toupper(key));
    for (const auto& p : popupTable())
        if (char(std::toupper(static_cast<unsigned char>(p.key))) == k) return &p;
    return nullptr;
}

Value workingValue(const xbase::Table& art, const PopupField& f) {
    int i = common::FieldResolver(art)(f.field);
    const auto& fd = art.fieldDef(i);
    switch (f.kind) {
        case FieldKind::Number: return Value(art.num(i), pictureWidth(f.picture, fd.length), fd.decimals);
        case FieldKind::Text: return Value(art.str(i));
        case FieldKind::Flag: return Value(std::string(art.logical(i) ? "J" : "N"));
        case FieldKind::FlagNot: return Value(std::string(art.logical(i) ? "N" : "J"));
        case FieldKind::TwoDigits: return Value(xq::val(art.str(i)), 2, 0);
    }
    return Value();
}

bool checkField(const PopupField& f, const Value& v, const PopupValues& all, const xbase::Table& art) {
    // Flags are settled here whatever the row says: J or N in either case passes, an empty or
    // non-text value fails.
    if (f.kind == FieldKind::Flag || f.kind == FieldKind::FlagNot) {
        std::string s = v.isChar() ? xq::upper(xq::alltrim(v.str())) : std::string();
        return s == "J" || s == "N";
    }
    return !f.check || f.check(v, all, art);
}

std::optional<std::set<std::string>> storePopup(xbase::Table& art, const PopupDef& p, const PopupValues& before,
                                                const PopupValues& after, common::LockUi& ui) {
    std::set<std::string> written;
    std::vector<size_t> edited;
    for (size_t i = 0; i < p.fields.size() && i < before.size() && i < after.size(); ++i)
        if (!sameValue(before[i], after[i])) edited.push_back(i);
    // Returns the empty set before a lock is requested. The caller can tell it from nullopt, which
    // means the lock was not obtained.
    if (edited.empty()) return written;
    const common::FieldResolver resolve(art);
    std::vector<int> handles;
    // The fields are resolved before the lock is taken, so that a missing one throws with no lock
    // held and nothing half written. The handles run parallel to edited, not to p.fields.
    for (size_t i : edited) handles.push_back(resolve(p.fields[i].field));
    common::TableLock lock = common::heldWaitingLock(art, ui);
    if (!lock) return std::nullopt;
    for (size_t n = 0; n < edited.size(); ++n) {
        size_t i = edited[n];
        const PopupField& f = p.fields[i];
        int fi = handles[n];
        const Value& v = after[i];
        switch (f.kind) {
            case FieldKind::Number: art.putNum(fi, v.isNum() ? v.dbl() : 0); break;
            case FieldKind::Text: art.putStr(fi, v.isChar() ? v.str() : std::string()); break;
            case FieldKind::Flag: art.putLogical(fi, isYes(v)); break;
            case FieldKind::FlagNot: art.putLogical(fi, !isYes(v)); break;
            // The edited number 5 goes back as "05"; a value that is not a number is stored as
            // "00".
            case FieldKind::TwoDigits: art.putStr(fi, xq::strZero(v.isNum() ? v.dbl() : 0, 2)); break;
        }
        written.insert(f.field);
    }
    lock.release();
    return written;
}

void runPopup(ArticleCtx& ctx, const PopupDef& p) {
    tui::Screen& s = ctx.desk.screen();
    xbase::Table& art = ctx.art;
    if (art.eof()) return;
    if (p.special == PopupSpecial::Prices) {
        // The name picks the function, and the last branch takes any other name, so a new row of
        // this kind needs a branch of its own. The Us block below works the same way.
        if (p.name == "ATGETVTPREISE") ATGETVTPREISE(ctx);
        else ATGETXPPREISE(ctx);
        return;
    }
    if (p.special == PopupSpecial::Us) {
        if (p.name == "ATGET_ISN") ATGET_ISN(ctx);
        else if (p.name == "ATGET_ART4US") ATGET_ART4US(ctx);
        else ATGET_USP(ctx);
        return;
    }
    if (p.special == PopupSpecial::Ean) {
        // Codes of a group with a number range are issued by the range only.
        ctx.ag.setOrder(common::orders::AG_GROUP);
        // A group that is not found also bars the edit. The seek depends on the order set just
        // before.
        bool editable = ctx.ag.seek(Value(art.str(ctx.artf().ARTGRP))) && ctx.ag.num(ctx.agf().EANVON) <= 0;
        if (!editable) {
            tui::alert(s, "Dieser EAN-Nummernkreis ist nicht editierbar !; ;", {"OK"}, "w+/b, gr+/r,,,w+/b");
            return;
        }
    }
    PopupValues before;
    // Read without a lock, so these may be out of date by the time of the store; there they serve
    // to find what the user changed.
    for (const auto& f : p.fields) before.push_back(workingValue(art, f));

    int previous = s.selected();
    if (ctx.dataWin) s.select(ctx.dataWin);
    tui::Read read(s, ctx.desk.kit.entry);
    for (size_t i = 0; i < p.fields.size(); ++i) {
        const PopupField& f = p.fields[i];
        tui::Get& g = read.add(f.row, f.col, before[i], f.picture);
        g.name = f.field;
        // The index is captured by value because the loop moves on before the check runs; read is
        // captured by reference and outlives run().
        g.valid = [&ctx, &p, &read, i](tui::Read&, tui::Get& self) {
            PopupValues all;
            // The field being left contributes the value in self and the others what their edits
            // hold now, so a rack is checked against the row typed a moment ago.
            for (size_t j = 0; j < read.size(); ++j) all.push_back(j == i ? self.value() : read[j].value());
            return checkField(p.fields[i], self.value(), all, ctx.art);
        };
    }
    tui::CursorShape shape = s.cursor();
    s.setCursor(tui::CursorShape::Normal);
    tui::ReadOptions o;
    o.confirm = p.confirm;
    read.run(o);
    s.setCursor(shape);
    // After Esc both lists are equal, and storePopup then finds nothing to write.
    PopupValues after = before;
    if (!read.escaped())
        for (size_t i = 0; i < p.fields.size(); ++i) after[i] = read[i].value();
    if (ctx.numberWin) s.select(ctx.numberWin);
    else s.select(previous);

    auto written = storePopup(art, p, before, after, *ctx.ui);
    // Nothing is queued when the lock was given up or no field was written; ctx.protocol may be
    // null and is tested as well.
    if (written && !written->empty() && p.sync && ctx.protocol) {
        std::string code = art.str(ctx.artf().ARTCODE);
        ctx.protocol->SYNC2CHN(false, code, code, false);
    }
}

}  // namespace xq::articles
