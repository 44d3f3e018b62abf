// Tables: opening and closing a table with its memo and structural index, creating tables, and
// compiling and evaluating expressions of a work area. The other modules: table_parts.h.
#include "platform/xbase/table_parts.h"

namespace xq::xbase {

namespace fs = std::filesystem;
using namespace table_detail;

// ---------------------------------------------------------------- opening and closing

std::unique_ptr<Table> Table::open(const fs::path& path, const TableOptions& opt, Session* session) {
    std::unique_ptr<Table> t(new Table());
    t->session_ = session;
    t->openFiles(path, opt);
    return t;
}

fs::path Table::resolve(const fs::path& path) {
    fs::path p = path;
    if (!p.has_extension()) p += ".dbf";
    return findFileNoCase(p.parent_path(), p.filename().string());
}

bool Table::exists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(resolve(path), ec);
}

void Table::openFiles(const fs::path& given, const TableOptions& opt) {
    fs::path p = resolve(given);
    path_ = p;
    exclusive_ = opt.mode == OpenMode::Exclusive;
    readOnly_ = opt.readOnly;
    codePage_ = opt.codePage;
    alias_ = upperName(opt.alias.empty() ? p.stem().string() : opt.alias);
    if (readOnly_ && exclusive_) throw XbaseError(p.string() + ": a read-only open cannot be exclusive");

    dbf_ = DbfFile::open(p, !readOnly_);
    if (!readOnly_)
        if (std::string lie = dbf_.headerLie(); !lie.empty()) throw DamagedTableError(p.string(), lie);
    bool ok = exclusive_ ? dbf_.file().tryLock(lockscheme::kOpenMode, 1, LockKind::Exclusive)
                         : dbf_.file().tryLock(lockscheme::kOpenMode, 1, LockKind::Shared);
    if (!ok)
        throw TableInUseError(p.string() + (exclusive_ ? ": table is in use by another process"
                                                       : ": table is opened exclusively by another process"));
    takeOpenLock(dbf_.file(), "table");
    locks_.attach(&dbf_.file());
    locks_.setExclusive(exclusive_);
    if (dbf_.hasMemoFields()) {
        fs::path mp = MemoFile::pathFor(p, dbf_.memoKind());
        memo_ = MemoFile::open(mp, dbf_.memoKind(), !readOnly_);
        takeOpenLock(memo_->file(), "memo file");
    }
    size_t rl = dbf_.recordLength();
    blank_.assign(rl, ' ');
    for (const auto& f : dbf_.fields()) {
        bool binary = f.type == 'I' || f.type == 'B' || f.type == 'Y' || f.type == 'T' || f.type == '0' ||
                      ((f.type == 'M' || f.type == 'G' || f.type == 'P') && f.length == 4);
        if (binary) std::memset(blank_.data() + f.offset, 0, f.length);
    }
    rec_ = blank_;
    orig_ = blank_;
    if (session_) deletedHidden_ = session_->settings().deletedHidden;
    if (opt.structuralIndex) {
        fs::path cdx = p;
        cdx.replace_extension(".cdx");
        cdx = findFileNoCase(cdx.parent_path(), cdx.filename().string());
        if (fs::exists(cdx)) attachIndex(cdx);
    }
    goTop();
}

Table::~Table() {
    try {
        close();
    } catch (...) {
    }
}

void Table::close() {
    if (!dbf_.file().isOpen()) return;
    std::exception_ptr err;
    try {
        flush();
    } catch (...) {
        err = std::current_exception();
    }
    try {
        if (!readOnly_) dbf_.writePendingCount();
        if (modified_ && !readOnly_) dbf_.touchDate();
        locks_.unlockAll();
    } catch (...) {
        if (!err) err = std::current_exception();
    }
    orders_.clear();
    indexHolds_.clear();
    current_ = 0;
    memo_.reset();
    dbf_.close();
    if (err) std::rethrow_exception(err);
}

void Table::create(const fs::path& path, const std::vector<FieldDef>& fields, MemoKind memo) {
    fs::path p = path;
    if (!p.has_extension()) p += ".dbf";
    std::vector<FieldDef> fs2 = fields;
    uint32_t off = 1;
    bool hasMemo = false;
    for (auto& f : fs2) {
        if (f.type == 'D') f.length = 8;
        if (f.type == 'L') f.length = 1;
        if (f.type == 'M') {
            f.length = 10;
            hasMemo = true;
        }
        f.offset = off;
        off += f.length;
    }
    if (hasMemo && memo == MemoKind::None) memo = MemoKind::Dbt;
    DbfFile::create(p, fs2, memo);
    if (hasMemo) {
        fs::path mp = p;
        mp.replace_extension(memo == MemoKind::Fpt ? ".fpt" : ".dbt");
        MemoFile::create(mp, memo);
    }
}

void Table::create(const fs::path& path, std::string_view fieldList, MemoKind memo) {
    create(path, parseFieldList(fieldList), memo);
}

// ---------------------------------------------------------------- expressions

const EvalSettings& Table::evalSettings() const {
    return session_ ? session_->evalSettings() : defaultEvalSettings();
}

Expr Table::compile(std::string_view expression) const {
    Binder b(*this);
    return Expr::compile(expression, b);
}

xq::Value Table::evaluateOn(const Expr& e, const char* record, uint32_t recno) const {
    Context ctx(*this, record, recno);
    return e.eval(ctx);
}

xq::Value Table::evaluate(std::string_view expression) {
    Expr e = compile(expression);
    return evaluateOn(e, rec_.data(), recno_);
}

// An error of an order's key or condition names the index it belongs to.
[[noreturn]] static void orderExprError(const fs::path& file, const IndexOrder& o, const ExprError& e) {
    throw ExprError(file.string() + ": order " + o.info().name + ": " + e.what());
}

std::string Table::keyFor(const Slot& s, const char* record, uint32_t recno) const {
    Context ctx(*this, record, recno);
    try {
        return s.order->encodeKey(s.key.eval(ctx));
    } catch (const ExprError& e) {
        orderExprError(s.file, *s.order, e);
    }
}

bool Table::forFor(const Slot& s, const char* record, uint32_t recno) const {
    if (!s.hasCond) return true;
    Context ctx(*this, record, recno);
    try {
        return s.cond.evalLogical(ctx);
    } catch (const ExprError& e) {
        orderExprError(s.file, *s.order, e);
    }
}

}  // namespace xq::xbase
