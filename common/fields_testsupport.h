#pragma once
// Tests of field handles: a table open in a session replaced for a while by one of a data set that
// lacks a field, so that a test can show that code taking the table stops with table and field
// named.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/fields.h"
#include "platform/values/text.h"
#include "platform/values/value.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"

namespace xq::common::testing {

// While it lives, the table open under `alias` is a copy without `field`: the records copied field
// by field, the orders rebuilt for the copy under the same numbers (an order whose key needs the
// field ends the list). The copy has the table's file name in a folder "without_<field>" beside
// it; at the end the table itself is opened again under the alias with its orders. References to
// the table taken before are stale in between and after.
class TableWithout {
public:
    TableWithout(xbase::Session& s, std::string_view alias, std::string_view field) : s_(s), alias_(alias) {
        xbase::Table& old = s.area(alias);
        path_ = old.path();
        const std::string dropped = xq::upper(std::string(field));
        std::vector<xbase::FieldDef> defs;
        std::vector<int> kept;
        for (int i = 0; i < old.fieldCount(); ++i) {
            if (xq::upper(old.fieldDef(i).name) == dropped) continue;
            xbase::FieldDef d = old.fieldDef(i);
            d.offset = 0;
            defs.push_back(d);
            kept.push_back(i);
        }
        if (int(defs.size()) == old.fieldCount()) throw std::logic_error(alias_ + " has no field " + dropped);
        for (int n = 1; n <= old.orderCount(); ++n) {
            const xbase::IndexInfo& i = old.orderAt(n).info();
            const bool cdx = xq::lower(old.orderAt(n).file().extension().string()) == ".cdx";
            orders_.push_back({old.orderAt(n).file(), cdx ? i.name : "", i.keyExpr, i.forExpr, i.unique, i.descending});
        }
        order_ = old.order();
        std::vector<std::vector<xq::Value>> rows;
        old.setOrder(0);
        for (old.goTop(); !old.eof(); old.skip(1)) {
            std::vector<xq::Value> row;
            for (int i : kept) row.push_back(old.value(i));
            rows.push_back(std::move(row));
        }
        const xbase::MemoKind memo = old.memoKind();
        s.close(alias);
        const std::filesystem::path folder = path_.parent_path() / ("without_" + xq::lower(dropped));
        std::filesystem::create_directories(folder);
        const std::filesystem::path copy = folder / path_.filename();
        xbase::Table::create(copy, defs, memo);
        xbase::Table& t = open(copy);
        for (const auto& row : rows) {
            if (!t.append()) throw std::runtime_error("append refused");
            for (size_t i = 0; i < row.size(); ++i) t.put(int(i), row[i]);
            t.commit();
            t.unlock();
        }
        for (auto index : orders_) {
            index.file = folder / index.file.filename();
            try {
                t.createIndex(index);
            } catch (const std::exception&) {
                break;
            }
        }
        if (order_ <= t.orderCount()) t.setOrder(order_);
        t.goTop();
    }
    ~TableWithout() {
        try {
            s_.close(alias_);
            xbase::Table& t = open(path_);
            for (const auto& index : orders_) t.ensureIndex(index);
            t.setOrder(order_);
            t.goTop();
        } catch (const std::exception& e) {
            ADD_FAILURE() << alias_ << " could not be opened again: " << e.what();
        }
    }
    TableWithout(const TableWithout&) = delete;
    TableWithout& operator=(const TableWithout&) = delete;

    xbase::Table& table() { return s_.area(alias_); }

private:
    xbase::Table& open(const std::filesystem::path& file) {
        xbase::TableOptions o;
        o.alias = alias_;
        return s_.open(file, o);
    }

    xbase::Session& s_;
    std::string alias_;
    std::filesystem::path path_;
    std::vector<xbase::IndexSpec> orders_;
    int order_ = 0;
};

// Rewrites a table file without `field`, keeping its records (as a data set's older table would
// be); its memo and compound index files are removed (the program builds the index again).
inline void dropFieldFromFile(const std::filesystem::path& file, std::string_view field) {
    std::vector<xbase::FieldDef> defs;
    std::vector<int> kept;
    std::vector<std::vector<xq::Value>> rows;
    xbase::MemoKind memo;
    {
        auto t = xbase::Table::open(file);
        memo = t->memoKind();
        for (int i = 0; i < t->fieldCount(); ++i) {
            if (xq::upper(t->fieldDef(i).name) == xq::upper(std::string(field))) continue;
            xbase::FieldDef d = t->fieldDef(i);
            d.offset = 0;
            defs.push_back(d);
            kept.push_back(i);
        }
        if (int(defs.size()) == t->fieldCount()) throw std::logic_error(file.string() + " has no field " + std::string(field));
        for (t->goTop(); !t->eof(); t->skip(1)) {
            std::vector<xq::Value> row;
            for (int i : kept) row.push_back(t->value(i));
            rows.push_back(std::move(row));
        }
    }
    for (const char* ext : {".dbf", ".fpt", ".dbt", ".cdx"}) std::filesystem::remove(std::filesystem::path(file).replace_extension(ext));
    xbase::Table::create(file, defs, memo);
    auto t = xbase::Table::open(file);
    for (const auto& row : rows) {
        if (!t->append()) throw std::runtime_error("append refused");
        for (size_t i = 0; i < row.size(); ++i) t->put(int(i), row[i]);
        t->commit();
        t->unlock();
    }
}

// Runs `take` and expects it to stop with UnknownFieldError naming the table of `alias` and `field`.
template <class Take>
void expectUnknownField(Take&& take, std::string_view alias, std::string_view field) {
    try {
        take();
        ADD_FAILURE() << alias << " without " << field << " was taken";
    } catch (const UnknownFieldError& e) {
        EXPECT_EQ(e.field, field);
        EXPECT_EQ(e.table.rfind(std::string(alias) + " (", 0), 0u) << e.table;
    }
}

}  // namespace xq::common::testing
