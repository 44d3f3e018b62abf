/*
 * Asks a yes/no question in a window of its own and hands the answer back to the caller.
 * Installing it stores the function in the desk's kit, so code that asks through the kit reaches
 * this form. While it is open the box owns the selected window and the cursor shape, and gives
 * both back at the end.
 */
#include "console/branch/branch_utilities.h"

#include "platform/textui/keys.h"
#include "platform/textui/utf.h"

namespace xq::desk::branch {

namespace {

constexpr int kTop = 13, kLeft = 21, kBottom = 20, kRight = 57;
// Counted inside the frame: column 6 is screen column 21 + 1 + 6 = 28.
constexpr int kTextCol = 6, kTextWidth = 28;

// The question-mark sign in block characters, rows and columns inside the frame.
void drawSign(tui::Screen& s) {
    const tui::Attr white = tui::attr("W+/N");
    const tui::Attr text = tui::attr("N/W");
    for (int r : {0, 1, 2, 4}) s.say(r, 2, "██", white);
    s.say(0, 4, "▄", text);
    s.say(1, 4, "█", text);
    s.say(2, 4, "█", text);
    s.say(3, 3, "▀▀", text);
    s.say(4, 4, "▄", text);
    s.say(5, 3, "▀▀", text);
}

}  // namespace

bool yesNoBox(Kit& kit, const std::vector<std::string>& lines, bool defaultAnswer) {
    tui::Screen& s = kit.screen;
    int previous = s.selected();
    tui::CursorShape shape = s.cursor();
    s.setCursor(tui::CursorShape::Off);
    s.open(kTop, kLeft, kBottom, kRight);
    s.setColour("w+/w");
    s.clear();
    // The frame style of the box is the double line.
    s.frame(tui::FrameStyle::Double);
    const tui::Attr text = tui::attr("N/W");
    drawSign(s);
    int row = 1;
    for (const auto& line : lines) {
        // Rows 1 to 4 hold text; a fifth line is dropped.
        if (row > 4) break;   // the buttons' row stays free
        std::u32string t = tui::toU32(line);
        // Cut after the conversion to code points, so an umlaut is not split.
        if (int(t.size()) > kTextWidth) t.resize(size_t(kTextWidth));
        s.say(row++, kTextCol, tui::padCentre(t, kTextWidth), text);
    }
    // The default answer stands left and starts highlighted.
    const std::string yes = " yes ", no = "  no ";
    const int leftCol = 9, rightCol = defaultAnswer ? 24 : 26;
    const std::string& leftText = defaultAnswer ? yes : no;
    const std::string& rightText = defaultAnswer ? no : yes;
    bool onLeft = true;
    bool answer = false;
    for (;;) {
        s.say(5, leftCol, leftText, tui::attr(onLeft ? "W+/N" : "N/W"));
        s.say(5, rightCol, rightText, tui::attr(onLeft ? "N/W" : "W+/N"));
        int k = s.inkey(0);
        if (k == tui::key::kLeft || k == tui::key::kRight) {
            onLeft = !onLeft;
            continue;
        }
        if (k == tui::key::kEnter) {
            // With default no, the right button is yes: onLeft false equals defaultAnswer false,
            // which gives true.
            answer = onLeft == defaultAnswer;
            break;
        }
        if (k == tui::key::kEsc) {
            answer = false;
            break;
        }
        char32_t c = tui::upperChar(tui::key::toChar(k));
        if (c == U'Y' || c == U'N') {
            answer = c == U'Y';
            break;
        }
    }
    // The box goes first, then the caller's window becomes the selected one again.
    s.close();
    s.select(previous);
    s.setCursor(shape);
    return answer;
}

void installBranchUtilities(Desk& d) { d.kit.yesNoBox = yesNoBox; }

}  // namespace xq::desk::branch
