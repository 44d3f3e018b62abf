// Tables: building indexes from the records and reindexing.
#include <sys/mman.h>
#include <sys/statfs.h>

#include "platform/xbase/table_parts.h"

namespace xq::xbase {

namespace fs = std::filesystem;
using namespace table_detail;

namespace {

// The memory a build keeps its keys in (beyond it they go to a temporary file beside the index, in
// sorted runs: the page cache holds them, not the process's private memory). A million keys of
// 20 characters (with their record numbers) need 24,000,000 bytes and are still sorted in memory:
// writing and merging runs costs a build of that size about a sixth of its time, and a build stays
// within about 32 MB of private memory all told.
constexpr size_t kBuildMemory = size_t(24) << 20;

// The records of a scan from the first to record n: through a read-only mapping of the table file
// where it lies on a local file system (a key's bytes are read where they lie, and the rest of the
// record is not copied), else through the table's read-ahead window. The records are not changed
// meanwhile: the scan runs under the file lock or on a table opened exclusive.
class RecordScan {
public:
    RecordScan(DbfFile& dbf, uint32_t n) : dbf_(dbf), rl_(dbf.recordLength()) {
        dbf_.writeHeldRecords();
        dbf_.dropWindow();
        const uint64_t end = dbf.headerLength() + uint64_t(n) * rl_;
        struct statfs fs {};
        if (n == 0 || end < (uint64_t(1) << 20) || dbf.file().size() < end || ::fstatfs(dbf.file().fd(), &fs) != 0 ||
            !mapsCoherently(static_cast<unsigned long>(fs.f_type)))
            return;
        void* m = ::mmap(nullptr, size_t(end), PROT_READ, MAP_SHARED, dbf.file().fd(), 0);
        if (m == MAP_FAILED) return;
        ::madvise(m, size_t(end), MADV_SEQUENTIAL);
        map_ = static_cast<const char*>(m);
        mapped_ = size_t(end);
        first_ = map_ + dbf.headerLength() - rl_;
    }
    ~RecordScan() {
        if (map_) ::munmap(const_cast<char*>(map_), mapped_);
        dbf_.dropWindow();
    }
    RecordScan(const RecordScan&) = delete;
    RecordScan& operator=(const RecordScan&) = delete;
    const char* record(uint32_t r) { return map_ ? first_ + size_t(r) * rl_ : dbf_.windowRecord(r); }

private:
    DbfFile& dbf_;
    size_t rl_;
    const char* map_ = nullptr;
    const char* first_ = nullptr;  // where record 0 would be
    size_t mapped_ = 0;
};

}  // namespace

namespace {

// The fields (offset and length in the record) of a key text that names character fields of this
// table joined by "+" and whose lengths add up to the key's length; empty for any other key.
std::vector<std::pair<uint32_t, uint32_t>> plainFieldKey(const IndexInfo& info, const Expr& key) {
    std::vector<std::pair<uint32_t, uint32_t>> parts;
    if (info.keyType != 'C') return {};
    const auto& used = key.fieldsUsed();
    uint32_t total = 0;
    size_t from = 0;
    const std::string& text = info.keyExpr;
    for (;;) {
        const size_t plus = text.find('+', from);
        std::string name = text.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; }))
            return {};
        const std::string upper = upperName(name);
        auto f = std::find_if(used.begin(), used.end(), [&](const auto& u) { return u.area == 0 && u.def.name == upper; });
        if (f == used.end() || f->def.type != 'C') return {};
        parts.emplace_back(f->def.offset, f->def.length);
        total += f->def.length;
        if (plus == std::string::npos) break;
        from = plus + 1;
    }
    if (total != info.keyLength) return {};
    return parts;
}

}  // namespace

KeyBatch Table::scanKeys(const IndexOrder& encoder) {
    return scanKeys(encoder.info(), [&encoder](const xq::Value& v) { return encoder.encodeKey(v); }, {}, false);
}

KeyBatch Table::scanKeys(const IndexInfo& info, const std::function<std::string(const xq::Value&)>& encode,
                         const fs::path& indexFile, bool descending) {
    flush();
    Expr key = compile(info.keyExpr);
    Expr cond;
    bool hasCond = !info.forExpr.empty();
    if (hasCond) cond = compile(info.forExpr);
    // Character keys are padded with blanks, the binary keys of a compound file with zero bytes.
    KeyBatch out(info.keyLength, info.keyType == 'C' ? ' ' : '\0', descending);
    if (!indexFile.empty()) out.limitMemory(kBuildMemory, indexFile.parent_path());
    uint32_t n = lastRec();
    out.reserve(n);
    RecordScan scan(dbf_, n);
    // A key that is a character field, or character fields joined by "+", as long as the key is
    // those fields' bytes as they stand, one after the other: copied, not evaluated.
    const std::vector<std::pair<uint32_t, uint32_t>> parts = hasCond ? std::vector<std::pair<uint32_t, uint32_t>>{}
                                                                     : plainFieldKey(info, key);
    if (!parts.empty() && encode(xq::Value(std::string(info.keyLength, 'x'))) == std::string(info.keyLength, 'x')) {
        if (parts.size() == 1) {
            const uint32_t at = parts[0].first;
            for (uint32_t r = 1; r <= n; ++r) out.push({scan.record(r) + at, info.keyLength}, r);
            return out;
        }
        std::string k(info.keyLength, ' ');
        for (uint32_t r = 1; r <= n; ++r) {
            const char* rec = scan.record(r);
            size_t to = 0;
            for (const auto& [at, len] : parts) {
                std::memcpy(k.data() + to, rec + at, len);
                to += len;
            }
            out.push(k, r);
        }
        return out;
    }
    for (uint32_t r = 1; r <= n; ++r) {
        const char* rec = scan.record(r);
        Context ctx(*this, rec, r);
        if (hasCond && !cond.evalLogical(ctx)) continue;
        out.push(encode(key.eval(ctx)), r);
    }
    return out;
}

