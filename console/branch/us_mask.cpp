// The English article mask of the US build.
#include "common/fields.h"
#include "common/valuehelpers.h"
#include "console/articles/article_lookup.h"
#include "console/branch/us_articles.h"
#include "console/core/buildprofile.h"
#include "platform/textui/colour.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::branch {

namespace {

constexpr const char* kLabel = "n/w";
constexpr const char* kHeading = "w+/bg";
constexpr const char* kValue = "n/w*";
constexpr const char* kSum = "gr+/n*";
constexpr const char* kRed = "w+/r*";

// Fixed text at a screen position; an entry without a colour gets the plain label colour.
struct Label {
    int row, col;
    const char* text;
    const char* colour = kLabel;
};
const Label kLabels[] = {
    {2, 1, "Product-Number "},    {7, 1, "On Stock "},         {7, 39, "Last sold "},   {9, 1, "Prod-Grp    -"},
    {11, 1, "Supplier    -"},     {13, 1, "Supplier BOs "},    {13, 24, "next delivery"}, {13, 46, "at "},
    {15, 1, "EAN # "},            {15, 21, "EAN MB "},         {15, 44, "Origin     "}, {17, 1, "Min.-Stock "},
    {17, 19, "Stockalarm"},       {17, 44, "Lf-Unit    "},     {20, 1, "discontinued"},
    {22, 1, "Content Masterbox "}, {22, 26, "Vol. "},          {22, 39, "Weight kg "},
    {23, 1, "Content Singlebox "}, {23, 26, "Vol. "},          {23, 39, "Weight kg "},
    {24, 1, "Single Product"},    {24, 26, "Vol. "},           {24, 39, "Weight kg"},
    {32, 1, "Info"},              {34, 14, "Orders", kHeading}, {34, 21, " Sales", kHeading},
    {35, 1, "Dealers"},           {36, 1, "Endorsers"},        {37, 1, "Endcustomers"}, {38, 1, "totals "},
    {35, 38, "      USD", kHeading}, {35, 48, "      Qty", kHeading}, {38, 31, "Diff.%"},
};

// Ties a column of the article table to a screen position. ZGARTFLDSUS chooses text, date or
// number output by the picture, so a new plain field needs only an entry in the table below,
// provided the article layout has it.
struct Field {
    int row, col;
    const char* field;
    const char* picture;   // "" text, "date", "YN"
    const char* colour = kValue;
};
const Field kFields[] = {
    {4, 1, "BEZ", ""},              {5, 1, "ZUSTEXT", ""},           {7, 10, "AKTBESTAND", "999999"},
    {7, 49, "LETZT_VK", "date"},    {13, 14, "SUPPBO", "999999"},    {13, 39, "NXT_LF_QTY", "999999"},
    {13, 49, "NXT_DELIV", "date"},  {15, 7, "EAN", ""},              {15, 28, "EAN_MB", ""},
    {15, 52, "BZL", ""},            {17, 13, "MIN_BEST", "99999", kSum}, {17, 52, "LF_UNIT", "99999"},
    {22, 19, "PACKSIZE", "99999"},  {22, 31, "SINGLEVOL", "99.999"}, {22, 51, "WEIGHT", "999.99"},
    {23, 19, "SBX_INH", "99999"},   {23, 31, "SBX_VOL", "99.999"},   {23, 51, "SBX_WEIGHT", "999.99"},
    {24, 31, "ART_VOL", "99.999"},  {24, 51, "ART_WEIGHT", "999.99"}, {32, 6, "INFO", ""},
    {36, 38, "UMS_LFDJ", "9,999,999"}, {37, 38, "UMS_VORJ", "9,999,999"}, {37, 50, "QTY_VORJ", "@E 999,999"},
};
// The three customer classes' counters: dealers, endorsers, end customers.
const char* const kClasses[] = {"GER", "EXP", "UK"};

// Three decimals are kept in the value, enough for the volume pictures such as "99.999"; the
// picture then decides how many are shown.
std::string pic(double v, const char* picture) { return xq::transform(Value(v, 12, 3), picture); }

}  // namespace

