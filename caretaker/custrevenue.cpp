#include "caretaker/custrevenue.h"

#include <algorithm>
#include <map>
#include <memory>
#include <system_error>
#include <unordered_map>

#include "common/catalogue.h"
#include "common/orders.h"
#include "platform/xbase/table.h"

namespace xq::caretaker {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

std::string rtrim(std::string_view s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string trim(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string() : rtrim(s.substr(b));
}

// " <file padded to 14> / <label>" as every log line of these steps begins.
std::string head(const std::string& file, const std::string& label) {
    std::string f = file;
    f.resize(std::max<size_t>(f.size(), 14), ' ');
    return " " + f + " / " + label;
}

std::string dateText(Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", d.day(), d.month(), d.year() % 100);
    return buf;
}

const Branch* rowOf(int row) {
    for (const Branch& b : GADIRLIST())
        if (b.row == row) return &b;
    return nullptr;
}

std::unique_ptr<Table> openExclusive(const fs::path& p) {
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    return Table::open(p, o);
}

struct Customer {
    uint32_t recno;
    double year[3]{};   // before last, previous, current
    Date last;
};

struct Group {
    std::string kdnr, artgrp;   // as stored
    double year[3]{};
    Date last;
};

}  // namespace

Result ACREATE_KDGRPUMS(RunContext& ctx, int row) {
    const Branch* b = rowOf(row);
    if (!b || row > 6) return {0, ""};
    const fs::path folder = ctx.local(b->folder);
    const std::string& label = b->label;
    auto missing = [&](const std::string& f) { return Result{1, "Tabelle '" + f + "' / " + label + "  nicht gefunden !"}; };
    auto netError = [&](const std::string& f) { return Result{1, "Tabelle '" + f + "' / " + label + "  -  NetError !"}; };
    ctx.log.log(head("KDUMSGRP.DBF", label) + "  -  NeuAufbau !\r\n");

    // The customers first and exclusive: nobody works in the data set from here on.
    if (!Table::exists(folder / "KUNDEN.DBF")) return missing("KUNDEN.DBF");
    std::unique_ptr<Table> kd;
    try {
        kd = openExclusive(folder / "KUNDEN.DBF");
    } catch (const std::exception&) {
        return netError("KUNDEN.DBF");
    }
    ctx.log.log(head("KUNDEN.DBF", label) + "  geöffnet !\r\n");
    // The old revenue table must be free as well before anything is built.
    const fs::path oldTable = Table::resolve(folder / "KDUMSGRP.DBF");
    std::unique_ptr<Table> old;
    if (Table::exists(oldTable)) {
        try {
            old = openExclusive(oldTable);
        } catch (const std::exception&) {
            return netError("KDUMSGRP.DBF");
        }
    }

    try {
        std::unordered_map<std::string, Customer> customers;
        const int kdnr = kd->field("KDNR");
        for (kd->goTop(); !kd->eof(); kd->skip()) customers.emplace(rtrim(kd->raw(kdnr)), Customer{kd->recno(), {}, Date()});

        std::map<std::string, Group> groups;   // by KDNR + ARTGRP as stored: the index order
        struct Source {
            const char* file;
            int year;
            bool invoicedOnly;
        };
        for (const Source& s : {Source{"AUVVJ.DBF", 0, false}, Source{"POSVORJ.DBF", 1, false},
                                Source{"AUFTRAG.DBF", 2, true}}) {
            if (!Table::exists(folder / s.file)) return missing(s.file);
            std::unique_ptr<Table> t;
            try {
                xbase::TableOptions o;
                o.readOnly = true;
                t = Table::open(folder / s.file, o);
            } catch (const std::exception&) {
                return netError(s.file);
            }
            ctx.log.log(head(s.file, label) + "  geöffnet !\r\n");
            const int k = t->field("KDNR"), g = t->field("ARTGRP"), total = t->field("GESAMT"), inv = t->field("FAKT_DATUM");
            for (t->goTop(); !t->eof(); t->skip()) {
                auto c = customers.find(rtrim(t->raw(k)));
                if (c == customers.end()) continue;
                const Date invoiced = t->date(inv);
                if (s.invoicedOnly && invoiced.empty()) continue;
                const double amount = t->num(total);
                c->second.year[s.year] += amount;
                c->second.last = std::max(c->second.last, invoiced);
                std::string kn(t->raw(k)), gr(t->raw(g));
                Group& grp = groups.try_emplace(kn + gr, Group{kn, gr, {}, Date()}).first->second;
                grp.year[s.year] += amount;
                grp.last = std::max(grp.last, invoiced);
            }
        }

        // The new table beside the old one, under a name no program opens.
        const fs::path newTable = folder / (std::string(kTempRevenuePrefix) + "kdumsgrp.dbf");
        const fs::path newIndex = folder / (std::string(kTempRevenuePrefix) + "kdumsgrp.ntx");
        std::error_code ec;
        fs::remove(newTable, ec);
        fs::remove(newIndex, ec);
        common::createTable(newTable, *common::tableLayout("kdumsgrp"));
        {
            auto t = openExclusive(newTable);
            const int fk = t->field("KDNR"), fg = t->field("ARTGRP"), fz = t->field("ZULETZT");
            const int fy[3] = {t->field("UMS_VVJ"), t->field("UMS_VORJ"), t->field("UMS_LFDJ")};
            for (const auto& [key, grp] : groups) {
                t->append();
                t->putRaw(fk, grp.kdnr);
                t->putRaw(fg, grp.artgrp);
                for (int y = 0; y < 3; ++y) t->putNum(fy[y], grp.year[y]);
                t->putDate(fz, grp.last);
                t->commit();
            }
            xbase::IndexSpec ix;
            ix.file = newIndex;
            ix.key = "kdnr+artgrp";
            t->createIndex(ix);
            t->close();
        }

        // The customers' totals; the date of the last sale only rises.
        // (A field the data set's customer layout lacks is left out.)
        const int fy[3] = {kd->fieldIndex("UMSLLAST_Y"), kd->fieldIndex("UMSLAST_Y"), kd->fieldIndex("UMSATZLFDJ")};
        const int letzt = kd->fieldIndex("LETZTVK");
        for (const auto& [key, c] : customers) {
            kd->goTo(c.recno);
            for (int y = 0; y < 3; ++y)
                if (fy[y] >= 0) kd->putNum(fy[y], c.year[y]);
            if (letzt >= 0 && c.last > kd->date(letzt)) kd->putDate(letzt, c.last);
            kd->commit();
        }
        kd->close();

        // In place: the old index goes first, so that a kill between the renames leaves no index
        // (the order desk builds a missing one) rather than the old index over the new table.
        const fs::path finalTable = Table::exists(oldTable) ? oldTable : folder / "KDUMSGRP.DBF";
        fs::path finalIndex = folder / "kdumsgrp.ntx";
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().size() == 12 &&
                std::equal(e.path().filename().string().begin(), e.path().filename().string().end(), "kdumsgrp.ntx",
                           [](char a, char b) { return std::tolower((unsigned char)a) == b; }))
                finalIndex = e.path();
        fs::remove(finalIndex, ec);
        if (ec) return {1, "Tabelle 'KDUMSGRP.DBF' / " + label + "  -  Index nicht ersetzbar !"};
        fs::rename(newTable, finalTable, ec);
        if (!ec) fs::rename(newIndex, finalIndex, ec);
        if (ec) return {1, "Tabelle 'KDUMSGRP.DBF' / " + label + "  -  nicht ersetzbar !"};
        old.reset();
    } catch (const std::exception& e) {
        return {1, "Tabelle 'KDUMSGRP.DBF' / " + label + "  -  " + e.what() + " !"};
    }
    ctx.log.log(head("KDUMSGRP.DBF", label) + "  -  NeuAufbau abgeschlossen !\r\n.\r\n");
    return {0, ""};
}

