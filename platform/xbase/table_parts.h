#pragma once
// The parts of Table that its modules share (not part of the engine's interface). The modules:
// table.cpp (opening, closing, creating, expressions), table_record.cpp (fields, records and
// position), table_lock.cpp (locks and record changes), table_order.cpp (orders, seeks and index
// maintenance), table_repair.cpp (the tail repair of an order), table_reindex.cpp (building and
// reindexing), table_pack.cpp (pack and zap, and finishing a pack that was cut short).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/xbase/cdx.h"
#include "platform/xbase/dbf.h"
#include "platform/xbase/keybatch.h"
#include "platform/xbase/ntx.h"
#include "platform/xbase/record.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"

namespace xq::xbase {

namespace table_detail {

namespace fs = std::filesystem;

inline bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

inline std::string upperName(std::string_view s) {
    std::string u(s);
    for (auto& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

inline std::string lowerExt(const fs::path& p) {
    std::string e = p.extension().string();
    for (auto& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// Whether an expression text calls deleted(): such keys change with the deleted flag.
inline bool readsDeletedFlag(std::string_view text) {
    std::string s;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) s += char(std::tolower(static_cast<unsigned char>(c)));
    return s.find("deleted(") != std::string::npos;
}

// Holds an order's region lock for one cursor operation or one change.
class OrderLock {
public:
    OrderLock(IndexOrder& o, bool write) : o_(o) {
        if (write)
            o_.lockWrite();
        else
            o_.lockRead();
    }
    ~OrderLock() {
        try {
            o_.unlock();
        } catch (...) {
        }
    }
    OrderLock(const OrderLock&) = delete;
    OrderLock& operator=(const OrderLock&) = delete;

private:
    IndexOrder& o_;
};

inline const EvalSettings& defaultEvalSettings() {
    static const EvalSettings s;
    return s;
}

// Write locks of the orders of one index file, released in reverse order. Nested locks of one file
// are cheap, and its last release writes the file once.
class FileWriteLock {
public:
    ~FileWriteLock() {
        try {
            release();
        } catch (...) {
        }
    }
    void add(IndexOrder& o) {
        o.lockWrite();
        held_.push_back(&o);
    }
    // Releases every lock; the first failure (a write that did not reach the file) is thrown
    // after all are released.
    void release() {
        std::exception_ptr err;
        while (!held_.empty()) {
            IndexOrder* o = held_.back();
            held_.pop_back();
            try {
                o->unlock();
            } catch (...) {
                if (!err) err = std::current_exception();
            }
        }
        if (err) std::rethrow_exception(err);
    }

private:
    std::vector<IndexOrder*> held_;
};

// The records of a scan from the first to record n, read from the file in large sequential reads
// into one buffer. (Reading them through a mapping of the file costs a page fault per few pages,
// which on a virtual machine takes many times the copy.) The records are not changed meanwhile:
// the scan runs under the file lock or on a table opened exclusive.
class RecordScan {
public:
    RecordScan(DbfFile& dbf, uint32_t n) : dbf_(dbf), rl_(dbf.recordLength()), n_(n) {
        dbf_.writeHeldRecords();
        dbf_.dropWindow();
        per_ = std::max<size_t>(1, kScanBytes / rl_);
        buf_ = reinterpret_cast<char*>(memory_.take(std::min<size_t>(per_, std::max<uint32_t>(n, 1)) * rl_));
    }
    ~RecordScan() { dbf_.dropWindow(); }
    RecordScan(const RecordScan&) = delete;
    RecordScan& operator=(const RecordScan&) = delete;
    // Record r of 1 to n, in rising order.
    const char* record(uint32_t r) {
        if (r < first_ || r >= first_ + count_) fill(r);
        return buf_ + size_t(r - first_) * rl_;
    }

private:
    static constexpr size_t kScanBytes = size_t(4) << 20;
    void fill(uint32_t r) {
        const size_t want = std::min<size_t>(per_, n_ - r + 1);
        dbf_.file().readExact(dbf_.headerLength() + uint64_t(r - 1) * rl_, buf_, want * rl_);
        first_ = r;
        count_ = uint32_t(want);
    }
    DbfFile& dbf_;
    size_t rl_;
    uint32_t n_;
    size_t per_ = 1;                 // records per read
    ScratchMemory memory_;
    char* buf_ = nullptr;
    uint32_t first_ = 0, count_ = 0;  // the records in the buffer
};

}  // namespace table_detail

struct Table::Slot {
    std::unique_ptr<IndexOrder> order;
    std::filesystem::path file;
    bool cdx = false;
    Expr key;
    Expr cond;
    bool hasCond = false;
    std::vector<int> fields;   // own fields the key or condition reads
    bool foreign = false;      // reads other work areas: re-evaluated on every change
    bool usesDeleted = false;
    uint32_t fileNo = 0;       // slots of one open index file (the tags of a CDX) share it
    ScopeRange scope;
};

class Table::Binder : public ExprBinder {
public:
    explicit Binder(const Table& t) : t_(t) {}
    std::optional<FieldRef> field(std::string_view alias, std::string_view name) const override {
        if (alias.empty() || table_detail::equalNoCase(alias, t_.alias_)) {
            int i = t_.fieldIndex(name);
            if (i >= 0) return FieldRef{0, t_.fields()[size_t(i)]};
            if (!alias.empty()) return std::nullopt;
        }
        if (alias.empty() || !t_.session_) return std::nullopt;
        Table* o = t_.session_->find(alias);
        if (!o) return std::nullopt;
        int i = o->fieldIndex(name);
        if (i < 0) return std::nullopt;
        return FieldRef{o == &t_ ? 0 : o->areaNumber(), o->fields()[size_t(i)]};
    }
    const NativeFunction* native(std::string_view name) const override {
        return t_.session_ ? t_.session_->function(name) : nullptr;
    }

private:
    const Table& t_;
};

class Table::Context : public EvalContext {
public:
    Context(const Table& t, const char* rec, uint32_t recno) : t_(t), rec_(rec), recno_(recno) {}
    const Table* areaTable(int area) const {
        if (area == 0) return &t_;
        return t_.session_ ? t_.session_->areaByNumber(area) : nullptr;
    }
    const char* record(int area) const override {
        if (area == 0) return rec_;
        const Table* o = areaTable(area);
        return o ? o->rec_.data() : t_.blank_.data();
    }
    uint32_t recno(int area) const override {
        if (area == 0) return recno_;
        const Table* o = areaTable(area);
        return o ? o->recno_ : 0;
    }
    std::string memo(int area, const FieldDef& f) const override {
        const Table* o = areaTable(area);
        if (!o) return {};
        return o->memoAt(record(area), recno(area), f);
    }
    const EvalSettings& settings() const override { return t_.evalSettings(); }

private:
    const Table& t_;
    const char* rec_;
    uint32_t recno_;
};

}  // namespace xq::xbase
