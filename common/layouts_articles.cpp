// The side tables of the article functions: the storage places of the warehouse and the comments
// of stock transfers between the stores, and the instrument models of the customer statistics.
#include "common/catalogue.h"

namespace xq::common {

std::vector<TableLayout> articleLayouts() {
    auto of = [](const char* t, std::string_view f, xbase::MemoKind m = xbase::MemoKind::Dbt) {
        return TableLayout::of(t, f, m);
    };
    return {
        // One storage place of the warehouse with the two articles kept there.
        of("xqlager", "HALLE,C,1,0;REIHE,C,2,0;REGAL,C,2,0;FACH,C,2,0;ARTIKEL1,C,20,0;ARTIKEL2,C,20,0",
           xbase::MemoKind::Fpt),
        of("art_memo", "ARTNR,C,20,0;ART_ID,C,11,0;UPD_QTY,N,7,0;DATUM,D,8,0;ZEIT,C,8,0;BEARB,C,3,0;TEXT,M,10,0",
           xbase::MemoKind::Fpt),
        // The instrument models: the first three characters of an instrument's article number.
        of("modell", "CODE,C,3,0;DESCR,C,20,0;DESCRLONG,C,50,0"),
    };
}

}  // namespace xq::common
