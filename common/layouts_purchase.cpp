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
        // The buyer's order proposal and the lines removed from it (the per-user tables "_POB" and
        // "_PO2"): quantities in pieces.
        TableLayout::of("orderprop",
                        "ARTNR,C,20,0;VK00M,N,10,0;VK01M,N,10,0;VK02M,N,10,0;VK03M,N,10,0;VK04M,N,10,0;"
                        "VK05M,N,10,0;VK06M,N,10,0;VK07M,N,10,0;VK08M,N,10,0;VK09M,N,10,0;VK10M,N,10,0;"
                        "VK11M,N,10,0;VK12M,N,10,0;SUPPBO,N,10,0;BO_XP,N,10,0;BO_DE,N,10,0;BO_UK,N,10,0;"
                        "BO_CZ,N,10,0;BO_PL,N,10,0;BO_TOTAL,N,10,0;QTY_STOCK,N,6,0;QTY_2ORDER,N,7,0;"
                        "MB_CONTENT,N,5,0;MB_VOLUME,N,6,3;LF_UNIT,N,5,0;VK_TOTAL,N,6,0;VK_AVG_12,N,10,1;"
                        "VK_AVG_3,N,10,1;VK_QTY_X,N,10,0;LANDED_EUR,N,9,2;ALERTSTOCK,N,6,0;MIN_STOCK,N,6,0;"
                        "MIN_ORD,N,6,0;MAX_ORD,N,6,0;LFBESTNR,C,35,0;ART_DESCR,C,35,0;EK_SINGLE,N,10,4;"
                        "EK_CURR,C,3,0",
                        xbase::MemoKind::Fpt),
    };
}

}  // namespace xq::common
