#include "console/articles/group_screen.h"

#include "common/netlock.h"
#include "common/orders.h"
#include "console/articles/groups.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/kit_browse.h"
#include "console/core/kit_menu.h"
#include "platform/textui/browse_table.h"
#include "platform/textui/colour.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::articles {

namespace key = tui::key;

namespace {

bool isJn(const Value& v) {
    if (!v.isChar()) return false;
    std::string s = xq::upper(xq::alltrim(v.str()));
    return s == "J" || s == "N";
}

std::string str(const Value& v) { return v.isChar() ? xq::upper(xq::alltrim(v.str())) : std::string(); }
long num(const Value& v) { return v.isNum() ? long(v.dbl()) : 0; }

}  // namespace

void GRPEDIT(ArticleCtx& ctx, bool isNew) {
    tui::Screen& s = ctx.desk.screen();
    xbase::Table& ag = ctx.ag;
    if (!isNew && ag.eof()) return;
    GroupValues before = isNew ? newGroupValues() : readGroup(ag, ctx.agf());
    if (isNew) before.name = std::string(12, ' ');
    int previous = s.selected();
    desk::MWIN(ctx.desk.kit, {2, 13, 24, 47, std::string(isNew ? "neue Artikel-Gruppe anlegen" : "Artikel-Gruppe ändern"),
                              std::string("n/w,w+/n,,,w+/n*"), false, std::nullopt});
    const std::pair<int, const char*> labels[] = {
        {2, "Artikel-Gruppe      Bezeichnung             "}, {4, "EAN-Nummernkreis                            "},
        {5, "EAN Von                                     "},  {6, "EAN Bis        zuletzt vergeben             "},
        {8, "freigegeben für Image-DB                    "},  {9, "National (J/N)    International (J/N)       "},
        {11, "autom. Juniorpreis (J/N) "},                   {13, "VK an Werkstätten  (J/N) "},
        {15, "Freigabe für China (J/N) "},                   {17, "VK-Sperre für "}};
    for (const auto& [row, text] : labels) s.say(row, 1, text);
    const char* markets[] = {"DE (J/N) ", "AU (J/N) ", "CH (J/N) ", "UK (J/N) ", "CZ (J/N) ", "BE (J/N) ", "PL (J/N) "};
    for (int i = 0; i < 7; ++i) s.say(17 + i, 15, markets[i]);

    tui::Read read(s, ctx.desk.kit.entry);
    tui::Get* number = nullptr;
    if (isNew) {
        number = &read.add(2, 16, Value(double(before.number), 3, 0), "@K 999");
        number->valid = [&ctx](tui::Read&, tui::Get& g) {
            if (num(g.value()) < 0) return false;
            if (!LGRPISFREE(ctx.ag, num(g.value()))) {
                // Name the group that has the number.
                std::string name;
                ctx.ag.setOrder(common::orders::AG_GROUP);
                if (ctx.ag.seek(Value(groupNumber(num(g.value()))))) name = ctx.ag.str(ctx.agf().NAME);
                ctx.message(groupTakenMessage(num(g.value()), name));
                return false;
            }
            return true;
        };
    } else {
        s.say(2, 16, groupNumber(before.number), tui::attr("n/w*"));
    }
    tui::Get& name = read.add(2, 33, Value(xq::padr(before.name, 12)));
    tui::Get& von = read.add(5, 9, Value(double(before.eanVon), 5, 0), "@K 99999");
    tui::Get& bis = read.add(6, 9, Value(double(before.eanBis), 5, 0), "@K 99999");
    tui::Get& last = read.add(6, 33, Value(double(before.eanLast), 5, 0), "@K 99999");
    bis.valid = [&von](tui::Read&, tui::Get& g) { return num(g.value()) >= num(von.value()); };
    last.valid = [&von](tui::Read&, tui::Get& g) { return num(g.value()) >= num(von.value()); };
    auto jn = [&](int row, int col, const std::string& v) -> tui::Get& {
        tui::Get& g = read.add(row, col, Value(v), "@!");
        g.valid = [](tui::Read&, tui::Get& self) { return isJn(self.value()); };
        return g;
    };
    tui::Get& imgNat = jn(9, 16, before.imgNat);
    tui::Get& imgInt = jn(9, 39, before.imgInt);
    tui::Get& junior = jn(11, 26, before.autoJunior);
    tui::Get& repshop = jn(13, 26, before.repshop);
    tui::Get& china = jn(15, 26, before.is4China);
    tui::Get* locks[7];
    const std::string* lockValues[] = {&before.noDe, &before.noAu, &before.noCh, &before.noUk,
                                       &before.noCz, &before.noBn, &before.noPl};
    for (int i = 0; i < 7; ++i) locks[i] = &jn(17 + i, 26, *lockValues[i]);
    tui::ReadOptions o;
    o.confirm = true;
    read.run(o);

    GroupValues after = before;
    if (number) after.number = num(number->value());
    after.name = name.value().str();
    after.eanVon = num(von.value());
    after.eanBis = num(bis.value());
    after.eanLast = num(last.value());
    after.imgNat = str(imgNat.value());
    after.imgInt = str(imgInt.value());
    after.autoJunior = str(junior.value());
    after.repshop = str(repshop.value());
    after.is4China = str(china.value());
    std::string* afterLocks[] = {&after.noDe, &after.noAu, &after.noCh, &after.noUk, &after.noCz, &after.noBn, &after.noPl};
    for (int i = 0; i < 7; ++i) *afterLocks[i] = str(locks[i]->value());
    GroupValues shown = before;
    shown.name = xq::padr(shown.name, 12);
    after.name = xq::padr(after.name, 12);
    bool changed = read.updated() && !(after == shown);
    if (read.escaped() && !changed) changed = false;
    if (changed && desk::ABFRBOX(ctx.desk.kit, {"Eingaben O.K. ?", " "}, {"ja", "nein"}) == 1) {
        GroupSaved saved = saveGroup(ag, isNew, after, last.changed(), *ctx.ui);
        if (saved.saved) {
            if (saved.eanLastRaised)
                ctx.message("EAN zuletzt vergeben wurde nicht gesenkt:;bis zur gespeicherten Nummer sind EANs schon vergeben !;");
            ag.setOrder(common::orders::AG_GROUP);
            ag.seek(Value(saved.group));
            if (saved.marketLocksChanged) {
                UPDVTGRPPREISE(ctx.art, saved.group, marketLocksOf(ag), ctx.rates, *ctx.ui);
                ctx.message("Die Preise wurden neu festgelegt.;");
            }
            if (saved.repshopChanged) UPDARTRSVK(ctx.art, saved.group, after.repshop == "J", *ctx.ui);
            if (saved.autoJuniorChanged) UPDJUNIORUSD(ctx.art, saved.group, after.autoJunior == "J", *ctx.ui);
        }
    }
    s.close();
    s.select(previous);
}

