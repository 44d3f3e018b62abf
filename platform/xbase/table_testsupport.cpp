/*
 * Gives the table tests scratch directories, fixture copies, a harness that kills a child process
 * at one step after another, and an index order held in memory. MemOrder keeps its entries in a
 * vector sorted by before(), which load() and insert() maintain and seek() relies on. Its cursor
 * is a position with eof and bof marks; a successful insert or remove sets eof, so the position
 * must be found again. Cursor moves and single-entry changes need a lock held, while load() and
 * recnos() do not.
 */
#include "platform/xbase/table_testsupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/xbase/osfile.h"

namespace xq::xbase::testing {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    // Process id and counter keep test processes and several directories of one test apart;
    // remove_all() then clears what an earlier process with the same id left behind.
    path_ = fs::temp_directory_path() /
            ("xq_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form does not throw on a file system error; an exception leaving a destructor
    // would end the test program.
    fs::remove_all(path_, ec);
}

// Each round runs the work from its beginning, so prepare() has to restore the starting state. The
// result is the number of rounds that ended in a kill: killed at n = 1 to 5 and completed at n = 6
// gives 5.
uint64_t killAtEachStep(const std::function<void(uint64_t n)>& prepare, const std::function<void()>& work,
                        const std::function<void(uint64_t n)>& afterKill, uint64_t limit) {
    for (uint64_t n = 1; n <= limit; ++n) {
        prepare(n);
        // A fatal assertion inside a callback only returns from that callback, so the loop has to
        // ask for it.
        if (::testing::Test::HasFatalFailure()) return n - 1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            int rc = 0;
            // No exception may leave the child's branch, or the child would go on running the
            // parent's tests as a second copy.
            try {
                stopAtStep(n);
                work();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "the work failed at step %llu: %s\n", static_cast<unsigned long long>(n), e.what());
                rc = 2;
            } catch (...) {
                rc = 2;
            }
            // _exit() flushes no stdio buffers and runs no destructors, so the message is flushed
            // by hand and the parent's TempDir stays on disk for afterKill().
            std::fflush(stderr);
            ::_exit(rc);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return n - 1;
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            ADD_FAILURE() << "the child stopped at step " << n << " ended with status " << status;
            return n - 1;
        }
        // Runs in the parent, which sees only what the child left in files; the child's changes in
        // memory died with it.
        afterKill(n);
        if (::testing::Test::HasFatalFailure()) return n;
    }
    ADD_FAILURE() << "the work did not complete within " << limit << " steps";
    return limit;
}

const fs::path& fixtureDir() {
    static const fs::path dir = fs::path(XQ_FIXTURES_DIR) / "xbase";
    return dir;
}

fs::path copyFixture(const TempDir& d, const std::string& name) {
    fs::path to = d / name;
    fs::copy_file(fixtureDir() / name, to, fs::copy_options::overwrite_existing);
    // The copy can take over a read-only mode from the fixture, and tests write to it.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    return to;
}

namespace {

// The text of `name=` up to the next " <next>=" (or the end of the line); empty when absent.
std::string attribute(const std::string& line, const std::string& name, const std::string& next) {
    // The leading blank keeps a name from matching the tail of a longer one. Values may contain
    // blanks, so only the next attribute ends them: " key=a + b for=" yields "a + b".
    size_t a = line.find(" " + name + "=");
    if (a == std::string::npos) return {};
    a += name.size() + 2;
    size_t b = next.empty() ? std::string::npos : line.find(" " + next + "=", a);
    std::string v = line.substr(a, b == std::string::npos ? std::string::npos : b - a);
    while (!v.empty() && (v.back() == '\r' || v.back() == '\n')) v.pop_back();
    return v;
}

}  // namespace

