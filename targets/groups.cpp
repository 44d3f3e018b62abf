// Master groups, their members and the display order of the groups.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include "common/netlock.h"
#include "platform/values/text.h"
#include "targets/targetsdata.h"

namespace xq::targets {

namespace {

// Maintains the master groups in buy_map and the sort numbers that order the groups on display. A
// master group is a head record plus one record per member, and members carry a copy of the head's
// sort number so that they stay together. The flags and sort numbers in work_ are updated
// alongside the tables. A list to be reordered comes from AGETARTGRPS, is changed by SHIFTENTRY
// and is stored by WRITE2DB. Methods select the index order they need and leave it set, so a
// caller must select its own again after calling another.
std::string ftext(xbase::Table& t, int f) { return trim(t.str(f)); }

// Copies the values, so a collected list stays usable when the table moves to another record.
MapRecord record(xbase::Table& t, const GroupMapFields& f) {
    return {t.recno(), ftext(t, f.ARTGRP), ftext(t, f.MASTER_GRP), ftext(t, f.DESCR), ftext(t, f.SFELD)};
}

// Writes one field of record `recno` under the waiting record lock.
bool writeField(xbase::Table& t, uint32_t recno, int field, const std::string& value) {
    // A record deleted since its number was collected is refused, not written.
    if (!t.goTo(recno) || t.deleted()) return false;
    if (!common::waitRecordLock(t)) return false;
    t.putStr(field, value);
    t.unlock();
    return true;
}

bool deleteRecord(xbase::Table& t, uint32_t recno) {
    if (!t.goTo(recno) || t.deleted()) return false;
    if (!common::waitRecordLock(t)) return false;
    t.deleteRecord();
    t.unlock();
    return true;
}

}  // namespace

std::vector<MapRecord> TargetsData::heads() {
    std::vector<MapRecord> out;
    map_->setOrder("u_master");
    for (map_->goTop(); !map_->eof(); map_->skip(1)) out.push_back(record(*map_, f_->map));
    return out;
}

std::vector<MapRecord> TargetsData::members(const std::string& master) {
    std::vector<MapRecord> out;
    map_->setOrder("master");
    // The key is padded because it is compared with the untrimmed field; the run ends at the first
    // record of another master.
    const std::string key = padr(master, 3);
    for (map_->seek(xq::Value(key), false); !map_->eof() && map_->str(f_->map.MASTER_GRP) == key; map_->skip(1))
        out.push_back(record(*map_, f_->map));
    return out;
}

// Leaves the table on the head and in the order u_master.
std::optional<MapRecord> TargetsData::head(const std::string& master) {
    map_->setOrder("u_master");
    if (!map_->seek(xq::Value(padr(master, 3)), false)) return std::nullopt;
    return record(*map_, f_->map);
}

// Searches the groups in memory, not the table; an unknown group gets a fixed German text instead
// of an empty name.
std::string TargetsData::CGETAGNAME(const std::string& group) const {
    for (const auto& g : work_)
        if (g.artgrp == group) return g.name;
    return "Unbekannte ArtGrp";
}

bool TargetsData::LISINGRP(const std::string& group) {
    map_->setOrder("artgrp");
    return map_->seek(xq::Value(padr(group, 3)), false);
}

std::string TargetsData::CGETNEWMASTERNO() {
    map_->setOrder("u_master");
    map_->goBottom();
    // Skips the letter: A07 gives 7 and so A08, and an empty table gives A01. Numbers are not
    // refilled: after A01 and A03 comes A04.
    int last = map_->eof() ? 0 : std::atoi(ftext(*map_, f_->map.MASTER_GRP).c_str() + 1);
    if (last >= 99) return "";
    char buf[16];
    std::snprintf(buf, sizeof buf, "A%02d", last + 1);
    return buf;
}

std::string TargetsData::CNEWSORTFELD() {
    // The highest sort number of the heads and of the article groups (read through, no index
    // file is written beside the shared article-group table).
    int high = 0;
    // Sort fields are text, so they are compared as numbers; an empty one counts as 0. With 7 as
    // the highest of the heads and 12 of the article groups, the result is number 13.
    map_->setOrder("u_master");
    for (map_->goTop(); !map_->eof(); map_->skip(1)) high = std::max(high, std::atoi(ftext(*map_, f_->map.SFELD).c_str()));
    const int f = f_->ag.BUY_SORT;
    for (ag_->goTop(); !ag_->eof(); ag_->skip(1)) high = std::max(high, std::atoi(trim(ag_->str(f)).c_str()));
    return sortNumber(high + 1);
}

// Returns the new master number, or an empty string on failure. The reason is filled in for a
// missing name and for exhausted numbers, but not when the lock or the append fails.
std::string TargetsData::MAKENEWGRP(const std::string& name, std::string* why) {
    if (trim(name).empty()) {
        if (why) *why = "Das Feld 'Name' muss ausgefüllt werden.";
        return "";
    }
    // The number is found under the file lock of buy_map, so two users never take one number.
    if (!common::NETFILELOCK(*map_)) return "";
    std::string master = CGETNEWMASTERNO();
    if (master.empty()) {
        map_->unlock();
        if (why) *why = "Es gibt schon 99 Gruppierungen (A01 bis A99).\r\nEine weitere kann nicht angelegt werden.";
        return "";
    }
    std::string sfeld = CNEWSORTFELD();
    if (!map_->append()) {
        map_->unlock();
        return "";
    }
    // Equal group and master numbers mark the record as the head; WRITE2DB tells it from the
    // members by this.
    map_->putStr(f_->map.ARTGRP, master);
    map_->putStr(f_->map.MASTER_GRP, master);
    map_->putStr(f_->map.DESCR, name);
    map_->putStr(f_->map.SFELD, sfeld);
    map_->unlock();
    return master;
}

bool TargetsData::GRP2GRP(const std::string& group, const MapRecord& h) {
    // A group belongs to one master at most, so one that is already assigned must be removed there
    // first.
    if (group.empty() || LISINGRP(group)) return false;
    if (!common::NETADDREC(*map_)) return false;
    map_->putStr(f_->map.ARTGRP, group);
    map_->putStr(f_->map.MASTER_GRP, h.master);
    map_->putStr(f_->map.DESCR, h.descr);
    map_->putStr(f_->map.SFELD, h.sfeld);
    map_->unlock();
    // Memory follows only after the record is written. The sort number in the article-group table
    // is left to writeMemberSorts.
    for (auto& g : work_)
        if (g.artgrp == group) {
            g.mpfl = true;
            g.sfeld = h.sfeld;
        }
    return true;
}

bool TargetsData::DELGRPFROMGRP(const MapRecord& member) {
    if (!deleteRecord(*map_, member.recno)) return false;
    // The group keeps the sort number it had as a member, so it stays near its former place in the
    // display.
    for (auto& g : work_)
        if (g.artgrp == member.artgrp) g.mpfl = false;
    return true;
}

bool TargetsData::DELETEGRP(const MapRecord& h) {
    // The head goes last: if the deletion breaks off, the remaining members can still be reached
    // through it. The result reports the head's deletion alone.
    for (const auto& m : members(h.master)) DELGRPFROMGRP(m);
    return deleteRecord(*map_, h.recno);
}

void TargetsData::writeMemberSorts() {
    std::vector<MapRecord> all;
    map_->setOrder("master");
    for (map_->goTop(); !map_->eof(); map_->skip(1)) all.push_back(record(*map_, f_->map));
    ag_->setOrder("atgrpneu");
    for (const auto& m : all) {
        if (!ag_->seek(xq::Value(padr(m.artgrp, 3)), false)) continue;
        // Groups that already have the right number are passed over, which spares a lock and a
        // write.
        if (trim(ag_->str(f_->ag.BUY_SORT)) == m.sfeld) continue;
        writeField(*ag_, ag_->recno(), f_->ag.BUY_SORT, m.sfeld);
    }
}

std::vector<SortEntry> TargetsData::AGETARTGRPS() {
    std::vector<SortEntry> out;
    std::set<std::string> masters;
    map_->setOrder("artgrp");
    for (const auto& g : work_) {
        if (g.mpfl && map_->seek(xq::Value(padr(g.artgrp, 3)), false)) {
            std::string master = ftext(*map_, f_->map.MASTER_GRP);
            // Members of one master collapse into a single entry: 001 and 002 under A01 appear
            // once, as A01, at the place of the first one met.
            if (!masters.insert(master).second) continue;
            auto h = head(master);
            out.push_back({master, h ? h->descr : ftext(*map_, f_->map.DESCR), std::atoi((h ? h->sfeld : ftext(*map_, f_->map.SFELD)).c_str()), master});
            // head() has switched the order, and the next group's search needs this one.
            map_->setOrder("artgrp");
        } else {
            out.push_back({g.artgrp, g.name, std::atoi(g.sfeld.c_str()), ""});
        }
    }
    // Stable, so groups with equal sort numbers keep their order from work_.
    std::stable_sort(out.begin(), out.end(), [](const SortEntry& a, const SortEntry& b) { return a.sort < b.sort; });
    return out;
}

int SHIFTENTRY(int direction, std::vector<SortEntry>& list, int index) {
    const int n = int(list.size());
    if (index < 0 || index >= n) return index;
    // Numbering from 1 without gaps or duplicates makes the moves below plain arithmetic. Moving
    // the third of four to the top turns 1,2,3,4 into 2,3,1,4, and sorting then puts it first.
    for (int i = 0; i < n; ++i) list[size_t(i)].sort = i + 1;
    SortEntry& e = list[size_t(index)];
    switch (direction) {
        case 0:   // to the top
            for (int i = 0; i < index; ++i) list[size_t(i)].sort += 1;
            e.sort = 1;
            break;
        case 1:   // one up
            if (index == 0) return index;
            e.sort -= 1;
            list[size_t(index - 1)].sort += 1;
            break;
        case 2:   // one down
            if (index == n - 1) return index;
            e.sort += 1;
            list[size_t(index + 1)].sort -= 1;
            break;
        case 3:   // to the bottom
            for (int i = index + 1; i < n; ++i) list[size_t(i)].sort -= 1;
            e.sort = n;
            break;
        default:
            return index;
    }
    // Read before sorting: e refers to a position in the list, which holds another entry
    // afterwards. The result is the entry's new index, counted from 0.
    const int target = e.sort;
    std::stable_sort(list.begin(), list.end(), [](const SortEntry& a, const SortEntry& b) { return a.sort < b.sort; });
    return target - 1;
}

bool TargetsData::WRITE2DB(const std::vector<SortEntry>& list) {
    bool ok = true;
    ag_->setOrder("atgrpneu");
    auto groupSort = [&](const std::string& group, const std::string& sfeld) {
        for (auto& g : work_)
            if (g.artgrp == group) g.sfeld = sfeld;
        // The write stands before "&& ok" so that it still runs after an earlier failure. A group
        // missing from the article-group table is no failure.
        if (ag_->seek(xq::Value(padr(group, 3)), false)) ok = writeField(*ag_, ag_->recno(), f_->ag.BUY_SORT, sfeld) && ok;
        ag_->setOrder("atgrpneu");
    };
    for (const auto& e : list) {
        const std::string sfeld = sortNumber(e.sort);
        if (e.master.empty()) {
            groupSort(e.group, sfeld);
            continue;
        }
        // The records are collected before any is written, so changing them cannot disturb the
        // walk through the index.
        std::vector<MapRecord> recs;
        map_->setOrder("alle");
        const std::string key = padr(e.master, 3);
        for (map_->seek(xq::Value(key), false); !map_->eof() && map_->str(f_->map.MASTER_GRP) == key; map_->skip(1))
            recs.push_back(record(*map_, f_->map));
        for (const auto& r : recs) {
            ok = writeField(*map_, r.recno, f_->map.SFELD, sfeld) && ok;
            // The head has no article group of its own to update; its members take over the new
            // number.
            if (r.artgrp != r.master) groupSort(r.artgrp, sfeld);
        }
    }
    return ok;
}

}  // namespace xq::targets
