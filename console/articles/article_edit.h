#pragma once
// Article maintenance: the edit menu (ATEDIT) with new, copy, change, calculate and delete.
//
// The working values of an article are its field values by field name. Saving is separated from
// the mask so that it can be tested on its own:
//  - new and copy draw an id and EAN codes first and then append the record; a given-up append
//    stores nothing (the numbers drawn stay unused);
//  - a change locks the record (waiting), which reads it again, and writes only the fields the
//    user changed, the stocks as differences to the stock shown, so that another desk's booking
//    meanwhile is kept;
//  - the stock journal gets one record per stock change (the new article's stock once), the China
//    queue one record; a changed code is carried into every order table, a changed group into the
//    open lines.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/articles/article_context.h"
#include "platform/values/value.h"

namespace xq::articles {

using ArticleValues = std::map<std::string, Value>;

enum class EditFlow { Change, New, Copy, Calculate };

// The values of the current record of ART.
ArticleValues readArticleValues(const xbase::Table& art);
// The defaults of a new article.
ArticleValues newArticleValues(const xbase::Table& art);
// The start of a copy: stocks, statistics, dates, id and US code cleared; SUPPBO 0.
void startCopy(ArticleValues& v);
// A mark-up factor that is 0 starts as price / landed cost (export: USD_MNK x USD rate).
void startMarkups(ArticleValues& v, double usdKurs);

inline constexpr const char* kNewStockText = "Artikel-Neuanlage( Proc: ArtModif )";
inline constexpr const char* kChangedStockText = "Artikel-Änderung( Proc: ArtModif )";

// The duplicate test of a code: false when another article (or any, for new and copy) has it.
// ART keeps its order and record.
bool artCodeFree(xbase::Table& art, std::string_view code, bool newOrCopy, uint32_t ownRecord);
// LARTNROK: artCodeFree with the box "Die Artikel-Nr. <code>" / "ist schon vergeben !".
bool LARTNROK(ArticleCtx& ctx, std::string_view code, bool isNew, bool isCopy);

// The next article id of the configuration record (CNF), 11 digits; nullopt when given up.
std::optional<std::string> CGETNEWARTID(desk::Desk& d, common::LockUi& ui);

struct SaveOutcome {
    bool saved = false;
    uint32_t recno = 0;             // the record to stand on
    std::string usCode;             // the built US code, when one was built
    std::vector<std::string> groupChangeSkipped;
};
// Steps 5 to 10 of the maintenance: stores `edited` (started from `start`) in the flow.
SaveOutcome saveArticle(ArticleCtx& ctx, EditFlow flow, const ArticleValues& start, const ArticleValues& edited);

// The mask: returns the record number to stand on. Esc in the mask gives the edit up unasked.
uint32_t NEDITART(ArticleCtx& ctx, bool isNew, bool isCopy, bool calculate);
// F2 of the article screen: the calculation of the current article (with AT_PR_BROW).
uint32_t NEDITART_CALCULATE_F2(ArticleCtx& ctx);

// The deletion checks and the deletion; returns the record number to stand on.
uint32_t NARTDEL(ArticleCtx& ctx);
std::string deleteQuestion(std::string_view description);

// The edit menu.
void ATEDIT(ArticleCtx& ctx);

// The pick lists of group and supplier: the entries and the value of a chosen entry.
std::vector<std::string> groupPickItems(xbase::Table& ag);
std::vector<std::string> supplierPickItems(xbase::Table& lf);
// The group list under the group field (number, blank, name; starting on the current group);
// the chosen group's number, or "" for Esc.
std::string PICKARTGRP(ArticleCtx& ctx, int row, int col, std::string_view current);
// The supplier pick list in a window of 10 rows by 48 columns below the screen position (row, col),
// starting on the entry of the current short number; the chosen short number (two digits), ""
// when left with Esc or when there is no supplier. LF keeps its order and record.
std::string PICKARTLF(ArticleCtx& ctx, int row, int col, std::string_view current);

}  // namespace xq::articles
