#pragma once
// The intent journal: bookings that touch many shared tables (an invoice, its deletion, a chain
// invoice) are written so that a crash at any moment leaves either nothing or the whole booking,
// never half of it and never twice.
//
// Everything is computed first into a plan: a list of steps, each one record append, one record
// update (fields set from a before-value, or numbers raised by a delta), one record deletion, or an
// action the owner of the plan carries out itself (a mail job, releasing reservations). The plan
// is written to "<folder>/<name>.jrn" before the first table is touched: written to a hidden
// file, flushed to disk with its folder, and only then renamed to its name, so a journal is
// complete or absent. While the booking runs, the journal is held by an fcntl lock on its open
// file; a journal that nobody holds belongs to a booking that died.
//
// A booking carries out all its steps in one go (JournalRunner::runAll), so that what it costs in
// flushes to disk does not grow with the length of the document:
//   every record the steps update or delete is locked first, held together, taken in one fixed
//        order (table name, record number) so that two desks booking at once never wait for each
//        other in a circle; every expectation is checked under those locks, before anything is
//        written (a refusal there writes nothing);
//   ARM  of every step: the exact values found under the locks (before-values of an update, the
//        derived fields of an append), in one write flushed to disk before any table is written,
//        so a record can never reach the disk with its before-value missing from the journal;
//   the writes of every step;
//   every touched table, memo and index file flushed to disk once, all at once (side by side on
//        threads kept for it, so that the disk serves the flushes together);
//   DONE of every table step in one flushed line (never before its writes are on the disk);
//   the actions (notices), each with its DONE.
// Two steps on one record (two lines of one article) chain: the later one's before-value is the
// earlier one's after-value.
// A step carried out alone (JournalRunner::run, the recovery) is armed, written, its table
// flushed, and marked done the same way.
// Recovery (JournalRunner::recover) walks the steps that have no DONE:
//   - not armed: nothing of the step was written: it is carried out now;
//   - armed append: the record is looked up by its key fields: found = done; else a blank record
//     after the record count noted at arm time that nobody holds is the step's own record, killed
//     between the blank append and its values: it is filled; else the record is appended;
//   - armed update: the fields are compared with the armed values: at before = applied, at
//     before + delta (or the new value) = done, anything else = left open (someone changed the
//     record since; it is never guessed) with a message and a line in the journal log;
//   - armed deletion: a record no longer there is done, else deleted.
// The plan's first step is its anchor (the register record of an invoice): when it never took
// effect (no record with its key, no blank record of its own) nothing else did either, and the
// journal is dropped, a gap noted in the log.
//
// Lines of the file are tab-separated tokens (bytes outside the printable ASCII, '%' and tab
// written as %XX) ending with a checksum; a torn last line is ignored.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/netlock.h"
#include "platform/xbase/table.h"

namespace xq::common {

struct JournalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A field value in the form stored in the record (the raw bytes of the field).
struct FieldRaw {
    std::string field;
    std::string raw;
    bool operator==(const FieldRaw&) const = default;
};

// One field of an update: numbers change by `delta` (from whatever value is found at arm time),
// other fields are set to `after`. `before` is filled at arm time.
struct FieldChange {
    std::string field;
    bool numeric = false;
    double delta = 0;
    std::string after;    // raw, for non-numeric fields
    bool operator==(const FieldChange&) const = default;
};

// A numeric field of an append whose value comes from the armed before-value of an earlier update
// (plus its delta when `after`): the stock journal's old and new stock.
struct DerivedField {
    std::string field;
    int step = 0;
    std::string sourceField;
    bool after = false;
    bool operator==(const DerivedField&) const = default;
};

enum class StepKind { Append, Update, Delete, Action };

struct JournalStep {
    StepKind kind = StepKind::Action;
    std::string table;                   // the name the table resolver knows ("faktsys", "auftrag", ...)
    uint32_t recno = 0;                  // update, deletion: the record as planned (a hint)
    std::vector<FieldRaw> key;           // fields that identify the record
    std::vector<FieldRaw> image;         // append: the record; action: its arguments
    std::vector<FieldChange> changes;    // update
    std::vector<FieldRaw> expect;        // update: what the record must hold when the step begins
                                         // (else it is left open: someone else changed it)
    std::vector<DerivedField> derived;   // append
    std::vector<std::string> zeroFields; // deletion only when these numbers sum to 0 (else done without)
    std::string action;                  // action: its name
    std::string label;                   // what the step does, for messages and the log
    bool operator==(const JournalStep&) const = default;
};

struct JournalPlan {
    std::string title;                   // "Rechnung 003001"
    std::vector<JournalStep> steps;      // numbered from 0 in this order; step 0 is the anchor
    bool operator==(const JournalPlan&) const = default;
};

// What is known of one step from the markers.
struct StepMarks {
    bool armed = false;
    bool done = false;
    std::vector<FieldRaw> armedValues;   // update: before-values; append: derived fields and the
                                         // table's record count ("@count")
};

class IntentJournal {
public:
    IntentJournal(const IntentJournal&) = delete;
    IntentJournal& operator=(const IntentJournal&) = delete;
    IntentJournal(IntentJournal&& o) noexcept;
    IntentJournal& operator=(IntentJournal&& o) noexcept;
    ~IntentJournal();   // releases the lock; the file stays unless removed

