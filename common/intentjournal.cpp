/*
 * Keeps a journal file that states a whole plan of table steps before they are carried out, so
 * that a later run can pick up work that broke off. create() writes, locks and names the file;
 * arm() or armAll() then note that steps are about to be written, done() or doneAll() that they
 * are finished, and remove() deletes the file. claim() takes over a file left behind, rebuilding
 * the plan and its marks from the text. Each line carries a checksum, and the file lock lasts as
 * long as the descriptor an IntentJournal owns. The table fields themselves are written by the
 * callers, which use the raw-value helpers here to describe them. The test hooks and the sync
 * counter are shared by the whole process.
 */
#include "common/intentjournal.h"
#include "common/intentjournal_detail.h"

#include "common/fields.h"
#include "platform/filelock/filelock.h"
#include "platform/values/codepage.h"
#include "platform/values/date.h"
#include "platform/values/number.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace xq::common {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

// The hook lives inside a function so that it is built at first use, whatever the order in which
// other static objects start up. An empty function means no hook.
std::function<void(int)>& seam() {
    static std::function<void(int)> s;
    return s;
}
void hitSeam(int step) {
    if (seam()) seam()(step);
}
std::function<void(int)>& writeSeam() {
    static std::function<void(int)> s;
    return s;
}
void hitWriteSeam(int step) {
    if (writeSeam()) writeSeam()(step);
}
std::function<void(const std::string&)>& syncSeam() {
    static std::function<void(const std::string&)> s;
    return s;
}
long& syncCount() {
    static long n = 0;
    return n;
}
// The counter grows by the number of files, but the hook is called once per event. Callers report
// a sync after it has been made, so a hook that breaks off here leaves the data already on the
// disk.
void noteSync(const std::string& what, int files = 1) {
    syncCount() += files;
    if (syncSeam()) syncSeam()(what);
}

// ---- line format ----------------------------------------------------------------------------------------

std::string escape(std::string_view s) {
    // Blanks, control characters, '%' and bytes above 0x7E become %XX, so "A B%" is written as
    // "A%20B%25". No token can then contain a tab or line break, the two characters that divide
    // the file, and text in any code page survives byte for byte.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x21 || c > 0x7E || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // An escape needs two digits after the '%': "%41" passes, while "%4" at the end makes the
        // whole token invalid.
        if (i + 2 >= s.size()) return std::nullopt;
        int a = hexDigit(s[i + 1]), b = hexDigit(s[i + 2]);
        if (a < 0 || b < 0) return std::nullopt;
        out += char(a * 16 + b);
        i += 2;
    }
    return out;
}

// The 32-bit FNV-1a hash, enough to notice a torn or damaged line. Changing it makes existing
// journals unreadable, since claim() recomputes it for each line.
uint32_t checksum(std::string_view s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// The sum covers the escaped text with its tabs: {"DONE", "0"} becomes DONE, tab, 0, tab, '#',
// eight hex digits and a line break.
std::string lineOf(const std::vector<std::string>& tokens) {
    std::string body;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i) body += '\t';
        body += escape(tokens[i]);
    }
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08x", checksum(body));
    return body + "\t#" + sum + "\n";
}

