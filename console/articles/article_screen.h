#pragma once
// The article screen of the home and export builds: a list of article codes with the stock-alarm
// marker beside the article mask, a menu line, one-key field pop-ups gated by the user's level
// SKEY_AT, function keys for boxes and outside viewers, the search and the direct stock entry.
//
// Hook: installArticles(desk) puts ATFUNCS on item 2 of the main menu (Desk::targets[2]).
#include <string>
#include <string_view>

#include "console/articles/article_context.h"
#include "console/core/desk.h"
#include "platform/settings/settings.h"
#include "platform/textui/browse.h"

namespace xq::articles {

// Outside viewers (configured programs; never looked for in the data folder).
extern const settings::Setting kStockCurve7;
extern const settings::Setting kStockCurve8;
extern const settings::Setting kItemBuildView;
// Article groups whose articles are instruments (F9), numbers separated by ",".
extern const settings::Setting kInstrumentGroups;

// The article screen; returns on Esc.
void ATFUNCS(desk::Desk& d);
// Registers the article screen as the main menu's "Artikel" target.
void installArticles(desk::Desk& d);

// The context of the screen over the desk's open tables (ART, AG, LF, VKF, DLR_DEF, DLR_RAB, SEC).
// Ends the program (ENDE) when the street-price agreement type is missing from dlr_def.
ArticleCtx articleContext(desk::Desk& d);

// The search of menu item 1: by article code or supplier order number; ATSUCHEXP adds the US
// article code between the two.
void ATSUCHGER(ArticleCtx& ctx, tui::Browse& browse);
void ATSUCHEXP(ArticleCtx& ctx, tui::Browse& browse);
// Direct stock entry of menu item 4 (only with AT_EDIT).
void ATZUGANG(ArticleCtx& ctx);

// The purchase price box of F5 (with the user's SHOW_EK).
void purchaseBox(ArticleCtx& ctx);
// Starts a configured outside viewer with the argument; when it cannot be started, the message
// `missing` (default: "Das Programm '<exeName>' konnte nicht gefunden/gestartet werden.;").
void startViewer(ArticleCtx& ctx, const settings::Setting& program, const std::string& exeName, std::string argument,
                 std::string_view missing = {});

// The argument handed to the stock viewers: the code with every double quote replaced by "[".
std::string viewerArgument(std::string_view artcode);
// The message of F9 for an article outside the instrument groups, from the configured list.
std::string instrumentGroupsMessage(const std::vector<std::string>& groups, bool singular);

}  // namespace xq::articles
