#pragma once
// A work area: one open table with its memo file, its locks, its orders and a current record.
//
// Reading. The current record is a copy of the record bytes. On a shared table every positioning
// (goTo, seek, skip in index order, lock) reads the record from the file, so that changes of other
// processes are seen; a forward skip in natural order reads through a small read-ahead window
// (a sequential scan outside locks may see records a moment old, as with the classic engines).
// Skipping past the known last record re-reads the count (another process may have appended).
// Deleted records are hidden from every read while deletedHidden() is on (the default).
// An index that misses records or holds them under old keys (the table was changed without it) is
// walked as it stands: a move from a record the order misses starts where its entry would stand,
// a move from a record found under an old key goes on from that entry, so every move ends.
//
// Writing. Field setters change the record copy; the record is written (and every attached order
// updated) on commit(), on any move, on unlock and on close; deleteRecord() and recall() write at
// once. A write to a shared table needs the
// record lock or the file lock: without it the setter throws XbaseError. Exclusive tables need no
// locks. An append takes the append lock, re-reads the count under it, writes the blank record,
// then the count and the end-of-file byte, and leaves the new record locked; its index entries
// follow with its first write (commit(), a move, unlock, close), so that an append and the values
// put into it cost one index change, not two. Every order is kept per index file: its write lock
// is taken once per record change (once for all tags of a CDX file), all entries changed, the file
// written once and released, one file after the other.
//
// Orders. Index files are attached in order and numbered from 1 (a CDX file contributes all its
// tags in its own order); order 0 is the natural record order. Keys and FOR conditions are compiled
// from the text stored in each order and evaluated on the raw record bytes.
//
// Opening. A shared open holds the open-mode byte (offset 2,000,000,001, see lock.h) shared, an
// exclusive open holds it exclusive, so shared and exclusive opens of different processes exclude
// each other (TableInUseError). Beside it the table takes the classic engine's flock() on the
// table, memo and every attached index file (shared or exclusive, never waiting), so that our opens
// and the classic engine's exclude each other the same way; an index file's flock is held through a
// descriptor of its own, so the engine's other opens of the file in this process never meet it.
//
// Lifetimes. A table opened through a Session belongs to it; a table given a Session must not
// outlive it. Two Table objects of one process on one file are two descriptors whose locks exclude
// each other like those of two processes (createIndex() would wait for a record lock held by the
// other one).
//
// Texts. Field reads give UTF-8, field writes take UTF-8 and store the table's code page (CP850 by
// default); raw() and putRaw() give and take the stored bytes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values/codepage.h"
#include "platform/values/value.h"
#include "platform/xbase/dbf.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/index.h"
#include "platform/xbase/lock.h"
#include "platform/xbase/memo.h"

namespace xq::xbase {

class Session;

// The open was refused because another process holds the table in a conflicting mode
// (exclusive against shared or the other way round).
class TableInUseError : public XbaseError {
public:
    using XbaseError::XbaseError;
};

// The table's header contradicts itself or its file (a header length beyond what its fields
// need, a count of more records than the file holds): it is refused for writing. reason() is the
// contradiction without the file name.
class DamagedTableError : public XbaseError {
public:
    DamagedTableError(const std::string& file, std::string reason)
        : XbaseError(file + ": " + reason + " (the table is not written; xqdb repair-header sets the header right "
                                            "when the file shows for certain what it should say)"),
          reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

enum class OpenMode { Shared, Exclusive };

struct TableOptions {
    OpenMode mode = OpenMode::Shared;
    bool readOnly = false;
    std::string alias;                 // empty: the file stem in upper case
    CodePage codePage = CodePage::Cp850;
    // Attach the table's own compound index (<table>.cdx beside it) when there is one, as the
    // CDX driver does on opening a table.
    bool structuralIndex = false;
};

// What createIndex() builds: an NTX file, or a tag of a CDX file (tag name given).
struct IndexSpec {
    std::filesystem::path file;        // relative names are taken beside the table; ".ntx" or ".cdx"
    std::string tag;                   // CDX: the tag name (default: the key text's first field)
    std::string key;                   // key expression text, stored as given
    std::string forCondition;          // FOR expression text; empty: every record
    bool unique = false;
    bool descending = false;
};

class Table {
public:
    // Opens a table (name found without regard to case; ".dbf" added when there is no extension).
    // Throws TableInUseError when the mode conflicts with another process, DamagedTableError when
    // a writable open finds a header that contradicts its file (a read-only open goes on with the
    // records the file holds: dbf().headerLie() tells), XbaseError otherwise.
    static std::unique_ptr<Table> open(const std::filesystem::path& path, const TableOptions& opt = {},
                                       Session* session = nullptr);
    // Creates an empty table (and its memo file when it has memo fields), replacing existing files.
    static void create(const std::filesystem::path& path, const std::vector<FieldDef>& fields,
                       MemoKind memo = MemoKind::Dbt);
    static void create(const std::filesystem::path& path, std::string_view fieldList,
                       MemoKind memo = MemoKind::Dbt);
    // The file a table name refers to (".dbf" added without extension, found without regard to
    // case), and whether it exists: to tell a missing table from one that cannot be opened.
    static std::filesystem::path resolve(const std::filesystem::path& path);
    static bool exists(const std::filesystem::path& path);

    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Writes a pending change, releases every lock and closes the files. Also done by the destructor.
    void close();

