// Flushing the files a booking touched, side by side.
//
// A flush to disk mostly waits: for the file's pages to be written, then for the disk to empty its
// cache. Flushes that wait together are served together (the disk empties its cache once for all
// of them), so the files of a booking are flushed at once, each on a thread of its own, instead of
// one after the other. The threads stay for the life of the process: a thread made for each flush
// costs more than the flush itself (its stack is mapped, and unmapped again when it ends, which
// stops every processor for a moment).
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "common/intentjournal.h"
#include "common/intentjournal_detail.h"

namespace xq::common::journal_detail {

namespace {

class FlushCrew {
public:
    // Runs every job, as many at once as there are threads (the calling thread works too), and
    // returns when all have ended; the first failure is thrown.
    void run(const std::vector<std::function<void()>>& jobs) {
        if (jobs.empty()) return;
        std::lock_guard<std::mutex> one(caller_);   // one batch at a time
        Batch b;
        b.jobs = &jobs;
        b.left = jobs.size();
        b.next = 1;   // the first is the caller's
        {
            std::lock_guard<std::mutex> g(m_);
            while (threads_ + 1 < int(jobs.size()) && threads_ < kMostThreads && spawn()) ++threads_;
            batch_ = &b;
        }
        wake_.notify_all();
        work(b, 0);
        std::unique_lock<std::mutex> g(m_);
        finished_.wait(g, [&] { return b.left == 0; });
        batch_ = nullptr;
        g.unlock();
        if (b.failed) std::rethrow_exception(b.failed);
    }

private:
    // More than a booking has files brings nothing; a booking with more shares them out.
    static constexpr int kMostThreads = 48;
    // The threads only call the system to flush a file: a small stack does.
    static constexpr size_t kStack = 256 * 1024;

    struct Batch {
        const std::vector<std::function<void()>>* jobs = nullptr;
        size_t next = 0;
        size_t left = 0;
        std::exception_ptr failed;
    };

    // Runs job `i` of the batch, then the next one not taken yet, until none is left. The batch is
    // the caller's and ends with its last job: it is never touched after that.
    void work(Batch& b, size_t i) {
        for (;;) {
            std::exception_ptr failed;
            try {
                (*b.jobs)[i]();
            } catch (...) {
                failed = std::current_exception();
            }
            std::lock_guard<std::mutex> g(m_);
            if (failed && !b.failed) b.failed = failed;
            if (--b.left == 0) {
                finished_.notify_all();
                return;
            }
            if (b.next >= b.jobs->size()) return;
            i = b.next++;
        }
    }

    void loop() {
        for (;;) {
            std::unique_lock<std::mutex> g(m_);
            wake_.wait(g, [&] { return batch_ && batch_->next < batch_->jobs->size(); });
            Batch* b = batch_;
            const size_t i = b->next++;
            g.unlock();
            work(*b, i);
        }
    }

    // A thread that waits for jobs to the end of the process; it takes no signals (they stay the
    // program's main thread's, as without it). False when none can be made (the caller works alone).
    bool spawn() {
        pthread_attr_t attr;
        if (::pthread_attr_init(&attr) != 0) return false;
        ::pthread_attr_setstacksize(&attr, kStack);
        ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        sigset_t all, before;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &before);
        pthread_t t;
        const bool made = ::pthread_create(
                              &t, &attr,
                              [](void* self) -> void* {
                                  static_cast<FlushCrew*>(self)->loop();
                                  return nullptr;
                              },
                              this) == 0;
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        ::pthread_attr_destroy(&attr);
        return made;
    }

    std::mutex caller_;
    std::mutex m_;
    std::condition_variable wake_, finished_;
    Batch* batch_ = nullptr;
    int threads_ = 0;
};

// The crew of this process. A forked child has none of its parent's threads: it gets a crew of
// its own and leaves the parent's alone (its lock may have been held at the fork). Never deleted:
// its threads wait on it until the process ends.
FlushCrew& crew() {
    static FlushCrew* c = nullptr;
    static pid_t owner = 0;
    if (!c || owner != ::getpid()) {
        c = new FlushCrew;
        owner = ::getpid();
    }
    return *c;
}

}  // namespace

void sideBySide(const std::vector<std::function<void()>>& jobs) { crew().run(jobs); }

void flushTogether(const std::vector<xbase::Table*>& tables) {
    std::vector<std::pair<xbase::Table*, std::vector<xbase::OsFile*>>> files;
    std::vector<std::function<void()>> jobs;
    for (xbase::Table* t : tables) {
        t->commit();
        files.emplace_back(t, t->openFiles());
        for (xbase::OsFile* f : files.back().second) jobs.push_back([f] { f->sync(); });
    }
    sideBySide(jobs);
    for (auto& [t, list] : files) tableFlushed(*t, int(list.size()));
}

}  // namespace xq::common::journal_detail
