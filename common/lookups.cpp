#include "common/lookups.h"

#include "common/keepposition.h"
#include "common/orders.h"
#include "common/valuehelpers.h"
#include "platform/values/text.h"

namespace xq::common {

namespace {

// An exact seek of a whole key: the value is padded to the key's width, so that a shorter code
// never lands on a longer one that begins with it.
bool seekWhole(xbase::Table& t, std::string_view orderName, std::string_view key) {
    if (!t.setOrder(orderName)) return false;
    std::string k(key);
    if (xbase::IndexOrder* o = t.currentOrder()) k = xq::padr(k, o->info().keyLength);
    return t.seek(Value(k), false);
}

}  // namespace

double GETVOLUME(xbase::Session& s, std::string_view artcode, double quantity) {
    xbase::Table* art = s.find("ART");
    if (!art) return 0;
    KeepPosition keep(*art);
    if (!seekWhole(*art, "artnr", xq::upper(artcode))) return 0;
    int pack = art->fieldIndex("PACKSIZE"), vol = art->fieldIndex("SINGLEVOL");
    if (pack < 0 || vol < 0) return 0;
    return GETVOLUME(quantity, art->num(pack), art->num(vol));
}

int NGETMSGTYPE(const xbase::Table& tel) {
    int email = tel.fieldIndex("EMAIL"), fax = tel.fieldIndex("TELEFAX");
    return NGETMSGTYPE(email < 0 ? "" : tel.str(email), fax < 0 ? "" : tel.str(fax));
}

bool LARTGRP_CURRAUSGL(xbase::Session& s, std::string_view artgrp) {
    xbase::Table* ag = s.find("AG");
    if (!ag) return false;
    KeepPosition keep(*ag);
    int flag = ag->fieldIndex("CURR_AUSGL");
    return flag >= 0 && seekWhole(*ag, "atgrpneu", artgrp) && ag->logical(flag);
}

std::string CGET_SFELD2ARTGRP(xbase::Session& s, std::string_view sortKey) {
    xbase::Table* ag = s.find("AG");
    if (!ag) return "";
    KeepPosition keep(*ag);
    int sfeld = ag->fieldIndex("SFELD"), grp = ag->fieldIndex("ARTGRP");
    if (sfeld < 0 || grp < 0) return "";
    if (seekWhole(*ag, "agrpsort", sortKey)) return xq::trim(ag->str(grp));
    if (ag->setOrder("agrpsort")) return "";
    // A data set without the sort-key order (the branch builds attach only the group order).
    ag->setOrder(orders::NATURAL);
    std::string want = xq::trim(sortKey);
    for (ag->goTop(); !ag->eof(); ag->skip())
        if (xq::trim(ag->str(sfeld)) == want) return xq::trim(ag->str(grp));
    return "";
}

bool LTELEFON(const xbase::Table& sec) {
    int f = sec.fieldIndex("TELEFON");
    return f >= 0 && !sec.eof() && sec.logical(f);
}

}  // namespace xq::common