    // --- identity ---
    const std::string& alias() const { return alias_; }
    const std::filesystem::path& path() const { return path_; }
    bool exclusive() const { return exclusive_; }
    bool readOnly() const { return readOnly_; }
    CodePage codePage() const { return codePage_; }
    MemoKind memoKind() const { return dbf_.memoKind(); }
    const DbfFile& dbf() const { return dbf_; }
    Session* session() const { return session_; }
    int areaNumber() const { return areaNumber_; }      // set by the session; 0 for a loose table
    void setAreaNumber(int n) { areaNumber_ = n; }

    // --- fields ---
    const std::vector<FieldDef>& fields() const { return dbf_.fields(); }
    int fieldCount() const { return int(dbf_.fields().size()); }
    // Position (0-based) of a field by name without regard to case; -1 when absent.
    int fieldIndex(std::string_view name) const;
    // The same, throwing XbaseError naming the table and field when absent.
    int field(std::string_view name) const;
    const FieldDef& fieldDef(int f) const;

    // --- position ---
    void goTop();
    void goBottom();
    // Positions on record n regardless of filter and deleted flag (as GOTO does); n outside the
    // table gives eof() with a blank record. Returns false then.
    bool goTo(uint32_t recno);
    // Moves n visible records in the current order; returns the number of moves made (negative
    // backwards). Forward past the end gives eof(); backward past the beginning stays on the first
    // record with bof(). skip(0) re-reads the current record.
    long skip(long n = 1);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool found() const { return found_; }
    uint32_t recno() const { return recno_; }
    // Number of records in the file (re-read from the header on a shared table).
    uint32_t lastRec();
    bool deleted() const { return rec_[0] == '*'; }

    // --- field values of the current record ---
    std::string_view raw(int f) const { return fieldBytes(f); }
    std::string str(int f) const;                 // C (and anything else) as UTF-8, padded as stored
    double num(int f) const;
    xq::Date date(int f) const;
    bool logical(int f) const;
    std::string memo(int f);                      // UTF-8
    std::string memoRaw(int f);                   // stored bytes
    // What is wrong with the current record's pointer into the memo file in memo field f (empty:
    // nothing; see MemoFile::fault()), named by table, record and field. For checks.
    std::string memoFault(int f) const;
    xq::Value value(int f) const;                 // C as UTF-8; M as its UTF-8 text
    xq::Value rawValue(int f) const;              // C as stored bytes (what keys see)
    const char* recordData() const { return rec_.data(); }

    void put(int f, const xq::Value& v);          // by the value's type; C/M values are UTF-8
    void putStr(int f, std::string_view utf8);
    void putNum(int f, double v);                 // XbaseError naming the field when too wide
    void putDate(int f, xq::Date d);
    void putLogical(int f, bool b);
    void putMemo(int f, std::string_view utf8);
    void putMemoRaw(int f, std::string_view bytes);
    // Stored bytes, cut or padded to the width. A number field takes only a number that fits it
    // (blanks, or digits with sign and point; asterisks are refused), set right-aligned when the
    // bytes are not of the field's width.
    void putRaw(int f, std::string_view bytes);
    // The refusal of a number too wide for field f, as putNum() gives it (naming table, field and
    // value); nothing when it fits. For writers that format numbers themselves.
    void requireFits(int f, double v) const;
    [[noreturn]] void refuseNumber(int f, double v) const;

