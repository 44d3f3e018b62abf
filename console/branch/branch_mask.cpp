// The English article mask of the branch builds in the branch currency.
#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/valuehelpers.h"
#include "console/articles/article_lookup.h"
#include "console/articles/prices.h"
#include "console/branch/branch_articles.h"
#include "console/core/buildprofile.h"
#include "platform/textui/colour.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::branch {

namespace {

// Colours are written as foreground/background and become screen attributes through tui::attr in
// Painter::at.
constexpr const char* kLabel = "n/w";
constexpr const char* kHeading = "w+/bg";
constexpr const char* kLine = "bg/w";
constexpr const char* kValue = "n/w*";
constexpr const char* kSum = "gr+/n*";

// A fixed text at a row and column of the data window. The colour defaults to the plain label
// colour, so only headings name one.
struct Label {
    int row, col;
    const char* text;
    const char* colour = kLabel;
};

// The labels every user sees.
const Label kLabels[] = {
    {2, 1, "Product-Number "},   {2, 44, "Orders  Sales", kHeading},
    {3, 37, "D/CH/A "},          {4, 37, "    UK "},      {5, 37, "    CZ "},         {6, 37, "    PL "},
    {7, 37, "    BN "},          {8, 37, "EXP-DE "},      {9, 37, "EXP-CN "},        {10, 37, "gesamt "},
    {7, 1, "Stock        "},     {8, 1, "Supplier BOs "}, {9, 1, "next deliver "},   {9, 25, "at "},
    {10, 25, "PKU   "},          {11, 25, "Fakt  "},      {12, 1, "Prod-Grp    -"},  {12, 37, "Last sold "},
    {15, 1, "Supplier Order Number"}, {15, 37, "EAN #  "}, {16, 37, "EAN MB "},
    {18, 1, "Customs Tar. "},    {18, 44, "Origin       "}, {19, 44, "Lf-Unit      "}, {19, 1, "Minimum Stock "},
    {19, 21, "Al.Stock"},        {21, 1, "Locked for Sales"}, {21, 21, "Export "},   {21, 32, "Chn "},
    {21, 39, "deprecated  "},
    {23, 1, "Content Masterbox "}, {23, 26, "Vol. "},     {23, 39, "Weight kg "},
    {24, 1, "Content Singlebox "}, {24, 26, "Vol. "},     {24, 39, "Weight kg "},
    {25, 1, "Single Product"},   {25, 26, "Vol. "},       {25, 39, "Weight kg"},
    {26, 42, "   Euro     Qty", kHeading},
    {27, 1, "Prod-Item"},        {27, 16, "Stored at "},  {28, 1, "Min.Sale Qty"},  {28, 19, "FOB "},
    {29, 38, "Dif."},
};
// Drawn only with the prVtShow right, like the values of kSalesPrices. The two tables belong
// together: each label must end before the column where its value starts.
const Label kSalesPriceLabels[] = {
    {31, 1, "Sales Prices", kHeading}, {32, 1, "EUR-GER "}, {32, 20, "SFR-CH  "}, {32, 39, "GBP-UK  "},
    {33, 1, "CZK-CZ  "},               {33, 20, "PLN-PL  "}, {33, 39, "USA-DLR "},
};
// The same pairing for the prXpShow right and kExportPrices.
const Label kExportPriceLabels[] = {
    {35, 1, "Export Prices", kHeading}, {36, 1, "EUR-EXP "},  {36, 20, "USD-CHN "},  {37, 1, "USD-MNK "},
    {37, 20, "OEM-EUR "},               {37, 39, "OEM-USD "}, {38, 1, "JNR-EUR "},   {38, 20, "JNR-USD "},
    {38, 39, "JNR-FOB $"},
};

// A value: the field, where it stands and its picture (empty: text; "date"; "YN": "Y"/"N").
struct Value_ {
    int row, col;
    const char* field;
    const char* picture;
    const char* colour = kValue;
};
// The values that come straight from one field and that every user sees. Sums, values tied to a
// right and those whose colour depends on the article are painted by ZGARTFLDS itself.
const Value_ kValues[] = {
    {4, 1, "BEZ", ""},                {5, 1, "ZUSTEXT", ""},
    {7, 14, "AKTBESTAND", "999999"},  {8, 14, "SUPPBO", "999999"},   {9, 14, "NXT_LF_QTY", "999999"},
    {9, 28, "NXT_DELIV", "date"},     {10, 31, "VPE", "@B 99999", kHeading},
    {12, 49, "LETZT_VK", "date"},     {16, 1, "LFBESTNR", ""},       {15, 44, "EAN", ""},
    {16, 44, "EAN_MB", ""},           {18, 15, "ZOLLTARIF", ""},     {18, 30, "ZOLLANTEIL", "@E 99.99"},
    {18, 54, "BZL", ""},              {19, 15, "MIN_BEST", "99999", kSum}, {19, 52, "LF_UNIT", "99999"},
    {21, 19, "VKLOCKGER", "YN"},      {21, 28, "VKLOCKEXP", "YN"},   {21, 37, "VKLOCKCHN", "YN"},
    {23, 19, "PACKSIZE", "99999"},    {23, 31, "SINGLEVOL", "@E 99.999"}, {23, 51, "WEIGHT", "@E 999.99"},
    {24, 19, "SBX_INH", "99999"},     {24, 31, "SBX_VOL", "@E 99.999"},   {24, 51, "SBX_WEIGHT", "@E 999.99"},
    {25, 31, "ART_VOL", "@E 99.999"}, {25, 51, "ART_WEIGHT", "@E 999.99"},
    {27, 11, "IS4PROD", "YN"},        {27, 27, "HALLE", ""},
    {27, 42, "UMS_LFDJ", "@E 999,999"}, {28, 14, "MINVKANZ", "9999"}, {28, 23, "MINVK_FOB", "@B 9999"},
    {28, 42, "UMS_VORJ", "@E 999,999"}, {28, 50, "QTY_VORJ", "@E 999,999"},
};
// Nine columns with a decimal comma: 400 shows as "   400,00". A price at column 9 therefore ends
// at 17, clear of the next label at 20.
const char* const kPrice = "@E 999999.99";
const Value_ kSalesPrices[] = {
    {32, 9, "EURO_GER", kPrice}, {32, 28, "CH_SFR", kPrice}, {32, 48, "GBP_ENGL", kPrice},
    {33, 9, "KRO_TSCH", kPrice}, {33, 28, "PLN_PL", kPrice}, {33, 48, "USA_DLR", kPrice},
};
const Value_ kExportPrices[] = {
    {36, 9, "EURO_EXP", kPrice}, {36, 28, "USD_CHN", kPrice}, {37, 9, "USD_MNK", kPrice},
    {37, 28, "OEM_EURO", kPrice}, {37, 48, "OEM_USD", kPrice}, {38, 9, "JNR_EURO", kPrice},
    {38, 28, "JNR_USD", kPrice},  {38, 48, "JNR_FOB", kPrice},
};
// Endings of the ANZ_BO_ and ANZ_VK_ field names. Their order is that of the row labels 3 to 9 in
// kLabels, from D/CH/A down to EXP-CN, and ZGARTFLDS loops over exactly seven, so a change here
// must be made in all three places.
const char* const kMarkets[] = {"GER", "UK", "CZ", "PL", "BE", "EXP", "FX"};

// Writes texts and article fields into the data window. It keeps references to the context, screen
// and article table, so it is made anew in each painting function and must not outlive the
// context.
class Painter {
public:
    explicit Painter(ArticleCtx& ctx) : ctx_(ctx), s_(ctx.desk.screen()), art_(ctx.art), field_(ctx.art) {}
    // The article field `name`: the article table has one layout in every build, so each field of
    // the mask is there; a table without it fails naming table and field.
    int f(const char* name) const { return field_(name); }
    void at(int row, int col, std::string_view text, const char* colour = kValue) {
        s_.say(row, col, text, tui::attr(colour));
    }
    // Counts as 0 past the end of the table, so sums and pictures need no check of their own.
    double n(const char* name) const { return art_.eof() ? 0 : art_.num(f(name)); }
    std::string pic(double v, const char* picture) const { return xq::transform(Value(v, 12, 3), picture); }
    // Picks the form by the picture; whatever is not empty, "date" or "YN" is taken as a numeric
    // picture. Past the end of the table no field is read: text is empty, the date is blank, a
    // flag shows N and a number 0.
    void value(const Value_& v) {
        std::string_view p = v.picture;
        if (p.empty()) at(v.row, v.col, art_.eof() ? "" : art_.str(f(v.field)), v.colour);
        else if (p == "date")
            at(v.row, v.col, xq::dtoc(art_.eof() ? Date() : art_.date(f(v.field)), ctx_.desk.kit.entry.dateFormat),
               v.colour);
        else if (p == "YN") at(v.row, v.col, !art_.eof() && art_.logical(f(v.field)) ? "Y" : "N", v.colour);
        else at(v.row, v.col, pic(n(v.field), v.picture), v.colour);
    }
    ArticleCtx& ctx_;
    tui::Screen& s_;
    xbase::Table& art_;
    common::FieldResolver field_;
};

// Two digits for the year labels: 2024 gives "24", 2005 gives "05".
std::string yy(int year) { return xq::strZero(double(year % 100), 2); }

// A storage place number as two digits with a leading zero.
std::string twoDigits(const std::string& text) {
    // "3" becomes "03" and "12" stays. An empty place gives two blanks rather than nothing, so
    // that it overwrites the number of the article shown before.
    std::string t = xq::alltrim(text);
    if (t.empty()) return "  ";
    return t.size() == 1 ? "0" + t : t;
}

}  // namespace

