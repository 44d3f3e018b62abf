#include "platform/textui/get.h"

#include <algorithm>

#include "platform/textui/keys.h"
#include "platform/textui/utf.h"

namespace xq::tui {
namespace {

constexpr int kCtrlT = 20, kCtrlU = 21, kCtrlY = 25;

}  // namespace

// ------------------------------------------------------------------------------------------ Get

void Get::setValue(Value v, bool asTyped) {
  value_ = std::move(v);
  if (edit_) edit_->reset(value_);
  if (asTyped) {
    changed_ = true;
    if (read_) read_->updated_ = true;
  }
  if (read_ && read_->running_) read_->show(*this);
}

// ----------------------------------------------------------------------------------------- Read

Get& Read::add(Get get) {
  get.read_ = this;
  gets_.push_back(std::move(get));
  return gets_.back();
}

Get& Read::add(int row, int col, Value value, std::string picture) {
  return add(Get(row, col, std::move(value), std::move(picture)));
}

Get* Read::find(std::string_view name) {
  for (Get& g : gets_)
    if (g.name == name) return &g;
  return nullptr;
}

DateEntry Read::datesOf(const Get& g) const {
  if (g.dateFormat) return DateEntry{*g.dateFormat, false};
  return DateEntry{settings_.dateFormat, settings_.rollingYears};
}

Attr Read::colourOf(const Get& g, bool focused) const {
  if (!g.colour.empty()) {
    // A field's own colours: the first slot without focus, the second with it.
    ColourSet own = parseColours(g.colour, screen_.colours());
    return focused ? own.slot[1] : own.slot[0];
  }
  return focused ? screen_.colours().enhanced() : screen_.colours().unselected();
}

void Read::showField(Get& g, bool focused) {
  std::u32string text;
  if (focused && g.edit_) {
    text = g.edit_->displayText();
  } else {
    DateFormat df = g.dateFormat.value_or(settings_.dateFormat);
    text = toU32(PictureEdit::display(g.value_, g.picture, df));
  }
  Rect u = screen_.usable();
  g.screenRow_ = u.top + g.row;
  g.screenCol_ = u.left + g.col;
  g.width_ = static_cast<int>(text.size());
  int r = screen_.row(), c = screen_.col();
  screen_.say(g.row, g.col, text, colourOf(g, focused));
  screen_.setPos(r, c);
}

void Read::show(Get& g) { showField(g, g.hasFocus()); }

void Read::refresh() {
  for (Get& g : gets_) show(g);
}

void Read::display() {
  for (Get& g : gets_) {
    g.read_ = this;
    showField(g, false);
  }
}

void Read::placeCursor(Get& g) {
  if (!g.edit_) return;
  screen_.setPos(g.row, g.col + g.edit_->pos() - g.edit_->displayOffset());
}

void Read::leave(ExitState how) { fieldExit_ = how; }

bool Read::applyKey(Get& g, int k, bool confirm) {
  // Keys bound to the field, then to the read, come before the entry system's own.
  const GetHook* hook = nullptr;
  if (auto it = g.keys.find(k); it != g.keys.end()) {
    hook = &it->second;
  } else if (options_) {
    if (auto it2 = options_->keys.find(k); it2 != options_->keys.end()) hook = &it2->second;
  }
  if (hook) {
    GetHook copy = *hook;  // the hook may change the maps it came from
    copy(*this, g);
    if (g.edit_) showField(g, true);
    return true;
  }

  PictureEdit& e = *g.edit_;
  switch (k) {
    case key::kUp:
    case key::kShiftTab: fieldExit_ = ExitState::Up; break;
    case key::kDown:
    case key::kTab: fieldExit_ = ExitState::Down; break;
    case key::kEnter: fieldExit_ = ExitState::Enter; break;
    case key::kEsc: fieldExit_ = ExitState::Escape; break;
    case key::kPgUp:
    case key::kPgDn:
    case key::kCtrlEnd: fieldExit_ = ExitState::Write; break;  // Ctrl+W, Ctrl+End
    case key::kCtrlHome: fieldExit_ = ExitState::Top; break;
    case key::kIns:
      settings_.insert = !settings_.insert;
      screen_.setCursor(settings_.insert ? CursorShape::Insert : CursorShape::Normal);
      break;
    case kCtrlU: e.undo(); break;
    case key::kHome: e.home(); break;
    case key::kEnd: e.end(); break;
    case key::kLeft: e.left(); break;
    case key::kRight: e.right(); break;
    case key::kCtrlLeft: e.wordLeft(); break;
    case key::kCtrlRight: e.wordRight(); break;
    case key::kBackspace: e.backspace(); break;
    case key::kDel: e.del(); break;
    case kCtrlT: e.delWordRight(); break;
    case kCtrlY: e.delEnd(); break;
    case key::kCtrlBackspace: e.delWordLeft(); break;
    default: {
      char32_t ch = key::toChar(k);
      if (!ch) return false;
      const bool full = e.typeOut();
      const bool took = e.input(ch, settings_.insert);
      if (full && !took) {
        // A key typed past the end of a full field changes nothing: a tone where the field
        // must be confirmed, else the entry goes on to the next field.
        if (confirm) screen_.tone(1000, 1);
        else fieldExit_ = ExitState::Enter;
      } else if (e.typeOut()) {
        if (settings_.bell) screen_.tone(1000, 1);
        if (!confirm) fieldExit_ = ExitState::Enter;
      }
      break;
    }
  }
  showField(g, true);
  return true;
}

bool Read::postValidate(Get& g) {
  if (fieldExit_ == ExitState::Escape) return true;
  PictureEdit& e = *g.edit_;
  if (e.badDate()) {
    e.home();
    showField(g, true);
    return false;
  }
  if (e.changed()) {
    g.value_ = e.value();
    g.changed_ = true;
    updated_ = true;
  }
  e.reset(g.value_);
  bool ok = true;
  if (g.valid) {
    ok = g.valid(*this, g);
    // VALID may have corrected the value (a search word without umlauts): show what it left.
    if (g.edit_) {
      g.edit_->reset(g.value_);
      // the user mends a refused value from its end, as it was typed
      if (!ok) g.edit_->standAfterValue();
    }
  }
  showField(g, true);
  return ok;
}

void Read::runPick(Get& g) {
  for (;;) {
    const Value before = g.value_;
    if (!g.pick(*this, g)) break;
    if (!g.valid || g.valid(*this, g)) break;
    screen_.tone(1000, 1);
    // The same refused value again (Esc in the list): the list would only open once more.
    if (sameValue(g.value_, before)) break;
  }
  showField(g, false);
  if (g.onLeave) g.onLeave(*this, g);
}

int Read::firstInvalid() {
  for (size_t i = 0; i < gets_.size(); ++i) {
    Get& g = gets_[i];
    g.read_ = this;
    if (g.when && !g.when(*this, g)) continue;
    if (g.valid && !g.valid(*this, g)) return static_cast<int>(i);
  }
  return -1;
}

int Read::settle(int pos, bool skipped, bool& bumpTop, bool& bumpBot) {
  ExitState ex = fieldExit_;
  if (ex == ExitState::Escape || ex == ExitState::Write) return -1;
  const int n = static_cast<int>(gets_.size());
  if (skipped) {
    // A field that may not be entered is passed in the direction the user was going; Enter on
    // the last field that can be entered ends the read even when fields follow that cannot.
    ex = lastExit_;
  } else {
    lastPos_ = pos;
    bumpTop = bumpBot = false;
  }
  switch (ex) {
    case ExitState::Up: --pos; break;
    case ExitState::Top:
      pos = 0;
      bumpTop = true;
      ex = ExitState::Down;
      break;
    case ExitState::Bottom:
      pos = n - 1;
      bumpBot = true;
      ex = ExitState::Up;
      break;
    default: ++pos; break;  // Down, Enter
  }
  if (pos < 0) {
    if (!settings_.readExit && !bumpBot) {
      bumpTop = true;
      pos = lastPos_;
      ex = ExitState::Down;
    } else {
      pos = -1;
    }
  } else if (pos >= n) {
    if (!settings_.readExit && ex != ExitState::Enter && !bumpTop) {
      bumpBot = true;
      pos = lastPos_;
      ex = ExitState::Up;
    } else {
      pos = -1;
    }
  }
  lastExit_ = ex;
  return pos;
}

bool Read::run(const ReadOptions& options) {
  const bool confirm = options.confirm.value_or(settings_.confirm);
  options_ = &options;
  running_ = true;
  updated_ = false;
  exit_ = ExitState::None;
  lastExit_ = ExitState::Down;
  lastPos_ = -1;
  for (Get& g : gets_) {
    g.read_ = this;
    g.changed_ = false;
    g.edit_.reset();
  }
  display();

  const int n = static_cast<int>(gets_.size());
  int pos = n == 0 ? -1 : std::clamp(options.start, 0, n - 1);
  bool bumpTop = false, bumpBot = false;
  while (pos >= 0) {
    Get& g = gets_[static_cast<size_t>(pos)];
    active_ = pos;
    fieldExit_ = ExitState::None;
    const bool enter = !g.when || g.when(*this, g);
    if (enter && g.pick) {
      // Chosen, not typed: passed like a field that cannot be entered once the choice stands.
      runPick(g);
      pos = settle(pos, true, bumpTop, bumpBot);
      if (pos < 0) exit_ = lastExit_;
      continue;
    }
    if (enter) {
      const Value entered = g.value_;
      const bool enteredChanged = g.changed_;
      if (g.onEnter) g.onEnter(*this, g);
      g.edit_.emplace(g.value_, g.picture, datesOf(g));
      showField(g, true);
      bool autoLeave = !g.edit_->hasEditable();  // nothing to type into: pass at once
      while (fieldExit_ == ExitState::None) {
        if (autoLeave) {
          fieldExit_ = ExitState::Enter;
          autoLeave = false;
        }
        while (fieldExit_ == ExitState::None) {
          placeCursor(g);
          applyKey(g, screen_.inkey(0), confirm);
        }
        if (!postValidate(g)) fieldExit_ = ExitState::None;
      }
      g.edit_.reset();
      if (fieldExit_ == ExitState::Escape) {
        // A value that `valid` refused was already taken in; Esc undoes it with the typing.
        g.value_ = entered;
        g.changed_ = enteredChanged;
        updated_ = std::any_of(gets_.begin(), gets_.end(), [](const Get& o) { return o.changed_; });
      }
      showField(g, false);
      if (fieldExit_ != ExitState::Escape && g.onLeave) g.onLeave(*this, g);
    }
    ExitState how = fieldExit_;
    pos = settle(pos, !enter, bumpTop, bumpBot);
    if (pos < 0) exit_ = enter ? how : lastExit_;
  }
  active_ = -1;
  running_ = false;
  options_ = nullptr;
  return updated_;
}

}  // namespace xq::tui