std::map<std::string, std::vector<ManifestOrder>> readManifest() {
    std::ifstream in(fixtureDir() / "manifest.txt");
    if (!in) throw std::runtime_error("cannot read " + (fixtureDir() / "manifest.txt").string());
    std::map<std::string, std::vector<ManifestOrder>> tables;
    // Points into a map node, which stays valid while further tables are added.
    std::vector<ManifestOrder>* table = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("TABLE ", 0) == 0) {
            table = &tables[line.substr(6, line.find_first_of(" \r", 6) - 6)];
        } else if (line.rfind("ORDER ", 0) == 0 && table) {
            ManifestOrder o;
            o.name = line.substr(6, line.find_first_of(" \r", 6) - 6);
            o.key = attribute(line, "key", "for");
            o.forExpr = attribute(line, "for", "unique");
            o.unique = attribute(line, "unique", "descend") == "T";
            o.descending = attribute(line, "descend", "keycount") == "T";
            std::string count = attribute(line, "keycount", "");
            o.keyCount = count.empty() ? 0 : std::stoull(count);
            table->push_back(std::move(o));
        } else if (table && !table->empty()) {
            // Other lines continue the record list of the latest order: "3,1,2" appends 3, 1 and
            // 2. Reading stops at the first thing that is no number.
            for (char& c : line)
                if (c == ',') c = ' ';
            std::istringstream nums(line);
            for (uint32_t n; nums >> n;) table->back().recnos.push_back(n);
        }
    }
    return tables;
}

std::vector<ManifestOrder> manifestOrders(const std::string& table) {
    auto all = readManifest();
    auto it = all.find(table);
    return it == all.end() ? std::vector<ManifestOrder>{} : it->second;
}

MemOrder::MemOrder(IndexInfo info, fs::path file) : info_(std::move(info)), file_(std::move(file)) {}

// Keys compare as bytes, so numbers and dates get fixed-width, zero-padded digits. With the
// offset, -3 becomes "000999999999997.0000" and sorts before 0, "001000000000000.0000". A key
// length then pads with blanks or cuts.
std::string MemOrder::encodeKey(const Value& v) const {
    std::string k;
    char buf[64];
    switch (v.type()) {
        case Value::Type::Character: k = v.str(); break;
        case Value::Type::Numeric:
            // Offset so that byte order is numeric order for the magnitudes the tests use.
            std::snprintf(buf, sizeof buf, "%020.4f", v.dbl() + 1e12);
            k = buf;
            break;
        case Value::Type::Date:
            std::snprintf(buf, sizeof buf, "%08d", int(v.date().julian()));
            k = buf;
            break;
        case Value::Type::Logical: k = v.logical() ? "T" : "F"; break;
        case Value::Type::Nil: break;
    }
    if (info_.keyLength) k.resize(info_.keyLength, ' ');
    return k;
}

// Text stays unpadded so that a partial key can match: "NAME" padded to 20 bytes would no longer
// be a prefix of "NAME 3".
std::string MemOrder::encodeSeekKey(const Value& v) const {
    if (v.isChar()) return v.str().substr(0, info_.keyLength ? info_.keyLength : v.str().size());
    return encodeKey(v);
}

void MemOrder::requireLock() const {
    if (locks_ <= 0) throw std::logic_error("MemOrder: call outside lockRead/lockWrite");
}

void MemOrder::unlock() {
    requireLock();
    --locks_;
}

// Equal keys go by ascending record number even in a descending order: A/1, A/2, B/3 become B/3,
// A/1, A/2.
bool MemOrder::before(const KeyEntry& a, const KeyEntry& b) const {
    int c = a.key.compare(b.key);
    if (c != 0) return info_.descending ? c > 0 : c < 0;
    return a.recno < b.recno;
}

// Negative means the entry lies ahead of the key in this order's direction; zero means it begins
// with the key.
int MemOrder::comparePrefix(std::string_view entryKey, std::string_view key) const {
    int c = entryKey.substr(0, key.size()).compare(key);
    return info_.descending ? -c : c;
}

void MemOrder::load(std::vector<KeyEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(), [&](const KeyEntry& a, const KeyEntry& b) { return before(a, b); });
    entries_.clear();
    for (auto& e : entries) {
        // Sorting has put equal keys side by side with the lowest record number first, so that
        // record stays. Keys F, F, T of records 1, 2, 3 leave 1 and 3.
        if (info_.unique && !entries_.empty() && entries_.back().key == e.key) continue;
        entries_.push_back(std::move(e));
    }
    eof_ = true;
}

