// Layouts of the purchase-order tables the buyers' program keeps beside `bestpos`: the order headers
// and their free texts. Both are FoxPro tables with compound indexes.
#include "common/catalogue.h"

namespace xq::common {

std::vector<TableLayout> purchaseLayouts() {
    return {
        TableLayout::of("bestsys",
                        "BESTNR,C,6,0;LFNR,C,3,0;BESTAM,D,8,0;ERLEDIGTAM,D,8,0;COMPLETE,L,1,0;PARTIAL,L,1,0;"
                        "DELIVERY,D,8,0",
                        xbase::MemoKind::Fpt),
        TableLayout::of("bs_info", "BESTNR,C,6,0;BS_INFO,M,10,0", xbase::MemoKind::Fpt),
    };
}

}  // namespace xq::common