// Draws only the parts that do not depend on the article: labels, rules, year numbers and popup
// keys. ZGARTFLDSUS writes the values into the gaps, so the positions in the two functions have to
// be changed together.
void ZGARTMASKE(ArticleCtx& ctx, const std::vector<UsPopup>& keytable) {
    tui::Screen& s = ctx.desk.screen();
    auto at = [&s](int r, int c, std::string_view t, const char* col) { s.say(r, c, t, tui::attr(col)); };
    for (const Label& l : kLabels) at(l.row, l.col, l.text, l.colour);
    std::string line;
    // The line character takes several bytes in UTF-8, so it is appended as a string 56 times
    // instead of being repeated as a single char.
    for (int i = 0; i < 56; ++i) line += "─";
    for (int row : {14, 19, 33}) at(row, 1, line, "bg/w");
    // ZGARTFLDSUS tests the same right before it writes the prices, so headings and amounts appear
    // or stay away together.
    if (ctx.rights.prVtShow) {
        at(28, 1, xq::padr("Sales Prices", 56), kHeading);
        at(29, 1, "US Dealer", kLabel);
        at(29, 25, "US Endcustomer", kLabel);
    }
    // The desk's date takes precedence and the system date stands in only when that is empty. In
    // 2026 the two rows are labelled 2026 and 2025.
    int year = ctx.desk.today.empty() ? Date::today().year() : ctx.desk.today.year();
    at(36, 33, std::to_string(year), kLabel);
    at(37, 33, std::to_string(year - 1), kLabel);
    // A popup's key is shown only to a user whose level reaches the one the popup asks for.
    for (const UsPopup& p : keytable)
        if (ctx.rights.skeyAt >= p.level) at(p.row, p.col, std::string(1, p.key), "r+/w");
}

void ZGARTFLDSUS(ArticleCtx& ctx) {
    tui::Screen& s = ctx.desk.screen();
    xbase::Table& art = ctx.art;
    // Every field shown is one of the article layout: a table without one stops before anything is drawn.
    const common::FieldResolver f(art);
    int fBo[3], fVk[3];
    // The index stands for the same class everywhere: it picks the pair of counters here and the
    // screen row 35 + i below, so the order of kClasses must match the labels in rows 35 to 37.
    for (int i = 0; i < 3; ++i) {
        fBo[i] = f(std::string("ANZ_BO_") + kClasses[i]);
        fVk[i] = f(std::string("ANZ_VK_") + kClasses[i]);
    }
    std::vector<int> fShown;
    // Filled in the order of kFields, so that fShown[i] belongs to kFields[i] in the drawing loop.
    for (const Field& x : kFields) fShown.push_back(f(x.field));
    const int fCode = f("ARTCODE"), fGroup = f("ARTGRP"), fSupplier = f("LIEFERANT"), fAlarm = f("MELD_BEST"),
              fStock = f("AKTBESTAND"), fSupplierBo = f("SUPPBO"), fOut = f("AUSLAUF"), fPriceDay = f("D_USA_DLR"),
              fDealer = f("USA_DLR"), fEndCustomer = f("USA_ENDKD"), fSales = f("UMS_LFDJ"),
              fSalesBefore = f("UMS_VORJ"), fQtyBefore = f("QTY_VORJ");
    auto at = [&s](int r, int c, std::string_view t, const char* col = kValue) { s.say(r, c, t, tui::attr(col)); };
    // At the end of the table the numbers become 0 and the texts and dates empty, so the mask can
    // be drawn without a current article.
    bool none = art.eof();
    auto num = [&art, none](int field) { return none ? 0.0 : art.num(field); };
    // The counters are read and totalled before the product number is drawn, because its colour
    // depends on the order total.
    double bo[3], vk[3], boTotal = 0, vkTotal = 0;
    for (int i = 0; i < 3; ++i) {
        bo[i] = num(fBo[i]);
        vk[i] = num(fVk[i]);
        boTotal += bo[i];
        vkTotal += vk[i];
        at(35 + i, 14, pic(bo[i], "999999"));
        at(35 + i, 21, pic(vk[i], "999999"));
    }
    at(38, 14, pic(boTotal, "999999"), kSum);
    at(38, 21, pic(vkTotal, "999999"), kSum);
    // The number turns green as soon as the Orders column adds up to more than zero; padding to 20
    // covers a longer number shown before.
    at(2, 16, xq::padr(none ? "" : art.str(fCode), 20), boTotal > 0 ? "w+/g" : kValue);
    for (size_t i = 0; i < std::size(kFields); ++i) {
        const Field& x = kFields[i];
        std::string_view p = x.picture;
        if (p.empty()) at(x.row, x.col, none ? "" : art.str(fShown[i]), x.colour);
        else if (p == "date")
            at(x.row, x.col, xq::dtoc(none ? Date() : art.date(fShown[i]), ctx.desk.kit.entry.dateFormat), x.colour);
        else at(x.row, x.col, pic(num(fShown[i]), x.picture), x.colour);
    }
    std::string group = none ? "" : art.str(fGroup);
    at(9, 10, group);
    std::string groupName = none ? std::string(12, ' ') : articles::GETATGRPNAME(ctx.ag, group);
    // The comparison includes the trailing blanks, since the group name comes back 12 characters
    // wide. The English word is padded to the same width and so covers the whole name area.
    at(9, 14, groupName == "unbekannt   " ? "unknown     " : groupName);
    std::string lf = none ? "" : art.str(fSupplier);
    at(11, 11, lf);
    if (ctx.lf && !none) {
        std::string name = articles::CGETLFNAME(*ctx.lf, lf);
        // Here the name is trimmed for the comparison, and the replacement is padded to 22
        // characters.
        at(11, 14, xq::trim(name) == "Lieferant unbekannt" ? xq::padr("Supplier unknown", 22) : name);
    }
    double meld = num(fAlarm);
    // A threshold of 0 switches the alarm off. With a threshold of 10, a stock of 6 plus 4 in
    // SUPPBO still raises it, as equality counts; 7 plus 4 does not.
    bool alarm = meld > 0 && num(fStock) + num(fSupplierBo) <= meld;
    at(17, 30, pic(meld, "99999"), alarm ? kRed : kSum);
    bool auslauf = !none && art.logical(fOut);
    at(20, 14, auslauf ? "Y" : "N", auslauf ? kRed : kValue);
    // The blanks in the other branch are as wide as the notice, so that it disappears when an
    // article that is not locked follows a locked one.
    if (!none && lockedForUsa(art, ctx.desk.usGroups)) at(20, 26, xq::padr(" Article is locked for USA", 31), kRed);
    else at(20, 26, std::string(31, ' '));
    if (ctx.rights.prVtShow) {
        at(28, 18, "[updated " + xq::dtoc(none ? Date() : art.date(fPriceDay), ctx.desk.kit.entry.dateFormat) +
                       "]",
           kHeading);
        at(29, 14, pic(num(fDealer), "999999.99"));
        at(29, 40, pic(num(fEndCustomer), "999999.99"));
    }
    // Compares the two sales amounts shown in rows 36 and 37, this year's against the previous
    // year's.
    at(38, 38, pic(common::DIFFPROZ(num(fSales), num(fSalesBefore)), "999999.99"));
    // The current year's quantity has no field of its own in the table above: it is the sum of the
    // three class counters, the same figure as the total in row 38. The percentage below it sets
    // this sum against QTY_VORJ.
    at(36, 50, pic(vkTotal, "@E 999,999"));
    at(38, 50, pic(common::DIFFPROZ(vkTotal, num(fQtyBefore)), "@E 9999.99"));
}

