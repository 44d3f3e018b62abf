#pragma once
// A note left in a journal folder before a counter moves on: a document number drawn by a program
// that dies before its booking's journal exists would otherwise vanish without a trace. The note
// names the journal the booking will have and the number; it is written and flushed to disk with
// its folder under the counter's lock, before the counter is written, and held (an fcntl lock on
// its open file) until the booking's journal exists. A note nobody holds belongs to a program that
// died: settleDrawNotes() then either finds the booking (its journal, or the document) or the
// counter never moved, and drops the note, or it writes the gap with its number into the journal
// log.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/netlock.h"
#include "platform/xbase/table.h"

namespace xq::common {

class DrawNote {
public:
    DrawNote() = default;
    DrawNote(const DrawNote&) = delete;
    DrawNote& operator=(const DrawNote&) = delete;
    DrawNote(DrawNote&& o) noexcept;
    DrawNote& operator=(DrawNote&& o) noexcept;
    ~DrawNote();   // lets the note go; the file stays unless removed

    // Writes "<folder>/<journalName>.<pid>.drw" with the counter's name, the number and the title
    // ("Rechnung 003001"), flushed to disk with its folder, and holds it. Throws JournalError.
    static DrawNote write(const std::filesystem::path& folder, std::string_view journalName, std::string_view counter,
                          int64_t number, std::string_view title);
    // The booking's journal exists (or nothing was drawn): the note goes.
    void remove();
    explicit operator bool() const { return fd_ >= 0; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// Advances the counter `field` of the configuration record, whose numbers end at `last`, as
// advanceCounter() does, with the note of the number written under the counter's lock before the
// counter is: `journalName(number)` names the booking's journal, `title(number)` the document.
// nullopt: the user gave up the lock (nothing noted, nothing drawn). Throws CounterExhausted at
// `last`, JournalError when the note cannot be written (nothing drawn).
struct NotedNumber {
    int64_t number = 0;
    DrawNote note;
};
std::optional<NotedNumber> drawNoted(xbase::Table& cnf, std::string_view field, int64_t last,
                                     const std::filesystem::path& folder,
                                     const std::function<std::string(int64_t)>& journalName,
                                     const std::function<std::string(int64_t)>& title, LockUi& ui = lockUi());

// What a note left behind says.
struct DrawnNumber {
    std::string journalName;
    std::string counter;
    int64_t number = 0;
    std::string title;
};

// The start-up check of a journal folder, before its journals are recovered: every note nobody
// holds is dropped when its booking's journal exists, `booked` says the document exists, or the
// configuration record's counter (`cnf`) stands below the number; otherwise its number is written
// into the journal log as a gap. A note whose journal name another living program's note has is
// left for later. Returns the gaps written.
std::vector<DrawnNumber> settleDrawNotes(const std::filesystem::path& folder, xbase::Table& cnf,
                                         const std::function<bool(const DrawnNumber&)>& booked);

}  // namespace xq::common
