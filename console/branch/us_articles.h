#pragma once
// The article screen of the US build: its own article and group tables, an English mask with the
// US dealer and end-customer prices and the orders and sales of the three US customer classes, a
// short edit, three field pop-ups, the stock lists of the print program, and the open customer
// orders of an article.
#include <optional>
#include <string>
#include <string_view>

#include "common/netlock.h"
#include "common/protocol.h"
#include "console/articles/article_context.h"
#include "console/core/desk.h"
#include "platform/textui/browse.h"

namespace xq::branch {

using articles::ArticleCtx;

// The US group list: the groups flagged IS4USA in table order, separated by one blank; AG's
// order and record are put back.
std::string CCREATECHARARTGRP4USA(xbase::Table& ag);

// Whether the current article is locked for the USA: its group is not in the US group list, or
// VKLOCKUSA is set.
bool lockedForUsa(const xbase::Table& art, std::string_view usGroups);

// A pop-up of the US screen: its key, its minimum level SKEY_AT and its marker position.
struct UsPopup {
    char key;
    const char* name;
    int level, row, col;
};
const std::vector<UsPopup>& usPopups();
// The pop-up of a key (compared in upper case), or nullptr.
const UsPopup* usPopupForKey(int key);

// What the edit changes: the values shown when the edit opened and those typed.
struct UsArticleValues {
    double stock = 0;
    std::string supplier, origin;
    double minStock = 0, alarm = 0;
};
// Writes what differs between `shown` and `typed` to the current article under its record lock:
// the stock as the typed change on the stock under the lock, the other fields as typed. A
// changed stock goes to the stock journal (program "US") when `journal` is given. False when
// nothing differs or the lock was given up (nothing written).
inline constexpr const char* kUsEditText = "Artikel-Änderung( Proc: ArtModif )";
bool applyUsEdit(xbase::Table& art, const UsArticleValues& shown, const UsArticleValues& typed, common::LockUi& ui,
                 common::ChangeProtocol* journal);

// Labels (with the markers of the pop-ups the user's level reaches), values and status title.
void ZGARTMASKE(ArticleCtx& ctx, const std::vector<UsPopup>& keytable);
void ZGARTFLDSUS(ArticleCtx& ctx);
void DISPLAT(ArticleCtx& ctx, const std::vector<UsPopup>& keytable, std::string_view mode);

void ATSUCHUS(ArticleCtx& ctx, tui::Browse& browse);
void ATEDIT(ArticleCtx& ctx);
void ATGETSTOCK(ArticleCtx& ctx);
void ATGETALARM(ArticleCtx& ctx);
void ATGETSUPPL(ArticleCtx& ctx);
void ATOUT(ArticleCtx& ctx);
void SHOWATBO(ArticleCtx& ctx, std::string_view code);
// The lines of the customer-order view: the article's open lines of the build's order table (type
// "DE ") and of its depot table ("DED"), with the customers of the working folder.
std::vector<std::string> usOpenLines(ArticleCtx& ctx, std::string_view code);

// The title of the customer-order view: count + " Backorders " (" Backorder " for one) + "for : " + code.
std::string backorderTitle(size_t count, std::string_view code);

// The US article screen; returns on Esc or "Back".
void ATFUNCSUS(desk::Desk& d);

}  // namespace xq::branch
