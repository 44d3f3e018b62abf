#pragma once
// Small helpers the goods-issue, production and backorder screens share: fields of the current
// record read by name (a field a data set's table lacks reads as empty, 0 or false), and the tones
// of the register browses at their ends.
#include <string>

#include "platform/textui/browse.h"
#include "platform/values/date.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::orders::rec {

inline std::string text(const xbase::Table& t, const char* name) {
    int f = t.fieldIndex(name);
    return f < 0 || t.eof() ? std::string() : t.str(f);
}
inline std::string trimmed(const xbase::Table& t, const char* name) { return xq::alltrim(text(t, name)); }
inline double number(const xbase::Table& t, const char* name) {
    int f = t.fieldIndex(name);
    return f < 0 || t.eof() ? 0 : t.num(f);
}
inline bool logical(const xbase::Table& t, const char* name) {
    int f = t.fieldIndex(name);
    return f >= 0 && !t.eof() && t.logical(f);
}
inline Date dateOf(const xbase::Table& t, const char* name) {
    int f = t.fieldIndex(name);
    return f < 0 || t.eof() ? Date() : t.date(f);
}

// Two tones at the bottom (1046 then 880 Hz) and at the top (880 then 1046 Hz).
inline void endTones(tui::Browse& browse, tui::Screen& s) {
    browse.onHitBottom = [&s] {
        s.tone(1046, 1);
        s.tone(880, 1);
    };
    browse.onHitTop = [&s] {
        s.tone(880, 1);
        s.tone(1046, 1);
    };
}

}  // namespace xq::orders::rec
