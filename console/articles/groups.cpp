#include "console/articles/groups.h"

#include <functional>

#include "common/fields.h"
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
long forGroupArticles(xbase::Table& art, std::string_view group, common::LockUi& ui,
                      const std::function<void(xbase::Table&)>& write) {
    KeepPosition keep(art);
    int fGrp = art.field("ARTGRP");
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
    GroupValues v;
    v.number = long(xq::val(ag.str(ag.field("ARTGRP"))));
    v.name = ag.str(ag.field("NAME"));
    v.eanVon = long(ag.num(ag.field("EANVON")));
    v.eanBis = long(ag.num(ag.field("EANBIS")));
    v.eanLast = long(ag.num(ag.field("EANLAST")));
    v.imgNat = jn(ag.num(ag.field("IMGDB_NAT")) == 1);
    v.imgInt = jn(ag.num(ag.field("IMGDB_INT")) == 1);
    v.autoJunior = jn(common::fieldFlag(ag, "AUTOJUNIOR"));
    v.repshop = jn(common::fieldFlag(ag, "REPSHOP_VK"));
    v.is4China = jn(common::fieldFlag(ag, "IS4CHINA"));
    v.noDe = jn(common::fieldFlag(ag, "NO_DE_SALE"));
    v.noAu = jn(common::fieldFlag(ag, "NO_AU_SALE"));
    v.noCh = jn(common::fieldFlag(ag, "NO_CH_SALE"));
    v.noUk = jn(common::fieldFlag(ag, "NO_UK_SALE"));
    v.noCz = jn(common::fieldFlag(ag, "NO_CZ_SALE"));
    v.noBn = jn(common::fieldFlag(ag, "NO_BN_SALE"));
    v.noPl = jn(common::fieldFlag(ag, "NO_PL_SALE"));
    return v;
}

GroupSaved saveGroup(xbase::Table& ag, bool isNew, const GroupValues& v, bool eanLastChanged, common::LockUi& ui) {
    GroupSaved r;
    common::TableLock lock = isNew ? common::heldAppend(ag, ui) : common::heldWaitingLock(ag, ui);
    if (!lock) return r;
    GroupValues stored = isNew ? GroupValues{} : readGroup(ag);
    if (isNew) {
        ag.putStr(ag.field("ARTGRP"), groupNumber(v.number));
    }
    r.group = isNew ? groupNumber(v.number) : std::string(ag.raw(ag.field("ARTGRP")));
    ag.putStr(ag.field("NAME"), v.name);
    ag.putNum(ag.field("EANVON"), double(v.eanVon));
    ag.putNum(ag.field("EANBIS"), double(v.eanBis));
    auto last = decideEanLast(isNew || eanLastChanged, v.eanLast, isNew ? 0 : stored.eanLast);
    if (last.store) ag.putNum(ag.field("EANLAST"), double(*last.store));
    r.eanLastRaised = last.raised;
    ag.putNum(ag.field("IMGDB_NAT"), yes(v.imgNat) ? 1 : 0);
    ag.putNum(ag.field("IMGDB_INT"), yes(v.imgInt) ? 1 : 0);
    const std::pair<const char*, const std::string*> flags[] = {
        {"AUTOJUNIOR", &v.autoJunior}, {"REPSHOP_VK", &v.repshop}, {"IS4CHINA", &v.is4China},
        {"NO_DE_SALE", &v.noDe},       {"NO_AU_SALE", &v.noAu},    {"NO_CH_SALE", &v.noCh},
        {"NO_UK_SALE", &v.noUk},       {"NO_CZ_SALE", &v.noCz},    {"NO_BN_SALE", &v.noBn},
        {"NO_PL_SALE", &v.noPl}};
    for (const auto& [name, value] : flags) ag.putLogical(ag.field(name), yes(*value));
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

bool groupIsFree(xbase::Table& ag, long number) {
    KeepPosition keep(ag);
    std::string want = groupNumber(number);
    int f = ag.field("ARTGRP");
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
    int f = art.field("ARTGRP");
    art.setOrder(common::orders::NATURAL);
    for (art.goTop(); !art.eof(); art.skip())
        if (art.raw(f) == group) return true;
    return false;
}

MarketLocks marketLocksOf(const xbase::Table& ag) {
    return {common::fieldFlag(ag, "NO_CH_SALE"), common::fieldFlag(ag, "NO_UK_SALE"), common::fieldFlag(ag, "NO_CZ_SALE"), common::fieldFlag(ag, "NO_PL_SALE")};
}

long UPDVTGRPPREISE(xbase::Table& art, std::string_view group, const MarketLocks& locks, const SalesRates& rates,
                    common::LockUi& ui) {
    int ger = art.field("EURO_GER"), sfr = art.field("CH_SFR"), gbp = art.field("GBP_ENGL"), czk = art.field("KRO_TSCH"),
        skk = art.field("SKK_SK"), pln = art.field("PLN_PL");
    return forGroupArticles(art, group, ui, [&](xbase::Table& a) {
        ForeignPrices p = foreignPrices(a.num(ger), rates, locks);
        a.putNum(sfr, p.sfr);
        a.putNum(gbp, p.gbp);
        a.putNum(czk, p.czk);
        a.putNum(skk, p.skk);
        a.putNum(pln, p.pln);
    });
}

long UPDARTRSVK(xbase::Table& art, std::string_view group, bool flag, common::LockUi& ui) {
    int f = art.field("REPSHOP_VK");
    return forGroupArticles(art, group, ui, [&](xbase::Table& a) { a.putLogical(f, flag); });
}

long UPDJUNIORUSD(xbase::Table& art, std::string_view group, bool autoJunior, common::LockUi& ui) {
    int exp = art.field("EURO_EXP"), mnk = art.field("USD_MNK"), chn = art.field("USD_CHN"), je = art.field("JNR_EURO"),
        ju = art.field("JNR_USD"), jf = art.field("JNR_FOB");
    return forGroupArticles(art, group, ui, [&](xbase::Table& a) {
        JuniorPrices j = juniorPrices(a.num(exp), a.num(mnk), a.num(chn), autoJunior);
        a.putNum(je, j.euro);
        a.putNum(ju, j.usd);
        a.putNum(jf, j.fob);
    });
}

GroupDeletion deleteGroup(xbase::Table& ag, xbase::Table& art, common::LockUi& ui) {
    std::string group(ag.raw(ag.field("ARTGRP")));
    if (groupHasArticles(art, group)) return GroupDeletion::HasArticles;
    common::TableLock lock = common::heldWaitingLock(ag, ui);
    if (!lock) return GroupDeletion::GaveUp;
    ag.deleteRecord();
    lock.release();
    return GroupDeletion::Deleted;
}

}  // namespace xq::articles
