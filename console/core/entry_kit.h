#pragma once
// The order desk's helpers around field entry, the list chooser and the memo editor: the pick
// list opened from a field, the insert-mode toggle, and the key handlers handed to the list
// chooser and the memo editor.
#include <string>
#include <string_view>
#include <vector>

#include "console/core/kit.h"
#include "console/core/kit_browse.h"
#include "platform/textui/browse.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/textui/memoedit.h"

namespace xq::desk {

// Pick list under the field being edited: one row below it and one column to its left, a row per
// choice, as wide as the longest choice + 2, colours "n/w*, w+/n,,,n/w*", the cursor on the choice
// equal to the field's current value (trailing blanks ignored). A choice is written into the field
// (padded to the field's width) and the field is ended with Enter; true then. Esc leaves the field
// as it was, clears the keyboard buffer and gives false. Usable as a field's WHEN check (false
// skips the field) or from a key bound to the field.
bool MYPICKLIST(Kit& kit, tui::Get& field, const std::vector<std::string>& choices);
// The same list below an absolute screen position (row and column of a field), the cursor on the
// choice equal to `current`: the 1-based number of the choice, 0 for Esc (keyboard buffer cleared).
int pickListAt(Kit& kit, int screenRow, int screenCol, const std::vector<std::string>& choices,
               std::string_view current);

// Toggles insert mode: cursor shape 2 (insert) when on, 1 (normal) when off.
void INSTOGGLE(Kit& kit);

// Key handler of the list chooser: Esc aborts, Enter selects, any other key the chooser could not
// use moves to the next item starting with that letter; in every other state the chooser goes on.
tui::ChooserHandler ACHFKT(Kit& kit);
// As ACHFKT; while the chooser waits it draws the pointer "►" in "bg+/b" at column 2 of the row of
// the current item among the rows 8 to 14 of the selected window, and blanks on the other rows.
tui::ChooserHandler NACHPOINT(Kit& kit);

// Key handler of the memo editor: switches insert mode off at the start; Alt+F4 saves and leaves
// (handed to the editor as Alt+W); Ctrl+W (also Ctrl+End) saves and leaves too, since many desktops
// take Alt+F4 for themselves before a terminal sees it; Alt+W, the editor's other save key, is
// ignored. Head lines of memo windows should name both keys.
tui::MemoHandler EDMEMO(Kit& kit);
// Head lines for memo windows edited with EDMEMO, naming both save keys; they fit the 44 columns
// of the customer memo window.
inline constexpr const char* kMemoHeadLine = " Speichern: ALT+F4 oder Strg+W, sonst Esc ";
inline constexpr const char* kMemoHeadLineEnglish = " Save: ALT+F4 or Ctrl+W, Cancel with Esc ";

// A browse as the kit's highlight bars and FORCESTABLE see it.
class DeskBrowse : public KitBrowse {
 public:
  explicit DeskBrowse(tui::Browse& browse) : browse_(browse) {}
  bool stabilize() override { return browse_.stabilize(); }
  std::vector<int> colourBlock(int column) const override { return browse_.colourBlock(column); }

 private:
  tui::Browse& browse_;
};

}  // namespace xq::desk
