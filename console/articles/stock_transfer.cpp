#include "console/articles/stock_transfer.h"

#include <cmath>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/core/entry_kit.h"
#include "console/core/kit_box.h"
#include "platform/textui/colour.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/textui/memoedit.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::articles {


namespace {

std::string n(double v) { return xq::alltrim(xq::str(v, 10)); }

const char* const kKinds[kTransferKinds] = {"Bestand an QC   ", "Bestand an Messe", "QC    an Bestand",
                                            "Messe an Bestand", "QC    an BWare  ", "BWare an Bestand",
                                            "- Abbruch -      "};

}  // namespace

Stores storesOf(const xbase::Table& art) { return storesOf(art, common::ArticleFields(art)); }

Stores storesOf(const xbase::Table& art, const common::ArticleFields& f) {
    return {art.num(f.AKTBESTAND), art.num(f.EXPSTOCK), art.num(f.STOCK2), art.num(f.STOCK3)};
}

const char* transferKindText(int kind) { return kind >= 1 && kind <= kTransferKinds ? kKinds[kind - 1] : ""; }

bool kindSelectable(int kind, const common::UserRights& r, const Stores& s) {
    switch (kind) {
        case 1: return r.lgFmEdit;
        case 2: return r.lgTsEdit;
        case 3: return r.lgFmEdit && s.qc > 0;
        case 4: return r.lgTsEdit && s.fair > 0;
        case 5: return r.lgTsEdit && s.qc > 0;
        case 6: return r.lgTsEdit && s.second > 0;
        case 7: return true;
    }
    return false;
}

bool LUMBCHK(int kind, double quantity, const Stores& s) {
    double q = std::fabs(quantity);
    switch (kind) {
        case 1:
        case 2: return true;
        case 3:
        case 5: return q <= s.qc;
        case 4: return q <= s.fair;
        case 6: return q <= s.second;
    }
    return false;
}

Stores transferred(int kind, double quantity, const Stores& s) {
    double q = std::fabs(quantity);
    Stores t = s;
    switch (kind) {
        case 1: t.qc += q, t.main -= q; break;
        case 2: t.fair += q, t.main -= q; break;
        case 3: t.main += q, t.qc -= q; break;
        case 4: t.main += q, t.fair -= q; break;
        case 5: t.second += q, t.qc -= q; break;
        case 6: t.main += q, t.second -= q; break;
    }
    return t;
}

std::optional<TransferDone> applyTransfer(xbase::Table& art, int kind, double quantity, common::LockUi& ui,
                                          TransferRefusal* why) {
    if (why) *why = TransferRefusal::None;
    const common::ArticleFields f(art);
    common::TableLock lock = common::heldWaitingLock(art, ui);
    if (!lock) {
        if (why) *why = TransferRefusal::GaveUp;
        return std::nullopt;
    }
    // The lock read the record again: these are the stores as they are now.
    TransferDone d;
    d.before = storesOf(art, f);
    if (!LUMBCHK(kind, quantity, d.before)) {
        lock.release();
        if (why) *why = TransferRefusal::SourceShort;
        return std::nullopt;
    }
    d.after = transferred(kind, quantity, d.before);
    art.putNum(f.AKTBESTAND, d.after.main);
    art.putNum(f.EXPSTOCK, d.after.qc);
    art.putNum(f.STOCK2, d.after.fair);
    art.putNum(f.STOCK3, d.after.second);
    lock.release();
    return d;
}

std::string transferJournalText(int kind, const Stores& b, const Stores& a) {
    switch (kind) {
        case 1:
        case 3:
            return "Artikel-Umbuchung( Proc: AtUmbuch ) QC-Lager war " + n(b.qc) + ", ist jetzt " + n(a.qc);
        case 2: return "Umbuch. XQ-Lager auf Messelager; Messe-Lager alt: " + n(b.fair) + ", neu: " + n(a.fair);
        case 4: return "Umbuch. Messelager auf XQ-Lager; Messe-Lager alt: " + n(b.fair) + ", neu: " + n(a.fair);
        case 6: return "Umbuch. BWarelager auf XQ-Lager; BWare-Lager alt: " + n(b.second) + ", neu: " + n(a.second);
    }
    return {};
}

std::string transferCommentText(int kind) {
    switch (kind) {
        case 2: return "XQ-Lager auf Messe-Lager";
        case 4: return "Messelager auf XQ-Lager";
        case 5: return "QC-Lager auf BWare-Lager";
        case 6: return "BWarelager auf XQ-Lager";
    }
    return {};
}

