// Targets: setting, adding and deleting a customer's target per group, and the workbook.
#include "targets/entry.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "common/netlock.h"
#include "platform/values/text.h"

namespace xq::targets {

// Keeps a customer's target per group in step between the target table and the revenue rows in
// memory, and writes those rows to a workbook. Lookups use the customer number plus the group
// padded to three characters; a hit leaves the table on the found record, which NDELTARGET relies
// on. Changes go to the table first and to the row afterwards, so a failed lock leaves both as
// they were.
uint32_t TargetsData::findTarget(const std::string& group) {
    tgt_->setOrder("kdag");
    return tgt_->seek(xq::Value(customer_.kdnr + padr(group, 3)), false) ? tgt_->recno() : 0;
}

// Stores the target of the customer and group: the record found under the file lock is
// rewritten, else one is appended. The record number; 0 when given up.
uint32_t TargetsData::putTarget(const std::string& group, double target) {
    // Locked before the search: two users storing the same target at once could otherwise both
    // find nothing and append two records.
    if (!common::NETFILELOCK(*tgt_)) return 0;
    uint32_t recno = findTarget(group);
    if (recno == 0) {
        if (!tgt_->append()) {
            tgt_->unlock();
            return 0;
        }
        tgt_->putStr(f_->tgt.KDNR, customer_.kdnr);
        tgt_->putStr(f_->tgt.ARTGRP, group);
        recno = tgt_->recno();
    } else {
        tgt_->goTo(recno);
    }
    tgt_->putNum(f_->tgt.TARGET, std::round(target));
    tgt_->unlock();
    return recno;
}

// Returns the row's former target whether or not the change succeeded; when a lock or an append
// fails, the row stays unchanged.
double TargetsData::NEDITTARGET(RevenueRow& row, double newTarget) {
    const double old = row.target;
    // Rounded before the test for zero: a negative value or 0.4 becomes 0 and deletes the target,
    // while 1234567.89 is stored as 1234568.
    newTarget = std::round(std::max(0.0, newTarget));
    // The stored record, when it is still this customer's target of this group.
    uint32_t stored = 0;
    // The remembered record may have been deleted or hold another key by now. The check also
    // leaves the table on it, as the lock and write below need.
    if (row.targetId && tgt_->goTo(row.targetId) && !tgt_->deleted() && tgt_->str(f_->tgt.KDNR) == customer_.kdnr &&
        trim(tgt_->str(f_->tgt.ARTGRP)) == row.artgrp)
        stored = row.targetId;
    if (newTarget == 0) {
        // Without a usable record number the key decides; if that finds nothing either, the row is
        // just cleared.
        if (!stored) stored = findTarget(row.artgrp);
        if (stored) {
            if (!tgt_->goTo(stored) || !common::waitRecordLock(*tgt_)) return old;
            tgt_->deleteRecord();
            tgt_->unlock();
        }
        row.target = 0;
        row.targetId = 0;
        return old;
    }
    if (stored) {
        if (!common::waitRecordLock(*tgt_)) return old;
        tgt_->putNum(f_->tgt.TARGET, newTarget);
        tgt_->unlock();
    } else {
        // putTarget searches again under the file lock, so a target stored meanwhile is
        // overwritten, not doubled.
        stored = putTarget(row.artgrp, newTarget);
        if (!stored) return old;
    }
    row.target = newTarget;
    row.targetId = stored;
    return old;
}

std::vector<SortEntry> TargetsData::AGETKDTARGETS() {
    std::vector<SortEntry> out;
    std::set<std::string> seen;
    for (const auto& e : AGETARTGRPS()) {
        // A group whose target reads 0 counts as free for a new one.
        if (!seen.insert(e.group).second || NGETKDTGT(e.group) != 0) continue;
        out.push_back(e);
    }
    return out;
}

double TargetsData::NGETKDTGT(const std::string& group) {
    uint32_t recno = 0;
    return NGETTARGET(group, recno);
}

// A group already shown is updated in place. Otherwise a row is added and the rows are sorted
// again, so indexes and references into them may no longer fit.
uint32_t TargetsData::storeNewTarget(const SortEntry& entry, double target) {
    const std::string group = left(entry.group, 3);
    uint32_t recno = putTarget(group, target);
    if (!recno) return 0;
    for (auto& r : rows_)
        if (r.artgrp == group) {
            r.target = std::round(target);
            r.targetId = recno;
            return recno;
        }
    GroupRowValues v;
    // No master means a plain article group; otherwise the head record supplies the values. If no
    // name is found, the entry's own is used.
    if (entry.master.empty()) {
        v = AGETGRPMAP(group);
    } else if (auto h = head(group)) {
        v = {h->master, h->sfeld, h->descr};
    }
    RevenueRow r;
    r.artgrp = group;
    r.sfeld = v.sfeld;
    r.agname = v.name.empty() ? entry.name : v.name;
    r.target = std::round(target);
    r.targetId = recno;
    rows_.push_back(std::move(r));
    sortRows();
    return recno;
}

// Returns the deleted target. 0 can mean that nothing was stored, and the row is cleared, or that
// the lock failed, and the row keeps its target.
double TargetsData::NDELTARGET(RevenueRow& row) {
    uint32_t recno = findTarget(row.artgrp);
    if (!recno) {
        row.target = 0;
        row.targetId = 0;
        return 0;
    }
    double value = tgt_->num(f_->tgt.TARGET);
    if (!common::waitRecordLock(*tgt_)) return 0;
    tgt_->deleteRecord();
    tgt_->unlock();
    row.target = 0;
    row.targetId = 0;
    return value;
}

void MAKEXLSFILE(TargetsData& d, SheetApp& app) {
    app.addWorkbook();
    // Excel would otherwise ask before deleting a sheet. One sheet stays, as a workbook needs at
    // least one.
    app.setDisplayAlerts(false);
    while (app.sheetCount() > 1) app.deleteSheet(1);
    SheetOps sh = app.sheet(1);
    const int y = d.year();
    sh.merge("A1:H1");
    sh.setValue(1, 1, "Target Overview of " + d.customer().name);
    sh.setAlignment(1, 1, xlLeft);
    sh.setFontSize(1, 1, 12);
    sh.setBold(1, 1);
    struct Head {
        std::string text;
        double width;
        const char* format;
        int align;
    };
    // The apostrophe makes Excel take a year as text, not as an amount to be formatted.
    const Head heads[] = {{"Grp. Name", 30, "@", xlLeft},
                          {"'" + std::to_string(y - 2), 11, "#.##0,00", xlRight},
                          {"'" + std::to_string(y - 1), 11, "#.##0,00", xlRight},
                          {"Target " + std::to_string(y), 11, "#.##0,00", xlRight},
                          {"Target %", 13, "#.##0,00", xlRight},
                          {"'" + std::to_string(y), 13, "#.##0,00", xlRight},
                          {"'" + std::to_string(y) + "incl. Bo", 11, "#.##0,00", xlRight},
                          {"Target incl. Bo", 13.5, "#.##0,00", xlRight}};
    for (int c = 1; c <= 8; ++c) {
        const Head& h = heads[c - 1];
        sh.setColumnWidth(c, h.width);
        sh.setColumnNumberFormat(c, h.format);
        sh.setColumnAlignment(c, h.align);
        sh.setValue(3, c, h.text);
    }
    sh.setBottomBorder("A3:H3", 1, 2);
    int r = 4;
    // Revenue is in cents: 2345678 becomes 23457. The target is already in euros.
    auto euros = [](int64_t cents) { return std::round(double(cents) / 100); };
    for (const auto& row : d.rows()) {
        if (row.artgrp.empty()) continue;
        const std::string n = std::to_string(r);
        sh.setValue(r, 1, row.agname);
        sh.setValue(r, 2, euros(row.toVvj));
        sh.setValue(r, 3, euros(row.toVorj));
        sh.setValue(r, 4, row.target);
        // The deviation from last year, in German formula syntax: 200 last year and a target of
        // 250 give 25.
        sh.setFormula(r, 5, "=WENN(C" + n + "= 0;100;(D" + n + "*100/MAX(1;C" + n + "))-100)");
        sh.setValue(r, 6, euros(row.toLfdj));
        sh.setValue(r, 7, euros(row.toLfdj + row.kdBos));
        sh.setFormula(r, 8, "=WENN(D" + n + "= 0;100;(G" + n + "*100/MAX(1;D" + n + "))-100)");
        ++r;
    }
    // Two groups fill rows 4 and 5, so the totals go to row 6.
    const int last = r - 1, t = r;
    const std::string L = std::to_string(last), T = std::to_string(t);
    if (last >= 4) sh.setBottomBorder("A" + L + ":H" + L, 1, 2);
    sh.setValue(t, 1, "Totals");
    sh.setAlignment(t, 1, xlRight);
    // Indexed by column minus 2. The null entries are the percentage columns, which are calculated
    // from the totals because percentages of rows cannot be summed.
    const char* sums[] = {"B", "C", "D", nullptr, "F", "G", nullptr};
    for (int c = 2; c <= 8; ++c) {
        if (c == 5)
            sh.setFormula(t, c, "=(D" + T + "*100/MAX(1;C" + T + "))-100");
        else if (c == 8)
            sh.setFormula(t, c, "=(G" + T + "*100/MAX(1;D" + T + "))-100");
        else
            sh.setFormula(t, c, std::string("=Summe(") + sums[c - 2] + "4:" + sums[c - 2] + L + ")");
    }
    for (int c = 1; c <= 8; ++c) {
        sh.setFontSize(t, c, 9);
        sh.setBold(t, c);
    }
    sh.setInteriorColorIndex("C3:C" + T, 37);
    sh.setInteriorColorIndex("D3:D" + T, 6);
    sh.setInteriorColorIndex("G3:G" + T, 3);
    sh.select(2, 1);
    app.setDisplayAlerts(true);
    app.setVisible(true);
}

}  // namespace xq::targets