    // Writes the plan as "<folder>/<name>.jrn", complete or not at all, and holds it. Throws
    // JournalError when the folder cannot be written or the name is taken.
    static IntentJournal create(const std::filesystem::path& folder, std::string_view name, const JournalPlan& plan);
    // Takes a journal nobody holds (nullopt when another process holds it). Throws JournalError
    // when the file cannot be read or its plan is damaged.
    static std::optional<IntentJournal> claim(const std::filesystem::path& file);

    const std::filesystem::path& path() const { return path_; }
    const JournalPlan& plan() const { return plan_; }
    const StepMarks& marks(int step) const { return marks_.at(size_t(step)); }
    bool allDone() const;

    void arm(int step, const std::vector<FieldRaw>& values);
    // The markers of many steps in one write, flushed once.
    void armAll(const std::vector<std::pair<int, std::vector<FieldRaw>>>& steps);
    // `flush`: the marker is flushed to disk (else only written: it survives a killed process,
    // not a power cut, for steps whose repetition is harmless).
    void done(int step, bool flush = true);
    void doneAll(const std::vector<int>& steps);
    // Removes the file (the booking is complete, or was void) and flushes the folder; without
    // `flush` the removal may be lost in a power cut (a journal whose steps are all done: the next
    // start only removes it again).
    void remove(bool flush = true);
    // Releases the lock and keeps the file for a later start.
    void release();

private:
    IntentJournal() = default;
    void appendLine(const std::vector<std::string>& tokens);
    void appendLines(const std::vector<std::vector<std::string>>& lines, bool flush);