double transferCommentQuantity(int kind, double quantity) {
    double q = std::fabs(quantity);
    return kind == 2 || kind == 5 ? q : -q;
}

std::string commentText(const Date& today, const DateFormat& df, std::string_view time, double quantity,
                        std::string_view text) {
    return "Am " + dtoc(today, df) + " um " + std::string(time) + " Uhr " + n(std::fabs(quantity)) + " Stück vom " +
           std::string(text) + " gebucht.";
}

namespace {

// The fields of an article comment (art_memo).
struct CommentFields {
    int ARTNR, ART_ID, UPD_QTY, DATUM, ZEIT, BEARB, TEXT;
    explicit CommentFields(const xbase::Table& t) : CommentFields(common::FieldResolver(t)) {}
    explicit CommentFields(const common::FieldResolver& f)
        : ARTNR(f("ARTNR")), ART_ID(f("ART_ID")), UPD_QTY(f("UPD_QTY")), DATUM(f("DATUM")), ZEIT(f("ZEIT")),
          BEARB(f("BEARB")), TEXT(f("TEXT")) {}
};

// art_memo of the desk's data set, opened shared under ATM for one comment.
xbase::Table* openComments(desk::Desk& d) {
    const common::TableDef* def = d.profile.catalogue.find("art_memo");
    if (!def) def = common::catalogueOf("deskhome").find("art_memo");
    if (!def) return nullptr;
    common::Place place{d.dataDir, &d.paths};
    try {
        // A data set without the table yet gets it, as the old program's table engine did.
        if (!std::filesystem::exists(common::tableFile(place, *def)))
            common::createTable(common::folderOf(place, *def) / "art_memo.dbf", *common::tableLayout("art_memo"));
        return &common::openTable(d.session, place, *def);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

bool appendTransferComment(desk::Desk& d, std::string_view code, std::string_view id, double quantity,
                           std::string_view text, common::LockUi& ui) {
    xbase::Table* atm = openComments(d);
    if (!atm) return false;
    // The comment's fields, resolved before the append: a table without one is closed again and
    // the error names table and field; no empty record is left behind.
    std::optional<CommentFields> f;
    try {
        f.emplace(*atm);
    } catch (const common::UnknownFieldError&) {
        d.session.close(atm->alias());
        throw;
    }
    bool ok = false;
    try {
        common::TableLock lock = common::heldAppend(*atm, ui);
        if (lock) {
            common::Stamp now = common::stampNow();
            atm->putStr(f->ARTNR, xq::trim(code));
            atm->putStr(f->ART_ID, id);
            atm->putNum(f->UPD_QTY, quantity);
            atm->putDate(f->DATUM, d.today);
            atm->putStr(f->ZEIT, now.time);
            atm->putStr(f->BEARB, d.userCode);
            atm->putMemo(f->TEXT, text);
            lock.release();
            ok = true;
        }
    } catch (const std::exception&) {
        ok = false;
    }
    d.session.close(atm->alias());
    return ok;
}

void PUTUMBCOMMENT(ArticleCtx& ctx, std::string_view code, std::string_view id, double quantity,
                   std::string_view text) {
    desk::Desk& d = ctx.desk;
    tui::Screen& s = d.screen();
    common::Stamp now = common::stampNow();
    std::string prepared = commentText(d.today, d.kit.entry.dateFormat, now.time, quantity, text);
    int previous = s.selected();
    int w = desk::MWIN(d.kit, {10, 10, 20, 62, std::string(" Bemerkung zur Umbuchung [ mit ALT+F4 speichern, sonst Esc ] "),
                               std::string("n/W*, w+/n,,,w+/n*"), false, std::string("w+/g")});
    tui::CursorShape shape = s.cursor();
    s.setCursor(tui::CursorShape::Normal);
    tui::MemoOptions o;
    o.handler = desk::EDMEMO(d.kit);
    tui::MemoResult r = tui::memoEdit(s, d.kit.entry, prepared, 1, 0, s.maxRow(), s.maxCol(), o);
    s.setCursor(shape);
    s.select(w);
    s.close();
    s.select(previous);
    if (!r.saved) return;
    bool saved = false;
    try {
        saved = appendTransferComment(d, code, id, quantity, r.text, *ctx.ui);
    } catch (const common::UnknownFieldError& e) {
        // The transfer is booked already: the user learns why its comment is missing.
        ctx.message(std::string(e.what()) + ";Die Bemerkung wurde nicht gespeichert.;");
        return;
    }
    if (!saved) ctx.message(common::genericFailMessage("art_memo") + ";Die Bemerkung wurde nicht gespeichert.;");
}

void ATUMBUCH(ArticleCtx& ctx) {
    xbase::Table& art = ctx.art;
    if (art.eof() || !ctx.rights.atUmbuch) return;
    desk::Desk& d = ctx.desk;
    tui::Screen& s = d.screen();
    const Stores old = storesOf(art, ctx.artf());
    int previous = s.selected();
    int w = desk::MWIN(d.kit, {2, 22, 27, 23, std::string("Bitte umbuchen"), std::string("w+/b,n/w*,,,n+/b"), false,
                               std::nullopt});
    auto showStores = [&](int row, const Stores& v) {
        const double values[] = {v.main, v.qc, v.fair, v.second};
        for (int i = 0; i < 4; ++i) s.say(row + i, 9, xq::transform(Value(values[i], 6, 0), "999999"), tui::attr("gr+/b"));
    };
    const char* labels[] = {"Bestand", "QC     ", "Messe  ", "BWare  "};
    s.say(2, 1, "aktuelle Werte", tui::attr("b/w"));
    for (int i = 0; i < 4; ++i) s.say(3 + i, 1, labels[i]);
    showStores(3, old);
    s.box(7, 3, 15, 20, tui::FrameStyle::Single, tui::attr("w/b"));
    s.say(17, 1, "Anzahl ");
    s.say(17, 9, "     0", tui::attr("w+/n*"));
    s.say(19, 1, "neue Werte    ", tui::attr("b/w"));
    for (int i = 0; i < 4; ++i) s.say(20 + i, 1, labels[i]);
    showStores(20, old);
    s.say(25, 1, "Werte übernehmen ?");
    s.say(25, 20, "N", tui::attr("w+/n*"));

    std::vector<std::string> items;
    tui::ChooserOptions co;
    for (int k = 1; k <= kTransferKinds; ++k) {
        items.push_back(transferKindText(k));
        co.selectable.push_back(kindSelectable(k, ctx.rights, old));
    }
    co.handler = desk::NACHPOINT(d.kit);
    int kind = tui::chooseFromList(s, 8, 4, 14, 19, items, co);
    auto close = [&] {
        s.select(w);
        s.close();
        s.select(previous);
    };
    if (kind <= 0 || kind == kTransferKinds) return close();

    tui::Read qr(s, d.kit.entry);
    tui::Get& qg = qr.add(17, 9, Value(0.0, 6, 0), "999999");
    qg.valid = [kind, &old](tui::Read&, tui::Get& g) { return LUMBCHK(kind, g.current().isNum() ? g.current().dbl() : 0, old); };
    qr.run();
    double q = std::fabs(qg.value().isNum() ? qg.value().dbl() : 0);
    if (qr.escaped() || q == 0) return close();
    showStores(20, transferred(kind, q, old));

    tui::Read ar(s, d.kit.entry);
    tui::Get& ag = ar.add(25, 20, Value(std::string("N")), "@!");
    ag.valid = [](tui::Read&, tui::Get& g) {
        std::string v = xq::alltrim(g.current().isChar() ? g.current().str() : "");
        return v == "J" || v == "N";
    };
    ar.run();
    bool yes = !ar.escaped() && xq::alltrim(ag.value().str()) == "J";
    close();
    if (!yes) return;

    TransferRefusal why;
    auto done = applyTransfer(art, kind, q, *ctx.ui, &why);
    if (!done) {
        if (why == TransferRefusal::SourceShort)
            ctx.message("Die Umbuchung ist nicht möglich:;der Bestand wurde inzwischen geändert und reicht nicht mehr aus.;");
        return;
    }
    std::string code = art.str(ctx.artf().ARTCODE), id = art.str(ctx.artf().ART_ID);
    std::string comment = transferCommentText(kind);
    if (!comment.empty()) PUTUMBCOMMENT(ctx, code, id, transferCommentQuantity(kind, q), comment);
    std::string journal = transferJournalText(kind, done->before, done->after);
    if (!journal.empty() && ctx.protocol)
        ctx.protocol->PROTSTOCK(done->before.main, done->after.main - done->before.main, journal, done->after.main);
}

}  // namespace xq::articles
