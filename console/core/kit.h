#pragma once
// The order desk's text-screen kit: the context every kit function works in.
//
// The kit draws on one Screen (43 x 80 in every build). What differs between builds or is kept
// for the whole process lives here instead of in globals: the texts of the yes/no and keep-input
// boxes (the home build's German texts by default) and the menu line built by AMAKEMENU.
#include <functional>
#include <string>
#include <vector>

#include "platform/textui/get.h"
#include "platform/textui/screen.h"

namespace xq::desk {

// One entry of a menu line built by AMAKEMENU.
struct MenuEntry {
  std::string display;            // item text with "&" replaced by a blank
  char32_t hotkey = 0;
  int hotkeyPos = 0;              // 1-based position of the hot key in the item text
  int row = 0;
  int col = 0;
  bool selected = false;
  std::function<void()> action;
  std::string help;
};
using Menu = std::vector<MenuEntry>;

struct KitTexts {
  std::string yes = " ja ";
  std::string no = "nein";
  std::string keepNew = "Sollen die Eintragungen";
  std::string keepChange = "Sollen die Änderungen";
  std::string keepTail = " übernommen werden ?";
  std::string info = "Info";
  std::string ok = " OK ";
};

struct Kit {
  explicit Kit(tui::Screen& s) : screen(s) {}
  tui::Screen& screen;
  KitTexts texts;
  Menu menu;  // the menu line of the last AMAKEMENU, shared by the screens of the process
  // Field entry for the whole process: insert mode (shared with the memo editor), confirm mode,
  // the build's date format and epoch.
  tui::EntrySettings entry;
  // The yes/no box of the build (LJANEINBOX and LEDITOK ask through it). Unset: the kit's own box;
  // the branch and US builds install their English box at start.
  std::function<bool(Kit&, const std::vector<std::string>& lines, bool defaultAnswer)> yesNoBox;
};

}  // namespace xq::desk
