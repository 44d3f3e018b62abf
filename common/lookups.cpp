#include "common/lookups.h"

#include "common/config.h"
#include "common/fields.h"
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
    const FieldResolver f(*art);
    const int pack = f("PACKSIZE"), vol = f("SINGLEVOL");
    if (!seekWhole(*art, "artnr", xq::upper(artcode))) return 0;
    return GETVOLUME(quantity, art->num(pack), art->num(vol));
}

int NGETMSGTYPE(const xbase::Table& tel) {
    const FieldResolver f(tel);
    const int email = f("EMAIL"), fax = f("TELEFAX");
    return NGETMSGTYPE(tel.eof() ? "" : tel.str(email), tel.eof() ? "" : tel.str(fax));
}

bool LARTGRP_CURRAUSGL(xbase::Session& s, std::string_view artgrp) {
    xbase::Table* ag = s.find("AG");
    if (!ag) return false;
    KeepPosition keep(*ag);
    const int flag = FieldResolver(*ag)("CURR_AUSGL");
    return seekWhole(*ag, "atgrpneu", artgrp) && ag->logical(flag);
}

std::string CGET_SFELD2ARTGRP(xbase::Session& s, std::string_view sortKey) {
    xbase::Table* ag = s.find("AG");
    if (!ag) return "";
    KeepPosition keep(*ag);
    const FieldResolver f(*ag);
    const int sfeld = f("SFELD"), grp = f("ARTGRP");
    if (seekWhole(*ag, "agrpsort", sortKey)) return xq::trim(ag->str(grp));
    if (ag->setOrder("agrpsort")) return "";
    // A data set without the sort-key order (the branch builds attach only the group order).
    ag->setOrder(orders::NATURAL);
    std::string want = xq::trim(sortKey);
    for (ag->goTop(); !ag->eof(); ag->skip())
        if (xq::trim(ag->str(sfeld)) == want) return xq::trim(ag->str(grp));
    return "";
}

bool LTELEFON(const xbase::Table& sec) { return flagAt(sec, UserFields(sec).TELEFON); }

}  // namespace xq::common
