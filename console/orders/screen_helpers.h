#pragma once
// Small helpers the goods-issue, production, chain-position and register screens share: the tones
// of the register browses at their ends. (Fields are read through handles resolved when a
// function takes the table: common/fields.h.)
#include "platform/textui/browse.h"
#include "platform/textui/screen.h"

namespace xq::orders::rec {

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