// The tokens of a line, or nullopt when its checksum does not match.
std::optional<std::vector<std::string>> parseLine(std::string_view line) {
    // The search runs from the end because '#' is not escaped: a token that starts with '#' also
    // puts a tab and '#' into the body, and only the last such pair introduces the checksum.
    size_t hash = line.rfind("\t#");
    if (hash == std::string_view::npos) return std::nullopt;
    std::string_view body = line.substr(0, hash);
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08x", checksum(body));
    if (line.substr(hash + 2) != sum) return std::nullopt;
    std::vector<std::string> tokens;
    size_t start = 0;
    // Empty tokens are kept, also at the end of the body. Fields are found by position, so
    // dropping an empty label would shift or shorten the line.
    for (;;) {
        size_t tab = body.find('\t', start);
        auto t = unescape(body.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (!t) return std::nullopt;
        tokens.push_back(*t);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return tokens;
}

const char* kindName(StepKind k) {
    switch (k) {
    case StepKind::Append: return "APPEND";
    case StepKind::Update: return "UPDATE";
    case StepKind::Delete: return "DELETE";
    case StepKind::Action: return "ACTION";
    }
    return "ACTION";
}

std::optional<StepKind> kindOf(std::string_view s) {
    if (s == "APPEND") return StepKind::Append;
    if (s == "UPDATE") return StepKind::Update;
    if (s == "DELETE") return StepKind::Delete;
    if (s == "ACTION") return StepKind::Action;
    return std::nullopt;
}

// 17 significant digits bring a double back exactly when it is read, so a delta is the same after
// a restart.
std::string numText(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// The order matters to claim(): a STEP line comes before the lines that refer to its number, and
// numbers run from 0 without gaps. PLAN comes last with the number of steps; without it the plan
// counts as incomplete.
std::vector<std::vector<std::string>> planLines(const JournalPlan& plan) {
    std::vector<std::vector<std::string>> out;
    out.push_back({"XQJ", "1", plan.title});
    for (size_t i = 0; i < plan.steps.size(); ++i) {
        const JournalStep& s = plan.steps[i];
        std::string id = std::to_string(i);
        out.push_back({"STEP", id, kindName(s.kind), s.table, std::to_string(s.recno), s.action, s.label});
        for (const auto& k : s.key) out.push_back({"K", id, k.field, k.raw});
        for (const auto& f : s.image) out.push_back({"I", id, f.field, f.raw});
        for (const auto& c : s.changes)
            out.push_back({"C", id, c.field, c.numeric ? "N" : "S", c.numeric ? numText(c.delta) : c.after});
        for (const auto& d : s.derived)
            out.push_back({"D", id, d.field, std::to_string(d.step), d.sourceField, d.after ? "A" : "B"});
        for (const auto& z : s.zeroFields) out.push_back({"Z", id, z});
        for (const auto& e : s.expect) out.push_back({"E", id, e.field, e.raw});
    }
    out.push_back({"PLAN", std::to_string(plan.steps.size())});
    return out;
}

// A write may take only part of the bytes or be interrupted by a signal, so the loop goes on from
// the offset reached until everything is handed over. This alone does not force anything to the
// disk.
void writeAll(int fd, const std::string& bytes, const fs::path& path) {
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw JournalError(path.string() + ": " + std::strerror(errno));
        }
        off += size_t(n);
    }
}

// Syncing a file does not secure its name; creating, linking or removing an entry needs a sync of
// the folder. A folder that cannot be opened is passed over and not counted.
void syncFolder(const fs::path& folder) {
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    ::fsync(dfd);
    ::close(dfd);
    noteSync("folder");
}

// The whole file, however long it grows (length 0), held by this open file description.
bool lockWhole(int fd) { return filelock::tryLockRange(fd, 0, 0, filelock::Mode::Exclusive); }

bool isNumericField(const Table& t, int f) {
    char type = t.fieldDef(f).type;
    return type == 'N' || type == 'F';
}

// Blanks in front are skipped by strtod, and a field without a number, such as one full of blanks,
// reads as 0.
double rawNumber(std::string_view raw) {
    std::string s(raw);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    return end == s.c_str() ? 0.0 : v;
}

// The armed value of an append that holds the table's record count when the step was armed: its
// record, once appended, comes after it. Not a field name (those are letters, digits and '_').
constexpr std::string_view kCountMark = "@count";

}  // namespace

// Passing an empty function to one of these setters switches its hook off again.
void setJournalSeam(std::function<void(int)> s) { seam() = std::move(s); }
void setJournalWriteSeam(std::function<void(int)> s) { writeSeam() = std::move(s); }
void setJournalSyncSeam(std::function<void(const std::string&)> s) { syncSeam() = std::move(s); }
long journalSyncCount() { return syncCount(); }
void atJournalSeam(int point) { hitSeam(point); }
// The table is synced while the arguments are worked out, so the hook runs afterwards; the value
// returned by syncToDisk() is what the counter grows by.
void flushToDisk(Table& t) { noteSync(t.path().string(), t.syncToDisk()); }
void flushFolder(const fs::path& folder) { syncFolder(folder); }
void noteFlush(const std::string& what) { noteSync(what); }

