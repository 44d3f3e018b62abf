#include "console/articles/groups.h"

#include <functional>

#include "common/desk_fields.h"
#include "common/orders.h"
#include "console/articles/ean.h"
#include "common/keepposition.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::articles {

namespace {

using common::KeepPosition;

std::string jn(bool b) { return b ? "J" : "N"; }
bool yes(std::string_view s) { return xq::upper(xq::alltrim(s)) == "J"; }


// Calls `write` for every article of the group under its record lock.
long forGroupArticles(xbase::Table& art, int fGrp, std::string_view group, common::LockUi& ui,
                      const std::function<void(xbase::Table&)>& write) {
    KeepPosition keep(art);
    std::string want(group);
    long n = 0;
    art.setOrder(common::orders::NATURAL);
    for (art.goTop(); !art.eof(); art.skip()) {
        if (art.raw(fGrp) != want) continue;
        common::TableLock lock = common::heldWaitingLock(art, ui);
        if (!lock) continue;
        // The lock read the record again; it may have left the group meanwhile.
        if (art.raw(fGrp) != want) continue;
        write(art);
        lock.release();
        ++n;
    }
    return n;
}

}  // namespace

std::string groupNumber(long n) { return xq::strZero(double(n), 3); }

GroupValues newGroupValues() { return GroupValues{}; }

GroupValues readGroup(const xbase::Table& ag) {
    return readGroup(ag, common::ArticleGroupFields(ag));
}

GroupValues readGroup(const xbase::Table& ag, const common::ArticleGroupFields& f) {
    GroupValues v;
    v.number = long(xq::val(ag.str(f.ARTGRP)));
    v.name = ag.str(f.NAME);
    v.eanVon = long(ag.num(f.EANVON));
    v.eanBis = long(ag.num(f.EANBIS));
    v.eanLast = long(ag.num(f.EANLAST));
    v.imgNat = jn(ag.num(f.IMGDB_NAT) == 1);
    v.imgInt = jn(ag.num(f.IMGDB_INT) == 1);
    v.autoJunior = jn(ag.logical(f.AUTOJUNIOR));
    v.repshop = jn(ag.logical(f.REPSHOP_VK));
    v.is4China = jn(ag.logical(f.IS4CHINA));
    v.noDe = jn(ag.logical(f.NO_DE_SALE));
    v.noAu = jn(ag.logical(f.NO_AU_SALE));
    v.noCh = jn(ag.logical(f.NO_CH_SALE));
    v.noUk = jn(ag.logical(f.NO_UK_SALE));
    v.noCz = jn(ag.logical(f.NO_CZ_SALE));
    v.noBn = jn(ag.logical(f.NO_BN_SALE));
    v.noPl = jn(ag.logical(f.NO_PL_SALE));
    return v;
}

GroupSaved saveGroup(xbase::Table& ag, bool isNew, const GroupValues& v, bool eanLastChanged, common::LockUi& ui) {
    GroupSaved r;
    // Resolved before the append or lock: a table without a field stops here, nothing written.
    const common::ArticleGroupFields f(ag);
    common::TableLock lock = isNew ? common::heldAppend(ag, ui) : common::heldWaitingLock(ag, ui);
    if (!lock) return r;
    GroupValues stored = isNew ? GroupValues{} : readGroup(ag, f);
    if (isNew) {
        ag.putStr(f.ARTGRP, groupNumber(v.number));
    }
    r.group = isNew ? groupNumber(v.number) : std::string(ag.raw(f.ARTGRP));
    ag.putStr(f.NAME, v.name);
    ag.putNum(f.EANVON, double(v.eanVon));
    ag.putNum(f.EANBIS, double(v.eanBis));
    auto last = decideEanLast(isNew || eanLastChanged, v.eanLast, isNew ? 0 : stored.eanLast);
    if (last.store) ag.putNum(f.EANLAST, double(*last.store));
    r.eanLastRaised = last.raised;
    ag.putNum(f.IMGDB_NAT, yes(v.imgNat) ? 1 : 0);
    ag.putNum(f.IMGDB_INT, yes(v.imgInt) ? 1 : 0);
    const std::pair<int, const std::string*> flags[] = {
        {f.AUTOJUNIOR, &v.autoJunior}, {f.REPSHOP_VK, &v.repshop}, {f.IS4CHINA, &v.is4China},
        {f.NO_DE_SALE, &v.noDe},       {f.NO_AU_SALE, &v.noAu},    {f.NO_CH_SALE, &v.noCh},
        {f.NO_UK_SALE, &v.noUk},       {f.NO_CZ_SALE, &v.noCz},    {f.NO_BN_SALE, &v.noBn},
        {f.NO_PL_SALE, &v.noPl}};
    for (const auto& [field, value] : flags) ag.putLogical(field, yes(*value));
    // A new group has no articles yet: nothing to cascade.
    r.marketLocksChanged = !isNew && (yes(stored.noCh) != yes(v.noCh) || yes(stored.noUk) != yes(v.noUk) ||
                           yes(stored.noCz) != yes(v.noCz) || yes(stored.noBn) != yes(v.noBn) ||
                           yes(stored.noPl) != yes(v.noPl));
    r.repshopChanged = !isNew && yes(stored.repshop) != yes(v.repshop);
    r.autoJuniorChanged = !isNew && yes(stored.autoJunior) != yes(v.autoJunior);
    lock.release();
    r.saved = true;
    return r;
}

