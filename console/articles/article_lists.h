#pragma once
// The list menu of the article screen ("Ausgabe"): stock lists, stock values per group or
// supplier and the representatives' stock list handed to the print program, and the sales hit
// list; and the selection of an article by the supplier's order number.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/handover.h"
#include "console/articles/article_context.h"

namespace xq::articles {

// How the list menu starts the print program (the desk's hand-over; tests record the calls) and
// the sales hit list of a group, which the desk's list module draws.
struct ArticleListHooks {
    std::function<launch::Result(const common::handover::Call&)> printHub;
    std::function<void(ArticleCtx&, const std::string& group)> hitList;   // PRARTSTHITLIST
};
ArticleListHooks& articleListHooks();

inline constexpr const char* kPrintHubMissing = "Das Programm 'printhub.exe' konnte nicht gefunden/gestartet werden.;";

// The menu.
void ATOUT(ArticleCtx& ctx);
// The key handler of the selection list: moves the highlighted entry `current` (0-based, of
// `count` entries, `perPage` to a page) a line or a page; false, with `current` unchanged, when the
// move would leave the page's first or last line or the first or last page.
bool LSEL_ARRAY(int& current, int count, int perPage, int pageStep, int lineStep);

// The selection by supplier order number: code 0 chosen or unique, 1 nothing found, 2 cancelled.
struct ArticleSelection {
    int code = 1;
    std::string message;
    std::string artcode;
};
// The articles whose LFBESTNR begins with the trimmed text: (order number, code, description).
struct SupplierNumberHit {
    std::string lfbestnr, artcode, bez;
};
std::vector<SupplierNumberHit> supplierNumberHits(xbase::Table& art, std::string_view text);
ArticleSelection ASELARTCODE(ArticleCtx& ctx, std::string_view text);

}  // namespace xq::articles
