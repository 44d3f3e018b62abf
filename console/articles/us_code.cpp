/*
 * Builds the US article code from an article code, and lets privileged users edit that code and
 * two J/N flags on the article screen. ATGET_ISN tests the user first, then the group and the kind
 * of article, and opens the input field only when all of that passes; an article refused after the
 * user test loses its stored code. Changes to the table go through storeField, which takes the
 * waiting record lock for a single field. Code edits and clearings are also written to a log file,
 * flag edits are not. The group and user lists come from the settings, while the building rules
 * are fixed in CSET_ARTCODE_US.
 */
#include "console/articles/us_code.h"

#include <algorithm>
#include <fstream>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/netlock.h"
#include "common/protocol.h"
#include "platform/textui/get.h"
#include "platform/values/text.h"

namespace xq::articles {

namespace fs = std::filesystem;
using common::fieldText;

// The default names exactly the groups that have a rule in CSET_ARTCODE_US. A group added here
// alone would get an empty string from it.
const settings::Setting kUsCodeGroups{"articles", "us_code_groups", "001,002,005,028,045,046,047,123,124,125,127",
                                      "article groups whose articles get a US article code built from their code"};
// Contains 026, 042 and 078 beyond the list above; these have no building rule, so their code can
// be entered by hand but not derived.
const settings::Setting kUsCodeEditGroups{"articles", "us_code_edit_groups",
                                          "001,002,005,026,028,042,045,046,047,078,123,124,125,127",
                                          "article groups whose US article code may be edited by hand"};
const settings::Setting kUsPrivilegedUsers{"articles", "us_privileged_users", "",
                                           "user codes that may edit the US article code and the US flags"};

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

std::string CSET_ARTCODE_US(std::string_view code, std::string_view group) {
    // Padding to 20 makes every position used below exist; a shorter code would make substr throw.
    // It also lets a bare "SON" match "SON " with its blank.
    std::string c = xq::padr(std::string(code), 20);
    std::string g = xq::alltrim(group);
    if (startsWith(c, "SON ") || startsWith(c, "MESSE ") || (g == "123" && startsWith(c, "SP PSN ")))
        return std::string(10, ' ');
    // Positions count from 1, as in the description of the article code, hence the - 1.
    auto pos = [&](int from, int n) { return c.substr(size_t(from - 1), size_t(n)); };
    // Anything but L at position 20, a blank included, counts as R.
    std::string hand = pos(20, 1) == "L" ? "L" : "R";
    std::string prefix;
    if (g == "001" || g == "028") prefix = "W";
    else if (g == "002") prefix = "R";
    else if (g == "005" || g == "045") prefix = "F";
    else if (g == "125") prefix = "C";
    // Example for group 001: "XABCxxDExFG........L" gives W, AB, C, _, DE, F, G, L, so
    // "WABC_DEFGL" with its ten characters.
    if (!prefix.empty()) return prefix + pos(2, 2) + pos(4, 1) + "_" + pos(7, 2) + pos(10, 1) + pos(11, 1) + hand;
    if (g == "046") prefix = "S";
    else if (g == "047") prefix = "L";
    else if (g == "123") prefix = "P";
    else if (g == "124" || g == "127") prefix = "A";
    // The empty string means that no rule exists, which callers can tell from the ten blanks of a
    // special article.
    if (prefix.empty()) return {};
    std::string side = pos(18, 2);
    // Group 046 with "xxxxABCxDE.......FLR" has FL at 18 and 19, so the mark is 1 and the result
    // "SABC_DE1CR".
    std::string mark = side == "FR" ? "0" : side == "FL" ? "1" : "!";
    return prefix + pos(5, 2) + pos(7, 1) + "_" + pos(9, 2) + mark + "C" + hand;
}

bool inSettingList(const settings::Settings& s, const settings::Setting& list, std::string_view value) {
    auto items = s.list(list);
    std::string v = xq::upper(xq::alltrim(value));
    // Both sides are trimmed and put in upper case. An empty value is refused before the search,
    // so a blank entry in the list cannot match a missing group or user code.
    return !v.empty() && std::any_of(items.begin(), items.end(), [&](const std::string& i) { return xq::upper(xq::alltrim(i)) == v; });
}

std::string usCodeLogLine(std::string_view code, std::string_view id, std::string_view oldCode,
                          std::string_view newCode, const Date& date, std::string_view time, std::string_view user,
                          const DateFormat& df) {
    // The time is cut to hours and minutes: "14:05:33" becomes "14:05".
    return std::string(code) + "  " + std::string(id) + "  " + std::string(oldCode) + " ===> " + std::string(newCode) +
           "  " + dtoc(date, df) + "  " + std::string(time.substr(0, 5)) + "  " + std::string(user) + "\r\n";
}

bool appendUsCodeLog(const fs::path& folder, std::string_view line) {
    std::error_code ec;
    fs::path dir = folder / "log";
    // The error code is not looked at, since a folder that could not be made lets the open below
    // fail, and that gives false.
    fs::create_directories(dir, ec);
    // Binary mode keeps the CR LF of the line as it is on Windows, and append mode keeps the
    // earlier lines.
    std::ofstream out(dir / "Upd_ArtCode_US.log", std::ios::binary | std::ios::app);
    if (!out) return false;
    out << line;
    // The stream buffers, so a full disk may show only on flushing; the state is tested after
    // that.
    out.flush();
    return bool(out);
}

namespace {

// Writes one field of the current article under the waiting lock.
bool storeField(ArticleCtx& ctx, const char* field, const Value& v) {
    common::TableLock lock = common::heldWaitingLock(ctx.art, *ctx.ui);
    if (!lock) return false;
    ctx.art.put(ctx.art.field(field), v);
    lock.release();
    return true;
}

void clearIsn(ArticleCtx& ctx) {
    // A field that is already blank needs no lock and no write.
    if (xq::alltrim(ctx.art.str(ctx.artf().ARTCODE_US)).empty()) return;
    storeField(ctx, "ARTCODE_US", Value(std::string(10, ' ')));
}

bool privileged(ArticleCtx& ctx) {
    if (inSettingList(ctx.desk.settings, kUsPrivilegedUsers, ctx.desk.userCode)) return true;
    ctx.message("Zugriff nicht erlaubt !;");
    return false;
}

// Edits one J/N flag of the current article at a place of the data window.
void editFlag(ArticleCtx& ctx, const char* field, int row, int col) {
    // The end-of-file test comes first, so that without a current article no refusal message
    // appears.
    if (ctx.art.eof() || !privileged(ctx)) return;
    tui::Screen& s = ctx.desk.screen();
    int previous = s.selected();
    if (ctx.dataWin) s.select(ctx.dataWin);
    bool before = common::fieldFlag(ctx.art, field);
    tui::Read read(s, ctx.desk.kit.entry);
    tui::Get& g = read.add(row, col, Value(std::string(before ? "J" : "N")), "@!");
    // Leaving the field needs exactly J or N; a value that is not a character value counts as
    // empty and is refused.
    g.valid = [](tui::Read&, tui::Get& self) {
        std::string v = xq::alltrim(self.current().isChar() ? self.current().str() : std::string());
        return v == "J" || v == "N";
    };
    tui::ReadOptions o;
    o.confirm = true;
    read.run(o);
    s.select(previous);
    if (read.escaped()) return;
    bool after = xq::alltrim(g.value().str()) == "J";
    // An unchanged answer takes no lock and writes nothing.
    if (after != before) storeField(ctx, field, Value(after));
}

}  // namespace

void ATGET_ISN(ArticleCtx& ctx) {
    xbase::Table& art = ctx.art;
    if (art.eof()) return;
    const common::ArticleFields& f = ctx.artf();
    std::string group = xq::alltrim(art.str(f.ARTGRP));
    std::string code = art.str(f.ARTCODE);
    // The privilege comes first: a user without it changes nothing, not even by clearing.
    if (!inSettingList(ctx.desk.settings, kUsPrivilegedUsers, ctx.desk.userCode)) {
        ctx.message("Zugriff nicht erlaubt !;");
        return;
    }
    // Copied before anything is changed, because clearWith blanks the field first and logs the old
    // code afterwards.
    std::string oldCode = art.str(f.ARTCODE_US);
    std::string id = art.str(f.ART_ID);
    auto log = [&](const std::string& newCode) {
        common::Stamp now = common::stampNow();
        std::string line = usCodeLogLine(xq::trim(code), id, oldCode, newCode, now.date, now.time, ctx.desk.userCode,
                                         ctx.desk.kit.entry.dateFormat);
        // A failed log gives a message but does not undo the change in the table.
        if (!appendUsCodeLog(ctx.desk.dataDir, line))
            ctx.message("Die Datei 'log\\Upd_ArtCode_US.log' konnte nicht geschrieben werden.;");
    };
    // Shows the reason, blanks the stored code and logs the change to ten blanks, but only if
    // there was a code to lose.
    auto clearWith = [&](const std::string& msg) {
        ctx.message(msg);
        clearIsn(ctx);
        if (!xq::alltrim(oldCode).empty()) log(std::string(10, ' '));
    };
    if (!inSettingList(ctx.desk.settings, kUsCodeEditGroups, group))
        return clearWith("ArtGrp '" + group + "';Editieren ArtCode_US (ISN) nicht erlaubt !;");
    if (art.logical(f.AUSLAUF)) return clearWith("Ist Auslauf-Artikel  -  kein ArtCode_US ( ISN );");
    // These three prefixes are the ones for which CSET_ARTCODE_US returns blanks; the two places
    // have to agree.
    if (startsWith(code, "SON ")) return clearWith("SON...-Artikel  -  Keine ISN;");
    if (startsWith(code, "MESSE ")) return clearWith("MESSE...-Artikel  -  Keine ISN;");
    if (group == "123" && startsWith(code, "SP PSN ")) return clearWith("SP PSN...-Artikel  -  Keine ISN;");

    tui::Screen& s = ctx.desk.screen();
    int previous = s.selected();
    if (ctx.dataWin) s.select(ctx.dataWin);
    tui::Read read(s, ctx.desk.kit.entry);
    tui::Get& g = read.add(19, 47, Value(oldCode), "@!");
    tui::ReadOptions o;
    o.confirm = true;
    read.run(o);
    s.select(previous);
    // Escape keeps the old code, so nothing is stored. The log line is written all the same and
    // then shows one code on both sides of the arrow.
    std::string newCode = read.escaped() ? oldCode : xq::padr(g.value().str(), 10);
    if (newCode != oldCode) storeField(ctx, "ARTCODE_US", Value(newCode));
    log(newCode);
}

void ATGET_ART4US(ArticleCtx& ctx) { editFlag(ctx, "ART4US", 29, 36); }
void ATGET_USP(ArticleCtx& ctx) { editFlag(ctx, "USP", 17, 41); }

}  // namespace xq::articles
