#pragma once
// Carrying a changed article code or group into the order tables of every data set.
//
// UPDBACKORD renames the article in every table keyed by article code: the open, previous-year
// and year-before order tables of the home and export data sets and of the four branch folders,
// the depot tables, the chain-sale positions, the supplier-order lines, the production data set's
// order table, the customer article discounts and both article columns of the storage places.
// Each line is locked (waiting) only while its code is written. The sales-factor table and the
// production plan are only read by this system and are left alone. A table that exists but
// cannot be opened is skipped and named afterwards in one message; one that does not exist is
// passed over.
//
// CHANGE_ARTGRP sets the group of the article's not yet invoiced lines in one order table.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/articles/article_context.h"

namespace xq::articles {

// Where a table of the rename lies: a data set of desk::dataSets() ("Ger", "Exp", "UK", ...),
// or "prod" for the production data set.
struct RenameTable {
    std::string label;     // shown while it runs ("XQ-Ger Aufträge")
    std::string set;       // data set
    std::string table;     // catalogue name in that data set's build
    std::string field = "ARTNR";
    std::string order;     // article order; empty: the first order of the entry on the field
    RenameTable(std::string l, std::string s, std::string t, std::string f = "ARTNR", std::string o = {})
        : label(std::move(l)), set(std::move(s)), table(std::move(t)), field(std::move(f)), order(std::move(o)) {}
};
// The order tables of the rename, in order (the export build starts with its own tables).
std::vector<RenameTable> renameTables(bool exportOwn);
// The customer article discounts and the two columns of the storage places.
std::vector<RenameTable> renameSideTables();
// The order tables of the group change.
std::vector<RenameTable> groupChangeTables();

struct RenameResult {
    long lines = 0;                        // records renamed
    std::vector<std::string> skipped;      // labels of tables that could not be opened or locked
};
// Progress: the label and the running count of the table being worked on.
using RenameProgress = std::function<void(const std::string& label, long count)>;

// The work of UPDBACKORD without the windows: renames `oldCode` to `newCode` in every table.
RenameResult renameArticleLines(desk::Desk& d, std::string_view oldCode, std::string_view newCode,
                                common::LockUi& ui, const RenameProgress& progress = {});
// UPDBACKORD: the change-protocol record, the waiting window with the progress, the message of
// the skipped tables.
RenameResult UPDBACKORD(ArticleCtx& ctx, std::string_view oldCode, std::string_view newCode);
// The message naming the tables that could not be changed.
std::string skippedTablesMessage(const std::vector<std::string>& labels);

// CHANGE_ARTGRP on one table of the group change; -1 when it could not be opened. A table without
// ARTNR, ARTGRP or FAKT_NR throws common::UnknownFieldError naming table and field, nothing written.
long CHANGE_ARTGRP(desk::Desk& d, const RenameTable& table, std::string_view code, std::string_view group,
                   common::LockUi& ui);
// Every table of the group change; the labels of the tables that could not be opened.
std::vector<std::string> changeGroupEverywhere(desk::Desk& d, std::string_view code, std::string_view group,
                                               common::LockUi& ui);

}  // namespace xq::articles
