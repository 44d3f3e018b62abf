/*
 * Runs a key loop that moves the ART table through one of its orders while the user types, and
 * redraws the current article before waiting for the next key. The typed text and its cursor live
 * in searchArticle; editing the text seeks anew, whereas the arrow keys step from the record
 * shown. The result is the position of ART itself, so callers read the chosen article from there
 * after true. The customer record in KD must be current beforehand, because it decides the article
 * range and the price list.
 */
#include "console/orders/article_search.h"

#include <algorithm>

#include "common/desk_fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "console/articles/article_startup.h"
#include "console/core/buildprofile.h"
#include "console/core/entry_kit.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_rules.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/codepage.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace key = tui::key;

namespace {

// The incremental search of SUCHGET (on the article code) and SUCHGET_ISN (on the US article
// code, showing both codes and refusing articles locked for export sale).
bool searchArticle(Desk& d, int row, int col, int width, bool swiss, bool isn) {
    xbase::Table& art = d.session.area("ART");
    tui::Screen& s = d.screen();
    common::KeepPosition keepOrder(art);
    // The position is deliberately not put back, since ART has to stay on the article taken. The
    // order alone is saved in `previous` and restored further down.
    keepOrder.dismiss();
    int previous = art.order();
    const common::ArticleFields af(art);
    xbase::Table& kd = d.session.area("KD");
    bool workshop = kd.logical(common::CustomerFields(kd).WERKSTATT);
    // 4 vt_artnr: open for sale; 5 vt_rshop: the repair-shop range
    // 8 art_isn: the articles with a US code
    bool fallback = articles::useArticleOrder(d, isn ? common::orders::ART_ISN.number : workshop ? 5 : 4);
    // Runs on every way out, exceptions included. An order provided by useArticleOrder is released
    // first, then the caller's order is selected again.
    struct Restore {
        xbase::Table& art;
        int order;
        bool fallback;
        ~Restore() {
            if (fallback) articles::releaseArticleOrder(art);
            art.setOrder(order);
        }
    } restore{art, previous, fallback};
    if (art.eof()) art.goTop();
    auto rights = desk::currentRights(d);
    bool en = desk::englishTexts(d);
    // The builds that price by a named field show the price of the customer's list in its own
    // currency (GBP or EUR in the UK); the others the euro price, or the franc price for the Swiss.
    struct {
        int field = -1;
        std::string currency;
    } listPrice;
    // An empty field name leaves listPrice.field at -1, which makes show() take the euro or franc
    // price. Price lists 0 and 1 both count as the first list, from 2 on the other one applies.
    if (!d.profile.orders.firstListPrice.field.empty()) {
        const auto& lp = int(kd.num(common::CustomerFields(kd).PREISLISTE)) <= 1 ? d.profile.orders.firstListPrice
                                                                                 : d.profile.orders.otherListPrice;
        listPrice.field = common::FieldResolver(art)(lp.field);
        listPrice.currency = lp.currency;
    }
    // Held as UTF-32 so that the cursor counts characters and an umlaut is erased whole. The
    // cursor stays between 0 and typed.size().
    std::u32string typed;
    size_t cursor = 0;
    bool insert = false;
    // Only the value slots are written: the mask's captions around them stay.
    auto show = [&] {
        tui::Attr a = s.colours().standard();
        s.fill(row, col, row, 56, U' ', a);
        s.fill(row + 1, col, row + 2, s.maxCol() - 1, U' ', a);
        const int slots[][2] = {{8, 21}, {30, 33}, {41, 45}, {51, 55}, {60, 70}};
        for (const auto& sl : slots) s.fill(row + 3, sl[0], row + 3, std::min(sl[1], s.maxCol() - 1), U' ', a);
        // With no article to show, the slots stay blank and the typed text is not drawn either.
        if (art.eof()) return;
        std::string code = art.str(af.ARTCODE);
        // Both notices use the same place, so a discontinued article without quantity discount
        // shows just the first.
        if (!art.logical(af.QTY_RABATT))
            s.say(row + 2, col, en ? "!! No quantity discount !!" : "!! Kein Mengenrabatt !!", tui::attr("GR+/R"));
        else if (art.logical(af.AUSLAUF))
            s.say(row + 2, col, en ? "!! DISCONTINUED !!" : "!! AUSLAUFARTIKEL !!", tui::attr("GR+/R"));
        if (isn) {
            // Both codes: the US code where the code stands, the article code beside it.
            s.say(row, col, customers::cutChars(art.str(af.ARTCODE_US), width));
            s.say(row, 27, customers::cutChars(code, 29));
            s.say(row + 1, 27, customers::cutChars(art.str(af.BEZ), 35));
        } else {
            s.say(row, col, customers::cutChars(code, width));
            s.say(row, 27, customers::cutChars(art.str(af.BEZ), 29));
            s.say(row + 1, 27, customers::cutChars(art.str(af.ZUSTEXT), 35));
        }
        s.say(row + 1, 63, xq::str(art.num(af.AKTBESTAND), 6));
        if (rights.lgFmShow) s.say(row + 2, 63, xq::str(art.num(af.EXPSTOCK), 6));
        double price = listPrice.field >= 0 ? art.num(listPrice.field) : art.num(swiss ? af.CH_SFR : af.EURO_GER);
        std::string currency = listPrice.field >= 0 ? listPrice.currency : swiss ? "SFR" : "EUR";
        // At least 1, because the price is divided by it below: 12.00 with a VPE of 5 gives 2.400
        // per piece, and an empty VPE repeats the price.
        double vpe = std::max(1.0, art.num(af.VPE));
        s.say(row + 3, 8, xq::padr(currency, 3) + " " + xq::transform(xq::Value(price, 10, 2), "@E 999999.99"));
        s.say(row + 3, 30, xq::str(art.num(af.MINVKANZ), 4));
        s.say(row + 3, 41, xq::str(art.num(af.PACKSIZE), 5));
        s.say(row + 3, 51, xq::str(vpe, 5));
        s.say(row + 3, 60, xq::transform(xq::Value(price / vpe, 12, 3), "@E 99999.999"));
        s.say(row + 1, col, tui::toUtf8(typed), tui::attr("GR+/B"));
        // Comes last, as the output before it moves the cursor.
        s.setPos(row + 1, col + int(cursor));
    };
    auto search = [&] {
        std::string text = tui::toUtf8(typed);
        // A soft seek: without a match it stops at the next higher code. With A10 and B20, typing
        // "A2" shows B20; "C" runs past the end and goBottom brings B20 back.
        art.seek(xq::Value(fromUtf8(text, art.codePage())), true);
        if (art.eof()) art.goBottom();
    };
    for (;;) {
        show();
        int k = s.inkey(0);
        if (k == key::kEsc) return false;
        if (k == key::kEnter) {
            // With no article there is nothing to take, so Enter ends the search like Esc.
            if (art.eof()) return false;
            if (isn && art.logical(af.VKLOCKEXP)) {
                desk::NMYALERT(d.kit, "Dieser Artikel ist für den Export-Verkauf gesperrt!; ", {"OK ┘"});
                continue;
            }
            return true;
        }
        if (k == key::kDown) {
            // At the end ART is held on the last article instead of running to eof, where Enter
            // would count as nothing taken.
            if (art.skip(1) == 0 || art.eof()) art.goBottom();
            continue;
        }
        if (k == key::kUp) {
            art.skip(-1);
            if (art.bof()) art.goTop();
            continue;
        }
        if (k == key::kIns) {
            insert = !insert;
            continue;
        }
        if (k == key::kHome) cursor = 0;
        else if (k == key::kEnd) cursor = typed.size();
        else if (k == key::kLeft) cursor = cursor > 0 ? cursor - 1 : 0;
        else if (k == key::kRight) cursor = std::min(typed.size(), cursor + 1);
        else if (k == key::kBackspace) {
            // The search runs even if nothing was erased, which brings ART back from where the
            // arrow keys had moved it.
            if (cursor > 0) typed.erase(--cursor, 1);
            search();
        } else if (k == key::kDel) {
            if (cursor < typed.size()) typed.erase(cursor, 1);
            search();
        } else if (char32_t c = key::toChar(k); c >= 32 && c != 127) {
            std::u32string up = tui::toU32(xq::upper(tui::toUtf8(c)));
            if (cursor >= size_t(width)) continue;
            // With "AB12" and the cursor at 1, an X gives "AXB12" in insert mode and "AX12" when
            // overwriting. In a width of 4 the first is then cut to "AXB1".
            if (insert || cursor >= typed.size()) typed.insert(cursor, up);
            else typed.replace(cursor, 1, up);
            ++cursor;
            if (typed.size() > size_t(width)) typed.resize(size_t(width));
            search();
        }
    }
}

}  // namespace

bool SUCHGET(Desk& d, int row, int col, int width, bool swiss) { return searchArticle(d, row, col, width, swiss, false); }

// The US search ignores the repair-shop range, and without a named list price it shows the euro
// price.
bool SUCHGET_ISN(Desk& d, int row, int col, int width) { return searchArticle(d, row, col, width, false, true); }

}  // namespace xq::orders
