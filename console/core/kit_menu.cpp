#include "console/core/kit_menu.h"

#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/codepage.h"

namespace xq::desk {
namespace {

using tui::attr;
using tui::toU32;

// Draws on window 0 and selects the caller's window again afterwards.
class OnFullScreen {
 public:
  explicit OnFullScreen(tui::Screen& s) : s_(s), previous_(s.selected()) { s_.select(0); }
  ~OnFullScreen() { s_.select(previous_); }
  OnFullScreen(const OnFullScreen&) = delete;
  OnFullScreen& operator=(const OnFullScreen&) = delete;

 private:
  tui::Screen& s_;
  int previous_;
};

std::u32string blanks(int n) { return std::u32string(n > 0 ? n : 0, U' '); }

// Help line of a menu: centred on the last row of the screen.
void helpLine(tui::Screen& s, std::string_view help, tui::Attr a) {
  s.say(s.rows() - 1, 0, tui::padCentre(toU32(help), 80), a);
}

}  // namespace

void SHOWMEN(Kit& kit, std::string_view hotkeys, const std::vector<MenItem>& items,
             const std::vector<std::string>& helps, int selected, std::string_view helpColour, bool redHotkeys) {
  tui::Screen& s = kit.screen;
  OnFullScreen full(s);
  const tui::Attr normal = attr("N/W"), bright = attr("W+/N");
  int menuRow = items.empty() ? 0 : items.front().row;
  s.say(menuRow, 0, blanks(80), normal);
  std::u32string keys = toU32(hotkeys);
  for (size_t i = 0; i < items.size(); ++i) {
    const MenItem& it = items[i];
    bool sel = static_cast<int>(i) + 1 == selected;
    std::u32string text = toU32(it.text);
    s.say(it.row, it.col - 2, blanks(static_cast<int>(text.size()) + 3), sel ? bright : normal);
    if (i < keys.size()) {
      tui::Attr hk = sel ? attr("R+/N") : redHotkeys ? attr("R+/W") : normal;
      s.say(it.row, it.col - 1, std::u32string(1, keys[i]), hk);
    }
    s.say(it.row, it.col, text, sel ? bright : normal);
  }
  std::string help = selected >= 1 && selected <= static_cast<int>(helps.size()) ? helps[selected - 1] : "";
  helpLine(s, help, attr(helpColour));  // an empty help gives 80 blanks
}

void DOMENU(Kit& kit, const std::vector<MenuItem>& items, int selected) {
  tui::Screen& s = kit.screen;
  OnFullScreen full(s);
  const tui::Attr normal = attr("N/W");
  s.say(0, 0, blanks(80), normal);
  int x = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    bool sel = static_cast<int>(i) + 1 == selected;
    tui::Attr base = sel ? attr("W+/N") : normal;
    tui::Attr hot = sel ? attr("R+/N") : attr("R+/W");
    std::u32string text = toU32(items[i].text);
    s.say(0, x++, U" ", base);
    for (size_t j = 0; j < text.size(); ++j) {
      if (text[j] == U'&') {
        if (j + 1 < text.size()) s.say(0, x++, std::u32string(1, text[++j]), hot);
        continue;
      }
      s.say(0, x++, std::u32string(1, text[j]), base);
    }
    s.say(0, x++, U" ", base);
    ++x;  // one column between items
  }
  std::string help = selected >= 1 && selected <= static_cast<int>(items.size()) ? items[selected - 1].help : "";
  helpLine(s, help, normal);
}

std::string CEXTRACTHK(const std::vector<MenuItem>& items) {
  std::u32string out;
  for (const auto& it : items) {
    std::u32string t = toU32(it.text);
    size_t p = t.find(U'&');
    out.push_back(p != std::u32string::npos && p + 1 < t.size() ? t[p + 1] : U'\'');
  }
  return tui::toUtf8(out);
}

