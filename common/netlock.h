#pragma once
// Record locks, file locks and appends on shared tables, with a short automatic retry and then the
// user's choice between waiting and giving up; and the skip function of the console browses.
//
// Every change of a shared record needs its record lock (or the table's file lock); the engine
// refuses a write without it. The operations here obtain the locks:
//
//   ADDREC / RECLOCK / FILLOCK        retry for a budget of seconds (0: without end), then false
//   NETADDREC / NETRECLOCK / NETFILELOCK
//                                     retry for 2 s, then ask "warten" / "Abbruch"; false: given up
//   waitRecordLock                    for callers that cannot do without the lock (counters, single
//                                     field updates): retries with pauses and asks after a few
//                                     seconds, instead of spinning on the lock for ever
//   LADDREC / LNETADDREC              the export build's stock-journal append with its English
//                                     question (also the purchase-order program's append)
//   LRECLOCK / LNETRECLOCK            the purchase-order program's record lock with its English
//                                     question
//
// Budgets count wall-clock time: a retry series of 2 s makes five attempts (two at once, then one
// after each half-second pause) and ends after 2 s even when keys shortened the pauses.
//
// The clock, the pause that a key can end, and the question box come from a LockUi, so that tests
// run on a fake clock with scripted answers and the order desk draws its questions with its own
// text-screen kit. Each operation takes a LockUi argument; by default the one set for
// the process with setLockUi() (without one: the real clock, a plain sleep, and every question
// answered with Esc, i.e. "give up").
//
// A successful append leaves the new record current and locked; a record lock releases the
// process's other record locks in that table. Release with Table::unlock() right after the change,
// or hold the lock in a TableLock guard that releases it at scope end.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/session.h"
#include "platform/xbase/table.h"

namespace xq::common {

using LockClock = std::chrono::steady_clock;

// A question or message box: lines of text and the button captions. `alert` asks for the run
// time's alert box (lines shown as one text split at ";") instead of the framed question box.
struct LockQuestion {
    std::vector<std::string> lines;
    std::vector<std::string> buttons;
    bool alert = false;
};

class LockUi {
public:
    virtual ~LockUi() = default;
    virtual LockClock::time_point now();
    // Waits at most `d`; a key pressed meanwhile ends the wait early and is consumed.
    virtual void pause(LockClock::duration d);
    // Waits `d` without looking at the keyboard (between attempts that must not eat keys).
    virtual void sleep(LockClock::duration d);
    // Shows the box; the number of the chosen button (1-based), 0 for Esc.
    virtual int ask(const LockQuestion& q);
};

// The process's LockUi (a default one until setLockUi() names another; nullptr restores it).
// The object must outlive its use.
LockUi& lockUi();
void setLockUi(LockUi* ui);

// ---- the texts of the questions --------------------------------------------------------------------

LockQuestion appendQuestion();        // NETADDREC
LockQuestion recordLockQuestion();    // NETRECLOCK and the waiting lock
LockQuestion fileLockQuestion();      // NETFILELOCK
LockQuestion englishAppendQuestion(); // LNETADDREC: "yes" / " no "
LockQuestion englishRecordLockQuestion();   // LNETRECLOCK: "yes" / "no"

// ---- retries with a budget ---------------------------------------------------------------------------

// Appends a blank record; true: appended, current and locked. `seconds` 0 retries without end.
bool ADDREC(double seconds, xbase::Table& t, LockUi& ui = lockUi());
// Locks the current record; true when locked.
bool RECLOCK(double seconds, xbase::Table& t, LockUi& ui = lockUi());
// Locks the whole table; true when locked. (Pauses before each retry, the record lock after it.)
bool FILLOCK(double seconds, xbase::Table& t, LockUi& ui = lockUi());

// ---- retries with the question -----------------------------------------------------------------------

// true: a blank record was appended and is current and locked; false: the user gave up and nothing
// was appended.
bool NETADDREC(xbase::Table& t, LockUi& ui = lockUi());
bool NETADDREC(xbase::Session& s, std::string_view alias, LockUi& ui = lockUi());
// true: the current record is locked; false: the user gave up.
bool NETRECLOCK(xbase::Table& t, LockUi& ui = lockUi());
// true: the whole table is locked; false: the user gave up.
bool NETFILELOCK(xbase::Table& t, LockUi& ui = lockUi());

// The waiting lock: tries the current record's lock with half-second pauses for `seconds`, then
// asks as NETRECLOCK does and goes on while the user says "warten". false only when the user gave
// up; the caller then changes nothing.
bool waitRecordLock(xbase::Table& t, LockUi& ui = lockUi(), double seconds = 5);

// ---- the export build's stock-journal append ------------------------------------------------------------

// Appends, retrying at once (with a short breather, keys untouched) while less than `seconds`
// have passed since the first attempt.
bool LADDREC(xbase::Table& t, double seconds = 2, LockUi& ui = lockUi());
// LADDREC(t, 2), then the English question; "yes" or Esc tries again, " no " gives up. Returns
// whether a record was appended (current and locked): after " no " nothing was appended and the
// caller must not write.
bool LNETADDREC(xbase::Table& t, LockUi& ui = lockUi());

// The purchase-order program's record lock: LRECLOCK retries at once for `seconds`; LNETRECLOCK
// asks the English question after each two seconds, "yes" waits on, "no" (or Esc) gives up.
bool LRECLOCK(xbase::Table& t, double seconds = 2, LockUi& ui = lockUi());
bool LNETRECLOCK(xbase::Table& t, LockUi& ui = lockUi());

// ---- the browse skip -----------------------------------------------------------------------------------

// Moves n records in the controlling order and returns the number of records actually moved:
// forward never beyond the last record, backward never before the first. SKIPPER(t, 0) re-reads
// the current record (changes of other users become visible).
long SKIPPER(xbase::Table& t, long n);

// ---- locks released at scope end ------------------------------------------------------------------------

// Holds the locks of one table; writes the pending change and releases them when destroyed.
class TableLock {
public:
    TableLock() = default;
    explicit TableLock(xbase::Table* t) : t_(t) {}
    TableLock(TableLock&& o) noexcept : t_(o.t_) { o.t_ = nullptr; }
    TableLock& operator=(TableLock&& o) noexcept;
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    ~TableLock();

    explicit operator bool() const { return t_ != nullptr; }
    xbase::Table* table() const { return t_; }
    // Writes the record and releases the table's locks now. Throws when the record cannot be
    // written (the destructor swallows that; call release() where the failure must be seen).
    void release();

private:
    xbase::Table* t_ = nullptr;
};

// Guard forms: an empty guard when the user gave up.
[[nodiscard]] TableLock heldRecordLock(xbase::Table& t, LockUi& ui = lockUi());     // NETRECLOCK
[[nodiscard]] TableLock heldFileLock(xbase::Table& t, LockUi& ui = lockUi());       // NETFILELOCK
[[nodiscard]] TableLock heldAppend(xbase::Table& t, LockUi& ui = lockUi());         // NETADDREC
[[nodiscard]] TableLock heldWaitingLock(xbase::Table& t, LockUi& ui = lockUi());    // waitRecordLock

}  // namespace xq::common
