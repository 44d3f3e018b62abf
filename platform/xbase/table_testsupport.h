#pragma once
// Helpers of the engine's tests: temporary folders, the reference files and their manifest, child
// processes, and an order kept in memory.
//
// MemOrder is a complete IndexOrder over a sorted vector. It is what the table's index maintenance
// is tested against, and it spells out the semantics every file format's order must meet:
//   - entries are ordered by key (descending orders: key descending), then by record number;
//   - insert() into a unique order refuses a key that is present (returns false);
//   - seek(k) lands on the first entry whose key begins with k (last: the last such entry) and
//     returns true; on a miss it lands on the next entry in index order and returns false;
//   - every cursor call and change happens between lockRead()/lockWrite() and unlock().
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/values/children_testsupport.h"
#include "platform/xbase/index.h"

namespace xq::xbase::testing {

class TempDir {
public:
    explicit TempDir(const std::string& tag = "xbase");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The reference files (written by another engine) and a writable copy of one of them in `d`.
const std::filesystem::path& fixtureDir();
std::filesystem::path copyFixture(const TempDir& d, const std::string& name);

// One order of the reference files' manifest (manifest.txt beside them): its ORDER line and the
// record numbers in index order. The big reference files list only their key counts.
struct ManifestOrder {
    std::string name, key, forExpr;
    bool unique = false, descending = false;
    uint64_t keyCount = 0;
    std::vector<uint32_t> recnos;
};
// Every table's orders, in the manifest's order.
std::map<std::string, std::vector<ManifestOrder>> readManifest();
// The orders of one table (empty when the manifest has none).
std::vector<ManifestOrder> manifestOrders(const std::string& table);

// Waits for child processes of a test; each must have ended by itself with status 0.
using testkit::expectChildrenSucceed;

// The crash harness's driver (see stopAtStep() in osfile.h): runs `work` in a forked child that
// is stopped at its 1st file step, then in one stopped at its 2nd, and so on, until a child
// completes `work` (returns; the child exits 0) without being stopped. Before each child
// `prepare(n)` sets the files up (e.g. copies the state to start from), after each stopped child
// `afterKill(n)` checks what the kill left (gtest assertions belong there, never in `work`).
// Returns the number of kills; a test fails when a child throws or ends otherwise, or when
// `work` has not completed after `limit` steps.
uint64_t killAtEachStep(const std::function<void(uint64_t n)>& prepare, const std::function<void()>& work,
                        const std::function<void(uint64_t n)>& afterKill, uint64_t limit = 100000);

class MemOrder : public IndexOrder {
public:
    MemOrder(IndexInfo info, std::filesystem::path file = "mem");

    const IndexInfo& info() const override { return info_; }
    const std::filesystem::path& file() const override { return file_; }
    std::string encodeKey(const Value& v) const override;
    std::string encodeSeekKey(const Value& v) const override;
    void lockRead() override { ++locks_; }
    void lockWrite() override {
        ++locks_;
        ++writeLocks;
    }
    void unlock() override;
    bool insert(std::string_view key, uint32_t recno) override;
    bool remove(std::string_view key, uint32_t recno) override;
    void flush() override { requireLock(); ++flushes; }
    uint64_t keyCount() override { return entries_.size(); }
    bool seek(std::string_view key, bool last = false) override;
    bool gotoTop() override;
    bool gotoBottom() override;
    bool next() override;
    bool prev() override;
    bool gotoEntry(std::string_view key, uint32_t recno) override;
    bool eof() const override { return eof_; }
    bool bof() const override { return bof_; }
    uint32_t recno() const override { return eof_ || bof_ ? 0 : entries_[pos_].recno; }
    std::string_view key() const override { return eof_ || bof_ ? std::string_view() : entries_[pos_].key; }

    // Loads entries as a build would (sorted here; a unique order keeps the lowest record number).
    void load(std::vector<KeyEntry> entries);
    void load(KeyBatch keys) {
        std::vector<KeyEntry> entries;
        for (KeyBatch::Sorted s = std::move(keys).sorted(false); s.next();) entries.push_back({std::string(s.key()), s.recno()});
        load(std::move(entries));
    }
    const std::vector<KeyEntry>& entries() const { return entries_; }
    std::vector<uint32_t> recnos() const;

    int inserts = 0, removes = 0, flushes = 0, writeLocks = 0;

private:
    bool before(const KeyEntry& a, const KeyEntry& b) const;
    int comparePrefix(std::string_view entryKey, std::string_view key) const;
    void requireLock() const;

    IndexInfo info_;
    std::filesystem::path file_;
    std::vector<KeyEntry> entries_;
    size_t pos_ = 0;
    bool eof_ = true, bof_ = false;
    int locks_ = 0;
};

// `n` keys of eight characters (three drawn from ASCII letters, digits, blank and CP850 umlauts,
// then blanks) for the records 1 to n, many equal, in an order scrambled by `seed`: the keys of
// the tests that compare a build through runs on file with one in memory.
std::vector<KeyEntry> scrambledShortKeys(uint32_t seed, uint32_t n);

}  // namespace xq::xbase::testing
