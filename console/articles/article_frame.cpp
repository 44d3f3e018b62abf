#include "console/articles/article_frame.h"

#include <exception>

#include "common/fields.h"
#include "common/netlock.h"
#include "console/articles/article_lookup.h"
#include "console/core/kit_box.h"
#include "console/core/kit_browse.h"
#include "console/core/kit_menu.h"
#include "platform/textui/browse_table.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"

namespace xq::articles {

ArticleFrame::ArticleFrame(ArticleCtx& ctx, const ArticleFrameLayout& layout) : ctx_(ctx) {
    desk::Desk& d = ctx.desk;
    tui::Screen& s = d.screen();
    xbase::Table& art = ctx.art;
    const common::ArticleFields& f = ctx.artf();
    const int fCode = f.ARTCODE, fAlarm = f.MELD_BEST, fStock = f.AKTBESTAND, fExport = f.EXPSTOCK,
              fSupplierBo = f.SUPPBO;
    previous_ = s.selected();
    s.select(0);
    s.fill(2, 0, s.rows() - 2, s.cols() - 1, U' ', tui::attr("w/n"));
    // Down to the row above the help line, which stays readable below both windows.
    int height = s.rows() - 3;
    ctx.numberWin = desk::MWIN(d.kit, {2, 0, height, 21, layout.numberTitle, std::string("n/W, w+/n,,,n/W"), false,
                                       std::string("n/gr*")});
    browse_ = std::make_unique<tui::Browse>(s, 1, 0, s.maxRow(), 20,
                                            tui::tableSource(art, [&art](long n) { return common::SKIPPER(art, n); }));
    tui::Browse& browse = *browse_;
    browse.setColours("n/w,w+/n,r+/w");
    browse.setColSep("");
    tui::BrowseColumn codeCol;
    codeCol.block = [&art, fCode] { return art.eof() ? std::string(20, ' ') : xq::padr(art.str(fCode), 20); };
    codeCol.width = 20;
    browse.addColumn(codeCol);
    tui::BrowseColumn marker;
    auto alarm = [&art, fAlarm, fStock, fExport, fSupplierBo] {
        return !art.eof() && stockMarker(art.num(fAlarm), art.num(fStock), art.num(fExport), art.num(fSupplierBo));
    };
    marker.block = [alarm] { return std::string(alarm() ? kStockMarker : " "); };
    marker.width = 1;
    marker.colourBlock = [alarm](const std::string&) { return alarm() ? std::vector<int>{3, 2} : std::vector<int>{1, 2}; };
    browse.addColumn(marker);
    browse.onHitTop = browse.onHitBottom = [&s] { s.tone(125, 0); };
    ctx.dataWin = desk::MWIN(d.kit, {2, 22, height, 58, layout.dataTitle, std::string("n/W, w+/n,,,w+/n*"), false,
                                     std::string("n/gr*")});
}

ArticleFrame::~ArticleFrame() {
    if (std::uncaught_exceptions() > 0) return;   // the screen stays as it was for the end
    tui::Screen& s = ctx_.desk.screen();
    s.select(ctx_.dataWin);
    s.close();
    s.select(ctx_.numberWin);
    s.close();
    s.select(previous_);
    ctx_.dataWin = ctx_.numberWin = 0;
}

void articleKeyLoop(ArticleCtx& ctx, ArticleFrame& frame, int items, const std::function<void(int& selected)>& redraw,
                    const std::function<void(int key, int& selected)>& onKey, const bool* leave) {
    tui::Screen& s = ctx.desk.screen();
    int selected = 1;
    for (;;) {
        redraw(selected);
        int k = s.inkey(0);
        if (desk::LVERTICALKEY(k)) {
            frame.browse().applyKey(k);
            continue;
        }
        if (k == tui::key::kEsc) break;
        if (desk::stepMenuSelection(k, selected, items)) continue;
        onKey(k, selected);
        if (leave && *leave) break;
    }
}

}  // namespace xq::articles