// Reads the current record, so the table must not be past its end; DISPLAT checks that. The lock
// and AUSLAUF warnings come first if they apply, and exactly one of the two article kinds closes
// the list, so the result is never empty.
std::vector<articles::TitlePart> branchStatusTitle(const xbase::Table& art) {
    std::vector<articles::TitlePart> parts;
    const common::ArticleFields f(art);
    if (art.logical(f.VKLOCKGER)) parts.push_back({" VK-Sperre !!! ", "w+/r*"});
    if (art.logical(f.AUSLAUF)) parts.push_back({" !!! Auslauf -", "n/r*"});
    if (art.logical(f.IS4PROD)) parts.push_back({" Produktions-Artikel", "gr+/n"});
    else parts.push_back({" Vertriebs-Artikel", "n/gr*"});
    return parts;
}

// Paints only what does not depend on the current article. The values follow from ZGARTFLDS at
// matching positions, and both functions test the same rights, so that no label stands without its
// value.
void ZGARTMASKE(ArticleCtx& ctx) {
    Painter p(ctx);
    const auto& r = ctx.rights;
    // the price in the build's own currency
    const std::string& cur = ctx.desk.profile.customers.ownPrice.currency;
    for (const Label& l : kLabels) p.at(l.row, l.col, l.text, l.colour);
    // With a three-letter currency the label fills columns 1 to 13, and ZGARTFLDS writes the price
    // from column 14.
    p.at(10, 1, "retail   " + cur + " ", kLabel);
    p.at(11, 1, "street   " + cur + " ", kLabel);
    if (r.showLf) p.at(13, 1, "Supplier    -", kLabel);
    if (r.lgPrShow) p.at(13, 37, "Prod.Stock", kLabel);
    std::string line;
    // The line character takes several bytes in UTF-8, so the rule is put together from strings
    // and not from a repeated char.
    for (int i = 0; i < 56; ++i) line += "─";
    for (int row : {14, 20, 30}) p.at(row, 1, line, kLine);
    // The desk's working date decides, and the system date only stands in when it is empty. With
    // 15 January 2024 the rows are labelled '24 and '23.
    int year = ctx.desk.today.empty() ? Date::today().year() : ctx.desk.today.year();
    p.at(27, 38, "'" + yy(year), kLabel);
    p.at(28, 38, "'" + yy(year - 1), kLabel);
    if (r.prVtShow)
        for (const Label& l : kSalesPriceLabels) p.at(l.row, l.col, l.text, l.colour);
    if (r.prXpShow)
        for (const Label& l : kExportPriceLabels) p.at(l.row, l.col, l.text, l.colour);
}

