/*
 * Checks the English yes/no box through the kit's own question functions, on a screen held in
 * memory. The fixture installs the box into a desk, the first test looks at what is drawn while
 * the box waits, and the parameterised one feeds keys and compares the answer. A last test covers
 * the one-letter flags of the customer masks.
 */
#include "console/branch/branch_utilities.h"

#include <gtest/gtest.h>

#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_mask_variants.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"

namespace xq::desk::branch {
namespace {

namespace key = tui::key;
using customers::MaskVariant;

// An ASCII text centred in the box's 28 columns.
std::string centred(const std::string& t) {
    // An odd remainder goes to the right: 15 characters get 6 blanks before and 7 after. A text
    // longer than 28 would wrap the unsigned difference.
    size_t left = (28 - t.size()) / 2;
    return std::string(left, ' ') + t + std::string(28 - left - t.size(), ' ');
}

// The order of the members matters: the screen is built on the device, and the desk on the screen.
struct BranchBox : ::testing::Test {
    tui::MemoryBackend dev{43, 80};
    tui::Screen s{dev};
    Desk d{*buildProfile("deskbritain"), s};
    void SetUp() override { installBranchUtilities(d); }
    std::string colour(int row, int col) { return tui::colourName(s.attrAt(row, col)); }
};

TEST_F(BranchBox, SaveQuestionStartsOnTheDefaultAnswer) {
    // a new entry: " yes " left and highlighted
    ASSERT_TRUE(tui::runUntilWaiting([&] { LEDITOK(d.kit, true); }));
    // Screen positions: row 15 is the frame's row 13, plus 1 for the frame, plus text row 1.
    EXPECT_EQ(s.text(15, 28, 28), centred("Save your Entry"));
    EXPECT_EQ(s.text(16, 28, 28), centred("  ?"));
    EXPECT_EQ(s.text(19, 31, 5), " yes ");
    EXPECT_EQ(s.text(19, 46, 5), "  no ");
    EXPECT_EQ(colour(19, 31), "W+/N");
    EXPECT_EQ(colour(19, 46), "N/W");
    // the sign at the left, the window where the box stands
    EXPECT_EQ(s.text(14, 24, 2), "██");
    EXPECT_EQ(s.text(19, 25, 2), "▀▀");
    EXPECT_EQ(s.text(13, 21, 1), "╔");
    EXPECT_EQ(s.text(20, 57, 1), "╝");
    EXPECT_EQ(s.cursor(), tui::CursorShape::Off);
    // The first box is still open at its wait for a key, so it is removed before the second one is
    // drawn.
    s.closeAll();

    // a change: "  no " left and highlighted, " yes " further right
    ASSERT_TRUE(tui::runUntilWaiting([&] { LEDITOK(d.kit, false); }));
    EXPECT_EQ(s.text(15, 28, 28), centred("Save your Modification"));
    EXPECT_EQ(s.text(19, 31, 5), "  no ");
    EXPECT_EQ(s.text(19, 48, 5), " yes ");
    EXPECT_EQ(colour(19, 31), "W+/N");
}

struct BoxCase {
    std::vector<int> keys;
    bool defaultAnswer;
    bool answer;
};

// Found by GoogleTest through its name, so a failing case prints its keys instead of raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) {
    for (int k : c.keys) *os << key::name(k) << ' ';
    *os << (c.defaultAnswer ? "default yes" : "default no");
}

class BranchBoxKeys : public BranchBox, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BranchBoxKeys, KeysAnswer) {
    // The keys are queued beforehand because the call below returns only once one of them has
    // answered.
    for (int k : GetParam().keys) dev.feed(k);
    tui::CursorShape before = s.cursor();
    EXPECT_EQ(LJANEINBOX(d.kit, {"Delete Customer", "Musikhaus", " Please, confirm."}, GetParam().defaultAnswer),
              GetParam().answer);
    // An empty queue shows that the box did not answer before the last key.
    EXPECT_EQ(dev.keysLeft(), 0u);
    EXPECT_TRUE(s.windows().empty());
    EXPECT_EQ(s.cursor(), before);
}

// Two Rights bring the highlight back to the left button, so with default no Enter answers no. In
// the last case "j", "x" and F2 are passed over until "y" answers.
INSTANTIATE_TEST_SUITE_P(
    Cases, BranchBoxKeys,
    ::testing::Values(BoxCase{{key::kEnter}, true, true}, BoxCase{{key::kEnter}, false, false},
                      BoxCase{{key::kRight, key::kEnter}, true, false}, BoxCase{{key::kLeft, key::kEnter}, false, true},
                      BoxCase{{key::kRight, key::kRight, key::kEnter}, false, false},
                      BoxCase{{'y'}, false, true}, BoxCase{{'Y'}, false, true}, BoxCase{{'n'}, true, false},
                      BoxCase{{'N'}, true, false}, BoxCase{{key::kEsc}, true, false},
                      BoxCase{{'j', 'x', key::kF2, 'y'}, false, true}));

// The one-letter logical form of the branch and US screens.
TEST(BranchFlags, YesIsYAndReadingTakesYAndJ) {
    // Blank, empty and unknown texts read as false, the same in both variants.
    struct {
        const char* text;
        bool value;
    } cases[] = {{"Y", true}, {"y", true}, {"J", true}, {"j", true}, {"N", false}, {" ", false}, {"", false},
                 {"X", false}};
    for (MaskVariant v : {MaskVariant::Branch, MaskVariant::Usa})
        for (const auto& c : cases) EXPECT_EQ(customers::flagValue(v, c.text), c.value) << c.text;
    EXPECT_EQ(customers::flagText(MaskVariant::Branch, true), "Y");
    EXPECT_EQ(customers::flagText(MaskVariant::Usa, false), "N");
}

}  // namespace
}  // namespace xq::desk::branch
