#pragma once
// A screen device for tests: keys come from a script, tones and clipboard writes are recorded.
//
// Reading a key when the script is empty never blocks: a read with a time limit returns "no key"
// at once (as if the time had passed; the limit is recorded in waits()), and a read without a limit
// throws ScriptExhausted, so a test that forgets a key fails instead of hanging.
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/textui/backend.h"

namespace xq::tui {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("key script exhausted: the program waits for a key the test did not give") {}
};

// Runs `f` until it ends or waits for a key the script does not hold; true when it waited.
template <typename F>
bool runUntilWaiting(F&& f) {
  try {
    f();
    return false;
  } catch (const ScriptExhausted&) {
    return true;
  }
}

struct ToneEvent {
  double frequency;
  double ticks;
  bool operator==(const ToneEvent&) const = default;
};

class MemoryBackend : public Backend {
 public:
  explicit MemoryBackend(int rows = 43, int cols = 80) : rows_(rows), cols_(cols) {}

  // Queue keys (legacy codes) or typed text (one key per character).
  void feed(int key) { script_.push_back(key); }
  void feed(std::initializer_list<int> keys) { script_.insert(script_.end(), keys); }
  void type(std::string_view utf8);
  size_t keysLeft() const { return script_.size(); }

  const std::vector<ToneEvent>& tones() const { return tones_; }
  const std::vector<std::string>& clipboardWrites() const { return clipboard_; }
  // The time limits (ms) of the reads that found the script empty; -1 never occurs (it throws).
  const std::vector<int>& waits() const { return waits_; }
  int presents() const { return presents_; }
  CursorShape cursorShape() const { return shape_; }
  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }

  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  void present(const std::vector<Cell>& cells, int cursorRow, int cursorCol, CursorShape shape) override;
  std::optional<int> readKey(int timeoutMs) override;
  // The script stands for keys typed later, not ahead: nothing to discard.
  void discardTypeahead() override {}
  void tone(double frequency, double ticks) override { tones_.push_back({frequency, ticks}); }
  void setClipboard(std::string_view utf8) override { clipboard_.emplace_back(utf8); }

 private:
  int rows_, cols_;
  std::deque<int> script_;
  std::vector<ToneEvent> tones_;
  std::vector<std::string> clipboard_;
  std::vector<int> waits_;
  int presents_ = 0;
  CursorShape shape_ = CursorShape::Normal;
  int cursorRow_ = 0, cursorCol_ = 0;
};

}  // namespace xq::tui
