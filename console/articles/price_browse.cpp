/*
 * Lets a user with the right to do so edit article prices in a browse with six price columns.
 * PREISEDIT owns the window and the key loop; a typed character opens DOGET on the current cell,
 * while c and v copy and paste a price. Both ways of changing a cell hold the record lock and go
 * through applyPriceCell, which also updates the dates and prices that depend on it. Browse
 * columns count from 1 with the article code first, so colPos() - 2 indexes priceColumns().
 */
#include "console/articles/price_browse.h"

#include <algorithm>

#include "common/fields.h"
#include "common/netlock.h"
#include "console/articles/price_calc.h"
#include "console/core/kit_box.h"
#include "platform/textui/browse_table.h"
#include "platform/textui/colour.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::articles {

namespace key = tui::key;

namespace {

const char* kPricePicture = "@E 999999.99";
// The price picture is nine characters long, so a value fills its column exactly and the edit lies
// over it.
constexpr int kCodeWidth = 20, kPriceWidth = 9;

std::string price(double v) { return xq::transform(Value(v, 9, 2), kPricePicture); }

bool isMoveKey(int k) { return k == key::kUp || k == key::kDown || k == key::kPgUp || k == key::kPgDn; }

}  // namespace

const std::vector<PriceColumn>& priceColumns() {
    static const std::vector<PriceColumn> c = {{"EURO_GER", "  Eur-GER"}, {"EURO_EXP", "  Eur-EXP"},
                                               {"USD_CHN", "  USD-CHN"},  {"USD_MNK", "  USD-MNK"},
                                               {"USA_DLR", "  USA-Dlr"},  {"USA_ENDKD", "  USA-EKd"}};
    return c;
}

// The caller must hold the record lock; DOGET and the paste branch both take it first. Columns
// without a branch below, USD_MNK and USA_ENDKD, get just the value.
void applyPriceCell(ArticleCtx& ctx, std::string_view field, double value) {
    xbase::Table& art = ctx.art;
    const common::ArticleFields& a = ctx.artf();
    std::string f(field);
    // The cell's field is resolved before anything is written.
    const int cell = common::FieldResolver(art)(f);
    const Date today = ctx.desk.today;
    const MarketLocks locks = f == "EURO_GER" ? groupLocks(ctx.ag, art.str(a.ARTGRP)) : MarketLocks{};
    art.putNum(cell, value);
    if (f == "EURO_GER") {
        art.putDate(a.D_EURO_GER, today);
        ForeignPrices p = foreignPrices(value, ctx.rates, locks);
        art.putNum(a.CH_SFR, p.sfr);
        art.putNum(a.GBP_ENGL, p.gbp);
        art.putNum(a.KRO_TSCH, p.czk);
        art.putNum(a.PLN_PL, p.pln);
    } else if (f == "EURO_EXP") {
        art.putDate(a.D_EURO_EXP, today);
    } else if (f == "USD_CHN") {
        art.putDate(a.D_USD_CHN, today);
    } else if (f == "USA_DLR") {
        // Typing 12.50 in USA_DLR sets USA_ENDKD to 25.00 and replaces what was entered there; a
        // later edit of USA_ENDKD does not change USA_DLR.
        art.putNum(a.USA_ENDKD, 2 * value);
        art.putDate(a.D_USA_DLR, today);
    }
}

// Returns the cursor key that ended the edit, so that the caller can move the browse, or 0 when
// there is nothing to pass on.
int DOGET(ArticleCtx& ctx, tui::Browse& browse, int firstKey) {
    xbase::Table& art = ctx.art;
    int col = browse.colPos();
    if (art.eof() || col < 2) return 0;
    const PriceColumn& pc = priceColumns()[size_t(col - 2)];
    const int cell = common::FieldResolver(art)(pc.field);
    tui::Screen& s = ctx.desk.screen();
    // The lock is held for the whole edit: nobody changes the record while the user types.
    common::TableLock lock = common::heldWaitingLock(art, *ctx.ui);
    if (!lock) return 0;
    // Read after the lock, so the edit starts from the stored value and not from what the browse
    // last painted.
    double before = art.num(cell);
    int row = browse.cursorScreenRow() - s.usable().top;
    // The article column and its gap take 21 places and each price column 10: browse column 2
    // starts at offset 21, column 3 at 31.
    int x = browse.area().left - s.usable().left + kCodeWidth + 1 + (col - 2) * (kPriceWidth + 1);
    tui::Read read(s, ctx.desk.kit.entry);
    read.add(row, x, Value(before, 9, 2), kPricePicture);
    // The key that opened the edit is fed back, so the first character typed is not lost.
    s.keyboard({firstKey});
    tui::ReadOptions o;
    o.confirm = true;
    read.run(o);
    int last = s.lastKey();
    double after = read[0].value().isNum() ? read[0].value().dbl() : before;
    if (!read.escaped() && after != before) applyPriceCell(ctx, pc.field, after);
    lock.release();
    browse.refreshCurrent();
    return isMoveKey(last) ? last : 0;
}