// Draws the title row and then the article's values. It does not draw the labels, which come from
// ZGARTMASKE.
void DISPLAT(ArticleCtx& ctx, const std::vector<UsPopup>& keytable, std::string_view mode) {
    (void)keytable;
    (void)mode;
    tui::Screen& s = ctx.desk.screen();
    int width = s.maxCol() + 1;
    std::vector<articles::TitlePart> parts;
    // The title's fields are resolved before the first output, as in ZGARTFLDSUS.
    const common::FieldResolver f(ctx.art);
    const int fGroup = f("ARTGRP"), fOut = f("AUSLAUF");
    if (!ctx.art.eof()) {
        articles::GETATGRPNAME(ctx.ag, ctx.art.str(fGroup));   // the group first
        if (ctx.art.logical(fOut)) parts.push_back({" !!! Discontinued ", "n/r*"});
    }
    // Added for each article, and at the end of the table too, so the title is never empty.
    parts.push_back({" Product Of Sales Program", "n/gr*"});
    // The whole row is cleared first, because the title gets shorter when an article that is not
    // discontinued follows a discontinued one.
    s.fill(0, 0, 0, width - 1, U' ', tui::attr("n/gr*"));
    int col = 0;
    for (const auto& part : parts) {
        s.say(0, col, part.text, tui::attr(part.colour));
        // Advances by characters, not bytes, to keep the parts adjacent. After the 18 characters
        // of the discontinued notice, the next part starts in column 18.
        col += int(xq::utf8Length(part.text));
    }
    ZGARTFLDSUS(ctx);
}

}  // namespace xq::branch
