#include "console/articles/article_mask.h"

#include "common/fields.h"
#include "common/valuehelpers.h"
#include "console/articles/article_lookup.h"
#include "console/articles/popups.h"
#include "console/core/kit_box.h"
#include "platform/textui/colour.h"
#include "platform/values/codepage.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::articles {

namespace {

constexpr const char* kLabel = "n/w";
constexpr const char* kHeading = "w+/bg";
constexpr const char* kLine = "bg/w";
constexpr const char* kValue = "n/w*";
constexpr const char* kRed = "w+/r*";
constexpr const char* kSum = "gr+/n*";

class Painter {
public:
    explicit Painter(ArticleCtx& ctx) : ctx_(ctx), s_(ctx.desk.screen()), art_(ctx.art) {}

    void at(int row, int col, std::string_view text, const char* colour = kValue) {
        s_.say(row, col, text, tui::attr(colour));
    }
    double n(const char* f) const { return common::fieldNum(art_, f); }
    std::string c(const char* f) const { return common::fieldText(art_, f); }
    bool l(const char* f) const { return common::fieldFlag(art_, f); }
    std::string d(const char* f) const { return xq::dtoc(common::fieldDate(art_, f), ctx_.desk.kit.entry.dateFormat); }
    std::string pic(double v, const char* picture) const { return xq::transform(Value(v, 10, 2), picture); }
    void num(int row, int col, const char* f, const char* picture, const char* colour = kValue) {
        at(row, col, pic(n(f), picture), colour);
    }
    void jn(int row, int col, bool v, bool redWhenSet = false) { at(row, col, v ? "J" : "N", redWhenSet && v ? kRed : kValue); }

    ArticleCtx& ctx_;
    tui::Screen& s_;
    xbase::Table& art_;
};

const char* kMarkets[] = {"GER", "UK", "CZ", "PL", "BE", "EXP", "FX"};

std::string yy(int year) { return xq::strZero(double(year % 100), 2); }

}  // namespace

