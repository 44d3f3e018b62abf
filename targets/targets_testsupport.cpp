/*
 * Sets up a throwaway data folder for tests and fills it record by record. The constructor creates
 * the empty tables, the small helpers turn plain arguments into field lists for add(), and open()
 * returns a started TargetsData on the folder. Tests add their records first, since open() builds
 * the indexes once and the start reads the article groups into memory.
 */
#include "targets/targets_testsupport.h"

#include <stdexcept>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "platform/xbase/table.h"

namespace xq::targets::testing {

// The tables must exist before add() can append the configuration record. Its GBP rate of 0.85 is
// the one that takes effect when rates() has stored a zero for GBP.
TargetRoot::TargetRoot() {
    for (const auto& def : common::catalogueOf("targets").tables)
        common::createTable(dir_.path() / (def.table + ".dbf"), *common::tableLayout(def.layoutName()));
    add("xq_cnf", {{"CONST_USD", xq::Value(1.1, 12, 6)}, {"CONST_GBP", xq::Value(0.85, 12, 6)}});
}

void TargetRoot::add(const std::string& table, const Fields& record) {
    common::testing::appendToFile(dir_.path() / (table + ".dbf"), record, true);
}

void TargetRoot::customer(const std::string& kdnr, const std::string& name) {
    add("xkd", {{"KDNR", xq::Value(kdnr)}, {"NAME1", xq::Value(name)}});
}

void TargetRoot::group(const std::string& artgrp, const std::string& name, const std::string& buySort) {
    add("atgrpneu", {{"ARTGRP", xq::Value(artgrp)}, {"NAME", xq::Value(name)}, {"BUY_SORT", xq::Value(buySort)}});
}

void TargetRoot::member(const std::string& artgrp, const std::string& master, const std::string& descr,
                        const std::string& sfeld) {
    add("buy_map", {{"ARTGRP", xq::Value(artgrp)},
                    {"MASTER_GRP", xq::Value(master)},
                    {"DESCR", xq::Value(descr)},
                    {"SFELD", xq::Value(sfeld)}});
}

// An empty faktNr together with a date becomes "000001", so an invoiced line has a number. With an
// empty date the number stays empty too, which gives an open line.
void TargetRoot::line(const std::string& table, const std::string& kdnr, const std::string& artgrp, double amount,
                      const std::string& curr, xq::Date fakt, const std::string& faktNr) {
    add(table, {{"KDNR", xq::Value(kdnr)},
                {"ARTGRP", xq::Value(artgrp)},
                {"GESAMT", xq::Value(amount, 12, 2)},
                {"CURR", xq::Value(curr)},
                {"FAKT_DATUM", xq::Value(fakt)},
                {"FAKT_NR", xq::Value(faktNr.empty() && !fakt.empty() ? std::string("000001") : faktNr)}});
}

void TargetRoot::chain(const std::string& kdnr, const std::string& artgrp, double valEuro, xq::Date inv) {
    add("fx_pos", {{"CUST_ID", xq::Value(kdnr)},
                   {"ARTGRP", xq::Value(artgrp)},
                   {"VAL_EURO", xq::Value(valEuro, 12, 2)},
                   {"INV_DATE", xq::Value(inv)}});
}

void TargetRoot::target(const std::string& kdnr, const std::string& artgrp, double target) {
    add("xtargets", {{"KDNR", xq::Value(kdnr)}, {"ARTGRP", xq::Value(artgrp)}, {"TARGET", xq::Value(target, 10)}});
}

void TargetRoot::rates(double usd) {
    add("xq_curr", {{"STAT_USD", xq::Value(usd, 10, 4)}, {"STAT_GBP", xq::Value(0.0, 10, 4)}});
}

void TargetRoot::buildIndexes() {
    // Every index of the data set as the order desk and chainbill keep them (the program itself
    // builds only its own tables' tags).
    for (const char* program : {"deskexport", "deskhome", "chainbill"}) {
        for (const auto& def : common::catalogueOf(program).tables) {
            const common::TableDef* mine = common::catalogueOf("targets").find(def.table);
            // The constructor made files just for the tables in the "targets" catalogue, so a
            // table that is not found there has no file to open here.
            if (!mine || def.indexes.empty() || def.role == common::TableRole::WorkTable) continue;
            if (def.table == "xtargets" || def.table == "buy_map") continue;
            xbase::TableOptions o;
            o.mode = xbase::OpenMode::Exclusive;
            auto t = xbase::Table::open(dir_.path() / (def.table + ".dbf"), o);
            for (const auto& i : def.indexes) {
                // With the CDX driver the tags of a table share one file named after it; otherwise
                // each index is a .ntx file of its own with an empty tag name.
                if (def.driver == common::Driver::Cdx)
                    t->ensureIndex(xbase::IndexSpec{def.table + ".cdx", i.name, i.key, i.condition, i.unique, i.descending});
                else
                    t->ensureIndex(xbase::IndexSpec{i.name + ".ntx", "", i.key, i.condition, i.unique, i.descending});
            }
        }
    }
    // buy_map records added before the start get their tags from the first open.
    indexed_ = true;
}

std::unique_ptr<TargetsData> TargetRoot::open(const std::string& kdnr, const std::string& name, xq::Date today) {
    // Done on the first call only: a second open() may run while an earlier TargetsData still
    // holds the tables, and the exclusive opening would then clash.
    if (!indexed_) buildIndexes();
    auto d = std::make_unique<TargetsData>(dir_.path(), Customer{kdnr, name}, today);
    if (!d->LDBSTART()) throw std::runtime_error("LDBSTART: " + d->error());
    // Has to follow LDBSTART, which opens the rate tables, and precede KDARTGRPUMS, which converts
    // amounts with the rates.
    d->GETKURSE();
    return d;
}

}  // namespace xq::targets::testing
