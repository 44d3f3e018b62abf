/*
 * Opens the sales-target tables for one customer and adds up that customer's revenue, open orders
 * and targets in memory. LDBSTART comes first, as it sets the table pointers and field handles the
 * other methods use; GETKURSE then loads the rates, and KDARTGRPUMS builds the rows that totals()
 * adds up. The methods share one session, so a lookup changes the order and position of a table
 * for its caller too. A loop that calls lookups on its own table has to restore its place.
 */
#include "targets/targetsdata.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include "common/catalogue.h"
#include "common/config.h"
#include "common/tableopen.h"
#include "common/timehelpers.h"
#include "platform/values/text.h"

namespace fs = std::filesystem;

namespace xq::targets {

namespace {

std::string ftext(xbase::Table& t, int f) { return trim(t.str(f)); }

// Rounds instead of cutting off: 0.29 * 100 is slightly below 29 in binary, and a plain cast would
// give 28.
int64_t cents(double euros) { return int64_t(std::llround(euros * 100)); }

}  // namespace

// The first six characters are taken as they are; whether they are digits is checked later by
// customerExists.
std::optional<Customer> parseArgument(const std::string& arg) {
    if (arg.size() < 6) return std::nullopt;
    return Customer{arg.substr(0, 6), alltrim(arg.substr(6))};
}

double NMAKEDIFF(double a, double b) {
    if (b == 0) return 100;
    return a * 100 / std::max(1.0, b) - 100;
}

// The clamp keeps the text at three digits, so comparing it as text gives the numeric order: 7
// becomes "007", 1200 becomes "999".
std::string sortNumber(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", std::clamp(n, 0, 999));
    return buf;
}

TargetsData::TargetsData(fs::path folder, Customer customer, xq::Date today)
    : folder_(std::move(folder)), customer_(std::move(customer)), today_(today) {
    s_.setDeletedHidden(true);
    s_.setSoftSeek(false);
}

TargetsData::~TargetsData() { close(); }

// The pointers lead into the session's areas and would dangle once these are closed. The
// destructor runs this again after a failed start.
void TargetsData::close() {
    s_.closeAll();
    tgt_ = map_ = ag_ = nullptr;
    f_.reset();
}

bool TargetsData::LDBSTART() {
    error_ = common::openProgramTables(s_, {folder_}, common::catalogueOf("targets"), {"xtargets", "buy_map"}, {"xq_curr"});
    if (!error_.empty()) {
        close();
        return false;
    }
    try {
        tgt_ = &s_.area("TGT");
        map_ = &s_.area("MAP");
        ag_ = &s_.area("AG");
        // Every field the program reads or writes, before anything is shown or written.
        f_.emplace(s_);
        // Reads through map_, ag_ and f_, so it must come after them. An exception from any of
        // these steps ends in close() with its text in error_.
        readWork();
        return true;
    } catch (const std::exception& e) {
        error_ = e.what();
    }
    close();
    return false;
}

// A missing configuration or rate table is passed on as an absent value and does not stop the
// program. A stored USD of 1.25 and GBP of 0 give 1.25 and the configuration's GBP rate.
void TargetsData::GETKURSE() {
    std::optional<common::ConfigRecord> cnf;
    if (xbase::Table* c = s_.find("CNF")) cnf = common::readConfigRecord(*c);
    std::optional<common::StatisticsRates> read;
    if (s_.find("CURR")) read = common::readStatisticsRates(s_.area("CURR").path());
    rates_ = common::applyStatisticsRules(read, common::StatisticsRateRules::withFallback(), cnf ? &*cnf : nullptr).rates;
}

bool TargetsData::customerExists() {
    // Anything but six digits is refused before the index is asked, so "01234X" counts as unknown
    // without a seek.
    if (customer_.kdnr.size() != 6 || !std::all_of(customer_.kdnr.begin(), customer_.kdnr.end(), ::isdigit)) return false;
    xbase::Table& kd = s_.area("XKD");
    kd.setOrder("xkdnum");
    return kd.seek(xq::Value(customer_.kdnr), false);
}

void TargetsData::readWork() {
    work_.clear();
    // The numbers in buy_map are collected first, so that one pass over the article groups can
    // mark the members: with 010 in buy_map, group 010 gets mpfl true and 001 stays false.
    std::map<std::string, bool> members;
    const GroupMapFields& m = f_->map;
    const common::ArticleGroupFields& a = f_->ag;
    for (map_->setOrder("artgrp"), map_->goTop(); !map_->eof(); map_->skip(1)) members[ftext(*map_, m.ARTGRP)] = true;
    ag_->setOrder("atgrpneu");
    for (ag_->goTop(); !ag_->eof(); ag_->skip(1)) {
        WorkGroup g{ftext(*ag_, a.ARTGRP), ftext(*ag_, a.NAME), ftext(*ag_, a.BUY_SORT), false};
        g.mpfl = members.count(g.artgrp) != 0;
        work_.push_back(std::move(g));
    }
    map_->setOrder("master");
}

// ---- revenue table ------------------------------------------------------------------------------------------

GroupRowValues TargetsData::AGETGRPMAP(const std::string& group) {
    // buy_map is asked first, so a member answers with its master: 010 under A03 gives {A03, 007,
    // Percussion}. A group outside it answers with its own values, an unknown one with empty
    // strings. The key is padded to the three characters of the field.
    map_->setOrder("artgrp");
    const GroupMapFields& m = f_->map;
    const common::ArticleGroupFields& a = f_->ag;
    if (map_->seek(xq::Value(padr(group, 3)), false))
        return {ftext(*map_, m.MASTER_GRP), ftext(*map_, m.SFELD), ftext(*map_, m.DESCR)};
    ag_->setOrder("atgrpneu");
    if (ag_->seek(xq::Value(padr(group, 3)), false)) return {ftext(*ag_, a.ARTGRP), ftext(*ag_, a.BUY_SORT), ftext(*ag_, a.NAME)};
    return {};
}

// targetId tells a stored target of 0 from no target, as both return 0. The call leaves xtargets
// in the order "kdag" and on another record.
double TargetsData::NGETTARGET(const std::string& group, uint32_t& targetId) {
    targetId = 0;
    tgt_->setOrder("kdag");
    if (!tgt_->seek(xq::Value(customer_.kdnr + padr(group, 3)), false)) return 0;
    targetId = tgt_->recno();
    return tgt_->num(f_->tgt.TARGET);
}

// A new row fetches its target at once. The returned reference holds only until the next row is
// appended, so callers use it immediately.
RevenueRow& TargetsData::rowFor(const GroupRowValues& v) {
    for (auto& r : rows_)
        if (r.artgrp == v.group) return r;
    RevenueRow r;
    r.artgrp = v.group;
    r.sfeld = v.sfeld;
    r.agname = v.name;
    r.target = NGETTARGET(v.group, r.targetId);
    rows_.push_back(std::move(r));
    return rows_.back();
}

// Compares the sort numbers as text; rows with the same number keep the order in which they were
// built.
void TargetsData::sortRows() {
    std::stable_sort(rows_.begin(), rows_.end(), [](const RevenueRow& a, const RevenueRow& b) { return a.sfeld < b.sfeld; });
}

// Four passes over the order lines, one over the chain positions and one over the targets fill the
// rows. Amounts are summed in cents and rounded at the end: 10000.10 + 2000.20 is 1200030 cents
// and becomes 1200000. Rounding each line instead would let the errors add up.
void TargetsData::KDARTGRPUMS(BuildTimes* times) {
    rows_.clear();
    // Keeps the answer for each group met, unknown ones included, so that many lines of one group
    // cost a single lookup.
    std::map<std::string, GroupRowValues> cache;
    auto rowOf = [&](const std::string& group) -> RevenueRow* {
        auto it = cache.find(group);
        if (it == cache.end()) it = cache.emplace(group, AGETGRPMAP(group)).first;
        if (it->second.group.empty()) return nullptr;   // a group of no table has no row
        return &rowFor(it->second);
    };
    const int y = today_.year();
    std::string mark = common::timeOfDay();
    auto lap = [&] {
        if (!times) return;
        std::string now = common::timeOfDay();
        times->steps.push_back(common::CTIME_DIFF(now, mark));
        mark = now;
    };
    struct Step {
        const char* alias;
        const common::OrderLineFields& f;
        const char* order;
        int year;               // 0: open lines (FAKT_DATUM empty)
        int64_t RevenueRow::*column;
    };
    // AUF is read twice: by invoice date for the current year, then for the open lines. The year
    // test below keeps a line from counting in both passes.
    const Step steps[] = {{"PVV", f_->pvv, "xauvvjkd", y - 2, &RevenueRow::toVvj},
                          {"POVJ", f_->povj, "xpovkdnr", y - 1, &RevenueRow::toVorj},
                          {"AUF", f_->auf, "xaukdfkt", y, &RevenueRow::toLfdj},
                          {"AUF", f_->auf, "xaukd", 0, &RevenueRow::kdBos}};
    for (const auto& st : steps) {
        xbase::Table& t = s_.area(st.alias);
        t.setOrder(st.order);
        const int kd = st.f.KDNR, grp = st.f.ARTGRP, fd = st.f.FAKT_DATUM, ges = st.f.GESAMT, cur = st.f.CURR;
        // The order keeps a customer's lines together, so the loop ends at the first other number.
        // A seek without a match leaves the table at its end and the loop does not run.
        for (t.seek(xq::Value(customer_.kdnr), false); !t.eof() && t.str(kd) == customer_.kdnr; t.skip(1)) {
            std::string group = trim(t.str(grp));
            if (group.empty()) continue;
            xq::Date d = t.date(fd);
            if (st.year ? d.year() != st.year : !d.empty()) continue;
            // Each line is converted and rounded to cents before it is added: 1000 USD at 1.25
            // adds 80000.
            if (RevenueRow* r = rowOf(group)) r->*st.column += cents(common::NCOMPEURO(t.num(ges), t.str(cur), rates_));
        }
        lap();
    }
    {
        xbase::Table& t = s_.area("PO");
        t.setOrder("cust_id");
        const common::ChainPosFields& f = f_->po;
        const int kd = f.CUST_ID, grp = f.ARTGRP, inv = f.INV_DATE, val = f.VAL_EURO;
        for (t.seek(xq::Value(customer_.kdnr), false); !t.eof() && t.str(kd) == customer_.kdnr; t.skip(1)) {
            std::string group = trim(t.str(grp));
            if (group.empty()) continue;
            xq::Date d = t.date(inv);
            // One pass serves the four columns. The empty date is tested first, so an open
            // position does not depend on its year; a year outside the three gives no column and
            // is skipped. VAL_EURO needs no conversion.
            int64_t RevenueRow::*column = d.empty() ? &RevenueRow::kdBos
                                          : d.year() == y - 2 ? &RevenueRow::toVvj
                                          : d.year() == y - 1 ? &RevenueRow::toVorj
                                          : d.year() == y     ? &RevenueRow::toLfdj
                                                              : nullptr;
            if (!column) continue;
            if (RevenueRow* r = rowOf(group)) r->*column += cents(t.num(val));
        }
        lap();
    }
    // Targets of groups without revenue: rows of their own.
    const TargetFields& tf = f_->tgt;
    tgt_->setOrder("kdag");
    for (tgt_->seek(xq::Value(customer_.kdnr), true); !tgt_->eof() && tgt_->str(tf.KDNR) == customer_.kdnr;
         tgt_->skip(1)) {
        std::string group = ftext(*tgt_, tf.ARTGRP);
        if (group.empty() || std::any_of(rows_.begin(), rows_.end(), [&](const RevenueRow& r) { return r.artgrp == group; }))
            continue;
        // Number and value are read before the lookups below, and the loop returns to this record
        // afterwards.
        uint32_t recno = tgt_->recno();
        double target = tgt_->num(tf.TARGET);
        GroupRowValues v;
        // A leading digit means an article group, as in "020"; otherwise the text is taken as a
        // master number such as "A03" and its head record is read.
        if (std::isdigit(static_cast<unsigned char>(group[0]))) {
            v = AGETGRPMAP(group);
        } else if (auto h = head(group)) {
            v = {h->master, h->sfeld, h->descr};
        }
        if (v.group.empty()) v.group = group;
        RevenueRow r;
        // The row keeps the group its target is stored under, even when the lookup answered with a
        // master; sort number and name come from the lookup.
        r.artgrp = group;
        r.sfeld = v.sfeld;
        r.agname = v.name;
        r.target = target;
        r.targetId = recno;
        rows_.push_back(std::move(r));
        // Puts order and record back, so that skip(1) goes on from this target.
        tgt_->setOrder("kdag");
        tgt_->goTo(recno);
    }
    lap();
    // A row holds whole euros, as the table's amount fields do: the footers and the workbook's
    // sums then add up exactly what the rows show, and a row's open orders add to whole euros.
    for (RevenueRow& r : rows_)
        for (int64_t RevenueRow::*c : {&RevenueRow::toVvj, &RevenueRow::toVorj, &RevenueRow::toLfdj, &RevenueRow::kdBos})
            r.*c = cents(std::round(double(r.*c) / 100));
    // Comes last because the target rows were appended at the end, whatever their sort number.
    sortRows();
}

RevenueRow TargetsData::totals() const {
    RevenueRow t;
    for (const auto& r : rows_) {
        t.toVvj += r.toVvj;
        t.toVorj += r.toVorj;
        t.toLfdj += r.toLfdj;
        t.kdBos += r.kdBos;
        t.target += r.target;
    }
    return t;
}

std::string TargetsData::timingLine(const BuildTimes& t, const std::string& sinceStart, const std::string& userWhole,
                                    const std::string& now) const {
    // Cuts "MM:SS" out of "HH:MM:SS", so hours are not shown: "00:01:10" gives "01:10". A shorter
    // text counts as "00:00".
    auto mmss = [](const std::string& hms) { return hms.size() >= 8 ? hms.substr(3, 5) : std::string("00:00"); };
    // The line break stands in front, so each appended entry starts a new line and the file ends
    // without a break.
    std::string line = "\r\n" + xq::dtoc(today_, {"dd.mm.yyyy", 1990}) + "  " + now.substr(0, 5) + "  " + userWhole + "  " +
                       customer_.kdnr + ":  ";
    std::string sum = "00:00:00";
    for (const auto& d : t.steps) {
        line += mmss(d) + "  ";
        sum = common::CTIME_ADD(sum, d);
    }
    line += "==> " + mmss(sum) + " / " + mmss(sinceStart) + "  " + left(customer_.name, 16);
    return line;
}

void TargetsData::writeTimingLog(const BuildTimes& t, const std::string& sinceStart, const std::string& userWhole) {
    std::error_code ec;
    fs::path dir = folder_ / "Log";
    // An existing folder is used whatever its case, so that a case-sensitive file system does not
    // get a second one beside "LOG".
    for (const auto& e : fs::directory_iterator(folder_, ec))
        if (e.is_directory() && lower(e.path().filename().string()) == "log") dir = e.path();
    fs::create_directories(dir, ec);
    // Binary mode keeps the "\r\n" as written. A file that cannot be opened drops the line without
    // an exception.
    std::ofstream(dir / "Target_TimeTest.log", std::ios::app | std::ios::binary)
        << timingLine(t, sinceStart, userWhole, common::timeOfDay());
}

}  // namespace xq::targets