std::vector<uint32_t> MemOrder::recnos() const {
    std::vector<uint32_t> r;
    for (const auto& e : entries_) r.push_back(e.recno);
    return r;
}

// In a unique order a key already present is refused with false, leaving entries, counter and
// cursor as they were.
bool MemOrder::insert(std::string_view key, uint32_t recno) {
    requireLock();
    KeyEntry e{std::string(key), recno};
    if (info_.unique)
        for (const auto& x : entries_)
            if (x.key == e.key) return false;
    auto it = std::upper_bound(entries_.begin(), entries_.end(), e,
                               [&](const KeyEntry& a, const KeyEntry& b) { return before(a, b); });
    entries_.insert(it, std::move(e));
    ++inserts;
    eof_ = true;  // a change invalidates the cursor; the table re-positions with gotoEntry()
    return true;
}

bool MemOrder::remove(std::string_view key, uint32_t recno) {
    requireLock();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->key == key && it->recno == recno) {
            entries_.erase(it);
            ++removes;
            eof_ = true;
            return true;
        }
    return false;
}

// A miss returns false in two ways: the cursor stands on the next entry in order, or eof is set
// when there is none. With "NAME 3" and "NAME 7", seeking "NAME 6" stops at "NAME 7".
bool MemOrder::seek(std::string_view key, bool last) {
    requireLock();
    bof_ = false;
    size_t i = 0;
    while (i < entries_.size() && comparePrefix(entries_[i].key, key) < 0) ++i;
    if (i == entries_.size()) {
        eof_ = true;
        return false;
    }
    eof_ = false;
    pos_ = i;
    if (comparePrefix(entries_[i].key, key) != 0) return false;
    // Matching entries are contiguous in the sorted vector, so the last one is reached by walking
    // on from the first.
    if (last)
        while (pos_ + 1 < entries_.size() && comparePrefix(entries_[pos_ + 1].key, key) == 0) ++pos_;
    return true;
}

bool MemOrder::gotoTop() {
    requireLock();
    bof_ = false;
    eof_ = entries_.empty();
    pos_ = 0;
    return !eof_;
}

bool MemOrder::gotoBottom() {
    requireLock();
    bof_ = false;
    eof_ = entries_.empty();
    pos_ = entries_.empty() ? 0 : entries_.size() - 1;
    return !eof_;
}

bool MemOrder::next() {
    requireLock();
    if (eof_) return false;
    bof_ = false;
    if (pos_ + 1 >= entries_.size()) {
        eof_ = true;
        return false;
    }
    ++pos_;
    return true;
}

// From eof this does not return to the last entry but sets bof; gotoBottom() is the way there.
bool MemOrder::prev() {
    requireLock();
    if (eof_ || pos_ == 0) {
        bof_ = true;
        eof_ = false;
        pos_ = 0;
        return false;
    }
    --pos_;
    return true;
}

// Key and record number must both match, since keys may repeat. A miss leaves the cursor
// unchanged.
bool MemOrder::gotoEntry(std::string_view key, uint32_t recno) {
    requireLock();
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].key == key && entries_[i].recno == recno) {
            pos_ = i;
            eof_ = bof_ = false;
            return true;
        }
    return false;
}

// Keys are three random characters and five blanks. Twelve letters give 1728 combinations, so a
// larger n is certain to repeat keys; record numbers 1 to n occur once each, shuffled.
std::vector<KeyEntry> scrambledShortKeys(uint32_t seed, uint32_t n) {
    std::mt19937 rng(seed);
    const std::string letters = std::string("AZ az09") + "\x81\x84\x94\x99\xE1";  // CP850 umlauts, sharp s
    std::vector<KeyEntry> e;
    for (uint32_t r = 1; r <= n; ++r) {
        std::string k(3, ' ');
        for (char& c : k) c = letters[rng() % letters.size()];
        e.push_back({k + std::string(5, ' '), r});
    }
    std::shuffle(e.begin(), e.end(), rng);
    return e;
}

}  // namespace xq::xbase::testing
