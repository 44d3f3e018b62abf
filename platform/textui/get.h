#pragma once
// Field entry (GET/READ) on a Screen, as the legacy run time's entry system worked.
//
// A Read holds entry fields (Get) at window positions of the selected window; run() shows them all
// and lets the user edit them one after the other:
//  - a field is entered only when its `when` answers true; otherwise it is skipped in the direction
//    the user was going (a field reached with Up is skipped upwards);
//  - it is left with Enter, Down, Tab (next field), Up, Shift+Tab (previous field), PgUp, PgDn,
//    Ctrl+W (end of the read) and Esc (end of the read, the field back at the value it had when
//    it took the focus, also after `valid` refused what was typed), or by typing past its end
//    unless confirm mode is on (with it a key past the end is refused with a tone);
//  - on leaving (not with Esc) a bad date keeps the cursor in the field, a changed buffer is taken
//    into the field's value, and `valid` decides whether the field may be left (false: the cursor
//    stays); then `onLeave` runs (recalculate and show other fields);
//  - Up on the first field and Down on the last stay there; Enter (or typing out) on the last
//    field that can be entered ends the read;
//  - Ins toggles insert mode (shared with the memo editor through EntrySettings); Home, End,
//    Left, Right, Ctrl+Left, Ctrl+Right move; Backspace, Del, Ctrl+Y (to the end), Ctrl+T (word),
//    Ctrl+U (undo) edit.
// Keys bound to a field (`keys`) or to the whole read (ReadOptions::keys) run before the entry
// system sees the key, with the field and the read at hand: they may change values (setValue()),
// redisplay fields, open pick lists, or stuff keys (Screen::keyboard) such as Enter to leave.
//
// Fields without focus are shown in the window's unselected colour (fifth slot), the field being
// edited in the enhanced colour (second slot).
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/textui/picture_edit.h"
#include "platform/textui/screen.h"
#include "platform/values/value.h"

namespace xq::tui {

// The run time's settings that entry depends on; one object lives as long as the program.
struct EntrySettings {
  bool insert = false;        // insert mode (Ins); the memo editor shares it
  bool confirm = true;        // default confirm mode of a read
  bool readExit = false;      // Up on the first / Down on the last field ends the read
  bool bell = false;          // a tone when typing runs past the end of a field
  DateFormat dateFormat;      // the program's date format and epoch
  // Two-digit years of typed dates: a window around today (true) or the fixed epoch of
  // dateFormat. A fixed epoch of 1924 would turn every year typed from "24" on into the 1900s.
  bool rollingYears = true;
};

// How the last field was left.
enum class ExitState { None, Up, Down, Top, Bottom, Enter, Write, Escape };

class Read;
class Get;
using GetHook = std::function<void(Read&, Get&)>;
using GetCheck = std::function<bool(Read&, Get&)>;

class Get {
 public:
  Get() = default;
  Get(int row, int col, Value value, std::string picture = {})
      : row(row), col(col), picture(std::move(picture)), value_(std::move(value)) {}

  std::string name;             // for finding the field again (Read::find)
  int row = 0, col = 0;         // in the usable area of the window the read runs in
  std::string picture;
  GetCheck when;                // may the field be entered? (asked again by firstInvalid())
  GetCheck valid;               // may the field be left? (not asked on Esc)
  GetHook onEnter;              // when the field takes the focus (after `when` let it in)
  GetHook onLeave;              // after the field was left (valid passed)
  // A field filled from a pick list instead of typing: entering it runs `pick`, which puts the
  // choice in with setValue() and returns true, or false when there was nothing to choose. The
  // choice is checked by `valid` like typing; the list opens again while `valid` refuses a choice
  // that differs from the value before. Then the entry goes on in the direction of travel.
  GetCheck pick;
  std::map<int, GetHook> keys;  // keys bound to this field
  std::string colour;           // "unselected,enhanced"; empty: the window's colours
  // A date field with its own format and fixed epoch (a birthday entered as "dd.mm.yyyy"
  // with epoch 1890); otherwise the settings' format and year window.
  std::optional<DateFormat> dateFormat;

