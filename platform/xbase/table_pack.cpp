// Tables: pack and zap, and finishing a pack that was cut short.
//
// A pack writes the kept records to `<table>.pack` and their texts to `<memo>.pack`, makes both
// durable, and then puts them in place in steps that a kill or power cut may part at any point:
//   1. the old memo file is renamed to `<memo>.prepack`,
//   2. `<memo>.pack` is renamed to the memo's name,
//   3. `<table>.pack` is renamed to the table's name,
//   4. `<memo>.prepack` is removed,
// with the folder synced after each step. Between 1 and 3 the table under its name is the old one,
// and so is the memo under `<memo>.prepack`; from 3 on both new files have their names. Whoever
// opens the table next (a pack first opens its table too) settles what a cut left:
//   - `<memo>.prepack` and `<table>.pack` both there: the new table never took its place, so the
//     old memo goes back under its name and the new files are removed (the pack is undone);
//   - `<memo>.prepack` without `<table>.pack`: both new files are in place, the old memo is
//     removed (the pack is finished);
//   - no `<memo>.prepack`: nothing was swapped; `<table>.pack` and `<memo>.pack` are what a cut
//     pack was still writing and are removed.
// So the old table is never read with the new memo, nor the new table with the old one. Each
// settling step is itself one rename or removal, and two processes settling at once do the same
// steps (a step the other did first finds its file gone). A table without a memo file is put in
// place by its one rename.
#include "platform/xbase/table_parts.h"

