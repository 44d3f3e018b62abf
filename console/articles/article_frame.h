#pragma once
// The frame every build's article screen shares: the number window with the browse of article
// codes and the stock-alarm marker, beside the data window, and the key loop around them. Each
// screen draws its own menu, mask and title and decides what its other keys do.
#include <functional>
#include <memory>
#include <string>

#include "console/articles/article_context.h"
#include "platform/textui/browse.h"

namespace xq::articles {

struct ArticleFrameLayout {
    std::string numberTitle = " Artikel-Nr. ";
    std::string dataTitle = " Artikel - Daten ";
};

// Opens both windows over the cleared screen (the help line stays readable below them) and sets
// ctx.numberWin and ctx.dataWin; closes them again and reselects the caller's window at scope end.
// An article table without ARTCODE or a field of the stock marker throws common::UnknownFieldError
// naming table and field before the windows open.
class ArticleFrame {
public:
    ArticleFrame(ArticleCtx& ctx, const ArticleFrameLayout& layout);
    ~ArticleFrame();
    ArticleFrame(const ArticleFrame&) = delete;
    ArticleFrame& operator=(const ArticleFrame&) = delete;
    tui::Browse& browse() { return *browse_; }

private:
    ArticleCtx& ctx_;
    int previous_ = 0;
    std::unique_ptr<tui::Browse> browse_;
};

// The key loop: `redraw` before each key; vertical keys move the browse, Esc ends, Left/Right move
// the menu highlight over `items` items; every other key goes to `onKey` with the highlighted item
// (1-based), which it may change. The loop also ends when `onKey` set `*leave`.
void articleKeyLoop(ArticleCtx& ctx, ArticleFrame& frame, int items, const std::function<void(int& selected)>& redraw,
                    const std::function<void(int key, int& selected)>& onKey, const bool* leave = nullptr);

}  // namespace xq::articles
