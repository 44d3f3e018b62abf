// Tables: building indexes from the records and reindexing.
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/xbase/keyform.h"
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

// Runs job(0) to job(n - 1): this thread and, where there are more jobs than one, up to one other
// thread per core take them one by one until none is left. This thread never waits for another to
// start, so on a machine whose cores are busy the jobs take no longer than this thread alone would.
// The first exception a job throws is thrown here once every job has ended.
void sideBySide(size_t n, const std::function<void(size_t)>& job) {
    std::atomic<size_t> next{0};
    std::exception_ptr failed;
    std::mutex m;
    auto work = [&] {
        for (size_t i; (i = next++) < n;) {
            try {
                job(i);
            } catch (...) {
                const std::lock_guard<std::mutex> g(m);
                if (!failed) failed = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    for (size_t t = 1; t < std::min(n, cores); ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;   // no thread to be had: this one does the rest
        }
    }
    work();
    for (auto& t : threads) t.join();
    if (failed) std::rethrow_exception(failed);
}

}  // namespace

KeyBatch Table::scanKeys(const IndexOrder& encoder) {
    KeyScan one;
    one.info = &encoder.info();
    one.encode = [&encoder](const xq::Value& v) { return encoder.encodeKey(v); };
    return std::move(scanKeys({one}).front());
}

std::vector<KeyBatch> Table::scanKeys(const std::vector<KeyScan>& wanted) {
    flush();
    // How each index takes its key and condition from a record: read from the record's bytes where
    // the texts are of the forms that allow it (see keyform.h), else evaluated.
    struct Maker {
        Expr key, cond;
        bool hasCond = false;
        NativeKey nativeKey;
        NativeCondition nativeCond;
    };
    std::vector<Maker> makers(wanted.size());
    std::vector<KeyBatch> out;
    out.reserve(wanted.size());
    const uint32_t n = lastRec();
    // The indexes of one pass share the memory one build keeps, though not below a quarter of it
    // each (beyond it their keys go to sorted runs on file, which costs a build little).
    const size_t memory = std::max(kBuildMemory / 4, kBuildMemory * 2 / std::max<size_t>(1, wanted.size()));
    for (size_t i = 0; i < wanted.size(); ++i) {
        const IndexInfo& info = *wanted[i].info;
        Maker& m = makers[i];
        m.key = compile(info.keyExpr);
        m.hasCond = !info.forExpr.empty();
        if (m.hasCond) m.cond = compile(info.forExpr);
        // Character keys are padded with blanks, the binary keys of a compound file with zero bytes.
        out.emplace_back(info.keyLength, info.keyType == 'C' ? ' ' : '\0', wanted[i].descending);
        if (!wanted[i].indexFile.empty())
            out.back().limitMemory(wanted.size() == 1 ? kBuildMemory : std::min(kBuildMemory, memory),
                                   wanted[i].indexFile.parent_path());
        out.back().reserve(n);
        if (nativeForms_) {
            m.nativeKey = NativeKey::of(info, m.key, wanted[i].encode);
            if (m.hasCond) m.nativeCond = NativeCondition::of(info.forExpr, m.cond, evalSettings().exact);
        }
    }
    RecordScan scan(dbf_, n);
    std::string_view key;
    for (uint32_t r = 1; r <= n; ++r) {
        const char* rec = scan.record(r);
        for (size_t i = 0; i < makers.size(); ++i) {
            Maker& m = makers[i];
            if (m.hasCond) {
                const NativeCondition::Answer a =
                    m.nativeCond.valid() ? m.nativeCond.test(rec) : NativeCondition::Evaluate;
                if (a == NativeCondition::No) continue;
                if (a == NativeCondition::Evaluate && !m.cond.evalLogical(Context(*this, rec, r))) continue;
            }
            if (m.nativeKey.valid() && m.nativeKey.take(rec, key)) {
                out[i].push(key, r);
            } else {
                Context ctx(*this, rec, r);
                out[i].push(wanted[i].encode(m.key.eval(ctx)), r);
            }
        }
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

void Table::buildIndexesLocked(const std::vector<Build>& builds) {
    // The keys are collected before a file is written: it appears (under its real name, through a
    // rename or a single header switch) only complete, so that no other process ever finds and
    // keeps open an empty index of this name.
    // Before the keys are read, and again before a new file is put in place (the build takes a
    // while), as the check concerns other programs.
    for (const Build& b : builds)
        if (!b.cdx) mayReplaceIndexFile(b.file);
    std::vector<KeyScan> scans(builds.size());
    for (size_t i = 0; i < builds.size(); ++i) {
        const IndexInfo& info = builds[i].info;
        scans[i].info = &info;
        scans[i].indexFile = builds[i].file;
        // A compound file keeps every tag in ascending key order (a descending tag is read backwards).
        if (builds[i].cdx) {
            scans[i].encode = [&info](const xq::Value& v) { return cdx::encodeValue(v, info); };
        } else {
            scans[i].encode = [&info](const xq::Value& v) { return ntx::encodeValue(v, info.keyLength, info.decimals); };
            scans[i].descending = info.descending;
        }
    }
    // An NTX file named twice is built once, as the last of them (which one after the other would
    // leave in place).
    std::vector<bool> later(builds.size(), false);
    for (size_t i = 0; i < builds.size(); ++i)
        for (size_t j = i + 1; j < builds.size(); ++j)
            if (!builds[i].cdx && !builds[j].cdx && builds[i].file == builds[j].file) later[i] = true;
    std::vector<KeyBatch> keys = scanKeys(scans);
    // Each NTX file is sorted and written on its own (side by side); the tags of a compound file
    // are sorted side by side and written one after the other, as one file takes them.
    for (const Build& b : builds)
        if (!b.cdx) mayReplaceIndexFile(b.file);
    std::vector<std::unique_ptr<IndexOrder>> made(builds.size());
    const IndexOpenOptions options = indexOptions();
    sideBySide(builds.size(), [&](size_t i) {
        if (later[i]) return;
        if (builds[i].cdx)
            keys[i].sortNow();
        else
            made[i] = ntx::create(builds[i].file, builds[i].info, std::move(keys[i]), options);
    });
    for (size_t i = 0; i < builds.size(); ++i) {
        const Build& b = builds[i];
        if (later[i]) continue;
        if (b.cdx) {
            if (equalNoCase(b.file.stem().string(), path_.stem().string())) dbf_.setStructuralIndex();
            cdx::addTag(b.file, b.info, std::move(keys[i]));
            rebuildSlots(b.file, true, openCdx(b.file));
        } else {
            std::vector<std::unique_ptr<IndexOrder>> one;
            one.push_back(std::move(made[i]));
            rebuildSlots(b.file, false, std::move(one));
        }
    }
}

void Table::createIndex(const IndexSpec& want) { createIndexes({want}); }

void Table::createIndexes(const std::vector<IndexSpec>& wants) {
    if (readOnly_) throw XbaseError(path_.string() + ": table is open read-only");
    if (wants.empty()) return;
    flush();
    std::vector<Build> builds;
    for (const IndexSpec& want : wants) {
        Build b;
        b.file = indexPath(want.file);
        b.cdx = lowerExt(b.file) == ".cdx";
        b.info = indexInfoFor(want, b.file, b.cdx);
        builds.push_back(std::move(b));
    }
    // Under the file lock no record changes while the keys are collected, and no second process
    // builds the same index at the same time.
    bool took = !exclusive_ && !locks_.fileLocked();
    if (took) locks_.lockFile(true);
    try {
        buildIndexesLocked(builds);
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
    const Build build{indexInfoFor(want, file, cdx), file, cdx};
    bool took = !exclusive_ && !locks_.fileLocked();
    if (took) locks_.lockFile(true);
    try {
        // Another process may have built it while we waited for the lock.
        if (exists()) {
            if (took) locks_.unlockAll();
            took = false;
            return ensureIndex(want);
        }
        buildIndexesLocked({build});
    } catch (...) {
        if (took) locks_.unlockAll();
        throw;
    }
    if (took) locks_.unlockAll();
    return true;
}

void Table::reindex() {
    if (readOnly_) throw XbaseError(path_.string() + ": table is open read-only");
    // Index files are replaced, not rewritten: a process holding the old file would go on
    // changing it unseen. Only an exclusive open rules that out.
    if (!exclusive_) throw XbaseError(path_.string() + ": reindex needs the table opened exclusive");
    flush();
    if (orders_.empty()) return;
    // The keys of every order from one pass over the records.
    std::vector<IndexInfo> infos;
    infos.reserve(orders_.size());
    std::vector<KeyScan> scans(orders_.size());
    for (size_t i = 0; i < orders_.size(); ++i) {
        const Slot& s = *orders_[i];
        const IndexOrder& enc = *s.order;
        infos.push_back(enc.info());
        scans[i].info = &infos.back();
        scans[i].encode = [&enc](const xq::Value& v) { return enc.encodeKey(v); };
        if (s.cdx || lowerExt(s.file) == ".ntx") scans[i].indexFile = s.file;
        // A compound file keeps every tag in ascending key order (a descending tag is read backwards).
        if (!s.cdx && lowerExt(s.file) == ".ntx") scans[i].descending = infos.back().descending;
    }
    std::vector<KeyBatch> keys = scanKeys(scans);

    // Each NTX file is sorted and written on its own, side by side; so are the tags of the compound
    // files sorted, whose files are then written one after the other.
    std::vector<std::unique_ptr<IndexOrder>> made(orders_.size());
    const IndexOpenOptions options = indexOptions();
    std::exception_ptr failed;
    try {
        sideBySide(orders_.size(), [&](size_t i) {
            const Slot& s = *orders_[i];
            if (!s.cdx && lowerExt(s.file) == ".ntx")
                made[i] = ntx::create(s.file, infos[i], std::move(keys[i]), options);
            else
                keys[i].sortNow();
        });
    } catch (...) {
        // The files written anew are taken up all the same: their old files are gone from their names.
        failed = std::current_exception();
    }
    // The tags of each compound file (by their place among the orders, which the NTX files and the
    // orders of other kinds keep below).
    std::vector<std::pair<fs::path, std::vector<size_t>>> cdxFiles;
    for (size_t i = 0; i < orders_.size(); ++i) {
        const Slot& s = *orders_[i];
        if (!s.cdx) continue;
        auto f = std::find_if(cdxFiles.begin(), cdxFiles.end(), [&](const auto& c) { return c.first == s.file; });
        if (f == cdxFiles.end()) cdxFiles.push_back({s.file, {i}});
        else f->second.push_back(i);
    }
    for (size_t i = 0; i < orders_.size(); ++i) {
        Slot& s = *orders_[i];
        if (made[i]) {
            const fs::path file = s.file;
            s.order.reset();
            holdIndexFile(file);  // the file was written anew under its name
            orders_[i] = makeSlot(std::move(made[i]), file, false);
        } else if (!s.cdx && lowerExt(s.file) != ".ntx") {
            // An order of another kind: empty it through its interface and fill it again.
            IndexOrder& o = *s.order;
            OrderLock lk(o, true);
            std::vector<KeyEntry> old;
            for (bool ok = o.gotoTop(); ok && !o.eof(); ok = o.next())
                old.push_back(KeyEntry{std::string(o.key()), o.recno()});
            for (const auto& e : old) o.remove(e.key, e.recno);
            for (KeyBatch::Sorted k = std::move(keys[i]).sorted(false); k.next();) o.insert(k.key(), k.recno());
            o.flush();
        }
    }
    if (failed) std::rethrow_exception(failed);
    for (const auto& [file, of] : cdxFiles) {
        std::vector<IndexInfo> tags;
        for (size_t k : of) tags.push_back(infos[k]);
        // The whole file afresh: no page of the old trees (damaged or not) is kept or leaked.
        cdx::writeFile(file, tags, [&, &of = of](size_t k) { return std::move(keys[of[k]]); });
        rebuildSlots(file, true, openCdx(file));
    }
    if (current_ > 0 && !eof_) posKey_ = keyFor(*orders_[size_t(current_ - 1)], rec_.data(), recno_);
}

}  // namespace xq::xbase