  const Value& value() const { return value_; }
  // Sets the value; shown at once when the read is running (also while the field is edited).
  // asTyped: counts as a change by the user (a choice from a pick list), as typing does.
  void setValue(Value v, bool asTyped = false);
  std::string str() const { return value_.isChar() ? value_.str() : std::string(); }
  double num() const { return value_.isNum() ? value_.dbl() : 0.0; }
  Date date() const { return value_.isDate() ? value_.date() : Date(); }
  bool logical() const { return value_.isLogical() && value_.logical(); }

  bool hasFocus() const { return edit_.has_value(); }
  // The edit buffer while the field has focus.
  PictureEdit* editor() { return edit_ ? &*edit_ : nullptr; }
  // The value the field stands for right now: the typed buffer while it is being edited.
  Value current() const { return edit_ ? edit_->value() : value_; }
  bool changed() const { return changed_; }   // the value was changed by typing in this read
  // Absolute screen position and width of the field as last shown.
  int screenRow() const { return screenRow_; }
  int screenCol() const { return screenCol_; }
  int width() const { return width_; }

 private:
  friend class Read;
  Value value_;
  std::optional<PictureEdit> edit_;
  Read* read_ = nullptr;
  bool changed_ = false;
  int screenRow_ = 0, screenCol_ = 0, width_ = 0;
};

struct ReadOptions {
  std::optional<bool> confirm;        // confirm mode of this read; default EntrySettings::confirm
  std::map<int, GetHook> keys;        // keys bound for the whole read
  int start = 0;                      // index of the first field to enter
};

class Read {
 public:
  Read(Screen& screen, EntrySettings& settings) : screen_(screen), settings_(settings) {}
  Read(const Read&) = delete;
  Read& operator=(const Read&) = delete;

  // Fields are added before run(); the references stay valid for the life of the read.
  Get& add(Get get);
  Get& add(int row, int col, Value value, std::string picture = {});
  size_t size() const { return gets_.size(); }
  Get& operator[](size_t i) { return gets_.at(i); }
  Get* find(std::string_view name);

  // Shows every field and runs the entry. True when a field's value was changed by typing.
  bool run(const ReadOptions& options = {});
  // Shows every field with its value (no entry).
  void display();
  // The first field whose value its `valid` refuses, among the fields `when` lets in; -1 when
  // every value passes. Esc leaves a read without checks, so a mask asks this before it saves.
  int firstInvalid();

  // ---- while running (for the callbacks)
  Screen& screen() { return screen_; }
  EntrySettings& settings() { return settings_; }
  Get* active() { return active_ >= 0 ? &gets_[static_cast<size_t>(active_)] : nullptr; }
  int activeIndex() const { return active_; }
  // How the previous field was left (Up: a field reached from below).
  ExitState lastExit() const { return lastExit_; }
  // Shows one field / every field again from its value (after values were changed).
  void show(Get& get);
  void refresh();
  // Ends the field being edited as if the key of `how` had been pressed.
  void leave(ExitState how);

  // ---- after run()
  ExitState exitState() const { return exit_; }
  bool escaped() const { return exit_ == ExitState::Escape; }
  bool updated() const { return updated_; }

 private:
  void showField(Get& g, bool focused);
  void placeCursor(Get& g);
  bool applyKey(Get& g, int key, bool confirm);
  bool postValidate(Get& g);
  void runPick(Get& g);
  DateEntry datesOf(const Get& g) const;
  int settle(int pos, bool skipped, bool& bumpTop, bool& bumpBot);
  Attr colourOf(const Get& g, bool focused) const;

  Screen& screen_;
  EntrySettings& settings_;
  std::deque<Get> gets_;  // references to fields stay valid as more are added
  int active_ = -1;
  ExitState lastExit_ = ExitState::None;
  ExitState exit_ = ExitState::None;
  ExitState fieldExit_ = ExitState::None;
  int lastPos_ = 0;
  bool updated_ = false;
  bool running_ = false;
  const ReadOptions* options_ = nullptr;
  friend class Get;
};

}  // namespace xq::tui
