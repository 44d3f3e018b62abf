#pragma once
// Setting fields of a demo record by name; a field the data set's layout lacks is left out.
#include <string>
#include <string_view>

#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::demo::rec {

inline void put(xbase::Table& t, const char* field, std::string_view v) {
    if (int f = t.fieldIndex(field); f >= 0) t.putStr(f, v);
}
inline void put(xbase::Table& t, const char* field, const char* v) { put(t, field, std::string_view(v)); }
inline void put(xbase::Table& t, const char* field, const std::string& v) { put(t, field, std::string_view(v)); }
inline void put(xbase::Table& t, const char* field, double v) {
    if (int f = t.fieldIndex(field); f >= 0) t.putNum(f, v);
}
inline void put(xbase::Table& t, const char* field, int v) { put(t, field, double(v)); }
inline void put(xbase::Table& t, const char* field, Date v) {
    if (int f = t.fieldIndex(field); f >= 0) t.putDate(f, v);
}
inline void put(xbase::Table& t, const char* field, bool v) {
    if (int f = t.fieldIndex(field); f >= 0) t.putLogical(f, v);
}

// The order kind of the demo's order lines in data set `set` ("" the root, "CZ", "US", ...) and table
// `table`: the phone order where the build's kind list has one (home, Czech and US desks), the mail
// order in the export tables ("x...") and the other branches.
inline const char* orderKind(std::string_view set, std::string_view table = {}) {
    if (!table.empty() && (table[0] == 'x' || table[0] == 'X')) return "EML";
    return set.empty() || set == "CZ" || set == "US" ? "TEL" : "EML";
}

}  // namespace xq::demo::rec
