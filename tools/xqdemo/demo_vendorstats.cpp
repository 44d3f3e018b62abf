/*
 * Walks the article table once and, where the trimmed LIEFERANT equals kPackSupplier, locks the
 * record, writes the fields, commits and unlocks. A refused lock throws, which ends the pass at
 * that record.
 */
#include "tools/xqdemo/demo_vendorstats.h"

#include <stdexcept>

#include "platform/values/text.h"

namespace xq::demo {

void shapeVendorStatsArticles(xbase::Table& art) {
    const int lf = art.field("LIEFERANT"), unit = art.field("LF_UNIT"), ref = art.field("LFBESTNR"),
              code = art.field("ARTCODE");
    for (art.goTop(); !art.eof(); art.skip()) {
        if (xq::trim(art.str(lf)) != kPackSupplier) continue;
        if (!art.lockRecord()) throw std::runtime_error("cannot lock a demo article");
        art.putNum(unit, 10);
        if (xq::trim(art.str(ref)).empty()) art.putStr(ref, "BD-" + xq::trim(art.str(code)));
        art.commit();
        art.unlock();
    }
}

}  // namespace xq::demo