// Paints all values of the current article over the mask and also works past the end of the table,
// where numbers become 0 and texts are left empty or blank. The market loop has to run first,
// because its totals decide the colour of the article code and return in the yearly figures.
void ZGARTFLDS(ArticleCtx& ctx) {
    Painter p(ctx);
    const auto& r = ctx.rights;
    xbase::Table& art = ctx.art;
    double boTotal = 0, vkTotal = 0;
    // Market i stands in row 3 + i: PL has index 3, so ANZ_BO_PL and ANZ_VK_PL go to row 6, in the
    // orders and sales columns.
    for (int i = 0; i < 7; ++i) {
        std::string bo = std::string("ANZ_BO_") + kMarkets[i], vk = std::string("ANZ_VK_") + kMarkets[i];
        boTotal += p.n(bo.c_str());
        vkTotal += p.n(vk.c_str());
        p.at(3 + i, 44, p.pic(p.n(bo.c_str()), "999999"));
        p.at(3 + i, 51, p.pic(p.n(vk.c_str()), "999999"));
    }
    p.at(10, 44, p.pic(boTotal, "999999"), kSum);
    p.at(10, 51, p.pic(vkTotal, "999999"), kSum);
    // Padded to 20 so that a shorter code wipes out a longer one before it. The colour changes as
    // soon as customer orders are open in the markets' sum.
    p.at(2, 16, xq::padr(art.eof() ? "" : art.str(p.f("ARTCODE")), 20), boTotal > 0 ? "w+/g" : kValue);
    for (const Value_& v : kValues) p.value(v);
    if (r.lgFmShow) p.at(7, 22, p.pic(p.n("EXPSTOCK"), "999999"));
    if (r.lgTsShow) p.at(7, 30, p.pic(p.n("STOCK2"), "999999"));

    // retail and street price from the branch-currency price
    std::string group = art.eof() ? "" : art.str(p.f("ARTGRP"));
    // Both stay 0 past the end of the table; the discount also stays 0 when the dealer discount
    // table or the street type is missing.
    double factor = 0, discount = 0;
    if (!art.eof()) {
        factor = articles::salesFactor(ctx.ag, ctx.vkf, art.str(p.f("ARTCODE")), group,
                                       [&ctx](const std::string& m) { ctx.message(m); });
        if (ctx.dlrRab && !ctx.streetTypeId.empty())
            discount = articles::streetDiscount(*ctx.dlrRab, ctx.streetTypeId, group);
    }
    // The profile names the price field as well as the currency in the label, so the two always
    // fit together.
    double price = p.n(ctx.desk.profile.customers.ownPrice.field.c_str());
    // With 400 in the field, factor 1.5 and a 20 % discount the two rows show 600,00 and 480,00.
    p.at(10, 14, p.pic(articles::recommendedPrice(price, factor), "@E 99,999.99"), kHeading);
    p.at(11, 14, p.pic(articles::streetPrice(price, factor, discount), "@E 99,999.99"), kHeading);
    p.at(11, 30, p.pic(factor, "@E 99.999"), kHeading);
    p.at(12, 10, group);
    if (!art.eof()) {
        // the branch form of the group lookup: AG by its first order, put back afterwards
        int order = ctx.ag.order();
        std::string name = articles::GETATGRPNAME(ctx.ag, group);
        ctx.ag.setOrder(order);
        // The lookup answers in German, padded to 12 columns, so the comparison needs the trailing
        // blanks; the English word is padded to the same width.
        p.at(12, 14, name == "unbekannt   " ? "unknown     " : name);
    } else {
        p.at(12, 14, std::string(12, ' '));
    }
    if (r.showLf && !art.eof()) {
        std::string lf = art.str(p.f("LIEFERANT"));
        p.at(13, 10, " " + lf);
        if (ctx.lf) {
            std::string name = articles::CGETLFNAME(*ctx.lf, lf);
            // Compared without trailing blanks, unlike the group name above, and replaced at a
            // fixed width of 22.
            p.at(13, 14, xq::trim(name) == "Lieferant unbekannt" ? xq::padr("Supplier unknown", 22) : name);
        }
    }
    if (r.lgPrShow) p.at(13, 52, p.pic(p.n("PRODSTOCK"), "99999"));
    // the alarm level, bracketed when stock, quality control and supplier backorder are below it
    double meld = p.n("MELD_BEST");
    // A level of 0 means no alarm, and reaching the level exactly is enough: 4 + 3 + 2 = 9 against
    // 10 sets the brackets, a sum of 10 would not.
    bool alarm = meld > 0 && p.n("AKTBESTAND") + p.n("EXPSTOCK") + p.n("SUPPBO") < meld;
    // Without an alarm blanks are written, which removes the brackets left by the article shown
    // before.
    p.at(19, 29, alarm ? "►" : " ", "r+/w");
    p.at(19, 30, p.pic(meld, "99999"), kSum);
    p.at(19, 35, alarm ? "◄" : " ", "r+/w");
    bool auslauf = !art.eof() && art.logical(p.f("AUSLAUF"));
    p.at(21, 56, auslauf ? "Y" : "N", auslauf ? "w/r*" : kValue);
    if (!art.eof()) {
        p.at(27, 29, twoDigits(art.str(p.f("REIHE"))));
        p.at(27, 32, twoDigits(art.str(p.f("REGAL"))));
        p.at(27, 35, twoDigits(art.str(p.f("FACH"))));
    }
    // This year's quantity is the markets' sales total, not a field of its own; it stands above
    // QTY_VORJ from kValues.
    p.at(27, 50, p.pic(vkTotal, "@E 999,999"));
    // Row 29 compares row 27 with row 28, once for the Euro column and once for the quantity.
    p.at(29, 42, p.pic(common::DIFFPROZ(p.n("UMS_LFDJ"), p.n("UMS_VORJ")), "@E 9999.99"), kSum);
    p.at(29, 50, p.pic(common::DIFFPROZ(vkTotal, p.n("QTY_VORJ")), "@E 9999.99"), kSum);
    auto date = [&](const char* f) {
        return xq::dtoc(art.eof() ? Date() : art.date(p.f(f)), ctx.desk.kit.entry.dateFormat);
    };
    if (r.prVtShow) {
        p.at(31, 18, "[updated " + date("D_EURO_GER") + "]", kLabel);
        for (const Value_& v : kSalesPrices) p.value(v);
    }
    if (r.prXpShow) {
        // The export block names two dates because its EUR and USD-CHN prices each carry their
        // own.
        p.at(35, 18, "[updated exp " + date("D_EURO_EXP") + " chn " + date("D_USD_CHN") + "]", kLabel);
        for (const Value_& v : kExportPrices) p.value(v);
    }
}

// Repaints title and values for the current article but no labels, so ZGARTMASKE must have drawn
// the mask in this window before.
void DISPLAT(ArticleCtx& ctx) {
    tui::Screen& s = ctx.desk.screen();
    int width = s.maxCol() + 1;
    std::vector<articles::TitlePart> parts;
    if (!ctx.art.eof()) {
        // The returned name is not used here; ZGARTFLDS fetches it again for the mask.
        articles::GETATGRPNAME(ctx.ag, ctx.art.str(ctx.artf().ARTGRP));   // the group first
        parts = branchStatusTitle(ctx.art);
    } else {
        parts = {{" Product - Details ", "n/gr*"}};
    }
    // The whole row is cleared first, as a short title would leave the end of a longer one
    // standing.
    s.fill(0, 0, 0, width - 1, U' ', tui::attr("n/gr*"));
    int col = 0;
    for (const auto& part : parts) {
        s.say(0, col, part.text, tui::attr(part.colour));
        // Counted in characters, not bytes, so that the next part starts right behind this one.
        col += int(xq::utf8Length(part.text));
    }
    ZGARTFLDS(ctx);
}

}  // namespace xq::branch
