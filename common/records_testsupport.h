#pragma once
// Tables of the tests made by hand, and their records written from text: N fields by Val(), L fields
// true for "J", "T" or "Y", D fields from "YYYYMMDD", every other field as the text stands.
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/catalogue.h"
#include "platform/values/date.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/values/value.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"

namespace xq::common::testing {

// `table`.dbf made empty in `dir` from the layout `layout` (default: the table's own), opened in the
// session under `alias` with the one index <alias>.ntx on `key` as its order.
inline xbase::Table& openIndexedTable(xbase::Session& s, const std::filesystem::path& dir, const std::string& table,
                                      const std::string& alias, const std::string& key, const std::string& layout = {}) {
    std::filesystem::path file = dir / (table + ".dbf");
    createTable(file, *tableLayout(layout.empty() ? table : layout));
    xbase::TableOptions o;
    o.alias = alias;
    xbase::Table& t = s.open(file, o);
    t.createIndex(xbase::IndexSpec{dir / (alias + ".ntx"), "", key, "", false, false});
    t.setOrder(1);
    return t;
}

// `table`.dbf made empty in `dir` from the layout `layout` (default: the table's own) without the
// field `dropped`: a data set whose table lacks a field the programs rely on.
// The fields of `layout` without `dropped` (its name in any case), laid out anew; a layout without
// that field is a mistake of the test.
inline std::vector<xbase::FieldDef> fieldsWithout(const TableLayout& layout, std::string_view dropped) {
    std::vector<xbase::FieldDef> fields;
    for (auto f : layout.fields)
        if (xq::upper(f.name) != xq::upper(std::string(dropped))) {
            f.offset = 0;
            fields.push_back(f);
        }
    if (fields.size() == layout.fields.size())
        throw std::logic_error(layout.table + " has no field " + std::string(dropped));
    return fields;
}

inline std::filesystem::path createTableWithout(const std::filesystem::path& dir, const std::string& table,
                                                const std::string& dropped, const std::string& layout = {}) {
    const TableLayout& l = *tableLayout(layout.empty() ? table : layout);
    std::filesystem::path file = dir / (table + ".dbf");
    xbase::Table::create(file, fieldsWithout(l, dropped), l.memo);
    return file;
}

using FieldValues = std::initializer_list<std::pair<const char*, const char*>>;

// Puts the values into the current record (which the caller holds locked) and commits it.
inline void putFields(xbase::Table& t, FieldValues values) {
    for (auto [name, text] : values) {
        int f = t.field(name);
        std::string v = text;
        switch (t.fieldDef(f).type) {
            case 'N': t.putNum(f, xq::val(v)); break;
            case 'L': t.putLogical(f, v == "J" || v == "T" || v == "Y"); break;
            case 'D': t.putDate(f, xq::stod(v)); break;
            default: t.putStr(f, v); break;
        }
    }
    t.commit();
}

// Appends a record with the values and releases it.
inline void addRecord(xbase::Table& t, FieldValues values) {
    if (!t.append()) throw std::runtime_error("append refused");
    putFields(t, values);
    t.unlock();
}

// Sets fields of the current record under its lock.
inline void setFields(xbase::Table& t, FieldValues values) {
    if (!t.lockRecord()) throw std::runtime_error("record lock refused");
    putFields(t, values);
    t.unlock();
}

// A record of typed values: each is put by its value's type (text, number, date, flag).
using Fields = std::vector<std::pair<std::string, xq::Value>>;

// Appends a record of typed values to an open table, commits it and releases it.
inline void appendRecord(xbase::Table& t, const Fields& record) {
    if (!t.append()) throw std::runtime_error("append refused: " + t.path().filename().string());
    for (const auto& [name, v] : record) t.put(t.field(name), v);
    t.commit();
    t.unlock();
}

// A record of values appended to a table file that no one holds open (opened exclusively for it);
// `skipUnknown` passes over the names of fields the table does not have.
inline void appendToFile(const std::filesystem::path& file, const Fields& record, bool skipUnknown = false) {
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    auto t = xbase::Table::open(file, o);
    if (!t->append()) throw std::runtime_error("append " + file.stem().string());
    for (const auto& [name, v] : record)
        if (!skipUnknown || t->fieldIndex(name) >= 0) t->put(t->field(name), v);
    t->commit();
    t->close();
}

}  // namespace xq::common::testing