    // --- changes ---
    // Appends a blank record and makes it current and locked. false: the record could not be
    // locked (another process holds the file lock); nothing was appended.
    bool append();
    // Appends a record whose values are known before it goes in: `record` is the whole record as
    // stored (blankRecord() filled by putInto()). It is written in place of the blank record under
    // the same locks and in the same order (append lock, record lock, record, count), so a process
    // killed on the way leaves the whole record or none. Otherwise as append(): the new record is
    // current and locked, its index entries follow with its first write (commit, unlock, a move).
    bool append(std::string_view record);
    // A blank record of this table, for append(record).
    std::string blankRecord() const { return std::string(blank_.begin(), blank_.end()); }
    // Puts a value into record bytes that are not the current record, checked as the setters check
    // (C and M values are UTF-8; a number too wide is refused). A memo text is stored in new blocks
    // of the memo file at once: a record that never follows leaves them unused, nothing else.
    void putInto(std::string& record, int f, const xq::Value& v);
    void deleteRecord();
    void recall();
    // Writes the current record and updates the orders when it was changed.
    void commit();
    // commit(), then waits until every write of this table so far is on the disk: the table, its
    // memo and every attached index file (one flush of each file). Returns the number of files.
    int syncToDisk();
    // The files of this table as they are open (the table, its memo, every attached index file),
    // for flushing them to disk together with other tables' files; commit() first.
    std::vector<OsFile*> openFiles();
    // Removes deleted records, rewrites the memo file and rebuilds every attached order. Needs the
    // table opened exclusive.
    void pack();
    // Removes every record (exclusive only) and empties every attached order.
    void zap();

    // --- locks ---
    bool lockRecord();                            // the current record
    bool lockRecord(uint32_t recno, bool wait = false);
    bool lockFile(bool wait = false);
    void unlock();                                // every lock of this table
    void unlockRecord(uint32_t recno);
    // The lock list: while on, a record lock (an append's lock of its new record too) adds to this
    // table's record locks instead of releasing the others, so that a booking can hold several
    // records of one table at once. Turning it off releases nothing.
    void keepRecordLocks(bool on) { locks_.keepRecordLocks(on); }
    bool isLocked(uint32_t recno) const { return locks_.isRecordLocked(recno); }
    bool fileLocked() const { return locks_.fileLocked(); }
    std::vector<uint32_t> lockedRecords() const { return locks_.lockedRecords(); }
    // Whether another process holds record n by its record lock or the file lock, so that it may
    // be writing the record and its index entries right now (a new record stays locked until its
    // entries are in). Tells nothing about records this table holds itself; false on an
    // exclusive table.
    bool lockedByOther(uint32_t recno);

    // --- visibility ---
    void setDeletedHidden(bool hidden) { deletedHidden_ = hidden; }
    bool deletedHidden() const { return deletedHidden_; }
    void setFilter(std::function<bool(const Table&)> pred);
    // Compiled against this table's fields (by name or by its alias), other work areas of the
    // session by alias and the session's native functions. Throws ExprError.
    void setFilter(std::string_view expression);
    void clearFilter();
    bool visible() const;
    // Lifts the filter for the life of the object and puts it back then: a booking must reach the
    // records a screen's view hides.
    class FilterLifted {
    public:
        explicit FilterLifted(Table& t) : t_(t), pred_(std::move(t.filter_)), expr_(std::move(t.filterExpr_)) {
            t_.filter_ = nullptr;
            t_.filterExpr_.reset();
        }
        ~FilterLifted() {
            t_.filter_ = std::move(pred_);
            t_.filterExpr_ = std::move(expr_);
        }
        FilterLifted(const FilterLifted&) = delete;
        FilterLifted& operator=(const FilterLifted&) = delete;

    private:
        Table& t_;
        std::function<bool(const Table&)> pred_;
        std::shared_ptr<Expr> expr_;
    };

