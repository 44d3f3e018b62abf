#include "common/netlock.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/textui/table_skip.h"

namespace xq::common {

using namespace std::chrono_literals;
using xbase::Table;

namespace {

constexpr LockClock::duration kPause = 500ms;
// Between the export build's immediate retries: short enough to be "at once" for the user, long
// enough not to flood the file server with lock requests.
constexpr LockClock::duration kBreather = 20ms;

LockUi& defaultUi() {
    static LockUi ui;
    return ui;
}

LockUi* current = nullptr;

LockClock::duration secondsToDuration(double seconds) {
    return std::chrono::duration_cast<LockClock::duration>(std::chrono::duration<double>(seconds));
}

// The budget of a retry series. 0 (or less) means without end.
class Budget {
public:
    Budget(double seconds, LockUi& ui)
        : ui_(ui), endless_(!(seconds > 0)), deadline_(ui.now() + secondsToDuration(std::max(seconds, 0.0))) {}
    bool left() const { return endless_ || ui_.now() < deadline_; }
    // The pause of the series: half a second, never beyond the end of the budget.
    void pause() const {
        auto d = kPause;
        if (!endless_) d = std::min(d, deadline_ - ui_.now());
        if (d > LockClock::duration::zero()) ui_.pause(d);
    }

private:
    LockUi& ui_;
    bool endless_;
    LockClock::time_point deadline_;
};

}  // namespace

// ---- the LockUi defaults -------------------------------------------------------------------------

LockClock::time_point LockUi::now() { return LockClock::now(); }
void LockUi::pause(LockClock::duration d) { std::this_thread::sleep_for(d); }
void LockUi::sleep(LockClock::duration d) { std::this_thread::sleep_for(d); }
int LockUi::ask(const LockQuestion&) { return 0; }

LockUi& lockUi() { return current ? *current : defaultUi(); }
void setLockUi(LockUi* ui) { current = ui; }

// ---- texts ----------------------------------------------------------------------------------------------

LockQuestion appendQuestion() {
    return {{"Die Datei wird gerade von", "jemand Anderem gesperrt ...", "Sie können warten, bis die Datei frei wird",
             "oder mit 'Abbruch' auf die Neuanlage verzichten"},
            {"warten", "Abbruch"}};
}

LockQuestion recordLockQuestion() {
    return {{"Der Datensatz wird gerade von", "jemand Anderem gesperrt ...", "Sie können warten, bis der Satz frei wird",
             "oder mit 'Abbruch' auf die Bearbeitung verzichten"},
            {"warten", "Abbruch"}};
}

LockQuestion fileLockQuestion() {
    return {{"Die Datei wird gerade von", "jemand Anderem gesperrt ...", "Sie können warten, bis die Datei frei wird",
             "oder mit 'Abbruch' auf die Bearbeitung verzichten"},
            {"warten", "Abbruch"}};
}

LockQuestion englishAppendQuestion() {
    // Split at ";" as the old alert text was; joined again with ";" it is the text as it stood.
    return {{"The file you want to append is just locked", " by an other application.", " ",
             " Do you want to wait until the file is free ?"},
            {"yes", " no "},
            true};
}

LockQuestion englishRecordLockQuestion() {
    return {{"The record you want to update is just locked", "by an other application.", "",
             "Do you want to wait until the record is free ?"},
            {"yes", "no"},
            false};
}

// ---- retries with a budget --------------------------------------------------------------------------------

bool ADDREC(double seconds, Table& t, LockUi& ui) {
    Budget budget(seconds, ui);
    if (t.append()) return true;
    while (budget.left()) {
        if (t.append()) return true;
        budget.pause();
    }
    return false;
}

bool RECLOCK(double seconds, Table& t, LockUi& ui) {
    // At the end of the table there is no record to lock: no wait can change that.
    if (t.eof()) return false;
    Budget budget(seconds, ui);
    if (t.lockRecord()) return true;
    while (budget.left()) {
        if (t.lockRecord()) return true;
        budget.pause();
    }
    return false;
}

bool FILLOCK(double seconds, Table& t, LockUi& ui) {
    Budget budget(seconds, ui);
    if (t.lockFile()) return true;
    while (budget.left()) {
        budget.pause();
        if (t.lockFile()) return true;
    }
    return false;
}

// ---- retries with the question --------------------------------------------------------------------------

namespace {

// Repeats a 2-second series while the user answers "warten" (button 1).
template <class Series>
bool withQuestion(const Series& series, const LockQuestion& q, LockUi& ui) {
    for (;;) {
        if (series()) return true;
        if (ui.ask(q) != 1) return false;
    }
}

}  // namespace

bool NETADDREC(Table& t, LockUi& ui) {
    return withQuestion([&] { return ADDREC(2, t, ui); }, appendQuestion(), ui);
}

bool NETADDREC(xbase::Session& s, std::string_view alias, LockUi& ui) { return NETADDREC(s.area(alias), ui); }

bool NETRECLOCK(Table& t, LockUi& ui) {
    if (t.eof()) return false;
    return withQuestion([&] { return RECLOCK(2, t, ui); }, recordLockQuestion(), ui);
}

bool NETFILELOCK(Table& t, LockUi& ui) {
    return withQuestion([&] { return FILLOCK(2, t, ui); }, fileLockQuestion(), ui);
}

bool waitRecordLock(Table& t, LockUi& ui, double seconds) {
    if (t.eof()) return false;
    // A budget of 0 would mean "without end" to RECLOCK: the question must come after a while.
    if (!(seconds > 0)) seconds = 5;
    return withQuestion([&] { return RECLOCK(seconds, t, ui); }, recordLockQuestion(), ui);
}

// ---- the export build's stock-journal append --------------------------------------------------------------

bool LADDREC(Table& t, double seconds, LockUi& ui) {
    auto deadline = ui.now() + secondsToDuration(std::max(seconds, 0.0));
    if (t.append()) return true;
    while (ui.now() < deadline) {
        ui.sleep(std::min(kBreather, deadline - ui.now()));
        if (t.append()) return true;
    }
    return false;
}

bool LNETADDREC(Table& t, LockUi& ui) {
    for (;;) {
        if (LADDREC(t, 2, ui)) return true;
        // " no " is the only way out; Esc counts as "yes", as in the old program.
        if (ui.ask(englishAppendQuestion()) == 2) return false;
    }
}

bool LRECLOCK(Table& t, double seconds, LockUi& ui) {
    if (t.eof()) return false;
    auto deadline = ui.now() + secondsToDuration(std::max(seconds, 0.0));
    if (t.lockRecord()) return true;
    while (ui.now() < deadline) {
        ui.sleep(std::min(kBreather, deadline - ui.now()));
        if (t.lockRecord()) return true;
    }
    return false;
}

bool LNETRECLOCK(Table& t, LockUi& ui) {
    for (;;) {
        if (LRECLOCK(t, 2, ui)) return true;
        if (t.eof() || ui.ask(englishRecordLockQuestion()) != 1) return false;
    }
}

// ---- the browse skip ----------------------------------------------------------------------------------------

long SKIPPER(Table& t, long n) { return tui::skipRecords(t, n); }

// ---- guards ------------------------------------------------------------------------------------------------

TableLock& TableLock::operator=(TableLock&& o) noexcept {
    if (this != &o) {
        try {
            release();
        } catch (...) {
        }
        t_ = o.t_;
        o.t_ = nullptr;
    }
    return *this;
}

TableLock::~TableLock() {
    try {
        release();
    } catch (...) {
    }
}

void TableLock::release() {
    if (!t_) return;
    Table* t = t_;
    t_ = nullptr;
    t->unlock();
}

TableLock heldRecordLock(Table& t, LockUi& ui) { return NETRECLOCK(t, ui) ? TableLock(&t) : TableLock(); }
TableLock heldFileLock(Table& t, LockUi& ui) { return NETFILELOCK(t, ui) ? TableLock(&t) : TableLock(); }
TableLock heldAppend(Table& t, LockUi& ui) { return NETADDREC(t, ui) ? TableLock(&t) : TableLock(); }
TableLock heldWaitingLock(Table& t, LockUi& ui) { return waitRecordLock(t, ui) ? TableLock(&t) : TableLock(); }

}  // namespace xq::common