// What an index built from `want` is: its name, texts and key shape. Everything that can refuse
// it is settled here, before the table is locked and its records are read: the texts must compile
// and fit the file's header, the condition must be logical, the key must fit a key.
IndexInfo Table::indexInfoFor(const IndexSpec& want, const fs::path& file, bool cdx) const {
    IndexInfo info;
    std::string tag = want.tag;
    if (cdx && tag.empty()) {
        // Default tag name: the key's leading name ("kdnr+artgrp" -> KDNR), at most 10 characters.
        for (char c : want.key) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
                tag += c;
            else if (!tag.empty())
                break;
        }
        tag = tag.substr(0, 10);
    }
    info.name = upperName(cdx ? tag : file.stem().string());
    info.keyExpr = want.key;
    info.forExpr = want.forCondition;
    info.unique = want.unique;
    info.descending = want.descending;
    const std::string where = file.string() + (cdx ? ":" + info.name : std::string());
    const auto refuse = [&where](const std::string& what) { throw XbaseError(where + ": " + what); };
    // An NTX header holds each text in 256 bytes with its end mark; a CDX tag both in one page.
    if (!cdx && (want.key.size() > 255 || want.forCondition.size() > 255))
        refuse("key and condition texts of an NTX file have at most 255 characters");
    if (cdx && want.key.size() + want.forCondition.size() > 510)
        refuse("key and condition texts of a CDX tag have at most 510 characters together");
    Expr key = compile(want.key);
    if (!want.forCondition.empty()) {
        const Expr cond = compile(want.forCondition);
        if (cond.resultType() != xq::Value::Type::Logical && cond.resultType() != xq::Value::Type::Nil)
            refuse("the condition \"" + want.forCondition + "\" is no logical expression");
    }
    xq::Value sample = evaluateOn(key, blank_.data(), 0);
    if (sample.isChar() && sample.str().size() > 255)
        refuse("the key is " + std::to_string(sample.str().size()) + " characters long; a key has at most 255");
    try {
        if (cdx)
            cdx::shapeKey(info, sample);
        else
            ntx::shapeKey(info, sample);
    } catch (const XbaseError& e) {
        refuse(e.what());
    }
    return info;
}

IndexInfo Table::indexInfo(const IndexSpec& want) const {
    const fs::path file = indexPath(want.file);
    return indexInfoFor(want, file, lowerExt(file) == ".cdx");
}

void Table::buildIndexLocked(const IndexInfo& info, const fs::path& file, bool cdx) {
    // The keys are collected before the file is written: it appears (under its real name, through
    // a rename or a single header switch) only complete, so that no other process ever finds and
    // keeps open an empty index of this name.
    auto encodeCdx = [&info](const xq::Value& v) { return cdx::encodeValue(v, info); };
    auto encodeNtx = [&info](const xq::Value& v) { return ntx::encodeValue(v, info.keyLength, info.decimals); };
    // Before the keys are read, and again before the new file is put in place (the build takes a
    // while), as the check concerns other programs.
    if (!cdx) mayReplaceIndexFile(file);
    // A compound file keeps every tag in ascending key order (a descending tag is read backwards).
    KeyBatch entries = cdx ? scanKeys(info, encodeCdx, file, false) : scanKeys(info, encodeNtx, file, info.descending);
    if (cdx) {
        if (equalNoCase(file.stem().string(), path_.stem().string())) dbf_.setStructuralIndex();
        cdx::addTag(file, info, std::move(entries));
        rebuildSlots(file, true, openCdx(file));
    } else {
        mayReplaceIndexFile(file);
        std::vector<std::unique_ptr<IndexOrder>> one;
        one.push_back(ntx::create(file, info, std::move(entries), indexOptions()));
        rebuildSlots(file, false, std::move(one));
    }
}