void PREISEDIT(ArticleCtx& ctx) {
    if (!ctx.rights.atPrBrow) return;
    desk::Desk& d = ctx.desk;
    tui::Screen& s = d.screen();
    xbase::Table& art = ctx.art;
    const common::ArticleFields& a = ctx.artf();
    // The columns' fields, resolved before the browse opens.
    const common::FieldResolver resolve(art);
    std::vector<int> columns;
    for (const auto& pc : priceColumns()) columns.push_back(resolve(pc.field));
    int previous = s.selected();
    const std::string emptyClip = "Clipboard ist leer ( kopieren mit 'c', einfügen mit 'v' )";
    auto bottomLine = [&](const std::string& text) {
        int r = s.rows() - 1;
        // Leaves window 0 selected, so the loop selects the price window again before it draws.
        s.select(0);
        s.fill(r, 0, r, s.cols() - 1, U' ', tui::attr("n/gr*"));
        // Centred by characters, not bytes, because the text may hold umlauts; a text wider than
        // the screen starts at column 0.
        s.say(r, std::max(0, (s.cols() - int(xq::utf8Length(text))) / 2), text, tui::attr("n/gr*"));
    };
    bottomLine(emptyClip);
    int w = desk::MWIN(d.kit, {0, 0, s.rows() - 1, s.cols(),
                               std::string(" Preisänderung                  beenden mit Taste 'Esc'"),
                               std::string("n/w, w+/n,,,n/W"), false, std::string("n/gr*")});
    // The last two rows are kept for the foreign prices, so the browse ends one row above them.
    int infoRow = s.maxRow() - 1;
    tui::Browse browse(s, 1, 0, infoRow - 1, s.maxCol(),
                       tui::tableSource(art, [&art](long n) { return common::SKIPPER(art, n); }));
    browse.setColours("n/w, w+/n");
    browse.setHeadSep("─");
    browse.setFootSep("─");
    tui::BrowseColumn code;
    code.heading = "Artikel";
    code.width = kCodeWidth;
    code.block = [&art, &a] { return art.eof() ? std::string(kCodeWidth, ' ') : xq::padr(art.str(a.ARTCODE), kCodeWidth); };
    browse.addColumn(code);
    for (size_t i = 0; i < priceColumns().size(); ++i) {
        tui::BrowseColumn c;
        c.heading = priceColumns()[i].heading;
        c.width = kPriceWidth;
        // Captured by value below, because the block runs after this pass of the loop has ended.
        const int f = columns[i];
        c.block = [&art, f] { return art.eof() ? std::string(kPriceWidth, ' ') : price(art.num(f)); };
        browse.addColumn(c);
    }
    browse.setFreeze(1);
    browse.setColPos(2);
    auto showForeign = [&] {
        s.select(w);
        auto v = [&](int f) { return price(art.eof() ? 0 : art.num(f)); };
        s.say(infoRow, 1, "SFR-CH : ");
        s.say(infoRow, 10, v(a.CH_SFR), tui::attr("gr+/w"));
        s.say(infoRow, 30, "GBP-UK : ");
        s.say(infoRow, 39, v(a.GBP_ENGL), tui::attr("gr+/w"));
        s.say(infoRow + 1, 1, "CZK-CZ : ");
        s.say(infoRow + 1, 10, v(a.KRO_TSCH), tui::attr("gr+/w"));
        s.say(infoRow + 1, 30, "PLN-PL : ");
        s.say(infoRow + 1, 39, v(a.PLN_PL), tui::attr("gr+/w"));
    };
    bool clipFilled = false;
    double clip = 0;
    for (;;) {
        s.select(w);
        browse.stabilize();
        // The cursor never stands on the article column.
        if (browse.colPos() < 2) {
            browse.setColPos(2);
            browse.stabilize();
        }
        showForeign();
        s.select(w);
        int k = s.inkey(0);
        if (k == key::kEsc) break;
        // The browse gets the key first; what it does not use falls through to the tests below.
        if (browse.applyKey(k)) continue;
        if (k == key::kCtrlLeft) {
            browse.left();
            continue;
        }
        if (k == key::kCtrlRight) {
            browse.right();
            continue;
        }
        if (k == key::kCtrlHome) {
            browse.setColPos(2);
            continue;
        }
        if (k == key::kCtrlEnd) {
            browse.end();
            continue;
        }
        char32_t c = key::toChar(k);
        if (c == U'c' || c == U'C') {
            if (art.eof()) continue;
            clip = art.num(columns[size_t(browse.colPos() - 2)]);
            clipFilled = true;
            bottomLine("im Clipboard : " + xq::transform(Value(clip, 10, 2), "@E 999,999.99"));
            continue;
        }
        if (c == U'v' || c == U'V') {
            if (!clipFilled || art.eof()) continue;
            common::TableLock lock = common::heldWaitingLock(art, *ctx.ui);
            if (!lock) continue;
            // Pasting runs the same follow-up writes as typing: a price put in EURO_GER also
            // recomputes the foreign ones.
            applyPriceCell(ctx, priceColumns()[size_t(browse.colPos() - 2)].field, clip);
            lock.release();
            browse.refreshCurrent();
            continue;
        }
        // Keys with no character are ignored here, except Ins and Backspace, which open the edit
        // as well.
        if (c == 0 && k != key::kIns && k != key::kBackspace) continue;
        int pass = DOGET(ctx, browse, k);
        if (pass) browse.applyKey(pass);
    }
    s.select(w);
    s.close();
    int r = s.rows() - 1;
    // The bottom line was drawn in window 0, so it is cleared there after the price window has
    // closed.
    s.select(0);
    s.fill(r, 0, r, s.cols() - 1, U' ', tui::attr("w/n"));
    s.select(previous);
}

}  // namespace xq::articles
