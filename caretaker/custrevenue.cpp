#include "caretaker/custrevenue.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "caretaker/fields.h"
#include "caretaker/keyindex.h"
#include "common/catalogue.h"
#include "common/desk_fields.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "platform/settings/pathmap.h"
#include "platform/values/text.h"
#include "platform/xbase/record.h"
#include "platform/xbase/table.h"

namespace xq::caretaker {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

std::string rtrim(std::string_view s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string_view rtrimView(std::string_view s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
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

// The catalogue's entry of a table of the row's data set (the entry of the program that writes it).
common::TableDef entryOf(const Branch& b, std::string_view table) {
    for (auto& t : common::dataSetEntries(dataSetOf(b)))
        if (xq::lower(t.table) == table) return t;
    throw std::out_of_range("the catalogue lists no table " + std::string(table) + " for " + b.folder);
}

// A table written here, exclusive, with every index file the catalogue lists for it (built where
// missing), read in record order.
std::unique_ptr<Table> openForWriting(const common::TableDef& def, const fs::path& folder) {
    common::Located at = common::entryIn(def, folder);
    common::OpenOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    auto t = common::openOwnTable(at.where, at.def, o);
    t->setOrder(common::orders::NATURAL);
    return t;
}

// The sums of a customer or of a customer's article group.
struct Sums {
    double year[3]{};   // before last, previous, current
    Date last;

    void add(int y, double amount, Date invoiced) {
        year[y] += amount;
        last = std::max(last, invoiced);
    }
};

struct Group {
    std::string key;            // KDNR + ARTGRP
    size_t kdnrLength;          // of KDNR as stored (the field's width); ARTGRP follows it
    uint32_t sums;              // its sums
};

// Order lines read ahead of their lookups, so that the lookups of a batch meet the memory at once.
struct LineBatch {
    static constexpr size_t kSize = 64;
    std::string key[kSize];     // KDNR + ARTGRP as stored
    size_t kdnrLength[kSize];   // trimmed KDNR
    uint32_t customerHash[kSize], groupHash[kSize], customer[kSize], group[kSize];
    double amount[kSize];
    Date invoiced[kSize];
    size_t n = 0;
};

}  // namespace

Result ACREATE_KDGRPUMS(RunContext& ctx, int row) {
    const Branch* b = rowOf(row);
    if (!b || row > 6) return {0, ""};
    const fs::path folder = ctx.local(b->folder);
    const std::string& label = b->label;
    auto missing = [&](const std::string& f) { return Result{1, "Tabelle '" + f + "' / " + label + "  nicht gefunden !"}; };
    auto netError = [&](const std::string& f, const std::exception& e) {
        return Result{1, "Tabelle '" + f + "' / " + label + "  -  " + openFailure(e, "NetError !")};
    };
    auto fieldMissing = [&](const std::string& f, const common::UnknownFieldError& e) {
        return Result{1, "Tabelle '" + f + "' / " + label + "  -  " + e.what() + " !"};
    };
    ctx.log.log(head("KDUMSGRP.DBF", label) + "  -  NeuAufbau !\r\n");

    // The customers first and exclusive: nobody works in the data set from here on.
    if (!Table::exists(folder / "KUNDEN.DBF")) return missing("KUNDEN.DBF");
    std::unique_ptr<Table> kd;
    common::TableDef revenueDef;
    try {
        revenueDef = entryOf(*b, "kdumsgrp");
        kd = openForWriting(entryOf(*b, "kunden"), folder);
    } catch (const std::exception& e) {
        return netError("KUNDEN.DBF", e);
    }
    ctx.log.log(head("KUNDEN.DBF", label) + "  geöffnet !\r\n");
    std::optional<CustomerRevenueFields> customerFields;
    try {
        customerFields.emplace(*kd);
    } catch (const common::UnknownFieldError& e) {
        return fieldMissing("KUNDEN.DBF", e);
    }
    // The old revenue table must be free as well before anything is built.
    const fs::path oldTable = Table::resolve(folder / "KDUMSGRP.DBF");
    std::unique_ptr<Table> old;
    if (Table::exists(oldTable)) {
        try {
            old = openExclusive(oldTable);
        } catch (const std::exception& e) {
            return netError("KDUMSGRP.DBF", e);
        }
    }

    try {
        // The customers in record order, found by their trimmed number (the first record of a
        // number gets the figures).
        std::vector<uint32_t> recnos;
        std::vector<Sums> customers;
        KeyIndex customerOf;
        const CustomerRevenueFields& c = *customerFields;
        const int kdnr = c.KDNR;
        for (kd->goTop(); !kd->eof(); kd->skip()) {
            if (customerOf.insert(rtrimView(kd->raw(kdnr)), uint32_t(customers.size())) == customers.size()) {
                recnos.push_back(kd->recno());
                customers.emplace_back();
            }
        }

        // The groups by KDNR + ARTGRP as stored, put into that order (the index order) at the end.
        std::vector<Group> groups;
        std::vector<Sums> groupSums;
        KeyIndex groupOf;
        LineBatch batch;
        // Finds the customers and groups of the lines read ahead and adds the lines to them.
        auto flush = [&](int year, size_t kdnrWidth) {
            for (size_t i = 0; i < batch.n; ++i) {
                const std::string_view trimmed(batch.key[i].data(), batch.kdnrLength[i]);
                const uint32_t c = customerOf.find(trimmed, batch.customerHash[i]);
                batch.customer[i] = c;
                if (c == KeyIndex::kNone) continue;
                __builtin_prefetch(&customers[c]);
                uint32_t at = groupOf.insert(batch.key[i], batch.groupHash[i], uint32_t(groups.size()));
                if (at == groups.size()) {
                    groups.push_back(Group{batch.key[i], kdnrWidth, uint32_t(groupSums.size())});
                    groupSums.emplace_back();
                }
                batch.group[i] = at;
                __builtin_prefetch(&groupSums[at]);
            }
            for (size_t i = 0; i < batch.n; ++i) {
                if (batch.customer[i] == KeyIndex::kNone) continue;
                customers[batch.customer[i]].add(year, batch.amount[i], batch.invoiced[i]);
                groupSums[batch.group[i]].add(year, batch.amount[i], batch.invoiced[i]);
            }
            batch.n = 0;
        };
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
            } catch (const std::exception& e) {
                return netError(s.file, e);
            }
            ctx.log.log(head(s.file, label) + "  geöffnet !\r\n");
            std::optional<common::OrderLineFields> f;
            try {
                f.emplace(*t);
            } catch (const common::UnknownFieldError& e) {
                return fieldMissing(s.file, e);
            }
            const int k = f->KDNR, g = f->ARTGRP, total = f->GESAMT, inv = f->FAKT_DATUM;
            const size_t kdnrWidth = t->fieldDef(k).length;
            for (t->goTop(); !t->eof(); t->skip()) {
                const Date invoiced = t->date(inv);
                if (s.invoicedOnly && invoiced.empty()) continue;
                const std::string_view kn = t->raw(k);
                const size_t i = batch.n++;
                batch.key[i].assign(kn).append(t->raw(g));
                batch.kdnrLength[i] = rtrimView(kn).size();
                batch.customerHash[i] = KeyIndex::hashOf(rtrimView(kn));
                batch.groupHash[i] = KeyIndex::hashOf(batch.key[i]);
                customerOf.prefetch(batch.customerHash[i]);
                groupOf.prefetch(batch.groupHash[i]);
                batch.amount[i] = t->num(total);
                batch.invoiced[i] = invoiced;
                if (batch.n == LineBatch::kSize) flush(s.year, kdnrWidth);
            }
            flush(s.year, kdnrWidth);
        }

        std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.key < b.key; });

        // The new table beside the old one, under a name no program opens, with every index file
        // the catalogue lists for the table, each under a name of the same kind.
        const fs::path newTable = folder / (std::string(kTempRevenuePrefix) + "kdumsgrp.dbf");
        std::vector<std::pair<fs::path, std::string>> newIndexes;   // the file built, its final name
        for (const auto& i : revenueDef.indexes)
            newIndexes.push_back({folder / (std::string(kTempRevenuePrefix) + i.name + ".ntx"), i.name + ".ntx"});
        std::error_code ec;
        fs::remove(newTable, ec);
        for (const auto& n : newIndexes) fs::remove(n.first, ec);
        common::createTable(newTable, *common::tableLayout(revenueDef.layoutName()));
        {
            auto t = openExclusive(newTable);
            const common::GroupRevenueFields f(*t);
            const int fk = f.KDNR, fg = f.ARTGRP, fz = f.ZULETZT;
            const int fy[3] = {f.UMS_VVJ, f.UMS_VORJ, f.UMS_LFDJ};
            for (const Group& grp : groups) {
                const Sums& sums = groupSums[grp.sums];
                t->append();
                t->putRaw(fk, std::string_view(grp.key).substr(0, grp.kdnrLength));
                t->putRaw(fg, std::string_view(grp.key).substr(grp.kdnrLength));
                for (int y = 0; y < 3; ++y) t->putNum(fy[y], sums.year[y]);
                t->putDate(fz, sums.last);
            }
            // One commit for the whole table: it lies under a name no program opens until it is
            // complete, and a commit per record would write the count (and the record) once each.
            t->commit();
            std::vector<xbase::IndexSpec> specs;
            for (size_t k = 0; k < newIndexes.size(); ++k) {
                const common::IndexDef& i = revenueDef.indexes[k];
                specs.push_back({newIndexes[k].first, "", i.key, i.condition, i.unique, i.descending});
            }
            t->createIndexes(specs);
            t->close();
        }

        // The customers' totals; the date of the last sale only rises.
        const int fy[3] = {customerFields->UMSLLAST_Y, customerFields->UMSLAST_Y, customerFields->UMSATZLFDJ};
        const int letzt = customerFields->LETZTVK;
        // One read through the table finds the customers whose stored figures would change (as the
        // field would store the new value); only those are read again and written.
        std::vector<char> scratch(kd->dbf().recordLength());
        auto changes = [&](const Sums& c) {
            for (int y = 0; y < 3; ++y) {
                const xbase::FieldDef& def = kd->fieldDef(fy[y]);
                if (!xbase::encodeNumber(c.year[y], def, scratch.data()) ||
                    std::memcmp(scratch.data() + def.offset, kd->recordData() + def.offset, def.length) != 0)
                    return true;
            }
            return c.last > kd->date(letzt);
        };
        std::vector<size_t> changed;
        {
            size_t i = 0;
            for (kd->goTop(); !kd->eof() && i < recnos.size(); kd->skip()) {
                while (i < recnos.size() && recnos[i] < kd->recno()) ++i;
                if (i < recnos.size() && recnos[i] == kd->recno() && changes(customers[i])) changed.push_back(i);
            }
        }
        for (size_t i : changed) {
            const Sums& sums = customers[i];
            kd->goTo(recnos[i]);
            for (int y = 0; y < 3; ++y) kd->putNum(fy[y], sums.year[y]);
            if (sums.last > kd->date(letzt)) kd->putDate(letzt, sums.last);
            kd->commit();
        }
        kd->close();

        // In place: the old index files go first, so that a kill between the renames leaves no
        // index (the order desk builds a missing one) rather than an old index over the new table.
        const fs::path finalTable = Table::exists(oldTable) ? oldTable : folder / "KDUMSGRP.DBF";
        std::vector<fs::path> finalIndexes;
        for (const auto& n : newIndexes) {
            finalIndexes.push_back(settings::findNoCase(folder, n.second));
            fs::remove(finalIndexes.back(), ec);
            if (ec) return {1, "Tabelle 'KDUMSGRP.DBF' / " + label + "  -  Index nicht ersetzbar !"};
        }
        fs::rename(newTable, finalTable, ec);
        for (size_t k = 0; !ec && k < newIndexes.size(); ++k) fs::rename(newIndexes[k].first, finalIndexes[k], ec);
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
        kd = openForWriting(entryOf(*b, "kunden"), folder);
    } catch (const std::exception& e) {
        return {1, "Tabelle 'KUNDEN.DBF' / " + label + "  -  " + openFailure(e, "NetError !")};
    }
    ctx.log.log(head("KUNDEN.DBF", label) + " geöffnet !\r\n");
    // The customers' fields, LAST_CALL among them (a table without it cannot take the calls).
    std::optional<CustomerRevenueFields> customer;
    try {
        customer.emplace(*kd);
        if (customer->LAST_CALL < 0) throw common::UnknownFieldError(kd->path().filename().string(), "LAST_CALL");
    } catch (const common::UnknownFieldError& e) {
        return {1, "Tabelle 'KUNDEN.DBF' / " + label + "  -  " + e.what() + " !"};
    }

    const fs::path calls = ctx.local("Telefonliste\\") / "TAUSW_JJ.DBF";
    if (!Table::exists(calls)) return {1, "Tabelle 'TAUSW_JJ.DBF  nicht gefunden !"};
    std::unique_ptr<Table> tel;
    try {
        // Its compound index is created with the catalogue's tags where it is missing: the
        // telephone system's programs read the calls through them.
        tel = openForWriting(common::catalogueOf("caretaker").table("tausw_jj"), calls.parent_path());
    } catch (const std::exception& e) {
        return {1, " Tabelle 'TAUSW_JJ.DBF'  -  " + openFailure(e, "NetError !")};
    }
    ctx.log.log(" TAUSW_JJ.DBF   geöffnet !\r\n. \r\n");
    std::optional<CallFields> callFields;
    try {
        callFields.emplace(*tel);
    } catch (const common::UnknownFieldError& e) {
        return {1, " Tabelle 'TAUSW_JJ.DBF'  -  " + std::string(e.what()) + " !"};
    }
    try {
        // The latest call of every customer (of equal dates the one entered last), as the first
        // entry of the customer in the descending tag.
        struct Call {
            Date day;
            uint32_t recno = 0;
            std::string user;
        };
        std::unordered_map<std::string, Call> latest;
        const int ck = callFields->KDNR, cd = callFields->DATUM, cu = callFields->XQ_NAME;
        tel->setOrder(common::orders::NATURAL);
        for (tel->goTop(); !tel->eof(); tel->skip()) {
            Call c{tel->date(cd), tel->recno(), rtrim(tel->str(cu))};
            Call& have = latest[trim(tel->raw(ck))];
            if (have.recno == 0 || c.day >= have.day) have = c;
        }
        tel->close();

        const Date cutOff = Date::fromYmd(2015, 4, 1);
        const int kn = customer->KDNR, lc = customer->LAST_CALL;
        for (kd->goTop(); !kd->eof(); kd->skip()) {
            std::string value;
            auto it = latest.find(trim(kd->raw(kn)));
            if (it != latest.end() && !it->second.day.empty() && it->second.day >= cutOff)
                value = dateText(it->second.day) + " " + it->second.user;
            // A customer whose entry stands as it is is not written again (most of them, night
            // after night).
            if (rtrim(kd->str(lc)) == value) continue;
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
