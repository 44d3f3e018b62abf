#include "stats/salesboard/salesboard_testsupport.h"

#include <stdexcept>

#include "common/catalogue.h"
#include "common/tableopen.h"

namespace xq::salesboard::testing {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

const common::TableDef& defOf(const std::string& alias) {
    const common::TableDef* d = common::catalogueOf("salesboard").findAlias(alias);
    if (!d) throw std::out_of_range("no table " + alias + " in the salesboard list");
    return *d;
}

void put(Table& t, const char* f, const std::string& v) { t.putStr(t.field(f), v); }

}  // namespace

StatsRoot::StatsRoot() : root_(folder_.path()) {
    for (const auto& d : common::catalogueOf("salesboard").tables)
        if (!d.folder.empty()) fs::create_directories(root_ / d.folder);
}

std::unique_ptr<Table> StatsRoot::open(const std::string& alias) {
    const common::TableDef& d = defOf(alias);
    fs::path file = common::tableFile({root_, nullptr}, d);
    if (!fs::exists(file)) common::createTable(file, *common::tableLayout(d.layoutName()));
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    return Table::open(file, o);
}

void StatsRoot::lines(const std::string& alias, const std::vector<Line>& lines) {
    auto t = open(alias);
    for (const auto& l : lines) {
        if (!t->append()) throw std::runtime_error("append");
        put(*t, "KDNR", l.kdnr);
        put(*t, "VKNR", l.vknr);
        put(*t, "ARTGRP", l.artgrp);
        put(*t, "CURR", l.curr);
        t->putNum(t->field("GESAMT"), l.gesamt);
        t->putNum(t->field("ANZ"), l.anz);
        t->putDate(t->field("AUF_VOM"), l.aufVom);
        t->putDate(t->field("FAKT_DATUM"), l.faktDatum);
        t->putLogical(t->field("PROVISION"), l.provision);
        t->commit();
    }
}

void StatsRoot::chain(const std::vector<ChainLine>& lines) {
    auto t = open("FXP");
    for (const auto& l : lines) {
        if (!t->append()) throw std::runtime_error("append");
        put(*t, "CUST_ID", l.custId);
        put(*t, "ARTGRP", l.artgrp);
        put(*t, "SALES_AREA", l.salesArea);
        t->putNum(t->field("VAL_EURO"), l.valEuro);
        t->putDate(t->field("SUB_DATE"), l.subDate);
        t->putDate(t->field("INV_DATE"), l.invDate);
        t->commit();
    }
}

void StatsRoot::users(const std::vector<User>& users) {
    auto t = open("SEC");
    for (const auto& u : users) {
        if (!t->append()) throw std::runtime_error("append");
        put(*t, "USR_NAME", u.code);
        put(*t, "VKNR", u.vknr);
        put(*t, "FULLNAME", u.fullName);
        t->putNum(t->field("STATRIGHTS"), double(u.rights));
        t->commit();
    }
}

void StatsRoot::mapGroup(const std::string& artgrp, const std::string& master, const std::string& descr,
                         const std::string& sfeld) {
    auto t = open("MAP");
    if (!t->append()) throw std::runtime_error("append");
    put(*t, "ARTGRP", artgrp);
    put(*t, "MASTER_GRP", master);
    put(*t, "DESCR", descr);
    put(*t, "SFELD", sfeld);
    t->commit();
}

void StatsRoot::group(const std::string& artgrp, const std::string& name, const std::string& sfeld, bool noStat) {
    auto t = open("AG");
    if (!t->append()) throw std::runtime_error("append");
    put(*t, "ARTGRP", artgrp);
    put(*t, "NAME", name);
    put(*t, "SFELD", sfeld);
    t->putLogical(t->field("NO_STAT"), noStat);
    t->commit();
}

void StatsRoot::customer(const std::string& kdnr, const std::string& name, const std::string& nation) {
    auto t = open("XKD");
    if (!t->append()) throw std::runtime_error("append");
    put(*t, "KDNR", kdnr);
    put(*t, "SUCHWORT", name);
    put(*t, "NAME1", name);
    put(*t, "NATION", nation);
    t->commit();
}

void StatsRoot::finish() {
    for (const auto& d : common::catalogueOf("salesboard").tables) {
        auto t = open(d.alias);
        for (const auto& i : d.indexes) {
            if (d.driver == common::Driver::Cdx)
                t->ensureIndex(xbase::IndexSpec{d.table + ".cdx", i.name, i.key, i.condition, i.unique, i.descending});
            else
                t->ensureIndex(xbase::IndexSpec{i.name + ".ntx", "", i.key, i.condition, i.unique, i.descending});
        }
    }
    auto map = open("MAP");
    auto ag = open("AG");
    lookups = common::GroupLookups::read(map.get(), ag.get());
}

RunContext StatsRoot::context() {
    RunContext c;
    c.session = &session;
    c.place = {root_, nullptr};
    c.groups = &lookups;
    c.rates = &rates;
    c.ownCustomers = "011999";
    return c;
}

}  // namespace xq::salesboard::testing