bool LGRPISFREE(xbase::Table& ag, long number) {
    KeepPosition keep(ag);
    std::string want = groupNumber(number);
    const int f = common::ArticleGroupFields(ag).ARTGRP;
    ag.setOrder(common::orders::NATURAL);
    for (ag.goTop(); !ag.eof(); ag.skip())
        if (ag.raw(f) == want) return false;
    return true;
}

std::string groupTakenMessage(long number, std::string_view name) {
    return "Die Artikel-Gruppe;" + groupNumber(number) + ", " + xq::trim(name) + ";ist schon vergeben !; ";
}

bool groupHasArticles(xbase::Table& art, std::string_view group) {
    KeepPosition keep(art);
    const int f = common::ArticleFields(art).ARTGRP;
    art.setOrder(common::orders::NATURAL);
    for (art.goTop(); !art.eof(); art.skip())
        if (art.raw(f) == group) return true;
    return false;
}

MarketLocks marketLocksOf(const xbase::Table& ag) {
    const common::ArticleGroupFields f(ag);
    return {ag.logical(f.NO_CH_SALE), ag.logical(f.NO_UK_SALE), ag.logical(f.NO_CZ_SALE), ag.logical(f.NO_PL_SALE)};
}

long UPDVTGRPPREISE(xbase::Table& art, std::string_view group, const MarketLocks& locks, const SalesRates& rates,
                    common::LockUi& ui) {
    const common::ArticleFields f(art);
    return forGroupArticles(art, f.ARTGRP, group, ui, [&](xbase::Table& a) {
        ForeignPrices p = foreignPrices(a.num(f.EURO_GER), rates, locks);
        a.putNum(f.CH_SFR, p.sfr);
        a.putNum(f.GBP_ENGL, p.gbp);
        a.putNum(f.KRO_TSCH, p.czk);
        a.putNum(f.SKK_SK, p.skk);
        a.putNum(f.PLN_PL, p.pln);
    });
}

long UPDARTRSVK(xbase::Table& art, std::string_view group, bool flag, common::LockUi& ui) {
    const common::ArticleFields f(art);
    return forGroupArticles(art, f.ARTGRP, group, ui, [&](xbase::Table& a) { a.putLogical(f.REPSHOP_VK, flag); });
}

long UPDJUNIORUSD(xbase::Table& art, std::string_view group, bool autoJunior, common::LockUi& ui) {
    const common::ArticleFields f(art);
    return forGroupArticles(art, f.ARTGRP, group, ui, [&](xbase::Table& a) {
        JuniorPrices j = juniorPrices(a.num(f.EURO_EXP), a.num(f.USD_MNK), a.num(f.USD_CHN), autoJunior);
        a.putNum(f.JNR_EURO, j.euro);
        a.putNum(f.JNR_USD, j.usd);
        a.putNum(f.JNR_FOB, j.fob);
    });
}

GroupDeletion deleteGroup(xbase::Table& ag, xbase::Table& art, common::LockUi& ui) {
    const common::ArticleGroupFields f(ag);
    std::string group(ag.raw(f.ARTGRP));
    if (groupHasArticles(art, group)) return GroupDeletion::HasArticles;
    common::TableLock lock = common::heldWaitingLock(ag, ui);
    if (!lock) return GroupDeletion::GaveUp;
    ag.deleteRecord();
    lock.release();
    return GroupDeletion::Deleted;
}

}  // namespace xq::articles
