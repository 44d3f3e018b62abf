/*
 * Opens the print program's tables under fixed aliases and answers small lookups from them. An
 * AOPEN function works out the file names for the branch, openOne checks and opens the files, and
 * withFields then resolves the field handles into h.fields. Session and handles have to stay in
 * step, which is why tables are closed through closeTable or closeTables. Some lookups open and
 * close their own table, while the article and order-text lookups expect the caller to have opened
 * it. Table names supplied by a call pass through handOverName before the AOPEN functions open
 * them.
 */
#include "printhub/tables.h"

#include <exception>
#include <fstream>
#include <utility>
#include <vector>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/handover.h"
#include "common/tableopen.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"
#include "platform/xbase/dbf.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;

namespace xq::printhub {

namespace {

// One opening: the legacy names of the table and of its index files, in attach order (they name a
// missing file in the message), and the catalogue entry the table is opened through.
struct Opening {
    // The name under which the session, area and closeTable know the table.
    std::string alias;
    std::string table;
    std::vector<std::string> indexes;
    std::string entry;         // the table in the print program's catalogue; empty: a table named by the call
    std::string controlling;   // empty: the first order
    std::string netName;       // the name in the network-error text; empty: the table's
};

// The print program's catalogue for a branch: the home data set, the export twins, or a branch
// folder below the data root.
const common::Catalogue& catalogueFor(const PrintHub& h) {
    Folders f = ASET_DIR_DBFNTX(h.branch);
    // The export test comes first because the export branch has an empty prefix too and would
    // otherwise get the home catalogue.
    return common::catalogueOf(f.exportTwins ? "printhub@export" : f.prefix.empty() ? "printhub" : "printhub@branch");
}

// True for a drive form such as "C:\x" and for a leading slash or backslash; an empty name counts
// as relative.
bool rooted(std::string_view name) {
    return (name.size() >= 2 && name[1] == ':') || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
}

// A name as the lists give it: relative names count from the working folder ("..\" included),
// a rooted legacy path goes through the user's hand-over mapping.
fs::path locate(const PrintHub& h, std::string_view name) {
    if (rooted(name)) return common::handover::mapPath(h.paths, h.user, name);
    // The lookup ignores case, so legacy upper-case names also match files stored in lower case.
    return settings::findNoCase(h.workDir, name);
}

// Reads each file to its end in 16 KB blocks, to tell a damaged file from one that cannot be
// delivered.
bool readable(const std::vector<fs::path>& files) {
    for (const fs::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        if (!in) return false;
        char buf[1 << 14];
        while (in.read(buf, sizeof buf)) {
        }
        // The loop also stops at the normal end of file, so only bad() marks a real read error.
        if (in.bad()) return false;
    }
    return true;
}

std::string damaged(const Opening& o) {
    return " Table '" + (o.netName.empty() ? o.table : o.netName) + "'  -  Datei beschädigt oder unvollständig !";
}

// Opens one table read-only and leaves it on the first record of its controlling order. Failures
// come back as a Result with a message; exceptions from the engine do not get out of the try
// block.
Result openOne(PrintHub& h, const Opening& o) {
    std::vector<fs::path> files;
    // Visits the table first, then its indexes, using the number of files found so far as the next
    // position. With one index, files.size() goes from 1 (take indexes[0]) to 2 (stop). The first
    // missing file ends the opening with its own name in the message.
    for (const std::string* name = &o.table; name;) {
        fs::path p = locate(h, *name);
        std::error_code ec;
        if (!fs::is_regular_file(p, ec)) return Result::error(" " + *name + "  nicht gefunden !");
        files.push_back(p);
        size_t next = files.size() - 1;
        name = next < o.indexes.size() ? &o.indexes[next] : nullptr;
    }
    // Without a catalogue entry, as for hand-over tables, the files located above are opened
    // directly.
    const common::TableDef* def = o.entry.empty() ? nullptr : catalogueFor(h).find(o.entry);
    try {
        if (def) {
            common::OpenOptions opt;
            opt.alias = o.alias;
            opt.readOnly = true;
            // A missing index must not be created here, since the table is opened for reading.
            opt.buildMissing = false;
            opt.controlling = o.controlling;
            common::openTable(h.session, common::Place{h.workDir, &h.paths}, *def, opt);
        } else {
            xbase::TableOptions opt;
            opt.mode = xbase::OpenMode::Shared;
            opt.readOnly = true;
            opt.alias = o.alias;
            xbase::Table& t = h.session.open(files[0], opt);
            // Starts from an empty index list, so that order numbers follow the given list:
            // indexes[0] becomes order 1.
            t.closeIndexes();
            for (size_t i = 1; i < files.size(); ++i) t.attachIndex(files[i]);
            // Order 0 is the natural record order, used when there is no index.
            t.setOrder(files.size() > 1 ? 1 : 0);
        }
        // Must come after the order is set, because the first record depends on it.
        h.session.area(o.alias).goTop();
        // A count in the header beyond the records the file holds: the file was cut short (the
        // engine reads what is there, which would print part of the list without a word).
        if (xbase::DbfFile::open(files[0], false).countRepaired()) {
            // The table is already open at this point and has to be closed before the error is
            // returned.
            h.session.close(o.alias);
            return Result::error(damaged(o));
        }
    } catch (const std::exception&) {
        // The exception may have come before or after the alias was registered, so the area is
        // looked up before it is closed.
        if (h.session.find(o.alias)) h.session.close(o.alias);
        // Files that read to their end but do not open are damaged (a broken header, a cut
        // record); "NetError" stays for files the share could not deliver.
        if (readable(files)) return Result::error(damaged(o));
        return Result::error(" Table '" + (o.netName.empty() ? o.table : o.netName) + "'  -  NetError !");
    }
    return Result::done();
}

Result open(PrintHub& h, std::string alias, std::string table, std::vector<std::string> indexes,
            std::string entry = {}, std::string controlling = {}, std::string netName = {}) {
    return openOne(h, Opening{std::move(alias), std::move(table), std::move(indexes), std::move(entry),
                              std::move(controlling), std::move(netName)});
}

// The field handles of the table just opened under `alias`. A table that lacks a field the lists
// need is closed again and named with the field, before a list reads a record of it.
template <class Fields, class... Args>
Result withFields(PrintHub& h, Result opened, std::string_view alias, std::optional<Fields>& out, Args&&... args) {
    // Clears handles from an earlier opening first, so a failure never leaves old ones behind.
    out.reset();
    if (!opened.ok()) return opened;
    xbase::Table& t = area(h, alias);
    try {
        out.emplace(t, std::forward<Args>(args)...);
    } catch (const common::UnknownFieldError& e) {
        // The message is built from the table and must therefore be ready before the table is
        // closed.
        std::string message = common::missingFieldMessage(t, e.field);
        closeTable(h, alias);
        return Result::error(" " + message + " !");
    }
    return Result::done();
}

std::string x(const PrintHub& h, std::string_view name) {
    return (ASET_DIR_DBFNTX(h.branch).exportTwins ? "X" : "") + std::string(name);
}
std::string xl(const PrintHub& h, std::string_view name) {
    return (ASET_DIR_DBFNTX(h.branch).exportTwins ? "x" : "") + std::string(name);
}

// Exact seek of an article code in order 1 of the open article table; order and record restored.
template <typename Fn>
auto onArticle(PrintHub& h, std::string_view artcode, Fn fn) {
    xbase::Table& art = area(h, "art");
    // Puts the caller's position back when this function returns. `fn` runs before that, so it can
    // still read the record found.
    common::KeepPosition keep(art);
    // Needed because the controlling order can be another one, as in branch XQ, where the article
    // code would be sought in the wrong index.
    art.setOrder(common::orders::ART_CODE);
    bool found = art.seek(xq::Value(std::string(artcode)), false);
    return fn(art, found);
}

// The member pointer chooses which article field is returned, so one function serves the three
// text lookups. An unknown article gives code 1 and "---" as its value.
Lookup articleText(PrintHub& h, std::string_view artcode, int common::ArticleFields::*field) {
    return onArticle(h, artcode, [&](xbase::Table& art, bool found) {
        if (!found) return Lookup{1, std::string(artcode) + " nicht gefunden / not found !", "---"};
        return Lookup{0, {}, art.str((*h.fields.art).*field)};
    });
}

}  // namespace

// Gives the folder prefix and whether the X-named tables apply. A branch code not listed here,
// including an empty one, counts as a branch folder and gets the "..\" prefix.
Folders ASET_DIR_DBFNTX(std::string_view branch) {
    if (branch == "GER" || branch == "XQ" || branch == "US") return {"", false};
    if (branch == "EXP") return {"", true};
    return {"..\\", false};
}

Result AOPEN_ARTDBF(PrintHub& h) {
    std::string p = ASET_DIR_DBFNTX(h.branch).prefix;
    // Branch XQ reads the articles in the print order (the fourth).
    return withFields(h,
                      open(h, "art", p + "ARTIKEL.DBF",
                           {p + "artnr.ntx", p + "artlf.ntx", p + "atgrplf.ntx", p + "pr_artnr.ntx"}, "artikel",
                           h.branch == "XQ" ? "pr_artnr" : ""),
                      "art", h.fields.art);
}

Result AOPEN_AGDBF(PrintHub& h) {
    std::string p = ASET_DIR_DBFNTX(h.branch).prefix;
    return withFields(h, open(h, "ag", p + "ATGRPNEU.DBF", {p + "ATGRPNEU.NTX"}, "atgrpneu"), "ag", h.fields.ag);
}

Result handOverName(const PrintHub& h, std::string_view name) {
    const std::string norm = settings::PathMap::normalize(name);
    bool climbs = false;
    // Compares whole path parts, so "a/../b" is refused while "a..b" is not. After the last part,
    // `at` becomes size + 1, which ends the loop.
    for (size_t at = 0; at <= norm.size();) {
        size_t end = norm.find('/', at);
        if (end == std::string::npos) end = norm.size();
        if (norm.compare(at, end - at, "..") == 0) climbs = true;
        at = end + 1;
    }
    constexpr std::string_view kTemp = "c:/temp/";
    // The name must be longer than the folder, so "c:/temp/" by itself does not qualify.
    const bool userFolder =
        norm.size() > kTemp.size() && settings::equalsNoCase(std::string_view(norm).substr(0, kTemp.size()), kTemp);
    const bool allowed = !climbs && (!rooted(name) || userFolder || h.paths.tryMap(name));
    if (allowed) return Result::done();
    return Result::error(" " + std::string(name) +
                         "  -  Übergabe-Datei nicht zugelassen !\n\nÜbergabe-Dateien liegen im Datenverzeichnis "
                         "oder im Benutzerverzeichnis C:\\TEMP\\ (ohne '..').");
}

Result AOPEN_HITDBF(PrintHub& h, std::string_view table, std::string_view index) {
    // The names are checked before the branch prefix is added, since a "..\" prefix would itself
    // be refused.
    for (std::string_view n : {table, index})
        if (Result r = handOverName(h, n); !r.ok()) return r;
    std::string p = ASET_DIR_DBFNTX(h.branch).prefix;
    return withFields(h, open(h, "hit", p + std::string(table), {p + std::string(index)}), "hit", h.fields.hit);
}

// The configuration table has no prefix, export twin or index, so each branch reads the same file
// in record order.
Result AOPEN_CNFDBF(PrintHub& h) { return withFields(h, open(h, "cnf", "XQ_CNF.DBF", {}, "xq_cnf"), "cnf", h.fields.cnf); }

Result AOPEN_AUFDBF(PrintHub& h) {
    // The second index does not follow the plain "x" rule: its export twin is xaukdfkt.ntx, not
    // xaukdfakt.ntx. Damage and network messages say AUFTRAG.DBF for the twin as well.
    Result r = open(h, "auf", x(h, "AUFTRAG.DBF"),
                    {xl(h, "aukd.ntx"), xl(h, ASET_DIR_DBFNTX(h.branch).exportTwins ? "aukdfkt.ntx" : "aukdfakt.ntx"),
                     xl(h, "aufnr.ntx"), xl(h, "aufart.ntx")},
                    x(h, "auftrag"), "", "AUFTRAG.DBF");
    return withFields(h, r, "auf", h.fields.auf);
}

Result AOPEN_KDDBF(PrintHub& h) {
    // The customer twin is XKD.DBF, not "X" plus KUNDEN.DBF, so the name is chosen here instead of
    // through x().
    bool twins = ASET_DIR_DBFNTX(h.branch).exportTwins;
    return withFields(h, open(h, "kd", twins ? "XKD.DBF" : "KUNDEN.DBF", {xl(h, "kdnum.ntx")}, twins ? "xkd" : "kunden"),
                      "kd", h.fields.kd);
}

Result AOPEN_XKDKONDDBF(PrintHub& h) {
    // The table belongs to the export branch, so other branches get an error before a file is
    // looked for.
    if (!ASET_DIR_DBFNTX(h.branch).exportTwins) return Result::error(" Table 'XKDKOND.DBF'  -  nur EXPORT !");
    return withFields(h, open(h, "kond", "XKDKOND.DBF", {"xkdkond.ntx"}, "xkdkond"), "kond", h.fields.kond);
}

Result AOPEN_FAKTDBF(PrintHub& h) {
    return withFields(h, open(h, "fakt", x(h, "FAKTSYS.DBF"), {xl(h, "faktnr.ntx")}, x(h, "faktsys")), "fakt",
                      h.fields.fakt);
}
Result AOPEN_DVDBF(PrintHub& h) {
    // "BELEGNUM" is handed through withFields to the constructor of the field set.
    return withFields(h, open(h, "dv", x(h, "FAKT_DV.DBF"), {xl(h, "fakt_dv.ntx")}, x(h, "fakt_dv")), "dv", h.fields.dv,
                      "BELEGNUM");
}
Result AOPEN_AUFTXTDBF(PrintHub& h) {
    return withFields(h, open(h, "autxt", x(h, "AUFTXT.DBF"), {xl(h, "autxt.ntx")}, x(h, "auftxt")), "autxt",
                      h.fields.autxt);
}

Result AOPEN_BOTMPDBF(PrintHub& h, std::string_view table, std::string_view index) {
    for (std::string_view n : {table, index})
        if (Result r = handOverName(h, n); !r.ok()) return r;
    return withFields(h, open(h, "botmp", std::string(table), {std::string(index)}), "botmp", h.fields.botmp);
}

Result AOPEN_TMPDBF(PrintHub& h, std::string_view table) {
    if (Result r = handOverName(h, table); !r.ok()) return r;
    return withFields(h, open(h, "tmp", std::string(table), {}), "tmp", h.fields.tmp);
}

// Appends the trimmed ZEILE text of each record, in record order and with blank lines kept.
// Whatever `lines` already holds stays in front.
Result readLineTable(PrintHub& h, std::string_view table, std::vector<std::string>& lines) {
    Result r = AOPEN_TMPDBF(h, table);
    if (!r.ok()) return r;
    xbase::Table& t = area(h, "tmp");
    const int zeile = h.fields.tmp->ZEILE;
    for (t.goTop(); !t.eof(); t.skip()) lines.push_back(xq::trim(t.str(zeile)));
    closeTable(h, "tmp");
    return Result::done();
}

xbase::Table& area(PrintHub& h, std::string_view alias) { return h.session.area(alias); }

// Closes the area and drops its field handles together; for an alias that is not open it does no
// harm. A new table needs its own branch here, or its handles would outlive it.
void closeTable(PrintHub& h, std::string_view alias) {
    if (h.session.find(alias)) h.session.close(alias);
    OpenFields& f = h.fields;
    if (alias == "art") f.art.reset();
    else if (alias == "ag") f.ag.reset();
    else if (alias == "sec") f.sec.reset();
    else if (alias == "cnf") f.cnf.reset();
    else if (alias == "auf") f.auf.reset();
    else if (alias == "kd") f.kd.reset();
    else if (alias == "kond") f.kond.reset();
    else if (alias == "fakt") f.fakt.reset();
    else if (alias == "dv") f.dv.reset();
    else if (alias == "autxt") f.autxt.reset();
    else if (alias == "hit") f.hit.reset();
    else if (alias == "botmp") f.botmp.reset();
    else if (alias == "tmp") f.tmp.reset();
    else if (alias == "lfadr") f.lfadr.reset();
}

// Handles belong to open tables, so all of them are reset along with the session's areas.
// References into h.fields must not be used afterwards.
void closeTables(PrintHub& h) {
    h.session.closeAll();
    h.fields = OpenFields{};
}

// ---- lookups ---------------------------------------------------------------------------------------

Lookup AGET_AGDBF(PrintHub& h, std::string_view group) {
    Result r = AOPEN_AGDBF(h);
    if (!r.ok()) return {1, r.text, {}};
    xbase::Table& ag = area(h, "ag");
    // A soft seek stops at the next higher key when the group is missing: with groups 030 and 040,
    // looking for 035 lands on 040. The comparison below rejects such a record.
    ag.seek(xq::Value(std::string(group)), true);
    Lookup out{1, "Name ArtGrp '" + std::string(group) + "' nicht gefunden !", {}};
    const common::ArticleGroupFields& f = *h.fields.ag;
    if (!ag.eof() && xq::trim(ag.str(f.ARTGRP)) == xq::trim(group)) out = {0, {}, ag.str(f.NAME)};
    closeTable(h, "ag");
    return out;
}

// An unknown or empty user code is not an error: the code itself comes back after a blank, with
// result 0. Only a failed opening gives 1 and "XXX".
Lookup AGETBEARB(PrintHub& h, std::string_view userCode, bool shortForm, bool withEnding) {
    std::string p = ASET_DIR_DBFNTX(h.branch).prefix;
    Result r = withFields(h, open(h, "sec", p + "SECFOR.DBF", {p + "sec_usr.ntx"}, "secfor"), "sec", h.fields.sec);
    if (!r.ok()) return {1, r.text, "XXX"};
    xbase::Table& sec = area(h, "sec");
    const common::UserFields& f = *h.fields.sec;
    Lookup out{0, {}, " " + std::string(userCode)};
    if (!userCode.empty() && sec.seek(xq::Value(std::string(userCode)), false)) {
        // An older users table without the salutation flag or the full name: no ending, no name.
        std::string ending = withEnding && common::flagAt(sec, f.FEMALE) ? "e " : " ";
        out.value = ending + common::trimmedAt(sec, shortForm ? f.USR_NAME : f.FULLNAME);
    }
    closeTable(h, "sec");
    return out;
}

// Returns name, postal code and city on one line. File problems are shown in a message box; an
// address that is merely missing just returns the standard text.
std::string CGETLFADR(PrintHub& h, std::string_view table, std::string_view index, std::string_view kdnr,
                      std::string_view adrNo) {
    const std::string none = "Shipping address not found !";
    for (std::string_view name : {table, index}) {
        std::error_code ec;
        if (!fs::is_regular_file(locate(h, name), ec)) {
            winui::msgStop(QString::fromStdString(" " + std::string(name) + "  not found !"), QStringLiteral(" Error !"),
                           h.parent);
            return none;
        }
    }
    Result r = withFields(h, open(h, "lfadr", std::string(table), {std::string(index)}), "lfadr", h.fields.lfadr);
    if (!r.ok()) {
        winui::msgStop(QString::fromStdString(r.text), QStringLiteral(" Error !"), h.parent);
        return none;
    }
    xbase::Table& lf = area(h, "lfadr");
    const common::AddressFields& f = *h.fields.lfadr;
    std::string out = none;
    // The key joins both numbers without a separator, so "12" + "3" and "1" + "23" look the same.
    // Comparing the two fields separately settles which address was found.
    if (lf.seek(xq::Value(std::string(kdnr) + std::string(adrNo)), false) && xq::trim(lf.str(f.KDNR)) == xq::trim(kdnr) &&
        xq::trim(lf.str(f.ADR_NO)) == xq::trim(adrNo))
        out = xq::alltrim(lf.str(f.ADR1)) + " " + xq::alltrim(lf.str(f.ZIP)) + " " + xq::alltrim(lf.str(f.CITY));
    closeTable(h, "lfadr");
    return out;
}

// Expects the order texts to be open already and leaves them open, on the record it sought. No
// match gives an empty text.
std::string CGET_AUFTXT(PrintHub& h, std::string_view kdnr, std::string_view aufNr) {
    xbase::Table& t = area(h, "autxt");
    const common::OrderTextFields& f = *h.fields.autxt;
    if (t.seek(xq::Value(std::string(kdnr) + std::string(aufNr)), false) && xq::trim(t.str(f.KDNR)) == xq::trim(kdnr) &&
        xq::trim(t.str(f.AUF_NR)) == xq::trim(aufNr))
        return t.str(f.TEXT);
    return {};
}

Lookup AGET_ISN(PrintHub& h, std::string_view artcode) { return articleText(h, artcode, &common::ArticleFields::ARTCODE_US); }
Lookup AGET_ARTBEZ(PrintHub& h, std::string_view artcode) { return articleText(h, artcode, &common::ArticleFields::BEZ); }
Lookup AGET_ZUSTEXT(PrintHub& h, std::string_view artcode) {
    return articleText(h, artcode, &common::ArticleFields::ZUSTEXT);
}

// Needs the open article table. Part packs count in proportion: 6 pieces at 12 per pack and a
// volume of 0.5 give 0.25. An unknown article or a pack size of 0 gives 0, which also avoids
// dividing by zero.
double NGETVOLUME(PrintHub& h, std::string_view artcode, double quantity) {
    return onArticle(h, xq::upper(artcode), [&](xbase::Table& art, bool found) {
        if (!found) return 0.0;
        const common::ArticleFields& f = *h.fields.art;
        double pack = art.num(f.PACKSIZE);
        return pack == 0 ? 0.0 : quantity / pack * art.num(f.SINGLEVOL);
    });
}

}  // namespace xq::printhub