void GRPDEL(ArticleCtx& ctx) {
    xbase::Table& ag = ctx.ag;
    if (ag.eof()) return;
    std::string number(ag.raw(ctx.agf().ARTGRP));
    std::string name = xq::trim(ag.str(ctx.agf().NAME));
    int answer = desk::NMYALERT(ctx.desk.kit,
                                "Soll die Artikel-Gruppe '" + number + "';;'" + name + "';; gelöscht werden ?; ",
                                {"nein", "ja"});
    if (answer != 2) return;
    if (deleteGroup(ag, ctx.art, *ctx.ui) == GroupDeletion::HasArticles)
        ctx.message("Die Artikelgruppe kann nicht gelöscht werden,;da noch Artikel dazu existieren!; ");
}

void ATGRP(ArticleCtx& ctx) {
    tui::Screen& s = ctx.desk.screen();
    xbase::Table& ag = ctx.ag;
    // The screen takes both tables (the mask, its cascades): their handles before a window opens.
    ctx.agf();
    ctx.artf();
    int previous = s.selected();
    int outer = desk::MWIN(ctx.desk.kit, {0, 0, s.rows() - 1, s.cols(), std::string(" "), std::string("w/n"), false,
                                          std::string("N/W")});
    desk::MWIN(ctx.desk.kit, {2, 9, s.rows() - 4, 57, std::string("ARTIKEL - GRUPPEN"), std::string("w+/b, n/w*"), false,
                              std::string("n/w*")});
    int inner = s.selected();
    ag.setOrder(common::orders::AG_SORT);
    ag.goTop();
    tui::Browse browse(s, 1, 0, s.maxRow(), s.maxCol(), tui::tableSource(ag, [&ag](long n) { return common::SKIPPER(ag, n); }));
    browse.setHeadSep("─┬─");
    browse.setColSep(" │ ");
    tui::BrowseColumn col;
    col.heading = "Nr. Gruppe";
    col.block = [&ag, &f = ctx.agf()] {
        if (ag.eof()) return std::string(16, ' ');
        return std::string(ag.raw(f.ARTGRP)) + " " + ag.str(f.NAME);
    };
    browse.addColumn(col);
    browse.onHitTop = browse.onHitBottom = [&s] { s.tone(125, 0); };

    std::vector<desk::MenItem> items;
    std::vector<std::string> helps;
    if (ctx.desk.profile.articles.hyphenatedGroupTexts) {
        items = {{0, 3, "ndern"}, {0, 11, "eu"}, {0, 19, "öschen"}, {0, 29, "urück"}};
        helps = {"Artikel-Gruppe ändern", "Anlegen einer neuen Artikel-Gruppe", "Löschen einer Artikel-Gruppe",
                 "Zurück zur Hauptauswahl"};
    } else {
        items = {{0, 3, "ndern"}, {0, 11, "eu"}, {0, 16, "öschen"}, {0, 26, "urück"}};
        helps = {"Artikelgruppe ändern", "Anlegen einer neuen Artikelgruppe", "Löschen einer Artikelgruppe",
                 "Zurück zur Hauptauswahl"};
    }
    const std::u32string hot = U"ÄNLZ";
    int selected = 1;
    for (;;) {
        desk::SHOWMEN(ctx.desk.kit, "ÄNLZ", items, helps, selected);
        s.select(inner);
        desk::FORCESTABLE(browse);
        int k = s.inkey(0);
        if (desk::LVERTICALKEY(k)) {
            browse.applyKey(k);
            continue;
        }
        if (k == key::kEsc) break;
        if (desk::stepMenuSelection(k, selected, 4)) continue;
        if (k == key::kEnter) {
            if (selected == 4) break;
            if (selected == 1) GRPEDIT(ctx, false);
            if (selected == 2) GRPEDIT(ctx, true);
            if (selected == 3) {
                GRPDEL(ctx);
                common::SKIPPER(ag, -1);
                common::SKIPPER(ag, 1);
                ag.setOrder(common::orders::AG_SORT);
                browse.goTop();
            }
            s.select(inner);
            ag.setOrder(common::orders::AG_SORT);
            browse.refreshAll();
            selected = 1;
            continue;
        }
        char32_t c = tui::key::toChar(k);
        if (c >= U'a' && c <= U'z') c -= 32;
        if (c == U'ä') c = U'Ä';
        auto pos = hot.find(c);
        if (c != 0 && pos != std::u32string::npos) selected = int(pos) + 1;
    }
    ag.setOrder(common::orders::AG_GROUP);
    s.select(inner);
    s.close();
    s.select(outer);
    s.close();
    s.select(previous);
}

}  // namespace xq::articles
