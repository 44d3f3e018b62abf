#pragma once
// The US article code (ISN) of instruments: built from the article code for the groups of a
// configured list, editable by hand by a configured set of users for another list of groups, and
// every hand edit logged in "log\Upd_ArtCode_US.log".
#include <filesystem>
#include <string>
#include <string_view>

#include "console/articles/article_context.h"
#include "platform/settings/settings.h"

namespace xq::articles {

// Groups whose articles get a built code when created or renumbered.
extern const settings::Setting kUsCodeGroups;
// Groups whose code may be edited by hand.
extern const settings::Setting kUsCodeEditGroups;
// User codes that may edit ARTCODE_US, ART4US and USP (no default: nobody).
extern const settings::Setting kUsPrivilegedUsers;

// The US code of an article code of a group: 10 characters; 10 blanks for special and fair
// articles; empty for a group without a rule. A "!" marks a suffix that is not recognised.
std::string CSET_ARTCODE_US(std::string_view code, std::string_view group);

// Whether a group / a user is in a configured list.
bool inSettingList(const settings::Settings& s, const settings::Setting& list, std::string_view value);

// One line of the log: code, id, old ===> new, date, time, user, ended by CR LF.
std::string usCodeLogLine(std::string_view code, std::string_view id, std::string_view oldCode,
                          std::string_view newCode, const Date& date, std::string_view time, std::string_view user,
                          const DateFormat& df);
// Appends a line to "log\Upd_ArtCode_US.log" below `folder` (the folder is created); false when
// it cannot be written.
bool appendUsCodeLog(const std::filesystem::path& folder, std::string_view line);

// The pop-ups "!", "4" and ":" of the article screen.
void ATGET_ISN(ArticleCtx& ctx);
void ATGET_ART4US(ArticleCtx& ctx);
void ATGET_USP(ArticleCtx& ctx);

}  // namespace xq::articles
