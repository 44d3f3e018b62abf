/*
 * Creates a folder of empty tables from the layouts in the program's catalogue, appends rows
 * straight to the table files, and then starts a PartsBook on them. The row helpers each pass one
 * record to add(), which names the fields and goes round the program's own checks. Rows belong
 * before open(): LDBINIT reads the articles into memory once, so an article appended later would
 * be absent from that book's list.
 */
#include "bomkeeper/bomkeeper_testsupport.h"

#include <stdexcept>

#include "common/catalogue.h"
#include "platform/xbase/table.h"

namespace xq::bomkeeper::testing {

xq::Date ymd(int y, int m, int d) { return xq::Date::fromYmd(y, m, d); }

// Takes the same catalogue list that LDBINIT opens, so both work on one set of tables. The layout
// name is asked for separately from the table name, which gives only the file name.
BomRoot::BomRoot() {
    for (const auto& def : common::catalogueOf("bomkeeper").tables)
        common::createTable(dir_.path() / (def.table + ".dbf"), *common::tableLayout(def.layoutName()));
}

void BomRoot::add(const std::string& table, const Fields& record) {
    common::testing::appendToFile(dir_.path() / (table + ".dbf"), record);
}

std::unique_ptr<PartsBook> BomRoot::open(const std::string& user) {
    {
        // The inner block ends the exclusive use of fx_head before PartsBook opens the same file.
        // Without it the start would meet a table still held by this function.
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        auto t = xbase::Table::open(dir_.path() / "fx_head.dbf", o);
        t->ensureIndex(xbase::IndexSpec{"fx_head.cdx", "aufno", "po_no", "", false, false});
    }
    auto b = std::make_unique<PartsBook>(dir_.path(), user);
    // The start's error text travels in the exception, so a test that expects a refused start can
    // search it for the table and field.
    if (!b->LDBINIT()) throw std::runtime_error("LDBINIT: " + b->error());
    return b;
}

void BomRoot::model(const std::string& code, const std::string& descr) {
    add("qk_model", {{"MODEL", xq::Value(code)}, {"DESCR", xq::Value(descr)}});
}

void BomRoot::partType(const std::string& part, const std::string& descr) {
    add("qk_parts", {{"PART", xq::Value(part)}, {"DESCR", xq::Value(descr)}});
}

void BomRoot::line(const std::string& model, const std::string& part, const std::string& art, double qty,
                   const std::string& sup, const std::string& artL, double qtyL, const std::string& supL) {
    add("qk_plst", {{"MODEL", xq::Value(model)},
                    {"PART", xq::Value(part)},
                    {"ARTNR", xq::Value(art)},
                    {"QTY", xq::Value(qty, 5)},
                    {"SUP_NO", xq::Value(sup)},
                    {"ARTNR_L", xq::Value(artL)},
                    {"QTY_L", xq::Value(qtyL, 5)},
                    {"SUP_NO_L", xq::Value(supL)}});
}

void BomRoot::supplier(const std::string& lfnr, const std::string& name1, const std::string& name2) {
    add("qk_supl", {{"LFNR", xq::Value(lfnr)}, {"NAME1", xq::Value(name1)}, {"NAME2", xq::Value(name2)}});
}

void BomRoot::article(const std::string& code, const std::string& group, const std::string& descr) {
    add("artikel", {{"ARTCODE", xq::Value(code)}, {"ARTGRP", xq::Value(group)}, {"BEZ", xq::Value(descr)}});
}

// An omitted inv arrives as a default-constructed Date and is still written to INV_DATE, just as a
// given one is.
void BomRoot::chainPos(const std::string& po, const std::string& art, double qty, xq::Date sub, xq::Date inv,
                       const std::string& group) {
    add("fx_pos", {{"PO_NO", xq::Value(po)},
                   {"ARTNR", xq::Value(art)},
                   {"ORDER_QTY", xq::Value(qty, 8)},
                   {"SUB_DATE", xq::Value(sub)},
                   {"INV_DATE", xq::Value(inv)},
                   {"ARTGRP", xq::Value(group)}});
}

void BomRoot::chainHead(const std::string& po, xq::Date deliv) {
    add("fx_head", {{"PO_NO", xq::Value(po)}, {"DELIV_DATE", xq::Value(deliv)}});
}

void BomRoot::orderLine(const std::string& bestnr, const std::string& art, double qty, xq::Date bestam, xq::Date conf,
                        xq::Date done) {
    add("bestpos", {{"BESTNR", xq::Value(bestnr)},
                    {"ARTNR", xq::Value(art)},
                    {"BESTANZ", xq::Value(qty, 7)},
                    {"BESTAM", xq::Value(bestam)},
                    {"CONF_DATE", xq::Value(conf)},
                    {"ERLEDIGTAM", xq::Value(done)}});
}

}  // namespace xq::bomkeeper::testing