    // --- orders ---
    // Attaches an NTX file or every tag of a CDX file (by extension; without one, ".ntx" for DBT
    // tables and ".cdx" for FPT tables). Returns the number of orders added. A last record missing
    // from an order (its appending process died before the index entries) is entered on the way.
    int attachIndex(const std::filesystem::path& file);
    // Attaches an index whose orders are about to be built anew (pack, reindex) as attachIndex()
    // does, but reads only its header (NTX) or tag directory (CDX), none of its trees: a damaged
    // tree does not stand in the way of its rebuild. Nothing reads or changes its orders before.
    int attachToRebuild(const std::filesystem::path& file);
    // Attaches an order implemented elsewhere (compiles its key and FOR texts).
    void attachOrder(std::unique_ptr<IndexOrder> order);
    void closeIndexes();
    int orderCount() const { return int(orders_.size()); }
    int order() const { return current_; }
    void setOrder(int n);                         // 0: natural order
    bool setOrder(std::string_view name);         // by order name, without regard to case
    IndexOrder* currentOrder();
    IndexOrder& orderAt(int n);                   // 1-based
    // The file beside the table that an index name refers to ("kdsuch" -> kdsuch.ntx).
    std::filesystem::path indexPath(const std::filesystem::path& file) const;

    // Holds the current order's read lock for a run of moves and reads (a page of a browse, a sum
    // over a customer's lines): one lock call for the run instead of one or two per move. Writers
    // of other processes wait for the run's end, so a run stays short and only reads. Nothing in
    // natural order or on an exclusive table.
    class ReadRun {
    public:
        explicit ReadRun(Table& t);
        ~ReadRun();
        ReadRun(const ReadRun&) = delete;
        ReadRun& operator=(const ReadRun&) = delete;

    private:
        IndexOrder* order_ = nullptr;
    };

    // Seeks in the current order; returns found(). A miss with soft seeking lands on the next
    // higher key, else on eof(). last=true takes the last record of the key. Without `soft` the
    // session's setting decides (SET SOFTSEEK; off for a table outside a session).
    bool seek(const xq::Value& v, std::optional<bool> soft = std::nullopt, bool last = false);
    bool seekRaw(std::string_view key, std::optional<bool> soft = std::nullopt, bool last = false);
    // Scopes of the current order as key prefixes (raw keys); nullopt clears one end.
    void setScope(std::optional<std::string> top, std::optional<std::string> bottom);
    void setScope(const std::optional<xq::Value>& top, const std::optional<xq::Value>& bottom);
    void clearScope();
    uint64_t keyCount();
    // The encoded key of the current record in order n (for checks).
    std::string currentKey(int n);
    bool currentInOrder(int n);

    // Builds an index from the table's records under the table's file lock and attaches it. What
    // refuses an index (texts that do not compile or do not fit the file, a condition that is not
    // logical, a key longer than 255 characters) is told before the lock is taken.
    // In a shared open an existing NTX file is built anew only while every other program that has
    // it open follows a file put in its place (our programs do; the classic engine does not, see
    // lock.h); otherwise TableInUseError naming the file ("in use"), and the file stays as it was.
    // A CDX tag is built in place, which every program that has the file open sees.
    void createIndex(const IndexSpec& want);
    // The same for several indexes, built from one pass over the records (each record read once,
    // every index's key taken from it), then sorted and written side by side where cores are free.
    // The files are what createIndex() of each, one after the other, would write; the orders are
    // attached in the order given. Nothing is built when one of them is refused.
    void createIndexes(const std::vector<IndexSpec>& wants);
    // What createIndex() would build, without building it; throws as createIndex() refuses.
    IndexInfo indexInfo(const IndexSpec& want) const;
    // Builds it only when the file (or the CDX tag) does not exist yet, and attaches it either way.
    // Returns true when it was built.
    bool ensureIndex(const IndexSpec& want);
    // Rebuilds every attached order from the records. Needs the table opened exclusive.
    void reindex();
    // Every record's key and record number for an order shaped like `encoder` (its key and FOR
    // texts), deleted records included (as the classic engines index them).
    KeyBatch scanKeys(const IndexOrder& encoder);
    // Builds read the keys and conditions of the common texts straight from the record bytes (see
    // keyform.h); off, they evaluate every record. The keys are the same either way: the switch is
    // there to show it and to time the difference.
    void setNativeKeyForms(bool on) { nativeForms_ = on; }

    // Compiles an expression of this work area (ExprError) and evaluates it on the current record.
    xq::Value evaluate(std::string_view expression);
    Expr compile(std::string_view expression) const;
    // Evaluates on record bytes other than the current record.
    xq::Value evaluateOn(const Expr& e, const char* record, uint32_t recno) const;
    const EvalSettings& evalSettings() const;

private:
    struct Slot;
    class Binder;
    class Context;
    struct ScopeRange {
        std::optional<std::string> top, bottom;
    };