void ARTMSK_DE_XP(ArticleCtx& ctx) {
    Painter p(ctx);
    const auto& r = ctx.rights;
    p.at(2, 1, "Artikel-Nummer ", kLabel);
    p.at(2, 44, "Rückst  Sales", kHeading);
    const char* names[] = {"D/CH/A ", "    UK ", "    CZ ", "    PL ", "    BE ", "EXP-DE ", "EXP-CN "};
    for (int i = 0; i < 7; ++i) p.at(3 + i, 37, names[i], kLabel);
    p.at(7, 1, "Bestand      ", kLabel);
    p.at(8, 1, "Lf-Rückstand ", kLabel);
    p.at(9, 1, "n. Lieferung ", kLabel);
    p.at(9, 25, "am ", kLabel);
    p.at(10, 1, "empf.VK-Preis", kLabel);
    p.at(10, 25, "VPE   ", kLabel);
    p.at(10, 37, "gesamt ", kLabel);
    p.at(11, 1, "Street-Preis", kLabel);
    p.at(11, 25, "Fakt  ", kLabel);
    p.at(12, 1, "Art-Grp.    -", kLabel);
    p.at(12, 37, "Letzter VK", kLabel);
    if (r.showLf) p.at(13, 1, "Liefer.     -", kLabel);
    if (r.lgPrShow) p.at(13, 37, "Prod.Stock", kLabel);
    std::string line;
    for (int i = 0; i < 56; ++i) line += "─";
    for (int row : {14, 20, 30}) p.at(row, 1, line, kLine);
    p.at(15, 1, "Lieferanten Bestell-Nr.", kLabel);
    p.at(15, 37, "EAN #  ", kLabel);
    p.at(16, 37, "EAN MB ", kLabel);
    p.at(17, 1, "Zolltarif #", kLabel);
    p.at(17, 37, "USP ", kLabel);
    p.at(17, 44, "Origin     ", kLabel);
    p.at(18, 1, "Min.-Stock ", kLabel);
    p.at(18, 19, "Stockalarm", kLabel);
    p.at(18, 44, "Lf-Unit    ", kLabel);
    p.at(19, 1, "Min.-Order", kLabel);
    p.at(19, 19, "Max.-Order", kLabel);
    p.at(19, 37, "ISN !", kLabel);
    p.at(21, 1, "VK-Lock Vertr.", kLabel);
    p.at(21, 18, "XP-DE", kLabel);
    p.at(21, 26, "XP-3E", kLabel);
    p.at(21, 34, "China", kLabel);
    p.at(21, 42, "USA", kLabel);
    p.at(22, 1, "Sonderartikel", kLabel);
    p.at(22, 18, "Ltd.", kLabel);
    p.at(22, 26, "Auslauf", kLabel);
    for (int row : {23, 24}) {
        p.at(row, 1, row == 23 ? "Masterbox  Inhalt " : "Singlebox  Inhalt ", kLabel);
        p.at(row, 26, "Vol. ", kLabel);
        p.at(row, 39, "Gewicht kg", kLabel);
    }
    p.at(25, 1, "MB B", kLabel);
    p.at(25, 11, "H", kLabel);
    p.at(25, 18, "T", kLabel);
    p.at(25, 25, "cm", kLabel);
    p.at(25, 31, "Artikel", kLabel);
    p.at(25, 39, "Gewicht kg", kLabel);
    p.at(26, 42, "   Euro     Anz", kHeading);
    int year = ctx.desk.today.empty() ? Date::today().year() : ctx.desk.today.year();
    p.at(27, 1, "Prod-Artikel", kLabel);
    p.at(27, 16, "Lagerplatz ", kLabel);
    p.at(27, 38, "'" + yy(year), kLabel);
    p.at(28, 1, "Min.VK-Anz. ", kLabel);
    p.at(28, 19, "FOB ", kLabel);
    p.at(28, 28, "R.", kLabel);
    p.at(28, 33, "WS", kLabel);
    p.at(28, 38, "'" + yy(year - 1), kLabel);
    p.at(29, 1, "in VT-Preisliste", kLabel);
    p.at(29, 28, "MR", kLabel);
    p.at(29, 33, "4US", kLabel);
    p.at(29, 38, "Dif.", kLabel);
    if (r.prVtShow) {
        p.at(31, 1, "Vertriebspreise", kHeading);
        p.at(32, 1, "EUR-GER ", kLabel);
        p.at(32, 20, "SFR-CH  ", kLabel);
        p.at(32, 39, "GBP-UK  ", kLabel);
        p.at(33, 1, "CZK-CZ  ", kLabel);
        p.at(33, 20, "PLN-PL  ", kLabel);
        p.at(33, 39, "USA-DLR ", kLabel);
        p.at(34, 39, "USA-EKD ", kLabel);
    }
    if (r.prXpShow) {
        p.at(35, 1, "Exportpreise", kHeading);
        p.at(36, 1, "EUR-EXP ", kLabel);
        p.at(36, 20, "USD-CHN ", kLabel);
        p.at(37, 1, "USD-MNK ", kLabel);
        p.at(37, 20, "OEM-EUR ", kLabel);
        p.at(37, 39, "OEM-USD ", kLabel);
        p.at(38, 1, "JNR-EUR ", kLabel);
        p.at(38, 20, "JNR-USD ", kLabel);
        p.at(38, 39, "JNR-FOB $", kLabel);
    }
    // The keys the user may press, at the fields they open.
    for (const auto& pop : popupTable()) {
        if (!popupAllowed(pop, r.skeyAt)) continue;
        p.at(pop.markRow, pop.markCol, std::string(1, pop.key), pop.markColour.c_str());
    }
}