namespace journal_detail {
std::string numberText(double v) { return numText(v); }
double numberOf(std::string_view raw) { return rawNumber(raw); }
bool numericField(const Table& t, int f) { return isNumericField(t, f); }
std::string_view countMark() { return kCountMark; }
void writeSeamAt(int step) { hitWriteSeam(step); }
void seamAt(int step) { hitSeam(step); }
// For callers that have synced the table themselves: this only counts and reports, it does not
// sync.
void tableFlushed(const Table& t, int files) { noteSync(t.path().string(), files); }
}  // namespace journal_detail

// Trailing blanks and zero bytes do not count, so "AB  " equals "AB" and a blank field equals an
// empty one. Leading blanks do count: "  5" and "5" differ.
bool sameRaw(std::string_view a, std::string_view b) {
    while (!a.empty() && (a.back() == ' ' || a.back() == '\0')) a.remove_suffix(1);
    while (!b.empty() && (b.back() == ' ' || b.back() == '\0')) b.remove_suffix(1);
    return a == b;
}

FieldRaw rawOf(const Table& t, std::string_view field) {
    return {std::string(field), std::string(t.raw(t.field(field)))};
}

// Builds the bytes a field would hold, without touching the record. A value of the wrong type does
// not fail but becomes the field's neutral content: 0 for numbers, eight blanks for a date, "F"
// for a logical and blanks for text.
FieldRaw rawValue(const Table& t, std::string_view field, const xq::Value& v) {
    const int f = t.field(field);
    const xbase::FieldDef& def = t.fieldDef(f);
    std::string raw;
    switch (def.type) {
    case 'N':
    case 'F': {
        // Str() gives asterisks for a number that does not fit: the plan is refused here, before
        // anything is written, as the table refuses such a number.
        const double n = v.isNum() ? v.dbl() : 0.0;
        t.requireFits(f, n);
        raw = xq::str(n, def.length, def.decimals);
        if (raw.find('*') != std::string::npos) t.refuseNumber(f, n);
        break;
    }
    case 'D': raw = v.isDate() ? xq::dtos(v.date()) : std::string(8, ' '); break;
    case 'L': raw = v.isLogical() && v.logical() ? "T" : "F"; break;
    default:
        // Text is converted to the table's code page first and then padded or cut, because the
        // field length counts bytes of the table and not of UTF-8.
        raw = xq::fromUtf8(v.isChar() ? v.str() : std::string(), t.codePage());
        raw.resize(def.length, ' ');
    }
    return {std::string(field), raw};
}

std::vector<FieldRaw> recordImage(const Table& t) {
    std::vector<FieldRaw> out;
    for (int f = 0; f < t.fieldCount(); ++f) {
        // A memo field holds only a reference to text kept elsewhere, so its bytes in the record
        // would not describe the content.
        if (t.fieldDef(f).type == 'M') continue;
        out.push_back({t.fieldDef(f).name, std::string(t.raw(f))});
    }
    return out;
}

// ---- the journal file -----------------------------------------------------------------------------------

IntentJournal::IntentJournal(IntentJournal&& o) noexcept
    : path_(std::move(o.path_)), fd_(o.fd_), plan_(std::move(o.plan_)), marks_(std::move(o.marks_)) {
    // The descriptor has one owner. If the source kept it, its destructor would close the file and
    // drop the lock under the new owner.
    o.fd_ = -1;
}

IntentJournal& IntentJournal::operator=(IntentJournal&& o) noexcept {
    if (this != &o) {
        // The journal held so far is closed first, which gives up its lock but leaves its file in
        // the folder. The check above keeps a self-move from closing its own descriptor.
        release();
        path_ = std::move(o.path_);
        fd_ = o.fd_;
        plan_ = std::move(o.plan_);
        marks_ = std::move(o.marks_);
        o.fd_ = -1;
    }
    return *this;
}

IntentJournal::~IntentJournal() { release(); }

