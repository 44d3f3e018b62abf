#pragma once
// Framed windows and the message, question, yes/no, information and wait boxes of the order desk.
// The boxes close themselves and select the caller's window again; MWIN and MSGWAIT leave their
// window open and selected for the caller to close (Screen::close()).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/kit.h"

namespace xq::desk {

struct MWinArgs {
  std::optional<int> top, left;       // missing: centred on the screen
  std::optional<int> height, width;   // missing: as large as the screen allows
  std::optional<std::string> title;   // default one blank
  std::optional<std::string> colour;  // missing: the colours of the selected window
  bool frame = false;                 // sides and bottom line; the window grows by one row and two columns
  std::optional<std::string> titleColour;  // default "n/w*"
};

// Opens a window: the title centred over the whole first row; with a frame, "│" on both sides of
// the rows between the first and the last, "└─┘" on the last row, and the usable area without the
// last row and the side columns (the title row stays usable as row 0). Returns the handle.
int MWIN(Kit& kit, const MWinArgs& args = {});

// The run time's alert box in bright white on blue, the chosen button black on bright white.
int NMYALERT(Kit& kit, std::string_view text, const std::vector<std::string>& buttons);
// Centred framed question box; the number of the chosen button, 0 for Esc.
int ABFRBOX(Kit& kit, const std::vector<std::string>& lines, const std::vector<std::string>& buttons);
// Yes/no box; true for yes. Left/Right toggle, the first letter of either button answers,
// Enter takes the highlighted answer, Esc answers no. A build that installed a box of its own
// (Kit::yesNoBox) asks through that one.
bool LJANEINBOX(Kit& kit, const std::vector<std::string>& lines, bool defaultAnswer);
// "Keep the input?" after a new entry (default yes) or a change (default no), in the kit's texts.
bool LEDITOK(Kit& kit, bool isNew);
// Information box, closed by any key or after 4 seconds.
void MSGINFO(Kit& kit, std::string_view text);
// Opens the wait box and returns its handle; the caller closes it when the work is done.
int MSGWAIT(Kit& kit, std::string_view text);
// Two tones (400 Hz, then 880 Hz) when asked to; always "OK".
std::string OKWORDS(Kit& kit, bool beep);

}  // namespace xq::desk