Result ACREATE_LASTCALL(RunContext& ctx, int row) {
    const Branch* b = rowOf(row);
    if (!b || row > 5) return {0, ""};
    const fs::path folder = ctx.local(b->folder);
    const std::string& label = b->label;
    ctx.log.log(head("KUNDEN.DBF", label) + "  -  Neueintrag  LAST_CALL !\r\n");
    if (!Table::exists(folder / "KUNDEN.DBF")) return {1, " KUNDEN.DBF / " + label + "  nicht gefunden !"};
    std::unique_ptr<Table> kd;
    try {
        kd = openExclusive(folder / "KUNDEN.DBF");
    } catch (const std::exception&) {
        return {1, "Tabelle 'KUNDEN.DBF' / " + label + "  -  NetError !"};
    }
    ctx.log.log(head("KUNDEN.DBF", label) + " geöffnet !\r\n");

    const fs::path calls = ctx.local("Telefonliste\\") / "TAUSW_JJ.DBF";
    if (!Table::exists(calls)) return {1, "Tabelle 'TAUSW_JJ.DBF  nicht gefunden !"};
    std::unique_ptr<Table> tel;
    try {
        tel = openExclusive(calls);
    } catch (const std::exception&) {
        return {1, " Tabelle 'TAUSW_JJ.DBF'  -  NetError !"};
    }
    ctx.log.log(" TAUSW_JJ.DBF   geöffnet !\r\n. \r\n");
    try {
        // The telephone system's programs read the call table through these tags.
        const fs::path cdx = tel->indexPath(fs::path("tausw_jj.cdx"));
        if (!fs::exists(cdx)) {
            struct Tag {
                const char* name;
                const char* key;
                bool descending;
            };
            for (const Tag& t : {Tag{"ID", "ID", false}, Tag{"KDNR", "kdnr + DtoS( datum )", false},
                                 Tag{"AUSW4MM", "DtoS( datum ) + kdnr", false},
                                 Tag{"LASTCALL", "kdnr + DtoS( datum )", true}}) {
                xbase::IndexSpec s;
                s.file = cdx;
                s.tag = t.name;
                s.key = t.key;
                s.descending = t.descending;
                tel->createIndex(s);
            }
        }
        // The latest call of every customer (of equal dates the one entered last), as the first
        // entry of the customer in the descending tag.
        struct Call {
            Date day;
            uint32_t recno = 0;
            std::string user;
        };
        std::unordered_map<std::string, Call> latest;
        const int ck = tel->field("KDNR"), cd = tel->field("DATUM"), cu = tel->field("XQ_NAME");
        tel->setOrder(common::orders::NATURAL);
        for (tel->goTop(); !tel->eof(); tel->skip()) {
            Call c{tel->date(cd), tel->recno(), rtrim(tel->str(cu))};
            Call& have = latest[trim(tel->raw(ck))];
            if (have.recno == 0 || c.day >= have.day) have = c;
        }
        tel->close();

        const Date cutOff = Date::fromYmd(2015, 4, 1);
        const int kn = kd->field("KDNR"), lc = kd->fieldIndex("LAST_CALL");
        for (kd->goTop(); lc >= 0 && !kd->eof(); kd->skip()) {
            std::string value;
            auto it = latest.find(trim(kd->raw(kn)));
            if (it != latest.end() && !it->second.day.empty() && it->second.day >= cutOff)
                value = dateText(it->second.day) + " " + it->second.user;
            kd->putStr(lc, value);
            kd->commit();
        }
        kd->close();
    } catch (const std::exception& e) {
        return {1, "Tabelle 'KUNDEN.DBF' / " + label + "  -  " + e.what() + " !"};
    }
    ctx.log.log(head("KUNDEN.DBF", label) + "  -  Neueintrag  LAST_CALL abgeschlossen !\r\n.\r\n");
    return {0, ""};
}

}  // namespace xq::caretaker