// Closing the descriptor is what frees the lock. Afterwards the object can no longer append:
// appendLines() throws for a negative descriptor.
void IntentJournal::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// The plan is written under a temporary name and gets its real one only once it is complete. The
// returned object holds the file open and locked. Failures are thrown as JournalError, and the
// temporary file is removed on the way out.
IntentJournal IntentJournal::create(const fs::path& folder, std::string_view name, const JournalPlan& plan) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::path final = folder / (std::string(name) + ".jrn");
    // This check gives a clear message early; the rule itself is kept by link() below, which fails
    // if the name has been taken in the meantime.
    if (fs::exists(final)) throw JournalError(final.string() + ": a journal of this name exists");
    // The leading dot keeps journalFiles() from listing the unfinished file as a journal, and the
    // process number keeps two processes from sharing one.
    fs::path temp = folder / ("." + std::string(name) + ".jrn." + std::to_string(::getpid()));
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd < 0) throw JournalError(temp.string() + ": " + std::strerror(errno));
    IntentJournal j;
    j.fd_ = fd;
    j.path_ = final;
    j.plan_ = plan;
    j.marks_.assign(plan.steps.size(), StepMarks{});
    try {
        // The lock shows journalFiles() that the writer is alive; without it, another process
        // would take the file for a leftover and delete it. It stays valid after link(), since
        // both names lead to the same open file.
        if (!lockWhole(fd)) throw JournalError(temp.string() + ": cannot be locked");
        std::string bytes;
        for (const auto& l : planLines(plan)) bytes += lineOf(l);
        writeAll(fd, bytes, temp);
        // The plan on the disk before it gets its name: after a power cut a journal under its name
        // is a whole plan, never a torn one.
        if (::fsync(fd) != 0) throw JournalError(temp.string() + ": " + std::strerror(errno));
        noteSync("journal");
        // The name appears only for a complete plan, and never over another journal.
        if (::link(temp.c_str(), final.c_str()) != 0)
            throw JournalError(final.string() + ": " + std::strerror(errno));
        ::unlink(temp.c_str());
        // The name on the disk before any table of the booking is written: a power cut never
        // leaves a table write whose journal the next start cannot find.
        syncFolder(folder);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    // -1 stands for the moment after the plan is secured and before any step, as step numbers
    // start at 0.
    hitSeam(-1);
    return j;
}