void ZGARTFLDS(ArticleCtx& ctx) {
    Painter p(ctx);
    const auto& r = ctx.rights;
    double boTotal = 0, vkTotal = 0;
    for (int i = 0; i < 7; ++i) {
        std::string bo = std::string("ANZ_BO_") + kMarkets[i], vk = std::string("ANZ_VK_") + kMarkets[i];
        boTotal += p.n(bo.c_str());
        vkTotal += p.n(vk.c_str());
        p.num(3 + i, 44, bo.c_str(), "999999");
        p.num(3 + i, 51, vk.c_str(), "999999");
    }
    p.at(2, 16, xq::padr(p.c("ARTCODE"), 20), boTotal > 0 ? "w+/g" : kValue);
    p.at(4, 1, p.c("BEZ"));
    p.at(5, 1, p.c("ZUSTEXT"));
    p.num(7, 14, "AKTBESTAND", "999999");
    if (r.lgFmShow) p.num(7, 22, "EXPSTOCK", "999");
    if (r.lgTsShow) {
        p.num(7, 28, "STOCK2", "999");
        p.num(7, 33, "STOCK3", "999");
    }
    p.num(8, 14, "SUPPBO", "999999");
    p.num(9, 14, "NXT_LF_QTY", "999999");
    p.at(9, 28, p.d("NXT_DELIV"));

    std::string group = p.c("ARTGRP");
    std::string artcode = p.c("ARTCODE");
    double factor = 0, discount = 0;
    if (!ctx.art.eof()) {
        factor = salesFactor(ctx.ag, ctx.vkf, artcode, group, [&ctx](const std::string& m) { ctx.message(m); });
        if (ctx.dlrRab && !ctx.streetTypeId.empty()) discount = streetDiscount(*ctx.dlrRab, ctx.streetTypeId, group);
    }
    double euroGer = p.n("EURO_GER");
    p.at(10, 14, p.pic(recommendedPrice(euroGer, factor), "@E 99,999.99"), kHeading);
    p.num(10, 31, "VPE", "@B 99999", kHeading);
    p.at(10, 44, p.pic(boTotal, "999999"), kSum);
    p.at(10, 51, p.pic(vkTotal, "999999"), kSum);
    p.at(11, 14, p.pic(streetPrice(euroGer, factor, discount), "@E 99,999.99"), kHeading);
    p.at(11, 30, p.pic(factor, "@E 99.999"), kHeading);
    p.at(12, 10, group);
    p.at(12, 14, ctx.art.eof() ? std::string(12, ' ') : GETATGRPNAME(ctx.ag, group));
    p.at(12, 49, p.d("LETZT_VK"));
    if (r.showLf) {
        p.at(13, 10, " " + p.c("LIEFERANT"));
        if (ctx.lf) p.at(13, 14, CGETLFNAME(*ctx.lf, p.c("LIEFERANT")));
    }
    if (r.lgPrShow) p.num(13, 52, "PRODSTOCK", "99999");
    p.at(15, 44, p.c("EAN"));
    p.at(16, 44, p.c("EAN_MB"));
    p.at(16, 1, p.c("LFBESTNR"));
    p.at(17, 13, p.c("ZOLLTARIF"));
    p.num(17, 30, "ZOLLANTEIL", "@E 99.99");
    p.jn(17, 41, p.l("USP"));
    p.at(17, 54, p.c("BZL"));
    p.num(18, 13, "MIN_BEST", "99999", kSum);
    bool alarm = stockAlarmField(p.n("MELD_BEST"), p.n("AKTBESTAND"), p.n("EXPSTOCK"), p.n("SUPPBO"));
    p.num(18, 30, "MELD_BEST", "99999", alarm ? kRed : kSum);
    p.num(18, 52, "LF_UNIT", "99999");
    p.num(19, 13, "MIN_ORD", "99999", kSum);
    p.num(19, 30, "MAX_ORD", "99999", kSum);
    p.at(19, 47, p.c("ARTCODE_US"));
    p.jn(21, 16, p.l("VKLOCKGER"), true);
    p.jn(21, 24, p.l("VKLOCKEXP"), true);
    p.jn(21, 32, p.l("VKLOCK_FX"), true);
    p.jn(21, 40, p.l("VKLOCKCHN"), true);
    p.jn(21, 46, p.l("VKLOCKUSA"), true);
    p.jn(22, 16, p.l("SONDER_ART"), true);
    p.jn(22, 24, p.l("LTD"), true);
    p.jn(22, 40, p.l("AUSLAUF"), true);
    p.num(23, 19, "PACKSIZE", "99999");
    p.num(23, 31, "SINGLEVOL", "@E 99.999");
    p.num(23, 51, "WEIGHT", "@E 999.99");
    p.num(24, 19, "SBX_INH", "99999");
    p.num(24, 31, "SBX_VOL", "@E 99.999");
    p.num(24, 51, "SBX_WEIGHT", "@E 999.99");
    p.num(25, 6, "MB_X", "@E 9999");
    p.num(25, 13, "MB_Y", "@E 9999");
    p.num(25, 20, "MB_Z", "@E 9999");
    p.num(25, 51, "ART_WEIGHT", "@E 999.99");
    p.jn(27, 14, p.l("IS4PROD"));
    p.at(27, 27, p.c("HALLE"));
    p.at(27, 29, p.c("REIHE"));
    p.at(27, 32, p.c("REGAL"));
    p.at(27, 35, p.c("FACH"));
    p.num(27, 42, "UMS_LFDJ", "@E 999,999");
    p.at(27, 50, p.pic(vkTotal, "@E 999,999"));
    p.num(28, 14, "MINVKANZ", "9999");
    p.num(28, 23, "MINVK_FOB", "@B 9999");
    p.jn(28, 31, p.l("RABATT"));
    p.jn(28, 36, p.l("IS4WSHOP"));
    p.num(28, 42, "UMS_VORJ", "@E 999,999");
    p.num(28, 50, "QTY_VORJ", "@E 999,999");
    p.jn(29, 19, !p.l("DLR_NOLIST"));
    p.jn(29, 31, p.l("QTY_RABATT"));
    p.jn(29, 36, p.l("ART4US"));
    p.at(29, 42, p.pic(common::DIFFPROZ(p.n("UMS_LFDJ"), p.n("UMS_VORJ")), "@E 9999.99"), kSum);
    p.at(29, 50, p.pic(common::DIFFPROZ(vkTotal, p.n("QTY_VORJ")), "@E 9999.99"), kSum);
    const char* price = "@E 999999.99";
    if (r.prVtShow) {
        p.at(31, 18, "[Stand " + p.d("D_EURO_GER") + "     USA " + p.d("D_USA_DLR") + "]", kLabel);
        p.num(32, 9, "EURO_GER", price);
        p.num(32, 28, "CH_SFR", price);
        p.num(32, 48, "GBP_ENGL", price);
        p.num(33, 9, "KRO_TSCH", price);
        p.num(33, 28, "PLN_PL", price);
        p.num(33, 48, "USA_DLR", price);
        p.num(34, 48, "USA_ENDKD", price);
    }
    if (r.prXpShow) {
        p.at(35, 18, "[Stand exp " + p.d("D_EURO_EXP") + " chn " + p.d("D_USD_CHN") + "]", kLabel);
        p.num(36, 9, "EURO_EXP", price);
        p.num(36, 28, "USD_CHN", price);
        p.num(37, 9, "USD_MNK", price);
        p.num(37, 28, "OEM_EURO", price);
        p.num(37, 48, "OEM_USD", price);
        p.num(38, 9, "JNR_EURO", price);
        p.num(38, 28, "JNR_USD", price);
        p.num(38, 48, "JNR_FOB", price);
    }
}

void DISPLAT(ArticleCtx& ctx, std::string_view mode) {
    tui::Screen& s = ctx.desk.screen();
    int width = s.maxCol() + 1;
    std::vector<TitlePart> parts;
    if (!ctx.art.eof()) parts = statusTitle(titleInput(ctx.art, !xq::trim(ctx.rights.vknr).empty()), mode);
    else parts = {{" Artikel - Daten ", "n/gr*"}};
    // The title row is the window's row 0; the title takes the whole row.
    s.fill(0, 0, 0, width - 1, U' ', tui::attr("n/gr*"));
    int col = 0;
    for (const auto& part : parts) {
        s.say(0, col, part.text, tui::attr(part.colour));
        col += int(xq::utf8Length(part.text));
    }
    ZGARTFLDS(ctx);
}

}  // namespace xq::articles