Menu& AMAKEMENU(Kit& kit, const std::vector<MenuItem>& items) {
  Menu menu;
  for (const auto& it : items) {
    std::u32string t = toU32(it.text);
    size_t p = t.find(U'&');
    if (p == std::u32string::npos || p + 1 >= t.size()) continue;  // no hot key: not in the menu
    MenuEntry e;
    e.hotkey = t[p + 1];
    e.hotkeyPos = static_cast<int>(p) + 2;
    t[p] = U' ';
    e.display = tui::toUtf8(t);
    e.action = it.action;
    e.help = it.help;
    menu.push_back(std::move(e));
  }
  int col = 1;
  for (size_t i = 0; i < menu.size(); ++i) {
    int len = tui::textWidth(menu[i].display);
    if (i + 1 == menu.size()) {
      menu[i].col = (kit.screen.cols() - 1) - len;  // the last item ends at the right edge
    } else {
      menu[i].col = col;
      col += len + 3;
    }
  }
  if (!menu.empty()) menu.front().selected = true;
  kit.menu = std::move(menu);
  SHOWMENU(kit, kit.menu);
  return kit.menu;
}

int NGETMENUPOS(const Menu& menu) {
  for (size_t i = 0; i < menu.size(); ++i)
    if (menu[i].selected) return static_cast<int>(i) + 1;
  return 1;
}

void showMenuLine(Kit& kit, const std::vector<MenLineItem>& items, int selected) {
  std::string hot;
  std::vector<MenItem> men;
  std::vector<std::string> helps;
  // Three blanks between the items; fewer (at least one) where a long line would not fit.
  int letters = 0;
  for (const auto& it : items) letters += int(xq::utf8Length(it.hot) + xq::utf8Length(it.text));
  int gap = 3;
  const int count = int(items.size());
  while (gap > 1 && count > 1 && 2 + letters + gap * (count - 1) > kit.screen.cols()) --gap;
  int col = 2;
  for (const auto& it : items) {
    hot += it.hot;
    men.push_back({0, col, it.text});
    helps.push_back(it.help);
    col += int(xq::utf8Length(it.hot) + xq::utf8Length(it.text)) + gap;
  }
  SHOWMEN(kit, hot, men, helps, selected);
}

void SHOWMENU(Kit& kit, const Menu& menu) {
  tui::Screen& s = kit.screen;
  OnFullScreen full(s);
  s.say(0, 0, blanks(s.cols()), attr("n/w"));
  for (const auto& e : menu) {
    s.say(e.row, e.col, e.display, e.selected ? attr("w+/n") : attr("n/w"));
    s.say(e.row, e.col + e.hotkeyPos - 1, std::u32string(1, e.hotkey), e.selected ? attr("w+/n") : attr("b/w"));
    if (e.selected && !e.help.empty()) helpLine(s, e.help, attr("gr+/bg"));
  }
}

bool stepMenuSelection(int key, int& selected, int count) {
  if (key == tui::key::kLeft) {
    selected = selected == 1 ? count : selected - 1;
    return true;
  }
  if (key == tui::key::kRight) {
    selected = selected == count ? 1 : selected + 1;
    return true;
  }
  return false;
}

int NWATCHMENU(Kit& kit, Menu& menu) {
  int k = kit.screen.inkey(0);
  int n = static_cast<int>(menu.size());
  if (n == 0) return k;
  int cur = NGETMENUPOS(menu) - 1;
  auto selectOnly = [&](int index) {
    for (int i = 0; i < n; ++i) menu[i].selected = i == index;
    SHOWMENU(kit, menu);
  };
  if (k == tui::key::kLeft || k == tui::key::kShiftTab) {
    selectOnly(cur == 0 ? n - 1 : cur - 1);
    return k;
  }
  if (k == tui::key::kRight || k == tui::key::kTab) {
    selectOnly(cur == n - 1 ? 0 : cur + 1);
    return k;
  }
  char32_t c = tui::upperChar(tui::key::toChar(k));
  if (c) {
    for (int i = 0; i < n; ++i)
      if (tui::upperChar(menu[i].hotkey) == c) {
        selectOnly(i);
        return tui::key::kEnter;
      }
  }
  return k;
}

}  // namespace xq::desk
