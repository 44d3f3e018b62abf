#include "console/core/kit_box.h"

#include <algorithm>

#include "platform/textui/dialogs.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"

namespace xq::desk {
namespace {

using tui::attr;
using tui::textWidth;
using tui::toU32;

int longestOf(const std::vector<std::string>& lines) {
  int n = 0;
  for (const auto& l : lines) n = std::max(n, textWidth(l));
  return n;
}

// Window placement of the run time's centring: (rows - height) / 2, (columns - width) / 2.
int centredTop(const tui::Screen& s, int height) { return std::max(0, (s.rows() - height) / 2); }
int centredLeft(const tui::Screen& s, int width) { return std::max(0, (s.cols() - width) / 2); }

// Column at which `text` stands centred in `width` columns.
int centreCol(std::string_view text, int width) { return std::max(0, (width - textWidth(text)) / 2); }

char32_t answerLetter(std::string_view button) {
  for (char32_t c : toU32(button))
    if (c != U' ') return tui::upperChar(c);
  return 0;
}

}  // namespace

int MWIN(Kit& kit, const MWinArgs& a) {
  tui::Screen& s = kit.screen;
  const int lastRow = s.rows() - 1, lastCol = s.cols() - 1;
  int height = a.height.value_or(s.rows() - (a.frame ? 1 : 0));
  int width = a.width.value_or(s.cols() - (a.frame ? 2 : 0));
  if (a.frame) {
    height += 1;
    width += 2;
  }
  int top = a.top.value_or(std::max(0, (lastRow - height + 1) / 2));
  int left = a.left.value_or(std::max(0, (lastCol - width + 1) / 2));
  int handle = s.open(top, left, top + height - 1, left + width - 1);
  if (a.colour) s.setColour(*a.colour);
  s.clear();
  s.say(0, 0, tui::padCentre(toU32(a.title.value_or(" ")), width), attr(a.titleColour.value_or("n/w*")));
  if (a.frame) {
    tui::Attr c = s.colours().standard();
    for (int r = 1; r < height - 1; ++r) {
      s.say(r, 0, U"│", c);
      s.say(r, width - 1, U"│", c);
    }
    std::u32string bottom = U"└" + std::u32string(std::max(0, width - 2), U'─') + U"┘";
    s.say(height - 1, 0, bottom, c);
    s.setMargins(0, 1, 1, 1);
  }
  s.setPos(0, 0);
  return handle;
}

int NMYALERT(Kit& kit, std::string_view text, const std::vector<std::string>& buttons) {
  return tui::alert(kit.screen, text, buttons, "15/1,0/15");
}

int ABFRBOX(Kit& kit, const std::vector<std::string>& lines, const std::vector<std::string>& buttons) {
  tui::Screen& s = kit.screen;
  int buttonsLength = 0;
  for (const auto& b : buttons) buttonsLength += textWidth(b);
  int gaps = std::max(0, static_cast<int>(buttons.size()) - 1);
  int width = std::max(longestOf(lines) + 4, buttonsLength + 3 * gaps + 2);
  int height = static_cast<int>(lines.size()) + 4;
  int top = std::max(0, (s.rows() - 1 - height) / 2);
  int left = std::max(0, (s.cols() - 1 - width) / 2);

  int previous = s.selected();
  s.open(top, left, top + height - 1, left + width - 1);
  s.setColour("N/W, W+/N,,,N/N*");
  s.clear();
  s.box(0, 0, height - 1, width - 1, tui::FrameStyle::Single, s.colours().standard());
  for (size_t i = 0; i < lines.size(); ++i)
    s.say(1 + static_cast<int>(i), 1 + centreCol(lines[i], width - 2), lines[i]);
  // The first button at column 1, the others spread evenly up to the frame.
  std::vector<tui::Prompt> prompts;
  int gap = gaps ? (width - 2 - buttonsLength) / gaps : 0;
  int x = 1;
  for (const auto& b : buttons) {
    prompts.push_back({height - 2, x, b, ""});
    x += textWidth(b) + gap;
  }
  int choice = tui::promptMenu(s, prompts, 1, tui::PromptOptions{true, -1});
  s.close();
  s.select(previous);
  return choice;
}

bool LJANEINBOX(Kit& kit, const std::vector<std::string>& lines, bool defaultAnswer) {
  if (kit.yesNoBox) return kit.yesNoBox(kit, lines, defaultAnswer);
  tui::Screen& s = kit.screen;
  int inner = longestOf(lines);
  if (inner % 2) ++inner;
  int height = static_cast<int>(lines.size()) + 4;
  int width = inner + 4;
  int previous = s.selected();
  tui::CursorShape shape = s.cursor();
  int top = centredTop(s, height), left = centredLeft(s, width);
  s.open(top, left, top + height - 1, left + width - 1);
  s.setColour("w+/b");
  s.clear();
  s.frame(tui::FrameStyle::Single);
  s.setCursor(tui::CursorShape::Off);
  for (size_t i = 0; i < lines.size(); ++i) s.say(static_cast<int>(i), centreCol(lines[i], s.maxCol() + 1), lines[i]);
  const int row = s.maxRow();
  const int col = (s.maxCol() - 12) / 2;
  const char32_t yesKey = answerLetter(kit.texts.yes), noKey = answerLetter(kit.texts.no);
  bool answer = defaultAnswer;
  for (;;) {
    s.say(row, col, kit.texts.yes, answer ? attr("n/w*") : attr("n+/b"));
    s.say(row, col + 7, kit.texts.no, answer ? attr("n+/b") : attr("n/w*"));
    int k = s.inkey(0);
    if (k == tui::key::kLeft || k == tui::key::kRight) {
      answer = !answer;
      continue;
    }
    if (k == tui::key::kEnter) break;
    if (k == tui::key::kEsc) {
      answer = false;
      break;
    }
    char32_t c = tui::upperChar(tui::key::toChar(k));
    if (c && c == yesKey) {
      answer = true;
      break;
    }
    if (c && c == noKey) {
      answer = false;
      break;
    }
  }
  s.close();
  s.select(previous);
  s.setCursor(shape);
  return answer;
}

bool LEDITOK(Kit& kit, bool isNew) {
  return LJANEINBOX(kit, {isNew ? kit.texts.keepNew : kit.texts.keepChange, kit.texts.keepTail}, isNew);
}

void MSGINFO(Kit& kit, std::string_view text) {
  tui::Screen& s = kit.screen;
  std::vector<std::string> lines{" "};
  for (auto& part : tui::splitLines(text)) lines.push_back(part.empty() ? " " : part);
  int width = std::max(longestOf(lines) + 2, 10);
  int height = static_cast<int>(lines.size()) + 3;
  int previous = s.selected();
  int top = centredTop(s, height), left = centredLeft(s, width);
  s.open(top, left, top + height - 1, left + width - 1);
  s.setColour("w+/b");
  s.clear();
  s.say(0, 0, tui::padCentre(toU32(kit.texts.info), width), attr("n/w*"));
  for (size_t i = 0; i < lines.size(); ++i) s.say(1 + static_cast<int>(i), centreCol(lines[i], width), lines[i]);
  s.say(height - 2, (width - 1 - 4) / 2 + 1, kit.texts.ok, attr("r/w"));
  s.inkey(4);
  s.close();
  s.select(previous);
}

int MSGWAIT(Kit& kit, std::string_view text) {
  tui::Screen& s = kit.screen;
  int width = textWidth(text) + 4, height = 5;
  int top = centredTop(s, height), left = centredLeft(s, width);
  int handle = s.open(top, left, top + height - 1, left + width - 1);
  s.setColour("n/gr*");
  s.clear();
  s.frame(tui::FrameStyle::Single);
  s.say(1, 1, text);
  return handle;
}

std::string OKWORDS(Kit& kit, bool beep) {
  if (beep) {
    kit.screen.tone(400, 1);
    kit.screen.tone(880, 1);
  }
  return "OK";
}

}  // namespace xq::desk