    std::filesystem::path path_;
    int fd_ = -1;
    JournalPlan plan_;
    std::vector<StepMarks> marks_;
};

// The journals of a folder ("*.jrn"), in name order; leftovers of a create that died before its
// rename are removed when nobody holds them.
std::vector<std::filesystem::path> journalFiles(const std::filesystem::path& folder);

// Appends a dated line to "<folder>/journal.log" (gaps, journals left open), flushed to disk.
void writeJournalLog(const std::filesystem::path& folder, std::string_view line);

// A hook the crash tests set: called after every flushed marker with the step number (-1 after the
// plan was written, kSeamArmed after the markers of a whole booking, kSeamOnDisk after its tables
// were flushed). Unset in the programs.
constexpr int kSeamArmed = -2;
constexpr int kSeamOnDisk = -3;
constexpr int kSeamNumberDrawn = -4;   // a booking's number drawn, its journal not yet written
void setJournalSeam(std::function<void(int step)> seam);
// Calls the hook at a point of a booking outside the journal (kSeamNumberDrawn).
void atJournalSeam(int point);
// Flushes a table's files to disk (a counter that a booking drew from), counted with the journal's.
void flushToDisk(xbase::Table& t);
// Flushes a folder to disk (a name put in place in it), counted with the journal's.
void flushFolder(const std::filesystem::path& folder);
// A flush to disk made elsewhere for a booking (a note of its number): counted, told to the hook.
void noteFlush(const std::string& what);
// A hook the tests set: called after every flush to disk the journal machinery makes, with what was
// flushed: "journal", "folder", "log" or the path of a table. Unset in the programs.
void setJournalSyncSeam(std::function<void(const std::string& what)> seam);
// The flushes to disk the journal machinery made in this process (journal, folder, log, table
// files), for measurements.
long journalSyncCount();
// A hook the crash tests set: called in the middle of a step's write, with the step number: the
// record is locked (an append's blank record is in the table), its values are not yet written.
void setJournalWriteSeam(std::function<void(int step)> seam);

// ---- carrying out the steps ---------------------------------------------------------------------------

// The open table (with every index attached) of a name used in the plan; nullptr when it cannot be
// opened now.
using TableResolver = std::function<xbase::Table*(const std::string& table)>;

enum class ActionResult { Done, Open };
// Carries out an action step; `recovering`: the step may have been carried out before the crash.
using ActionHandler = std::function<ActionResult(const JournalStep& step, bool recovering)>;

enum class StepResult {
    Done,
    GivenUp,    // the user gave up waiting for a lock or an append: nothing of the step was written
    Open,       // the record is not as the journal expects, or its table cannot be opened
};

struct RecoveryResult {
    enum Outcome { Completed, Voided, LeftOpen } outcome = Completed;
    std::string message;     // for the user and the log when left open or voided
};

class JournalRunner {
public:
    JournalRunner(IntentJournal& journal, TableResolver tables, ActionHandler actions, LockUi& ui = lockUi());

    // Carries out one step (arm, write, flush of its table, done). A step already done is skipped.
    StepResult run(int step);
    // Carries out every step of a journal just created, as the header says. Not Done: the step
    // that failed is failedStep(), and wroteNothing() tells whether no table was written (the
    // booking can be dropped as a whole).
    StepResult runAll();
    int failedStep() const { return failed_; }
    bool wroteNothing() const { return !wrote_; }
    // Every step not done, in order, after a crash. Removes the journal when all is done or the
    // anchor never took effect; otherwise keeps it (for the next start) and says why.
    RecoveryResult recover(const std::filesystem::path& logFolder);

    // Whether the anchor step took effect (its record exists).
    bool anchorTookEffect();
    // Why the last step was left open.
    const std::string& problem() const { return problem_; }

private:
    StepResult runStep(int step, bool recovering);
    StepResult append(int step, const JournalStep& s, bool recovering);
    StepResult update(int step, const JournalStep& s, bool recovering);
    StepResult remove(int step, const JournalStep& s, bool recovering);
    bool locate(xbase::Table& t, const JournalStep& s);
    std::vector<FieldRaw> derivedValues(const JournalStep& s);
    bool doneByLaterStep(int step, const JournalStep& s);
    bool deletedByLaterStep(int step, const JournalStep& s) const;
    StepResult runSteps();

    IntentJournal& journal_;
    TableResolver tables_;
    ActionHandler actions_;
    LockUi& ui_;
    std::string problem_;
    int failed_ = -1;
    bool wrote_ = false;
};

// Raw helpers for building plans: the stored bytes of a field of the current record, and the
// stored form of a value for a field of a table.
FieldRaw rawOf(const xbase::Table& t, std::string_view field);
std::vector<FieldRaw> recordImage(const xbase::Table& t);
// The stored form of a value for a field of the table: text in the table's code page padded to the
// width, numbers as Str() with the field's width and decimals, dates "YYYYMMDD", logicals "T"/"F".
// A number too wide for its field is refused (XbaseError naming table, field and value, as
// Table::putNum() gives it), so a plan that holds one is never written.
FieldRaw rawValue(const xbase::Table& t, std::string_view field, const xq::Value& v);
// Whether two raw field values are equal, trailing blanks ignored.
bool sameRaw(std::string_view a, std::string_view b);

}  // namespace xq::common