void Table::createIndex(const IndexSpec& want) {
    if (readOnly_) throw XbaseError(path_.string() + ": table is open read-only");
    flush();
    fs::path file = indexPath(want.file);
    bool cdx = lowerExt(file) == ".cdx";
    // Under the file lock no record changes while the keys are collected, and no second process
    // builds the same index at the same time.
    const IndexInfo info = indexInfoFor(want, file, cdx);
    bool took = !exclusive_ && !locks_.fileLocked();
    if (took) locks_.lockFile(true);
    try {
        buildIndexLocked(info, file, cdx);
    } catch (...) {
        if (took) locks_.unlockAll();
        throw;
    }
    if (took) locks_.unlockAll();
}

bool Table::ensureIndex(const IndexSpec& want) {
    fs::path file = indexPath(want.file);
    bool cdx = lowerExt(file) == ".cdx";
    auto attached = [&] {
        for (const auto& s : orders_)
            if (s->file == file && (!cdx || want.tag.empty() || equalNoCase(s->order->info().name, want.tag)))
                return true;
        return false;
    };
    auto exists = [&] {
        if (!fs::exists(file)) return false;
        if (!cdx || want.tag.empty()) return true;
        for (const auto& t : openCdx(file))
            if (equalNoCase(t->info().name, want.tag)) return true;
        return false;
    };
    if (exists()) {
        if (!attached()) {
            if (cdx) {
                bool any = false;
                for (const auto& s : orders_) any = any || s->file == file;
                if (any)
                    rebuildSlots(file, true, openCdx(file));
                else
                    attachIndex(file);
            } else {
                attachIndex(file);
            }
        }
        return false;
    }
    if (readOnly_) throw XbaseError(file.string() + ": index is missing and the table is open read-only");
    flush();
    const IndexInfo info = indexInfoFor(want, file, cdx);
    bool took = !exclusive_ && !locks_.fileLocked();
    if (took) locks_.lockFile(true);
    try {
        // Another process may have built it while we waited for the lock.
        if (exists()) {
            if (took) locks_.unlockAll();
            took = false;
            return ensureIndex(want);
        }
        buildIndexLocked(info, file, cdx);
    } catch (...) {
        if (took) locks_.unlockAll();
        throw;
    }
    if (took) locks_.unlockAll();
    return true;
}

void Table::rebuildOne(size_t i) {
    Slot& s = *orders_[i];
    if (!s.cdx && lowerExt(s.file) == ".ntx") {
        IndexInfo info = s.order->info();
        fs::path file = s.file;
        const IndexOrder& enc = *s.order;
        KeyBatch entries = scanKeys(info, [&enc](const xq::Value& v) { return enc.encodeKey(v); }, file, info.descending);
        s.order.reset();
        auto fresh = ntx::create(file, info, std::move(entries), indexOptions());
        holdIndexFile(file);  // the file was written anew under its name
        orders_[i] = makeSlot(std::move(fresh), file, false);
        return;
    }
    // An order of another kind: empty it through its interface and fill it again.
    KeyBatch entries = scanKeys(*s.order);
    IndexOrder& o = *s.order;
    OrderLock lk(o, true);
    std::vector<KeyEntry> old;
    for (bool ok = o.gotoTop(); ok && !o.eof(); ok = o.next()) old.push_back(KeyEntry{std::string(o.key()), o.recno()});
    for (const auto& e : old) o.remove(e.key, e.recno);
    for (KeyBatch::Sorted k = std::move(entries).sorted(false); k.next();) o.insert(k.key(), k.recno());
    o.flush();
}

void Table::reindex() {
    if (readOnly_) throw XbaseError(path_.string() + ": table is open read-only");
    // Index files are replaced, not rewritten: a process holding the old file would go on
    // changing it unseen. Only an exclusive open rules that out.
    if (!exclusive_) throw XbaseError(path_.string() + ": reindex needs the table opened exclusive");
    flush();
    bool took = !exclusive_ && !locks_.fileLocked();
    if (took) locks_.lockFile(true);
    try {
        std::vector<fs::path> cdxDone;
        for (size_t i = 0; i < orders_.size(); ++i) {
            Slot& s = *orders_[i];
            if (!s.cdx) {
                rebuildOne(i);
                continue;
            }
            if (std::find(cdxDone.begin(), cdxDone.end(), s.file) != cdxDone.end()) continue;
            fs::path file = s.file;
            cdxDone.push_back(file);
            std::vector<IndexOrder*> orders;
            std::vector<IndexInfo> tags;
            for (auto& t : orders_)
                if (t->file == file) {
                    orders.push_back(t->order.get());
                    tags.push_back(t->order->info());
                }
            // The whole file afresh: no page of the old trees (damaged or not) is kept or leaked.
            // The keys of one tag at a time.
            cdx::writeFile(file, tags, [&](size_t k) {
                const IndexOrder& enc = *orders[k];
                return scanKeys(tags[k], [&enc](const xq::Value& v) { return enc.encodeKey(v); }, file, false);
            });
            rebuildSlots(file, true, openCdx(file));
        }
    } catch (...) {
        if (took) locks_.unlockAll();
        throw;
    }
    if (took) locks_.unlockAll();
    if (current_ > 0 && !eof_) posKey_ = keyFor(*orders_[size_t(current_ - 1)], rec_.data(), recno_);
}

}  // namespace xq::xbase
