/*
 * Builds a data root in a temporary folder, so that tests can run the statistics on records they
 * wrote themselves. The adding methods each open one table, creating it if needed, append their
 * records and release it again. After that, finish completes the tables and indexes and reads the
 * group look-ups, and context hands all of it to a run. Group records added after finish are
 * missing from the look-ups until it is called again.
 */
#include "stats/salesboard/salesboard_testsupport.h"

#include <stdexcept>

#include "common/catalogue.h"
#include "common/catalogue_testsupport.h"
#include "common/records_testsupport.h"
#include "common/tableopen.h"

namespace xq::salesboard::testing {

namespace fs = std::filesystem;
using common::testing::appendRecord;
using xbase::Table;

namespace {

// An alias the catalogue does not know throws with its name, so a typing error in a test shows at
// once.
const common::TableDef& defOf(const std::string& alias) {
    const common::TableDef* d = common::catalogueOf("salesboard").findAlias(alias);
    if (!d) throw std::out_of_range("no table " + alias + " in the salesboard list");
    return *d;
}

}  // namespace

// The root path comes from folder_, which must therefore stay declared before root_. Tables
// without a folder of their own lie directly in the root.
StatsRoot::StatsRoot() : root_(folder_.path()) {
    for (const auto& d : common::catalogueOf("salesboard").tables)
        if (!d.folder.empty()) fs::create_directories(root_ / d.folder);
}

// The file is made from the catalogue's layout on first use. The table is opened exclusively, so
// the caller must release the returned pointer before the same table is opened again.
std::unique_ptr<Table> StatsRoot::open(const std::string& alias) {
    const common::TableDef& d = defOf(alias);
    fs::path file = common::tableFile({root_, nullptr}, d);
    if (!fs::exists(file)) common::createTable(file, *common::tableLayout(d.layoutName()));
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    return Table::open(file, o);
}

// The same nine fields are written whatever the alias, so it must name a table of order lines that
// has them.
void StatsRoot::lines(const std::string& alias, const std::vector<Line>& lines) {
    auto t = open(alias);
    for (const auto& l : lines)
        appendRecord(*t, {{"KDNR", l.kdnr}, {"VKNR", l.vknr}, {"ARTGRP", l.artgrp}, {"CURR", l.curr},
                          {"GESAMT", l.gesamt}, {"ANZ", l.anz}, {"AUF_VOM", l.aufVom}, {"FAKT_DATUM", l.faktDatum},
                          {"PROVISION", l.provision}});
}

void StatsRoot::chain(const std::vector<ChainLine>& lines) {
    auto t = open("FXP");
    for (const auto& l : lines)
        appendRecord(*t, {{"CUST_ID", l.custId}, {"ARTGRP", l.artgrp}, {"SALES_AREA", l.salesArea},
                          {"VAL_EURO", l.valEuro}, {"SUB_DATE", l.subDate}, {"INV_DATE", l.invDate}});
}

void StatsRoot::users(const std::vector<User>& users) {
    auto t = open("SEC");
    for (const auto& u : users)
        appendRecord(*t, {{"USR_NAME", u.code}, {"VKNR", u.vknr}, {"FULLNAME", u.fullName},
                          {"STATRIGHTS", double(u.rights)}});
}

void StatsRoot::mapGroup(const std::string& artgrp, const std::string& master, const std::string& descr,
                         const std::string& sfeld) {
    // The opened table is a temporary and is released at the end of this statement, which frees
    // the file for the next call.
    appendRecord(*open("MAP"), {{"ARTGRP", artgrp}, {"MASTER_GRP", master}, {"DESCR", descr}, {"SFELD", sfeld}});
}

void StatsRoot::group(const std::string& artgrp, const std::string& name, const std::string& sfeld, bool noStat) {
    appendRecord(*open("AG"), {{"ARTGRP", artgrp}, {"NAME", name}, {"SFELD", sfeld}, {"NO_STAT", noStat}});
}

void StatsRoot::customer(const std::string& kdnr, const std::string& name, const std::string& nation) {
    appendRecord(*open("XKD"), {{"KDNR", kdnr}, {"SUCHWORT", name}, {"NAME1", name}, {"NATION", nation}});
}

void StatsRoot::finish() {
    for (const auto& d : common::catalogueOf("salesboard").tables) {
        // Opening creates a missing table as a side effect, so tables without any record exist for
        // the run too.
        auto t = open(d.alias);
        for (const auto& i : d.indexes) {
            // A Cdx table keeps all its indexes as named tags in one file called after the table;
            // otherwise each index has a file of its own and no tag. Index a of table t is thus
            // tag a in t.cdx, or the file a.ntx.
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

void StatsRoot::makeWithout(const std::string& alias, const std::string& field) {
    common::testing::replaceWithout(common::catalogueOf("salesboard"), root_, alias, field);
}

// The pointers lead into this object, so it must outlive the run. The own customer number is fixed
// here and not read from a configuration record.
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
