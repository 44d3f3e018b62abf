// The tables of the planning programs: the parts lists of the instrument models (bomkeeper) and
// the export customers' sales targets with the master groups (targets).
#include "common/catalogue.h"

namespace xq::common {

std::vector<TableLayout> planningLayouts() {
    using xbase::MemoKind;
    return {
        // Parts lists: models, part types, the lines of each model and the parts suppliers.
        TableLayout::of("qk_model", "MODEL,C,6,0;DESCR,C,40,0", MemoKind::Fpt),
        TableLayout::of("qk_parts", "PART,C,3,0;DESCR,C,40,0", MemoKind::Fpt),
        TableLayout::of("qk_plst",
                        "MODEL,C,6,0;PART,C,3,0;ARTNR,C,20,0;QTY,N,5,0;SUP_NO,C,3,0;ARTNR_L,C,20,0;QTY_L,N,5,0;"
                        "SUP_NO_L,C,3,0",
                        MemoKind::Fpt),
        TableLayout::of("qk_supl", "LFNR,C,3,0;NAME1,C,40,0;NAME2,C,40,0", MemoKind::Fpt),
        // Sales targets per customer and group, and the master groups with their members.
        TableLayout::of("xtargets", "KDNR,C,6,0;ARTGRP,C,3,0;TARGET,N,10,0;CURR,C,3,0", MemoKind::Fpt),
        TableLayout::of("buy_map", "ARTGRP,C,3,0;MASTER_GRP,C,3,0;DESCR,C,20,0;SFELD,C,3,0", MemoKind::Fpt),
    };
}

}  // namespace xq::common
