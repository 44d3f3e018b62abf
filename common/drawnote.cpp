/*
 * Leaves a small key=value file on disk before a document number is drawn, and settles at start-up
 * the files whose writers are gone. drawNoted() passes DrawNote::write() to advanceCounter() as a
 * callback and hands the held note to its caller, who calls remove() once the booking's journal
 * exists. settleDrawNotes() tries to lock each file: a refusal marks a running writer, while a
 * success leads through readNote() to the journal, the counter and the caller's `booked`. The lock
 * decides who is alive; the process id only keeps the file names of different writers apart.
 */
#include "common/drawnote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/config.h"
#include "common/intentjournal.h"
#include "platform/filelock/filelock.h"

namespace xq::common {

namespace fs = std::filesystem;

namespace {

// Used for writing and for finding the notes, so both sides must keep to the same suffix.
constexpr std::string_view kSuffix = ".drw";

// In fcntl locking a length of 0 reaches to the end of the file however far it grows, so a lock
// taken on the still empty note also covers the text written afterwards.
bool lockWhole(int fd) { return filelock::tryLockRange(fd, 0, 0, filelock::Mode::Exclusive); }

// "<journal name>.<pid>.drw" -> the journal name.
std::string journalNameOf(const fs::path& note) {
    std::string stem = note.stem().string();   // without ".drw"
    // The last dot is the one before the process id, so a journal name may contain dots itself:
    // "a.b.4711.drw" gives "a.b".
    size_t dot = stem.rfind('.');
    return dot == std::string::npos ? stem : stem.substr(0, dot);
}

std::optional<DrawnNumber> readNote(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    DrawnNumber n;
    n.journalName = journalNameOf(file);
    // Kept apart from the number because 0 is also the field's default and could not show whether
    // a number was read.
    bool haveNumber = false;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        if (k == "counter") n.counter = v;
        else if (k == "title") n.title = v;
        else if (k == "number") {
            try {
                // Text that is no number, or one too large, throws; the note then counts as having
                // no number and is rejected below.
                n.number = std::stoll(v);
                haveNumber = true;
            } catch (const std::exception&) {
            }
        }
    }
    // The counter and the number are needed to judge a note; the title only serves the log and may
    // be missing.
    if (!haveNumber || n.counter.empty()) return std::nullopt;
    return n;
}

}  // namespace

DrawNote::DrawNote(DrawNote&& o) noexcept : path_(std::move(o.path_)), fd_(o.fd_) { o.fd_ = -1; }

DrawNote& DrawNote::operator=(DrawNote&& o) noexcept {
    if (this != &o) {
        // The note held so far is let go, but its file stays on disk.
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(o.path_);
        // The source must give up the descriptor, or both destructors would close it and the
        // second could hit a file opened since under the same number.
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

DrawNote::~DrawNote() {
    if (fd_ >= 0) ::close(fd_);
}

DrawNote DrawNote::write(const fs::path& folder, std::string_view journalName, std::string_view counter,
                         int64_t number, std::string_view title) {
    std::error_code ec;
    // The error is ignored here, since a folder that could not be made shows up as a failed open()
    // below.
    fs::create_directories(folder, ec);
    DrawNote n;
    n.path_ = folder / (std::string(journalName) + "." + std::to_string(::getpid()) + std::string(kSuffix));
    int fd = ::open(n.path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd < 0) throw JournalError(n.path_.string() + ": " + std::strerror(errno));
    n.fd_ = fd;
    auto failed = [&](const char* what) {
        // Saved first, because unlink() may overwrite errno before the message is built.
        int e = errno;
        ::unlink(n.path_.c_str());
        return JournalError(n.path_.string() + ": " + what + ": " + std::strerror(e));
    };
    if (!lockWhole(fd)) throw failed("cannot be locked");
    std::string text = "counter=" + std::string(counter) + "\nnumber=" + std::to_string(number) + "\ntitle=" +
                       std::string(title) + "\n";
    if (::write(fd, text.data(), text.size()) != ssize_t(text.size())) throw failed("cannot be written");
    // The counter may be written as soon as this function returns, so the text and then the folder
    // entry must be on disk by then.
    if (::fsync(fd) != 0) throw failed("cannot be flushed");
    noteFlush("note");
    flushFolder(folder);
    return n;
}

void DrawNote::remove() {
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    // Closed only after the unlink: the other way round, another program could lock the note in
    // between and take its writer for dead.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

std::optional<NotedNumber> drawNoted(xbase::Table& cnf, std::string_view field, int64_t last, const fs::path& folder,
                                     const std::function<std::string(int64_t)>& journalName,
                                     const std::function<std::string(int64_t)>& title, LockUi& ui) {
    NotedNumber out;
    auto n = advanceCounter(
        cnf, field, last,
        [&](int64_t next) { out.note = DrawNote::write(folder, journalName(next), field, next, title(next)); }, ui);
    if (!n) return std::nullopt;
    out.number = *n;
    return out;
}

std::vector<DrawnNumber> settleDrawNotes(const fs::path& folder, xbase::Table& cnf,
                                         const std::function<bool(const DrawnNumber&)>& booked) {
    std::vector<DrawnNumber> gaps;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return gaps;
    std::vector<fs::path> notes;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == kSuffix) notes.push_back(e.path());
    std::sort(notes.begin(), notes.end());
    // The journal names that a living program's note holds: its booking is under way.
    std::vector<std::string> living;
    // Collected first and judged in a second pass, because a running writer's note may sort after
    // a dead one with the same journal name.
    std::vector<std::pair<fs::path, int>> dead;
    for (const auto& p : notes) {
        int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        if (!lockWhole(fd)) {
            living.push_back(journalNameOf(p));
            ::close(fd);
            continue;
        }
        dead.emplace_back(p, fd);
    }
    for (auto& [p, fd] : dead) {
        struct stat st {};
        bool there = ::fstat(fd, &st) == 0 && st.st_nlink > 0;   // not removed meanwhile
        auto note = there ? readNote(p) : std::nullopt;
        if (!there) {
            ::close(fd);
            continue;
        }
        if (!note) {   // torn before it was flushed: the counter was never written after it
            ::unlink(p.c_str());
            ::close(fd);
            continue;
        }
        if (std::find(living.begin(), living.end(), note->journalName) != living.end()) {
            ::close(fd);
            continue;
        }
        bool journal = fs::exists(folder / (note->journalName + ".jrn"), ec);
        bool drawn = false;
        if (!journal) {
            cnf.goTop();
            int f = cnf.fieldIndex(note->counter);
            // A counter at or past the number means it was drawn: for 3001, a counter of 3001 or
            // 3005 counts, while 3000 shows that it never moved.
            drawn = !cnf.eof() && f >= 0 && std::llround(cnf.num(f)) >= note->number;
        }
        if (!journal && drawn && !booked(*note)) {
            // Logged before the note is deleted, so a crash in between can repeat the entry but
            // not lose the gap.
            writeJournalLog(folder, note->journalName + ": " + note->title +
                                        " nicht gebucht (Lücke): Nummer gezogen, Buchung nicht begonnen");
            gaps.push_back(*note);
        }
        ::unlink(p.c_str());
        ::close(fd);
    }
    return gaps;
}

}  // namespace xq::common