// Gives nullopt when another holder has the lock or the file is already gone, so the caller can
// simply go on to the next one. A file that cannot be opened, read or understood throws instead.
std::optional<IntentJournal> IntentJournal::claim(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw JournalError(file.string() + ": " + std::strerror(errno));
    if (!lockWhole(fd)) {
        ::close(fd);
        return std::nullopt;
    }
    // From here on j owns the descriptor, so each later return or throw closes it and frees the
    // lock.
    IntentJournal j;
    j.fd_ = fd;
    j.path_ = file;
    // Someone may have finished and removed it between the listing and the lock.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0) return std::nullopt;
    std::string bytes;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw JournalError(file.string() + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        bytes.append(buf, size_t(n));
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(bytes.substr(start));   // torn last line: its checksum fails below
            break;
        }
        lines.push_back(bytes.substr(start, nl - start));
        start = nl + 1;
    }
    auto bad = [&](const std::string& why) { return JournalError(file.string() + ": " + why); };
    bool planEnded = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto t = parseLine(lines[i]);
        // Damage is accepted only in the last line and only after PLAN. If the write of "DONE 0"
        // was torn, step 0 simply stays armed and not done; a damaged line anywhere else makes the
        // journal unusable.
        if (!t || t->empty()) {
            if (i + 1 == lines.size() && planEnded) break;   // a marker torn by the crash
            throw bad("damaged line " + std::to_string(i + 1));
        }
        const auto& v = *t;
        // A line may refer only to a step already read. Text that is not a number makes stoul
        // throw, which the handlers below turn into a JournalError.
        auto stepAt = [&](const std::string& s) -> int {
            size_t n = size_t(std::stoul(s));
            if (n >= j.plan_.steps.size()) throw bad("step " + s + " out of range");
            return int(n);
        };
        try {
            if (v[0] == "XQJ") {
                if (v.size() < 3 || v[1] != "1") throw bad("unknown version");
                j.plan_.title = v[2];
            } else if (v[0] == "STEP" && v.size() >= 7 && !planEnded) {
                auto k = kindOf(v[2]);
                // The number must equal the count of steps so far: after steps 0 and 1 only 2 is
                // accepted, so a missing or doubled line is noticed.
                if (!k || size_t(std::stoul(v[1])) != j.plan_.steps.size()) throw bad("bad step line");
                JournalStep s;
                s.kind = *k;
                s.table = v[3];
                s.recno = uint32_t(std::stoul(v[4]));
                s.action = v[5];
                s.label = v[6];
                j.plan_.steps.push_back(std::move(s));
            } else if (v[0] == "K" && v.size() >= 4 && !planEnded) {
                j.plan_.steps[size_t(stepAt(v[1]))].key.push_back({v[2], v[3]});
            } else if (v[0] == "I" && v.size() >= 4 && !planEnded) {
                j.plan_.steps[size_t(stepAt(v[1]))].image.push_back({v[2], v[3]});
            } else if (v[0] == "C" && v.size() >= 5 && !planEnded) {
                FieldChange c;
                c.field = v[2];
                c.numeric = v[3] == "N";
                if (c.numeric)
                    c.delta = std::stod(v[4]);
                else
                    c.after = v[4];
                j.plan_.steps[size_t(stepAt(v[1]))].changes.push_back(std::move(c));
            } else if (v[0] == "D" && v.size() >= 6 && !planEnded) {
                j.plan_.steps[size_t(stepAt(v[1]))].derived.push_back({v[2], std::stoi(v[3]), v[4], v[5] == "A"});
            } else if (v[0] == "E" && v.size() >= 4 && !planEnded) {
                j.plan_.steps[size_t(stepAt(v[1]))].expect.push_back({v[2], v[3]});
            } else if (v[0] == "Z" && v.size() >= 3 && !planEnded) {
                j.plan_.steps[size_t(stepAt(v[1]))].zeroFields.push_back(v[2]);
            } else if (v[0] == "PLAN" && v.size() >= 2) {
                // The marks are sized here, once the number of steps is final. Marker lines are
                // accepted only after this point, and further plan lines are refused.
                if (size_t(std::stoul(v[1])) != j.plan_.steps.size()) throw bad("plan incomplete");
                planEnded = true;
                j.marks_.assign(j.plan_.steps.size(), StepMarks{});
            } else if (v[0] == "ARM" && planEnded && v.size() >= 2) {
                StepMarks& m = j.marks_[size_t(stepAt(v[1]))];
                m.armed = true;
                // A step armed again keeps only the values of its latest ARM line.
                m.armedValues.clear();
                // Field names and values follow in pairs from the third token on: ARM, 0, NAME, X
                // gives one value for step 0.
                for (size_t f = 2; f + 1 < v.size(); f += 2) m.armedValues.push_back({v[f], v[f + 1]});
            } else if (v[0] == "DONE" && planEnded && v.size() >= 2) {
                // One DONE line may name several steps, as doneAll() writes them.
                for (size_t k = 1; k < v.size(); ++k) j.marks_[size_t(stepAt(v[k]))].done = true;
            } else {
                throw bad("unexpected line " + std::to_string(i + 1));
            }
        } catch (const std::invalid_argument&) {
            throw bad("bad number in line " + std::to_string(i + 1));
        } catch (const std::out_of_range&) {
            throw bad("bad number in line " + std::to_string(i + 1));
        }
    }
    if (!planEnded) throw bad("plan incomplete");
    // Markers go after the last complete line.
    ::lseek(fd, 0, SEEK_END);
    // The torn rest is cut off so that the next marker starts on a line of its own; glued to the
    // fragment, it would fail its checksum. A file ending in a line break and "DON" is cut right
    // after that break.
    if (!bytes.empty() && bytes.back() != '\n') {
        size_t keep = bytes.rfind('\n') + 1;
        if (::ftruncate(fd, off_t(keep)) != 0) throw bad(std::strerror(errno));
        ::lseek(fd, off_t(keep), SEEK_SET);
    }
    return j;
}

// A plan without steps counts as done.
bool IntentJournal::allDone() const {
    for (const auto& m : marks_)
        if (!m.done) return false;
    return true;
}

void IntentJournal::appendLine(const std::vector<std::string>& tokens) { appendLines({tokens}, true); }

// All lines go out together, so a group costs one sync. Without flush they are handed to the
// system but not forced to the disk; the next call with flush secures them too, because fdatasync
// covers the whole file.
void IntentJournal::appendLines(const std::vector<std::vector<std::string>>& lines, bool flush) {
    if (fd_ < 0) throw JournalError(path_.string() + ": not held");
    std::string bytes;
    for (const auto& l : lines) bytes += lineOf(l);
    writeAll(fd_, bytes, path_);
    if (!flush) return;
    if (::fdatasync(fd_) != 0) throw JournalError(path_.string() + ": " + std::strerror(errno));
    noteSync("journal");
}

