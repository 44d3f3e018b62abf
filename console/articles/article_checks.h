#pragma once
// What stands against deleting or renumbering an article, and the views of its open lines: the
// open customer lines in every data set and the chain-sale positions (NBOEXIST), open production
// orders of instruments (LISONPROD), the open supplier-order lines (DISPLFBO, LOPENSUPPO), the
// backorder list menu (ATBO) and the lines of one data set for the US article screens (GETATBOS).
//
// A data set, the chain-sale positions or the production plan that exists but cannot be read
// blocks the deletion and is named: an article must never be deleted while lines of it may still
// be open somewhere. A data set whose table does not exist holds no lines and is passed over.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/articles/article_context.h"
#include "console/core/datasets.h"
#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::articles {

// One data set of the deletion test: its label in the message, the data set (desk::dataSets()
// label) and the table of it.
struct BoDataSet {
    std::string label;
    std::string set;
    std::string table;
};
// The ten data sets searched after the build's own open order table, in order.
// `exportOwn`: the build's own orders are the export twin's, the home table takes its place.
const std::vector<BoDataSet>& boDataSets(bool exportOwn);
// The label of the build's own open order table: "XQ-Ger" or "XQ-Exp".
std::string ownOrdersLabel(bool exportOwn);

// "Der Artikel kann nicht gelöscht werden.;Es sind noch <label>-Rückstände vorhanden.;"
std::string ATDELMSG(std::string_view label);
// The message of a data set that could not be read.
std::string uncheckedMessage(std::string_view label);

struct BoFinding {
    bool open = false;         // an open line was found
    bool unreadable = false;   // a table could not be read: the article counts as having lines
    std::string label;         // where
};
// The search of NBOEXIST without the message: the open order table of the session (alias AUF,
// article order; its order and record are put back), the ten data sets, and the chain-sale
// positions.
BoFinding findOpenLines(desk::Desk& d, std::string_view code);
// 0 when no open customer or chain-sale line of the article exists anywhere; otherwise 1 after
// showing the message that names the data set.
int NBOEXIST(ArticleCtx& ctx, std::string_view code);

using desk::productionFolder;

// Whether an instrument article (group in the instrument list) has an open production order
// (a plan line of the code without EINBUCH, found by the plan's tag "artnr"; the plan is the
// catalogue's entry, common/production_plan.h). nullopt: the plan could not be read (no table, no
// index file or tag, a field of its layout missing).
std::optional<bool> openProductionOrder(const desk::Desk& d, std::string_view code, std::string_view group);
inline constexpr const char* kProductionMessage =
    "Artikelnummer kann nicht geändert werden !;Es gibt noch mind. 1 offenen Produktionsauftrag!";
inline constexpr const char* kPlanUncheckedMessage =
    "Artikelnummer kann nicht geändert werden !;Produktionsplan konnte nicht geprüft werden.;";
// LISONPROD for the current article's group: with `message` the messages above are shown. An
// unreadable plan counts as an open production order.
bool LISONPROD(ArticleCtx& ctx, std::string_view code, bool message);

// Whether the article has an open supplier-order line (every line of the code is read, in every
// build); BS keeps its order and record.
bool LOPENSUPPO(xbase::Table& bs, std::string_view code);
// Positions ART on the article (order 1, exact); when it does not exist the record is put back.
// The order is put back in both cases.
bool LPOINT2ART(xbase::Table& art, std::string_view code);

// The display lines of the open supplier-order lines of an article, closed by the closing line.
// `zeroWithoutUnit`: an article without LF_UNIT shows 0 (branch builds) instead of the raw quantity.
std::vector<std::string> supplierOrderLines(xbase::Table& bs, std::string_view code, double lfUnit, bool exportLines,
                                            const DateFormat& df, bool zeroWithoutUnit = false);
inline constexpr const char* kSupplierClosingLine = "─────────────────────┴──────────┴────────┴────────────┴───────";
// The words of the supplier-order window and of the backorder list menu: German in the home and
// export builds, English in the branch and US builds.
struct ArticleCheckTexts {
    std::string noSupplierOrders, supplierTitle, supplierHeading;
    std::string byArticle, sums, pleaseWait;
};
const ArticleCheckTexts& articleCheckTexts(bool english);

// The window of the current article's open supplier-order lines (the home and export builds' form).
void DISPLFBO(ArticleCtx& ctx);
// The same in the words given; `exportLines` shows the lines ordered for export, `zeroWithoutUnit`
// as for supplierOrderLines.
void DISPLFBO(ArticleCtx& ctx, const ArticleCheckTexts& texts, bool exportLines, bool zeroWithoutUnit);

// The backorder list menu of the article screen. The two lists are drawn by the desk's list
// module, which sets these hooks; without one the build's "not available" box is shown.
struct BackorderListHooks {
    std::function<void(ArticleCtx&)> byArticle;   // the backorder list by article
    std::function<void(ArticleCtx&)> sums;        // the backorder sum list
};
BackorderListHooks& backorderListHooks();
void ATBO(ArticleCtx& ctx);
void ATBO(ArticleCtx& ctx, const ArticleCheckTexts& texts);

// Customer number + " " + NAME1, or "Kunde Nr. <nr> nicht gefunden !!!  " ("Customer #<nr> not
// found !!!  " in the English builds).
std::string CGETEXTKDDATA(xbase::Table& kd, std::string_view kdnr, bool english = false);
// Appends one display line per open line of the article in one data set (orders `auf` in an order
// on ARTNR, customers `kd` in an order on KDNR): customer text │ order date │ delivery date │ type
// │ quantity │ total.
void GETATBOS(xbase::Table& auf, xbase::Table& kd, std::string_view type, std::string_view code,
              std::vector<std::string>& lines, const DateFormat& df, bool english = false);
// The same with the tables opened shared by file (each with the index file given) and closed
// again; false when one of them cannot be opened.
bool GETATBOS(const std::filesystem::path& orderTable, const std::filesystem::path& customerTable,
              const std::filesystem::path& orderIndex, const std::filesystem::path& customerIndex,
              std::string_view type, std::string_view code, std::vector<std::string>& lines, const DateFormat& df);

}  // namespace xq::articles