namespace xq::xbase {

namespace fs = std::filesystem;
using namespace table_detail;

namespace {

constexpr const char* kNewSuffix = ".pack";
constexpr const char* kOldMemoSuffix = ".prepack";

fs::path withSuffix(const fs::path& p, const char* suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// `name` beside `table` without regard to case; empty when there is none.
fs::path besideNoCase(const fs::path& table, const std::string& name) {
    fs::path p = findFileNoCase(table.parent_path(), name);
    return present(p) ? p : fs::path();
}

// `p` with `suffix` when that file exists; empty when not.
fs::path existingWith(const fs::path& p, const char* suffix) {
    fs::path q = withSuffix(p, suffix);
    return present(q) ? q : fs::path();
}

}  // namespace

void Table::settleCutPack(const fs::path& table, MemoKind memoKind, bool readOnly) {
    // The pack names its files after the table's and memo's names as it found them. An open
    // looks for those names as they stand (no folder scan), unless the memo has gone from its name.
    const fs::path newTable = existingWith(table, kNewSuffix);
    fs::path oldMemo;
    fs::path newMemo;
    if (memoKind != MemoKind::None) {
        const fs::path memo = MemoFile::pathFor(table, memoKind);
        if (present(memo)) {
            oldMemo = existingWith(memo, kOldMemoSuffix);
            newMemo = existingWith(memo, kNewSuffix);
        } else {
            oldMemo = besideNoCase(table, memo.filename().string() + kOldMemoSuffix);
            newMemo = besideNoCase(table, memo.filename().string() + kNewSuffix);
        }
    }
    if (newTable.empty() && oldMemo.empty() && newMemo.empty()) return;
    try {
        if (!oldMemo.empty()) {
            const std::string name = oldMemo.filename().string();
            // The memo's own name as the pack found it (the name found without case may differ).
            const fs::path memoName = oldMemo.parent_path() / name.substr(0, name.size() - std::strlen(kOldMemoSuffix));
            if (!newTable.empty()) {
                OsFile::renamePath(oldMemo, memoName);  // undo: the old memo back beside the old table
                OsFile::syncFolder(table.parent_path());
            } else {
                OsFile::removePath(oldMemo);  // finish: the new table and memo are in place
                OsFile::syncFolder(table.parent_path());
                return;
            }
        }
        if (!newMemo.empty()) OsFile::removePath(newMemo);
        if (!newTable.empty()) OsFile::removePath(newTable);
    } catch (const XbaseError& e) {
        // A reader that may not change the folder must not read the old table with the new memo.
        if (!oldMemo.empty())
            throw XbaseError(table.string() + ": a pack was cut short between its steps and could not be settled (" +
                             e.what() + "); open the table for writing where its folder may be changed");
        if (!readOnly) throw;
    }
}

void Table::pack() {
    if (readOnly_ || !exclusive_) throw XbaseError(path_.string() + ": pack needs the table opened exclusive");
    flush();
    const uint16_t hl = dbf_.headerLength();
    const uint16_t rl = dbf_.recordLength();
    std::vector<char> header(hl);
    dbf_.file().readExact(0, header.data(), hl);

    const fs::path folder = path_.parent_path();
    const fs::path tmp = withSuffix(path_, kNewSuffix);
    OsFile out = OsFile::create(tmp);
    std::unique_ptr<MemoFile> newMemo;
    fs::path memoTmp;
    if (memo_) {
        memoTmp = withSuffix(memo_->path(), kNewSuffix);
        try {
            MemoFile::create(memoTmp, memo_->kind(), memo_->blockSize());
            newMemo = MemoFile::open(memoTmp, memo_->kind(), true);
        } catch (...) {
            std::error_code ec;
            out.close();
            fs::remove(tmp, ec);
            fs::remove(memoTmp, ec);
            throw;
        }
    }
    try {
        out.writeAt(0, header.data(), hl);
        std::vector<char> buf;
        buf.reserve(size_t(rl) * 1024);
        uint64_t at = hl;
        uint32_t kept = 0;
        uint32_t n = dbf_.recordCount();
        RecordScan scan(dbf_, n);
        for (uint32_t r = 1; r <= n; ++r) {
            const char* rec = scan.record(r);
            if (rec[0] == '*') continue;
            size_t pos = buf.size();
            buf.insert(buf.end(), rec, rec + rl);
            if (newMemo) {
                for (const auto& f : dbf_.fields()) {
                    if (f.type != 'M') continue;
                    const std::string text = memoAt(buf.data() + pos, r, f);
                    uint32_t nb = text.empty() ? 0 : newMemo->write(0, text);
                    encodeMemoRef(nb, f, buf.data() + pos);
                }
            }
            ++kept;
            if (buf.size() >= size_t(rl) * 1024) {
                out.writeAt(at, buf.data(), buf.size());
                at += buf.size();
                buf.clear();
            }
        }
        buf.push_back(0x1A);
        out.writeAt(at, buf.data(), buf.size());
        unsigned char cnt[4] = {uint8_t(kept), uint8_t(kept >> 8), uint8_t(kept >> 16), uint8_t(kept >> 24)};
        out.writeAt(4, cnt, 4);
        out.sync();
        if (newMemo) newMemo->file().sync();
        // The new files carry our exclusive open before they take the table's names.
        out.lock(lockscheme::kOpenMode, 1, LockKind::Exclusive);
        if (!out.tryLockWhole(LockKind::Exclusive) || (newMemo && !newMemo->file().tryLockWhole(LockKind::Exclusive)))
            throw TableInUseError(tmp.string() + ": the packed files are in use by another process");
        // Their names are durable before the old memo leaves its name: a cut from here on finds
        // `<table>.pack` whenever the swap is still to be undone.
        OsFile::syncFolder(folder);
    } catch (...) {
        std::error_code ec;
        out.close();
        fs::remove(tmp, ec);
        if (newMemo) {
            newMemo.reset();
            fs::remove(memoTmp, ec);
        }
        throw;
    }
    if (newMemo) {
        const fs::path mp = memo_->path();
        const fs::path oldMemo = withSuffix(mp, kOldMemoSuffix);
        memo_->file().renameTo(oldMemo);
        OsFile::syncFolder(folder);
        newMemo->file().renameTo(mp);
        OsFile::syncFolder(folder);
        out.renameTo(path_);
        OsFile::syncFolder(folder);
        memo_ = std::move(newMemo);
        OsFile::removePath(oldMemo);
    } else {
        out.renameTo(path_);
    }
    OsFile::syncFolder(folder);
    dbf_ = DbfFile::fromFile(std::move(out));
    dbf_.touchDate();
    locks_.attach(&dbf_.file());
    modified_ = true;
    reindex();
    goTop();
}

void Table::zap() {
    if (readOnly_ || !exclusive_) throw XbaseError(path_.string() + ": zap needs the table opened exclusive");
    flush();
    dbf_.writeCount(0);
    dbf_.writeEof(0);
    if (memo_) {
        fs::path mp = memo_->path();
        MemoKind k = memo_->kind();
        uint32_t bs = memo_->blockSize();
        memo_.reset();
        MemoFile::create(mp, k, bs);
        memo_ = MemoFile::open(mp, k, true);
        takeOpenLock(memo_->file(), "memo file");
    }
    modified_ = true;
    setEof();
    reindex();
    goTop();
}

}  // namespace xq::xbase