namespace {
// Writes the layout claim() reads: the step number, then field and value in turn.
std::vector<std::string> armLine(int step, const std::vector<FieldRaw>& values) {
    std::vector<std::string> t = {"ARM", std::to_string(step)};
    for (const auto& v : values) {
        t.push_back(v.field);
        t.push_back(v.raw);
    }
    return t;
}
}  // namespace

// Call this before the step's table write: when it returns, the marker is on the disk. The mark in
// memory follows only after that, so it never claims more than the file does. The step has to be
// an index into the plan, as claim() refuses any other.
void IntentJournal::arm(int step, const std::vector<FieldRaw>& values) {
    appendLine(armLine(step, values));
    StepMarks& m = marks_.at(size_t(step));
    m.armed = true;
    m.armedValues = values;
}

// Does the same as arm() for a group of steps, with a single sync. The marks are set once all
// lines are secured, and the hook then runs once for the group.
void IntentJournal::armAll(const std::vector<std::pair<int, std::vector<FieldRaw>>>& steps) {
    std::vector<std::vector<std::string>> lines;
    for (const auto& [step, values] : steps) lines.push_back(armLine(step, values));
    appendLines(lines, true);
    for (const auto& [step, values] : steps) {
        StepMarks& m = marks_.at(size_t(step));
        m.armed = true;
        m.armedValues = values;
    }
    hitSeam(kSeamArmed);
}

// With flush false, a power cut may lose the marker, and the step then reads as armed but not
// done. The caller must be able to cope with that state.
void IntentJournal::done(int step, bool flush) {
    appendLines({{"DONE", std::to_string(step)}}, flush);
    marks_.at(size_t(step)).done = true;
    hitSeam(step);
}

void IntentJournal::doneAll(const std::vector<int>& steps) {
    // A DONE line without numbers would be refused by claim() as an unexpected line.
    if (steps.empty()) return;
    std::vector<std::string> t = {"DONE"};
    for (int s : steps) t.push_back(std::to_string(s));
    // All steps share one line and thus one checksum, so a torn write loses the marks of the whole
    // group and never just a part of them.
    appendLines({t}, true);
    for (int s : steps) marks_.at(size_t(s)).done = true;
    // The hooks run in a loop of their own, so even the first one sees the whole group marked.
    for (int s : steps) hitSeam(s);
}

// The name goes before the lock does. Someone who opened the file earlier and gets the lock now
// finds no link left in claim() and turns away. Without flush, the name may be back after a power
// cut. An object without a path is left as it is.
void IntentJournal::remove(bool flush) {
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    if (flush) syncFolder(path_.parent_path());
    release();
}

// Lists the finished journals and clears away unfinished ones as it goes. A folder that does not
// exist gives an empty list.
std::vector<fs::path> journalFiles(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        if (e.path().extension() == ".jrn" && name[0] != '.') {
            out.push_back(e.path());
        } else if (name.size() > 5 && name[0] == '.' && name.find(".jrn.") != std::string::npos) {
            // A plan whose writer died before naming it: nothing was booked from it.
            int fd = ::open(e.path().c_str(), O_RDWR | O_CLOEXEC);
            if (fd >= 0) {
                // Getting the lock shows that the writer is gone. If it died between link() and
                // unlink(), this removes only the second name, and the journal stays under its
                // real one.
                if (lockWhole(fd)) ::unlink(e.path().c_str());
                ::close(fd);
            }
        }
    }
    // A folder is read in no fixed order; sorting makes the order depend on the names alone.
    std::sort(out.begin(), out.end());
    return out;
}

// A log that cannot be opened is passed over without an error, so logging does not stop the work
// it reports on.
void writeJournalLog(const fs::path& folder, std::string_view line) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::path log = folder / "journal.log";
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0664);
    if (fd < 0) return;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    // Time, process number and text go out in one write to a file opened for appending, so that
    // lines of several processes follow one another.
    std::string text = std::string(stamp) + " " + std::to_string(::getpid()) + " " + std::string(line) + "\n";
    ssize_t n = ::write(fd, text.data(), text.size());
    (void)n;
    ::fdatasync(fd);
    ::close(fd);
    noteSync("log");
}


}  // namespace xq::common
