#pragma once
// Records of the tests' tables written from text: N fields by Val(), L fields true for "J", "T" or
// "Y", D fields from "YYYYMMDD", every other field as the text stands.
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/values/date.h"
#include "platform/values/number.h"
#include "platform/xbase/table.h"

namespace xq::common::testing {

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

}  // namespace xq::common::testing
