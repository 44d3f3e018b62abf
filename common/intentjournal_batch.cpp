// A booking carried out in one go (JournalRunner::runAll): every record locked first in one fixed
// order, every before-value armed in one flushed write, the writes, one flush of each touched
// file, one flushed DONE line. See intentjournal.h.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>

#include "common/intentjournal.h"
#include "common/intentjournal_detail.h"
#include "common/fields.h"

namespace xq::common {

using xbase::Table;
namespace jd = journal_detail;

namespace {

std::string lowered(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool keyMatches(const Table& t, const JournalStep& s) {
    if (t.eof() || t.deleted()) return false;
    for (const auto& k : s.key)
        if (t.fieldIndex(k.field) < 0 || !sameRaw(t.raw(t.field(k.field)), k.raw)) return false;
    return true;
}

// The append step before `step` whose record an update of `s` names: same table, and every key
// field of the update has that value in the appended image.
int appendedEarlier(const std::vector<JournalStep>& steps, int step, const JournalStep& s) {
    for (int j = step - 1; j >= 0; --j) {
        const JournalStep& a = steps[size_t(j)];
        if (a.kind != StepKind::Append || lowered(a.table) != lowered(s.table) || s.key.empty()) continue;
        bool all = true;
        for (const auto& k : s.key) {
            bool found = false;
            for (const auto& f : a.image) found = found || (f.field == k.field && sameRaw(f.raw, k.raw));
            all = all && found;
        }
        if (all) return j;
    }
    return -1;
}

// The locks a booking holds: released (and the lock lists ended) when it ends, however it ends.
class HeldTables {
public:
    ~HeldTables() { release(); }
    void add(Table* t) {
        if (std::find(tables_.begin(), tables_.end(), t) != tables_.end()) return;
        t->keepRecordLocks(true);
        tables_.push_back(t);
    }
    const std::vector<Table*>& tables() const { return tables_; }
    void release() {
        for (Table* t : tables_) {
            try {
                t->keepRecordLocks(false);
                t->unlock();
            } catch (...) {
            }
        }
        tables_.clear();
    }

private:
    std::vector<Table*> tables_;
};

}  // namespace

StepResult JournalRunner::runAll() {
    failed_ = -1;
    wrote_ = false;
    problem_.clear();
    StepResult r = runSteps();
    return r;
}

StepResult JournalRunner::runSteps() {
    const auto& steps = journal_.plan().steps;
    const int n = int(steps.size());
    auto fail = [&](int i, StepResult r, std::string why = {}) {
        failed_ = i;
        if (!why.empty()) problem_ = std::move(why);
        return r;
    };
    struct Target {
        Table* t = nullptr;
        uint32_t recno = 0;
        int appendedBy = -1;   // an update of a record this booking appends
        bool gone = false;     // a deletion of a record no longer there
    };
    std::vector<Target> target(static_cast<size_t>(n));
    HeldTables held;

    // Where every record is, before anything is locked.
    for (int i = 0; i < n; ++i) {
        const JournalStep& s = steps[size_t(i)];
        if (journal_.marks(i).done || s.kind == StepKind::Action) continue;
        Table* t = tables_(s.table);
        if (!t) return fail(i, StepResult::Open, s.table + " nicht zugänglich");
        target[size_t(i)].t = t;
        if (s.kind == StepKind::Append) {
            // A value written nowhere would be lost: a table without a derived field stops here.
            for (const auto& d : s.derived)
                if (t->fieldIndex(d.field) < 0) return fail(i, StepResult::Open, s.label + ": " + missingFieldMessage(*t, d.field));
            continue;
        }
        // An update of the record an earlier step appends (the register record released for print)
        // is written on that record; no search of the table for a record not there yet.
        if (int j = s.kind == StepKind::Update ? appendedEarlier(steps, i, s) : -1; j >= 0) {
            target[size_t(i)].appendedBy = j;
        } else if (locate(*t, s)) {
            target[size_t(i)].recno = t->recno();
        } else if (s.kind == StepKind::Update) {
            return fail(i, StepResult::Open, s.label + ": Satz nicht gefunden");
        } else {
            target[size_t(i)].gone = true;
        }
    }

    // The locks, taken in one order (table, record) and held together.
    std::vector<std::tuple<std::string, uint32_t, Table*, int>> locks;
    for (int i = 0; i < n; ++i) {
        const Target& g = target[size_t(i)];
        if (g.t && g.recno > 0) locks.emplace_back(lowered(g.t->path().stem().string()), g.recno, g.t, i);
    }
    std::sort(locks.begin(), locks.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    for (const auto& [name, recno, t, i] : locks) {
        held.add(t);
        if (t->isLocked(recno)) continue;
        if (!t->goTo(recno)) return fail(i, StepResult::Open, steps[size_t(i)].label + ": Satz nicht gefunden");
        if (!waitRecordLock(*t, ui_)) return fail(i, StepResult::GivenUp);
    }
    for (int i = 0; i < n; ++i)
        if (target[size_t(i)].t) held.add(target[size_t(i)].t);

    // Under the locks: each record is still the one planned and as expected; the before-values.
    // Two steps on one record chain through `state` (the record as the earlier step leaves it).
    std::map<std::pair<Table*, int64_t>, std::map<std::string, std::string>> state;
    std::vector<std::pair<int, std::vector<FieldRaw>>> arms;
    std::map<int, std::vector<FieldRaw>> armedOf;
    for (int i = 0; i < n; ++i) {
        const JournalStep& s = steps[size_t(i)];
        const Target& g = target[size_t(i)];
        if (journal_.marks(i).done) continue;
        std::vector<FieldRaw> values;
        if (s.kind == StepKind::Append) {
            for (const auto& d : s.derived) {
                double v = 0;
                for (const auto& a : armedOf[d.step])
                    if (a.field == d.sourceField) v = jd::numberOf(a.raw);
                if (d.after)
                    for (const auto& c : steps.at(size_t(d.step)).changes)
                        if (c.field == d.sourceField && c.numeric) v += c.delta;
                values.push_back({d.field, jd::numberText(v)});
            }
            values.push_back({std::string(jd::countMark()), std::to_string(g.t->lastRec())});
        } else if (s.kind == StepKind::Update) {
            const auto key = g.appendedBy >= 0 ? std::make_pair(g.t, -int64_t(g.appendedBy) - 1) : std::make_pair(g.t, int64_t(g.recno));
            auto& known = state[key];
            if (g.appendedBy < 0) {
                g.t->goTo(g.recno);
                if (!keyMatches(*g.t, s)) return fail(i, StepResult::Open, s.label + ": Satz wurde inzwischen geändert");
            }
            auto current = [&](const std::string& field) -> std::string {
                if (auto it = known.find(field); it != known.end()) return it->second;
                if (g.appendedBy >= 0) {
                    for (const auto& f : steps[size_t(g.appendedBy)].image)
                        if (f.field == field) return f.raw;
                    return {};
                }
                return std::string(g.t->raw(g.t->field(field)));
            };
            for (const auto& e : s.expect)
                if (!sameRaw(current(e.field), e.raw)) return fail(i, StepResult::Open, s.label + ": Satz wurde inzwischen geändert");
            for (const auto& c : s.changes) values.push_back({c.field, current(c.field)});
            for (const auto& c : s.changes)
                known[c.field] = c.numeric ? jd::numberText(jd::numberOf(current(c.field)) + c.delta) : c.after;
        }
        armedOf[i] = values;
        arms.emplace_back(i, std::move(values));
    }
    // Durable before any table is written: a write reaching the disk finds its before-value there.
    journal_.armAll(arms);

    // The writes, in the plan's order.
    std::vector<int> tableSteps;
    std::vector<Table*> written;
    std::vector<uint32_t> appendedAt(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const JournalStep& s = steps[size_t(i)];
        const Target& g = target[size_t(i)];
        if (journal_.marks(i).done || s.kind == StepKind::Action) continue;
        Table* t = g.t;
        if (s.kind == StepKind::Append) {
            if (!NETADDREC(*t, ui_)) return fail(i, StepResult::GivenUp);
            appendedAt[size_t(i)] = t->recno();
            wrote_ = true;
            jd::writeSeamAt(i);
            // Copied by name, as a record goes into a sibling table: a field it lacks is not one of its.
            for (const auto& f : s.image) {
                int x = t->fieldIndex(f.field);
                if (x >= 0) t->putRaw(x, f.raw);
            }
            for (const auto& d : journal_.marks(i).armedValues)
                if (d.field != jd::countMark()) t->putNum(t->field(d.field), jd::numberOf(d.raw));
            t->commit();
        } else if (s.kind == StepKind::Update) {
            if (g.appendedBy >= 0) {
                // Still locked since its append (the lock list keeps it).
                if (!t->goTo(appendedAt[size_t(g.appendedBy)]) || !keyMatches(*t, s))
                    return fail(i, StepResult::Open, s.label + ": Satz nicht gefunden");
                if (!t->isLocked(t->recno()) && !waitRecordLock(*t, ui_)) return fail(i, StepResult::GivenUp);
            } else {
                t->goTo(g.recno);
            }
            wrote_ = true;
            jd::writeSeamAt(i);
            const auto& before = journal_.marks(i).armedValues;
            for (size_t k = 0; k < s.changes.size(); ++k) {
                const FieldChange& c = s.changes[k];
                int f = t->field(c.field);
                double next = jd::numberOf(before[k].raw) + c.delta;
                if (c.numeric && jd::numericField(*t, f))
                    t->putNum(f, next);
                else
                    t->putRaw(f, c.numeric ? jd::numberText(next) : c.after);
            }
            t->commit();
        } else if (s.kind == StepKind::Delete && !g.gone) {
            t->goTo(g.recno);
            wrote_ = true;
            jd::writeSeamAt(i);
            double sum = 0;
            for (const auto& z : s.zeroFields) sum += t->num(t->field(z));
            // A record that still holds a number stays (revenue per group still booked).
            if (s.zeroFields.empty() || std::fabs(sum) < 0.005) t->deleteRecord();
        }
        tableSteps.push_back(i);
        if (!g.gone && std::find(written.begin(), written.end(), t) == written.end()) written.push_back(t);
    }
    // On the disk before anything is marked done: each touched file flushed once, all of them at
    // once (side by side, so that the disk serves them together).
    jd::flushTogether(written);
    jd::seamAt(kSeamOnDisk);
    // Flushed too: after a power cut the steps are known done and are not compared again with
    // records that other desks may have changed since (which would leave a whole booking open).
    journal_.doneAll(tableSteps);
    held.release();

    // The actions last: a notice never goes out for a booking not on the disk. A killed process
    // finds its DONE written; after a power cut a notice may go out twice, never not at all.
    for (int i = 0; i < n; ++i) {
        const JournalStep& s = steps[size_t(i)];
        if (journal_.marks(i).done || s.kind != StepKind::Action) continue;
        if (actions_ && actions_(s, false) == ActionResult::Open) return fail(i, StepResult::Open, s.label);
        journal_.done(i, false);
    }
    return StepResult::Done;
}

}  // namespace xq::common
