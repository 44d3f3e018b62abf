#include "console/core/entry_kit.h"

#include <algorithm>

#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::desk {
namespace {

std::string textOf(const Value& v) {
  if (v.isChar()) return trim(v.str());
  if (v.isNum()) return alltrim(str(v.num()));
  return {};
}

tui::ChooserAction chooserKey(Kit& kit, tui::ChooserMode mode) {
  if (mode != tui::ChooserMode::Exception) return tui::ChooserAction::Continue;
  switch (kit.screen.lastKey()) {
    case tui::key::kEsc: return tui::ChooserAction::Abort;
    case tui::key::kEnter: return tui::ChooserAction::Select;
    default: return tui::ChooserAction::GoTo;
  }
}

}  // namespace

int pickListAt(Kit& kit, int screenRow, int screenCol, const std::vector<std::string>& choices,
               std::string_view current) {
  tui::Screen& s = kit.screen;
  if (choices.empty()) return 0;
  int longest = 0;
  for (const std::string& c : choices) longest = std::max(longest, tui::textWidth(c));
  // As wide as the longest choice: a list as wide as the first one would cut the longer ones.
  const int width = std::min(longest + 2, s.cols());
  const int height = std::min(static_cast<int>(choices.size()), s.rows());
  int top = std::clamp(screenRow + 1, 0, s.rows() - height);
  int left = std::clamp(screenCol - 1, 0, s.cols() - width);

  int initial = 1;
  for (size_t i = 0; i < choices.size(); ++i)
    if (trim(choices[i]) == trim(current)) {
      initial = static_cast<int>(i) + 1;
      break;
    }

  const int caller = s.selected();
  s.open(top, left, top + height - 1, left + width - 1);
  s.setColour("n/w*, w+/n,,,n/w*");
  s.clear();
  tui::ChooserOptions options;
  options.initial = initial;
  options.initialRow = std::min(initial - 1, height - 1);
  const int chosen = tui::chooseFromList(s, 0, 1, height - 1, std::max(1, width - 2), choices, options);
  s.close();
  s.select(caller);
  if (chosen == 0) s.clearKeys();
  return chosen;
}

bool MYPICKLIST(Kit& kit, tui::Get& field, const std::vector<std::string>& choices) {
  tui::Screen& s = kit.screen;
  const int chosen = pickListAt(kit, field.screenRow(), field.screenCol(), choices, textOf(field.current()));
  if (chosen == 0) return false;

  const std::string& choice = choices[static_cast<size_t>(chosen - 1)];
  const Value old = field.current();
  Value value;
  if (old.isNum()) {
    Number n = old.num();
    n.v = val(choice);
    value = Value(n);
  } else if (old.isChar()) {
    // The field keeps its width: the choice is padded or cut to it.
    std::u32string t = tui::toU32(choice);
    t.resize(tui::toU32(old.str()).size(), U' ');
    value = Value(tui::toUtf8(t));
  } else {
    value = Value(choice);
  }
  field.setValue(value, true);
  s.keyboard(std::vector<int>{tui::key::kEnter});
  return true;
}

void INSTOGGLE(Kit& kit) {
  kit.entry.insert = !kit.entry.insert;
  kit.screen.setCursor(kit.entry.insert ? tui::CursorShape::Insert : tui::CursorShape::Normal);
}

tui::ChooserHandler ACHFKT(Kit& kit) {
  return [&kit](tui::ChooserMode mode, int, int) { return chooserKey(kit, mode); };
}

tui::ChooserHandler NACHPOINT(Kit& kit) {
  return [&kit](tui::ChooserMode mode, int, int row) {
    if (mode == tui::ChooserMode::Idle) {
      const tui::Attr a = tui::attr("bg+/b");
      for (int r = 8; r <= 14; ++r) kit.screen.say(r, 2, r == 8 + row ? "►" : " ", a);
      return tui::ChooserAction::Continue;
    }
    return chooserKey(kit, mode);
  };
}

tui::MemoHandler EDMEMO(Kit& kit) {
  return [&kit](tui::MemoMode mode, int k, tui::MemoEditor& editor) {
    switch (mode) {
      case tui::MemoMode::Init:
        editor.settings().insert = false;
        kit.screen.setCursor(tui::CursorShape::Normal);
        return tui::MemoReply::byDefault();
      case tui::MemoMode::Idle:
        return tui::MemoReply::byDefault();
      default:
        break;
    }
    if (k == tui::key::kAltF4) return tui::MemoReply::asKey(tui::key::alt('W'));
    if (k == tui::key::alt('W')) return tui::MemoReply::ignore();
    return tui::MemoReply::byDefault();  // Ctrl+W: the editor saves
  };
}

}  // namespace xq::desk
