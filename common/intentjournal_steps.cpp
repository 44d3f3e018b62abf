// Carrying out one step at a time (JournalRunner::run) and finishing the bookings of programs that
// died (JournalRunner::recover): each step armed, written, its table flushed, marked done; after a
// crash, what each step's markers and its records say decides whether it is done, carried out now,
// or left open. See intentjournal.h.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/fields.h"
#include "common/intentjournal.h"
#include "common/intentjournal_detail.h"

namespace xq::common {

namespace fs = std::filesystem;
using xbase::Table;
namespace jd = journal_detail;

namespace {

bool sameNumber(double a, double b, int decimals) {
    return std::fabs(a - b) < 0.5 * std::pow(10.0, -decimals);
}

std::optional<uint32_t> armedCount(const StepMarks& m) {
    for (const auto& a : m.armedValues)
        if (a.field == jd::countMark()) return uint32_t(std::strtoul(a.raw.c_str(), nullptr, 10));
    return std::nullopt;
}

// The current record as a fresh append leaves it: not deleted, every field blank (spaces, or
// zeros for binary fields).
bool blankRecord(Table& t) {
    if (t.deleted()) return false;
    for (int f = 0; f < t.fieldCount(); ++f)
        for (char c : t.raw(f))
            if (c != ' ' && c != '\0') return false;
    return true;
}

// A blank record after `after` that nobody holds: the record an append killed between the
// blank record and its values left behind (a live append keeps its record locked until its
// values are in). With `lock`, the record is locked (and read again) before it is taken and
// stays locked; 0 when there is none.
uint32_t leftoverAppend(Table& t, uint32_t after, bool lock) {
    for (uint32_t r = t.lastRec(); r > after; --r) {
        if (!t.goTo(r) || !blankRecord(t)) continue;
        if (!lock) {
            if (!t.lockedByOther(r)) return r;
            continue;
        }
        if (!t.lockRecord()) continue;
        if (blankRecord(t)) return r;
        t.unlockRecord(r);
    }
    return 0;
}

}  // namespace

JournalRunner::JournalRunner(IntentJournal& journal, TableResolver tables, ActionHandler actions, LockUi& ui)
    : journal_(journal), tables_(std::move(tables)), actions_(std::move(actions)), ui_(ui) {}

bool JournalRunner::locate(Table& t, const JournalStep& s) {
    auto matches = [&] {
        if (t.eof() || t.deleted()) return false;
        for (const auto& k : s.key)
            if (!sameRaw(t.raw(t.field(k.field)), k.raw)) return false;
        return true;
    };
    if (s.recno > 0 && t.goTo(s.recno) && matches()) return true;
    // The record moved (a pack since the plan) or is an append: look from the end, where appends are.
    for (uint32_t r = t.lastRec(); r >= 1; --r) {
        t.goTo(r);
        if (matches()) return true;
    }
    t.goBottom();
    t.skip(1);
    return false;
}

std::vector<FieldRaw> JournalRunner::derivedValues(const JournalStep& s) {
    std::vector<FieldRaw> out;
    for (const auto& d : s.derived) {
        const StepMarks& src = journal_.marks(d.step);
        const JournalStep& ss = journal_.plan().steps.at(size_t(d.step));
        double v = 0;
        for (const auto& a : src.armedValues)
            if (a.field == d.sourceField) v = jd::numberOf(a.raw);
        if (d.after)
            for (const auto& c : ss.changes)
                if (c.field == d.sourceField && c.numeric) v += c.delta;
        out.push_back({d.field, jd::numberText(v)});
    }
    return out;
}

StepResult JournalRunner::append(int step, const JournalStep& s, bool recovering) {
    Table* t = tables_(s.table);
    if (!t) {
        problem_ = s.table + " nicht zugänglich";
        return StepResult::Open;
    }
    // The derived numbers go to fields the plan names: a table without one leaves the step open
    // before anything is armed or written (a value written nowhere would be lost).
    for (const auto& d : s.derived)
        if (t->fieldIndex(d.field) < 0) {
            problem_ = s.label + ": " + missingFieldMessage(*t, d.field);
            return StepResult::Open;
        }
    const StepMarks& m = journal_.marks(step);
    TableLock lock;
    if (recovering && m.armed) {
        if (locate(*t, s)) return StepResult::Done;
        // Killed after the blank record went in and before its values: that record is filled, a
        // second one would stay behind blank.
        if (auto after = armedCount(m))
            if (leftoverAppend(*t, *after, true)) lock = TableLock(t);
    }
    if (!m.armed) {
        std::vector<FieldRaw> values = derivedValues(s);
        values.push_back({std::string(jd::countMark()), std::to_string(t->lastRec())});
        journal_.arm(step, values);
    }
    if (!lock) lock = heldAppend(*t, ui_);
    if (!lock) return StepResult::GivenUp;
    jd::writeSeamAt(step);
    // The record image is copied by name, as a record goes from one table into its sibling (an
    // order line into the previous year's lines): a field the target table lacks is not one of its.
    for (const auto& f : s.image) {
        int i = t->fieldIndex(f.field);
        if (i >= 0) t->putRaw(i, f.raw);
    }
    for (const auto& d : m.armedValues)
        if (d.field != jd::countMark()) t->putNum(t->field(d.field), jd::numberOf(d.raw));
    lock.release();
    return StepResult::Done;
}

bool JournalRunner::doneByLaterStep(int step, const JournalStep& s) {
    const auto& steps = journal_.plan().steps;
    const StepMarks& mine = journal_.marks(step);
    Table* t = tables_(s.table);
    if (!t) return false;
    for (size_t j = size_t(step) + 1; j < steps.size(); ++j) {
        const JournalStep& o = steps[j];
        const StepMarks& m = journal_.marks(int(j));
        if (o.kind != StepKind::Update || o.table != s.table || !m.armed || o.key.size() != s.key.size()) continue;
        bool sameRecord = true;
        for (size_t k = 0; k < s.key.size(); ++k)
            sameRecord = sameRecord && o.key[k].field == s.key[k].field && sameRaw(o.key[k].raw, s.key[k].raw);
        if (!sameRecord) continue;
        bool common = false, match = true;
        for (const auto& c : s.changes) {
            const FieldRaw* later = nullptr;
            for (const auto& a : m.armedValues)
                if (a.field == c.field) later = &a;
            if (!later) continue;
            common = true;
            std::string before;
            for (const auto& a : mine.armedValues)
                if (a.field == c.field) before = a.raw;
            if (c.numeric) {
                int dec = t->fieldIndex(c.field) >= 0 ? t->fieldDef(t->field(c.field)).decimals : 0;
                match = match && sameNumber(jd::numberOf(later->raw), jd::numberOf(before) + c.delta, dec);
            } else {
                match = match && sameRaw(later->raw, c.after);
            }
        }
        if (common) return match;
    }
    return false;
}

bool JournalRunner::deletedByLaterStep(int step, const JournalStep& s) const {
    const auto& steps = journal_.plan().steps;
    for (size_t j = size_t(step) + 1; j < steps.size(); ++j) {
        const JournalStep& o = steps[j];
        if (o.kind != StepKind::Delete || o.table != s.table || o.key.size() != s.key.size()) continue;
        bool sameRecord = true;
        for (size_t k = 0; k < s.key.size(); ++k)
            sameRecord = sameRecord && o.key[k].field == s.key[k].field && sameRaw(o.key[k].raw, s.key[k].raw);
        if (sameRecord) return true;
    }
    return false;
}

StepResult JournalRunner::update(int step, const JournalStep& s, bool recovering) {
    Table* t = tables_(s.table);
    if (!t) {
        problem_ = s.table + " nicht zugänglich";
        return StepResult::Open;
    }
    if (!locate(*t, s)) {
        // A record this booking deletes later (a revenue record emptied by this update): killed
        // after the deletion, the record is gone as the booking wanted it; nothing is left to do.
        if (recovering && deletedByLaterStep(step, s)) return StepResult::Done;
        problem_ = s.label + ": Satz nicht gefunden";
        return StepResult::Open;
    }
    TableLock lock = heldWaitingLock(*t, ui_);
    if (!lock) return StepResult::GivenUp;
    const StepMarks& m = journal_.marks(step);
    auto newValue = [&](const FieldChange& c, std::string_view before, int f) {
        if (!c.numeric) return c.after;
        (void)f;
        return jd::numberText(jd::numberOf(before) + c.delta);
    };
    if (recovering && m.armed) {
        bool atBefore = true, atAfter = true;
        for (const auto& c : s.changes) {
            int f = t->field(c.field);
            std::string before;
            for (const auto& a : m.armedValues)
                if (a.field == c.field) before = a.raw;
            std::string_view now = t->raw(f);
            if (c.numeric) {
                int dec = t->fieldDef(f).decimals;
                atBefore = atBefore && sameNumber(jd::numberOf(now), jd::numberOf(before), dec);
                atAfter = atAfter && sameNumber(jd::numberOf(now), jd::numberOf(before) + c.delta, dec);
            } else {
                atBefore = atBefore && sameRaw(now, before);
                atAfter = atAfter && sameRaw(now, c.after);
            }
        }
        if (atAfter && !atBefore) return StepResult::Done;
        // A later step of this booking on the same record was armed on this step's result: this
        // one was written before it (two lines of one article).
        if (!atBefore && doneByLaterStep(step, s)) return StepResult::Done;
        if (!atBefore) {
            problem_ = s.label + ": Satz wurde inzwischen geändert";
            return StepResult::Open;
        }
        // At before (a change of nothing is both): apply the armed values.
    } else {
        for (const auto& e : s.expect) {
            if (!sameRaw(t->raw(t->field(e.field)), e.raw)) {
                problem_ = s.label + ": Satz wurde inzwischen geändert";
                return StepResult::Open;
            }
        }
        std::vector<FieldRaw> before;
        for (const auto& c : s.changes) before.push_back(rawOf(*t, c.field));
        journal_.arm(step, before);
    }
    jd::writeSeamAt(step);
    for (const auto& c : s.changes) {
        int f = t->field(c.field);
        std::string before;
        for (const auto& a : journal_.marks(step).armedValues)
            if (a.field == c.field) before = a.raw;
        if (c.numeric && jd::numericField(*t, f))
            t->putNum(f, jd::numberOf(before) + c.delta);
        else
            t->putRaw(f, newValue(c, before, f));
    }
    lock.release();
    return StepResult::Done;
}

StepResult JournalRunner::remove(int step, const JournalStep& s, bool recovering) {
    Table* t = tables_(s.table);
    if (!t) {
        problem_ = s.table + " nicht zugänglich";
        return StepResult::Open;
    }
    (void)recovering;
    if (!locate(*t, s)) {
        if (!journal_.marks(step).armed) journal_.arm(step, {});
        return StepResult::Done;   // gone already
    }
    TableLock lock = heldWaitingLock(*t, ui_);
    if (!lock) return StepResult::GivenUp;
    if (!journal_.marks(step).armed) journal_.arm(step, {});
    jd::writeSeamAt(step);
    if (!s.zeroFields.empty()) {
        double sum = 0;
        for (const auto& z : s.zeroFields) sum += t->num(t->field(z));
        if (std::fabs(sum) >= 0.005) return StepResult::Done;   // still holds revenue: stays
    }
    t->deleteRecord();
    lock.release();
    return StepResult::Done;
}

StepResult JournalRunner::runStep(int step, bool recovering) {
    const JournalStep& s = journal_.plan().steps.at(size_t(step));
    if (journal_.marks(step).done) return StepResult::Done;
    problem_.clear();
    StepResult r = StepResult::Done;
    switch (s.kind) {
    case StepKind::Append: r = append(step, s, recovering); break;
    case StepKind::Update: r = update(step, s, recovering); break;
    case StepKind::Delete: r = remove(step, s, recovering); break;
    case StepKind::Action:
        if (!journal_.marks(step).armed) journal_.arm(step, {});
        r = actions_ && actions_(s, recovering) == ActionResult::Open ? StepResult::Open : StepResult::Done;
        if (r == StepResult::Open && problem_.empty()) problem_ = s.label;
        break;
    }
    if (r == StepResult::Done && s.kind != StepKind::Action) {
        // Its writes reach the disk before the step is marked done.
        if (Table* t = tables_(s.table)) journal_detail::tableFlushed(*t, t->syncToDisk());
    }
    if (r == StepResult::Done) journal_.done(step);
    return r;
}

StepResult JournalRunner::run(int step) { return runStep(step, false); }

bool JournalRunner::anchorTookEffect() {
    if (journal_.plan().steps.empty()) return false;
    const StepMarks& m = journal_.marks(0);
    if (m.done) return true;
    if (!m.armed) return false;
    const JournalStep& s = journal_.plan().steps[0];
    Table* t = tables_(s.table);
    if (!t) return true;   // cannot tell: keep it
    if (s.kind != StepKind::Append) return true;
    if (locate(*t, s)) return true;
    // Its blank record went in and the values did not: it took effect, recovery fills it.
    auto after = armedCount(m);
    return after && leftoverAppend(*t, *after, false) != 0;
}

RecoveryResult JournalRunner::recover(const fs::path& logFolder) {
    RecoveryResult out;
    const std::string name = journal_.path().filename().string();
    if (!anchorTookEffect()) {
        out.outcome = RecoveryResult::Voided;
        out.message = journal_.plan().title + ": nicht gebucht";
        writeJournalLog(logFolder, name + ": " + out.message + " (Lücke)");
        journal_.remove();
        return out;
    }
    for (int i = 0; i < int(journal_.plan().steps.size()); ++i) {
        StepResult r = runStep(i, true);
        if (r != StepResult::Done) {
            out.outcome = RecoveryResult::LeftOpen;
            out.message = journal_.plan().title + ": " +
                          (r == StepResult::GivenUp ? journal_.plan().steps[size_t(i)].label + ": abgebrochen" : problem_);
            writeJournalLog(logFolder, name + ": offen: " + out.message);
            journal_.release();
            return out;
        }
    }
    writeJournalLog(logFolder, name + ": " + journal_.plan().title + " nach Abbruch vervollständigt");
    journal_.remove();
    return out;
}

}  // namespace xq::common
