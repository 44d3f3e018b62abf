#pragma once
// Menu lines of the order desk, in two styles:
//  - SHOWMEN / DOMENU draw a line from a description the caller keeps (the main menu, the
//    home build's customer edit menu);
//  - AMAKEMENU builds a menu that NWATCHMENU drives and SHOWMENU redraws (the other builds).
// Everything is drawn on window 0; the selected window is left as it was.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/kit.h"

namespace xq::desk {

// An item of SHOWMEN: its text (after the hot key) starts at `col` of `row`; the hot key stands
// one column before it.
struct MenItem {
  int row = 0;
  int col = 0;
  std::string text;
};

// An item of DOMENU and AMAKEMENU: "&" stands before the hot key.
struct MenuItem {
  std::string text;
  std::function<void()> action;
  std::string help;
};

void SHOWMEN(Kit& kit, std::string_view hotkeys, const std::vector<MenItem>& items,
             const std::vector<std::string>& helps, int selected, std::string_view helpColour = "N/W",
             bool redHotkeys = true);
// An item of a menu line laid out by showMenuLine: its hot letter (UTF-8), the text after it, its help.
struct MenLineItem {
  std::string hot;
  std::string text;
  std::string help;
};
// SHOWMEN of one line on row 0: the first text at column 2, each next one four columns after the
// previous text ends; a line too long for the screen closes up its gaps (down to one blank).
void showMenuLine(Kit& kit, const std::vector<MenLineItem>& items, int selected);
void DOMENU(Kit& kit, const std::vector<MenuItem>& items, int selected);
// One character per item: the one after "&", or "'" when the item has none.
std::string CEXTRACTHK(const std::vector<MenuItem>& items);
// Builds the menu (items without a usable "&" are left out), keeps it in kit.menu, draws it on
// row 0 with the first entry selected, and returns it.
Menu& AMAKEMENU(Kit& kit, const std::vector<MenuItem>& items);
// Waits for a key: Left/Shift+Tab and Right/Tab move the selection around the ends and return the
// key; a hot key (either case) selects its entry and returns 13 (Enter: run it); any other key is
// returned unchanged.
int NWATCHMENU(Kit& kit, Menu& menu);
int NGETMENUPOS(const Menu& menu);
// Left and Right move the selection (1..count) of a menu line, around the ends; true when `key`
// was one of them (the caller then redraws).
bool stepMenuSelection(int key, int& selected, int count);  // 1-based; 1 when none is marked
void SHOWMENU(Kit& kit, const Menu& menu);

}  // namespace xq::desk