    Table() = default;
    void openFiles(const std::filesystem::path& path, const TableOptions& opt);
    // Finishes or undoes a pack of this table that a kill or power cut cut short (see
    // table_pack.cpp); called under the table's open lock, before the memo file is opened.
    static void settleCutPack(const std::filesystem::path& table, MemoKind memoKind, bool readOnly);
    std::string_view fieldBytes(int f) const;
    void checkField(int f) const;
    void requireWritable(int f);
    void requireRecordWrite();
    bool appendBytes(const char* record);
    void markDirty() { dirty_ = true; }
    void flush();
    void updateOrders(const char* before, const char* after, uint32_t recno, bool isNew);
    void loadRecord(uint32_t recno, bool sequential);
    void setEof();
    bool stepNatural(bool forward, bool sequential);
    bool stepOrder(bool forward);
    void positionFromOrder();
    void repositionOrder(Slot& s, bool forward, bool& advanced);
    void landAfter(Slot& s, const std::string& key, uint32_t recno);
    bool inScope(const Slot& s, std::string_view key) const;
    void orderTop(bool bottom);
    bool orderEnd(Slot& s, bool bottom);
    std::string keyFor(const Slot& s, const char* record, uint32_t recno) const;
    bool forFor(const Slot& s, const char* record, uint32_t recno) const;
    std::unique_ptr<Slot> makeSlot(std::unique_ptr<IndexOrder> order, const std::filesystem::path& file, bool cdx);
    void rebuildSlots(const std::filesystem::path& file, bool cdx,
                      std::vector<std::unique_ptr<IndexOrder>> orders);
    IndexOpenOptions indexOptions() const;
    void takeOpenLock(OsFile& f, const char* what);
    void holdIndexFile(const std::filesystem::path& file);
    OsFile holdFlock(const std::filesystem::path& file);
    void mayReplaceIndexFile(const std::filesystem::path& file);
    void repairTail(Slot& s);
    int attachIndexFile(const std::filesystem::path& file, bool repair);
    std::vector<std::unique_ptr<IndexOrder>> openCdx(const std::filesystem::path& file) const;
    IndexInfo indexInfoFor(const IndexSpec& want, const std::filesystem::path& file, bool cdx) const;
    struct Build {
        IndexInfo info;
        std::filesystem::path file;
        bool cdx = false;
    };
    void buildIndexesLocked(const std::vector<Build>& builds);
    // What one pass collects for one index: its key and FOR texts (info), how a key value becomes
    // key bytes, whether the order is kept descending and (with an index file) the folder that keys
    // beyond the build's memory go to.
    struct KeyScan {
        const IndexInfo* info = nullptr;
        std::function<std::string(const xq::Value&)> encode;
        std::filesystem::path indexFile;
        bool descending = false;
    };
    std::vector<KeyBatch> scanKeys(const std::vector<KeyScan>& wanted);
    std::string memoAt(const char* record, uint32_t recno, const FieldDef& f) const;
    std::string encode(std::string_view utf8) const;
    std::string decode(std::string_view raw) const;

    std::filesystem::path path_;
    std::string alias_;
    bool exclusive_ = false;
    bool readOnly_ = false;
    bool nativeForms_ = true;
    CodePage codePage_ = CodePage::Cp850;
    Session* session_ = nullptr;
    int areaNumber_ = 0;

    DbfFile dbf_;
    std::unique_ptr<MemoFile> memo_;
    TableLocks locks_;
    bool modified_ = false;

    std::vector<char> rec_;
    std::vector<char> orig_;
    std::vector<char> blank_;
    uint32_t recno_ = 0;
    bool eof_ = true;
    bool bof_ = false;
    bool found_ = false;
    bool dirty_ = false;
    bool appended_ = false;       // the current record is new: its index entries are still to come
    bool deletedHidden_ = true;

    std::function<bool(const Table&)> filter_;
    std::shared_ptr<Expr> filterExpr_;

    std::vector<OsFile> indexHolds_;  // descriptors holding the index files' flock()
    std::vector<std::unique_ptr<Slot>> orders_;
    int current_ = 0;
    std::string posKey_;          // key of the current record in the current order
    uint32_t lastFile_ = 0;       // the last index file number handed to a slot
};

}  // namespace xq::xbase
