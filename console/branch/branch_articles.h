#pragma once
// The article screen of the branch builds (Poland, Benelux, UK, Czech Republic): the shared
// article table of the data root, filtered at start to the groups the branch's market sells, shown
// read-only with an English mask and the retail and street price in the branch currency.
//
// The screens reach the article module's open supplier orders and backorder lists in their
// English words; a call set here takes their place (the US customer-order view and supplier pick
// list are set by the desk's subsystems).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/articles/article_context.h"
#include "console/articles/article_lookup.h"
#include "console/core/desk.h"
#include "platform/textui/browse.h"

namespace xq::branch {

using articles::ArticleCtx;

struct BranchArticleCalls {
    std::function<void(ArticleCtx&)> DISPLFBO;    // open supplier orders of the current article
    std::function<void(ArticleCtx&)> ATBO;        // the backorder lists
    // The open customer lines of an article as display lines (US customer-order view).
    std::function<std::vector<std::string>(ArticleCtx&, std::string_view artcode)> GETATBOS;
    // In place of the article module's supplier pick list: the chosen short number from the
    // current one, "" when none was chosen.
    std::function<std::string(ArticleCtx&, std::string_view current)> PICKARTLF;
};
BranchArticleCalls& branchArticleCalls();

// The status title of the current article (the group's name is looked up first).
std::vector<articles::TitlePart> branchStatusTitle(const xbase::Table& art);

// Labels, values and status title of the branch mask in the data window.
void ZGARTMASKE(ArticleCtx& ctx);
void ZGARTFLDS(ArticleCtx& ctx);
void DISPLAT(ArticleCtx& ctx);

// The search of menu item 1: article code or supplier order number.
void ATSUCH(ArticleCtx& ctx, tui::Browse& browse);

// The branch article screen; returns on Esc or "Back".
void ATFUNCS(desk::Desk& d);

}  // namespace xq::branch
