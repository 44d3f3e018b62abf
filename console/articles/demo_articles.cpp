#include "console/articles/demo_articles.h"

#include <stdexcept>
#include <vector>

#include "common/orders.h"
#include "console/articles/ean.h"
#include "platform/values/number.h"

namespace xq::articles {

namespace {

struct DemoGroup {
    const char* nr;
    const char* name;
    const char* prefix;
    long eanVon, eanBis;       // 0: no range (codes typed by hand)
    bool hasMbox, autoJunior, repshop, noUk, noCh, noCz, noPl;
    double factor;
};

const DemoGroup kGroups[] = {
    {"001", "E-Gitarren", "EG", 1, 4999, true, true, false, false, false, false, false, 1.9},
    {"005", "Akustik", "AG", 5000, 7999, true, true, false, false, false, false, false, 2.0},
    {"010", "Verstärker", "AMP", 8000, 9999, true, false, false, true, false, false, false, 1.8},
    {"012", "Effekte", "FX", 10000, 12999, false, false, false, false, false, false, false, 2.1},
    {"020", "Saiten", "STR", 13000, 19999, false, false, true, false, false, false, false, 2.2},
    {"028", "Keyboards", "KB", 20000, 22999, true, true, false, false, true, false, false, 1.9},
    {"032", "Ersatzteile", "ET", 23000, 29999, false, false, true, false, false, false, false, 2.4},
    {"044", "Drums", "DR", 30000, 32999, true, false, false, false, false, true, false, 1.8},
    {"045", "Percussion", "PC", 33000, 34999, false, false, false, false, false, false, true, 2.0},
    {"050", "Kabel", "CB", 35000, 35020, false, false, false, false, false, false, false, 2.5},   // nearly full
    {"060", "Koffer", "CS", 0, 0, false, false, false, false, false, false, false, 2.0},          // no range
    {"080", "Werkstatt", "WS", 0, 0, false, false, true, false, false, false, false, 1.5},
    {"126", "Bässe", "EB", 36000, 39999, true, true, false, false, false, false, false, 1.9},
    {"888", "Intern", "INT", 0, 0, false, false, false, true, true, true, true, 1.0},
};

const char* kColours[] = {"SB", "BK", "WH", "RD", "NT", "VS"};
const char* kWords[] = {"Standard", "Deluxe", "Pro", "Junior", "Vintage", "Custom", "Studio", "Stage"};

class Random {
public:
    explicit Random(uint32_t seed) : s_(seed * 2654435761u + 1) {}
    uint32_t next() {
        s_ = s_ * 1664525u + 1013904223u;
        return s_ >> 8;
    }
    int pick(int n) { return n <= 0 ? 0 : int(next() % uint32_t(n)); }
    bool chance(int percent) { return pick(100) < percent; }

private:
    uint32_t s_;
};

void append(xbase::Table& t) {
    if (!t.append()) throw std::runtime_error("demo articles: the table refused the append");
}

}  // namespace

DemoCounts writeDemoArticles(xbase::Table& ag, xbase::Table& art, const DemoArticles& opt) {
    DemoCounts n;
    Random rnd(opt.seed);
    std::vector<long> last;
    for (const auto& g : kGroups) {
        append(ag);
        ag.putStr(ag.field("ARTGRP"), g.nr);
        ag.putStr(ag.field("NAME"), g.name);
        ag.putStr(ag.field("SFELD"), g.nr);
        ag.putNum(ag.field("VK_FAKTOR"), g.factor);
        ag.putNum(ag.field("EANVON"), double(g.eanVon));
        ag.putNum(ag.field("EANBIS"), double(g.eanBis));
        ag.putLogical(ag.field("HAS_MBOX"), g.hasMbox);
        ag.putNum(ag.field("IMGDB_NAT"), 1);
        ag.putNum(ag.field("IMGDB_INT"), 1);
        ag.putLogical(ag.field("AUTOJUNIOR"), g.autoJunior);
        ag.putLogical(ag.field("REPSHOP_VK"), g.repshop);
        ag.putLogical(ag.field("IS4CHINA"), g.eanVon > 0 && g.eanVon < 20000);
        ag.putLogical(ag.field("NO_UK_SALE"), g.noUk);
        ag.putLogical(ag.field("NO_CH_SALE"), g.noCh);
        ag.putLogical(ag.field("NO_CZ_SALE"), g.noCz);
        ag.putLogical(ag.field("NO_PL_SALE"), g.noPl);
        ag.putLogical(ag.field("NO_BN_SALE"), g.noPl);
        ag.putLogical(ag.field("NO_STAT"), std::string(g.nr) == "888");
        last.push_back(g.eanVon > 0 ? g.eanVon - 1 : 0);
        ag.unlock();
        ++n.groups;
    }
    const size_t groups = std::size(kGroups);
    auto f = [&art](const char* name) { return art.field(name); };
    for (int i = 0; i < opt.articles; ++i) {
        size_t gi = size_t(rnd.pick(int(groups)));
        const DemoGroup& g = kGroups[gi];
        append(art);
        std::string code = std::string(g.prefix) + "-" + xq::strZero(double(100 + i), 4) + "-" + kColours[i % 6];
        art.putStr(f("ARTCODE"), code);
        art.putStr(f("ART_ID"), xq::strZero(double(10000 + i), 11));
        art.putStr(f("BEZ"), std::string(g.name) + " " + kWords[i % 8]);
        art.putStr(f("ZUSTEXT"), std::string(kWords[(i + 3) % 8]) + " " + kColours[i % 6]);
        art.putStr(f("ARTGRP"), g.nr);
        art.putStr(f("LIEFERANT"), xq::strZero(double(1 + rnd.pick(opt.suppliers)), 2));
        art.putStr(f("LFBESTNR"), "LF" + xq::strZero(double(i * 7 + 3), 6));
        // codes from the group's range while it lasts; a range that runs full leaves the rest blank
        auto next = nextEanNumber(g.eanVon, g.eanBis, last[gi]);
        if (next) {
            art.putStr(f("EAN"), CMACHEAN(opt.gs1Prefix + xq::strZero(double(*next), 5)));
            last[gi] = *next;
            ++n.withEan;
            if (g.hasMbox) {
                auto box = nextEanNumber(g.eanVon, g.eanBis, last[gi]);
                if (box) {
                    art.putStr(f("EAN_MB"), CMACHEAN(opt.gs1Prefix + xq::strZero(double(*box), 5)));
                    last[gi] = *box;
                }
            }
        }
        double stock = rnd.chance(15) ? 0 : rnd.pick(200);
        double qc = rnd.chance(10) ? rnd.pick(5) : 0;
        double supp = rnd.chance(30) ? rnd.pick(50) : 0;
        double meld = rnd.chance(35) ? 5 + rnd.pick(40) : 0;
        art.putNum(f("AKTBESTAND"), stock);
        art.putNum(f("EXPSTOCK"), qc);
        art.putNum(f("STOCK2"), rnd.chance(5) ? rnd.pick(4) : 0);
        art.putNum(f("STOCK3"), rnd.chance(5) ? rnd.pick(4) : 0);
        art.putNum(f("SUPPBO"), supp);
        art.putNum(f("MELD_BEST"), meld);
        art.putNum(f("MIN_BEST"), meld > 0 ? meld / 2 : 0);
        art.putNum(f("MIN_ORD"), 10);
        art.putNum(f("MAX_ORD"), 500);
        if (meld > 0 && stock + qc + supp < meld) ++n.alarms;
        int pack = 1 + rnd.pick(12);
        art.putNum(f("PACKSIZE"), pack);
        art.putNum(f("SBX_INH"), 1);
        art.putNum(f("SINGLEVOL"), 0.01 * (1 + rnd.pick(90)));
        art.putNum(f("WEIGHT"), 0.5 + rnd.pick(300) / 10.0);
        art.putNum(f("MB_X"), 20 + rnd.pick(100));
        art.putNum(f("MB_Y"), 10 + rnd.pick(60));
        art.putNum(f("MB_Z"), 10 + rnd.pick(40));
        art.putNum(f("LF_UNIT"), 1);
        art.putNum(f("VPE"), 1);
        art.putNum(f("MINVKANZ"), 1);
        art.putNum(f("MINVK_FOB"), pack);
        art.putStr(f("HALLE"), std::to_string(1 + rnd.pick(3)));
        art.putStr(f("REIHE"), xq::strZero(double(rnd.pick(95)), 2));
        art.putStr(f("REGAL"), xq::strZero(double(rnd.pick(29)), 2));
        art.putStr(f("FACH"), xq::strZero(double(rnd.pick(6)), 2));
        bool phaseOut = rnd.chance(8), ltd = rnd.chance(4);
        art.putLogical(f("AUSLAUF"), phaseOut);
        art.putLogical(f("LTD"), ltd);
        art.putLogical(f("SONDER_ART"), rnd.chance(3));
        art.putLogical(f("RABATT"), true);
        art.putLogical(f("QTY_RABATT"), !rnd.chance(10));
        art.putLogical(f("IS4PROD"), rnd.chance(10));
        bool lockGer = rnd.chance(4), lockExp = rnd.chance(4);
        art.putLogical(f("VKLOCKGER"), lockGer);
        art.putLogical(f("VKLOCKEXP"), lockExp);
        art.putLogical(f("VKLOCKUSA"), rnd.chance(50));
        art.putLogical(f("REPSHOP_VK"), g.repshop);
        art.putLogical(f("DLR_NOLIST"), rnd.chance(5));
        n.phaseOut += phaseOut;
        n.locked += lockGer || lockExp;
        // prices by the calculation rules
        Calculation c;
        c.impPreisLw = 8 + rnd.pick(600) + rnd.pick(100) / 100.0;
        c.mittelKurs = 0.92;
        c.frachtAntl = 8;
        c.zollAnteil = 4;
        c.aufGer = 2.2 + rnd.pick(6) / 10.0;
        c.aufExp = 1.6 + rnd.pick(4) / 10.0;
        MarketLocks locks{g.noCh, g.noUk, g.noCz, g.noPl};
        COMPPREIS(c, opt.rates, locks);
        art.putStr(f("IMPCURR"), "USD");
        art.putNum(f("MITTELKURS"), c.mittelKurs);
        art.putNum(f("IMPPREISLW"), c.impPreisLw);
        art.putNum(f("FRACHTANTL"), c.frachtAntl);
        art.putNum(f("ZOLLANTEIL"), c.zollAnteil);
        art.putNum(f("LANDED_EUR"), c.landedEur);
        art.putNum(f("AUF_GER"), c.aufGer);
        art.putNum(f("AUF_EXP"), c.aufExp);
        art.putNum(f("EURO_BASIC"), c.euroGer);
        art.putNum(f("EURO_GER"), c.euroGer);
        art.putNum(f("EURO_EXP"), c.euroExp);
        art.putNum(f("USD_MNK"), c.euroExp * 1.08);
        art.putNum(f("USD_CHN"), c.euroExp * 0.95);
        art.putNum(f("CH_SFR"), c.foreign.sfr);
        art.putNum(f("GBP_ENGL"), c.foreign.gbp);
        art.putNum(f("KRO_TSCH"), c.foreign.czk);
        art.putNum(f("SKK_SK"), c.foreign.skk);
        art.putNum(f("PLN_PL"), c.foreign.pln);
        JuniorPrices j = juniorPrices(c.euroExp, c.euroExp * 1.08, c.euroExp * 0.95, g.autoJunior);
        art.putNum(f("JNR_EURO"), j.euro);
        art.putNum(f("JNR_USD"), j.usd);
        art.putNum(f("JNR_FOB"), j.fob);
        art.putNum(f("USA_DLR"), c.euroGer * 1.1);
        art.putNum(f("USA_ENDKD"), c.euroGer * 2.2);
        art.putNum(f("MWST_SATZ"), 19);
        // sales and backorders per market
        for (const char* m : {"GER", "EXP", "UK", "CZ", "PL", "BE", "FX"}) {
            art.putNum(f((std::string("ANZ_VK_") + m).c_str()), rnd.chance(60) ? rnd.pick(300) : 0);
            art.putNum(f((std::string("ANZ_BO_") + m).c_str()), rnd.chance(10) ? rnd.pick(6) : 0);
        }
        art.putNum(f("UMS_LFDJ"), c.euroGer * rnd.pick(200));
        art.putNum(f("UMS_VORJ"), c.euroGer * rnd.pick(200));
        art.putNum(f("QTY_VORJ"), rnd.pick(200));
        art.unlock();
        ++n.articles;
    }
    // The groups' last issued numbers follow the codes given out.
    ag.setOrder(common::orders::NATURAL);
    size_t gi = 0;
    for (ag.goTop(); !ag.eof() && gi < groups; ag.skip()) {
        if (std::string(ag.raw(ag.field("ARTGRP"))) != kGroups[gi].nr) continue;
        if (kGroups[gi].eanVon > 0) {
            if (!ag.lockRecord()) throw std::runtime_error("demo articles: a group record stayed locked");
            ag.putNum(ag.field("EANLAST"), double(last[gi]));
            ag.unlock();
        }
        ++gi;
    }
    return n;
}

}  // namespace xq::articles
