#include "console/core/kit_menu.h"

#include <gtest/gtest.h>

#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"

namespace xq::desk {
namespace {

using tui::colourName;
namespace key = tui::key;

class KitMenu : public ::testing::Test {
 protected:
  tui::MemoryBackend dev{43, 80};
  tui::Screen s{dev};
  Kit kit{s};

  std::string colour(int row, int col) { return colourName(s.attrAt(row, col)); }
};

const std::vector<MenItem> kMainMenu = {{0, 3, "unden"}, {0, 14, "rtikel"}, {0, 26, "akturierung"},
                                        {0, 43, "arenausgang"}, {0, 75, "nde"}};
const std::vector<std::string> kMainHelps = {"", "", "", "", "Beenden des Programms"};

// A line of ten items closes up its gaps so that the last item stays on the screen; a short line
// keeps three blanks between its items.
TEST_F(KitMenu, ALongMenuLineClosesUpToFitTheScreen) {
  std::vector<MenLineItem> items;
  const char* rests[][2] = {{"n", "eu"}, {"d", "rucken"}, {"l", "öschen"}, {"e", "rledigte"}, {"f", "akturieren"},
                            {"S", "torno"}, {"C", "hina"}, {"P", "rod."}, {"U", "nProd"}, {"z", "urück"}};
  for (auto& r : rests) items.push_back({r[0], r[1], ""});
  showMenuLine(kit, items, 1);
  EXPECT_EQ(s.text(0, 0, 80), " neu drucken löschen erledigte fakturieren Storno China Prod. UnProd zurück     ");
  showMenuLine(kit, {{"S", "uchen", ""}, {"z", "urück", ""}}, 1);
  EXPECT_EQ(s.text(0, 0, 18), " Suchen   zurück  ");
}

TEST_F(KitMenu, ShowmenDrawsTheLineOnWindowZero) {
  int w = s.open(10, 10, 20, 60);  // the menu ignores the selected window ...
  SHOWMEN(kit, "KAFWE", kMainMenu, kMainHelps, 5);
  EXPECT_EQ(s.selected(), w);      // ... and selects it again afterwards
  EXPECT_EQ(s.text(0, 0, 20), "  Kunden     Artikel");
  EXPECT_EQ(s.text(0, 73, 6), " Ende ");
  // unselected item: blanks and text black on white, hot key red
  EXPECT_EQ(colour(0, 1), "N/W");
  EXPECT_EQ(colour(0, 2), "R+/W");
  EXPECT_EQ(colour(0, 3), "N/W");
  // selected item: from two columns before its text to one after it in bright white on black
  EXPECT_EQ(colour(0, 73), "W+/N");
  EXPECT_EQ(colour(0, 74), "R+/N");
  EXPECT_EQ(colour(0, 75), "W+/N");
  EXPECT_EQ(colour(0, 78), "W+/N");
  EXPECT_EQ(colour(0, 79), "N/W");
  EXPECT_EQ(colour(0, 72), "N/W");
  // help of the selected item centred on the last row
  EXPECT_EQ(s.text(42, 29, 21), "Beenden des Programms");
  EXPECT_EQ(s.text(42, 0, 29), std::string(29, ' '));
  EXPECT_EQ(colour(42, 29), "N/W");
}

TEST_F(KitMenu, ShowmenWithoutHelpAndWithoutRedHotKeys) {
  s.say(42, 0, std::string(80, 'x'));
  SHOWMEN(kit, "KAFWE", kMainMenu, kMainHelps, 1, "W+/R", false);
  EXPECT_EQ(s.rowText(42), std::string(80, ' '));
  EXPECT_EQ(colour(42, 0), "W+/R");
  EXPECT_EQ(colour(0, 2), "R+/N");   // the selected hot key stays red
  EXPECT_EQ(colour(0, 13), "N/W");   // the others are not
  EXPECT_EQ(colour(0, 1), "W+/N");
}

TEST_F(KitMenu, DomenuWritesItemsWithHotKeysAndHelp) {
  std::vector<MenuItem> items = {{"&Neu", nullptr, "neu anlegen"}, {"&Ändern", nullptr, "Kunde ändern"},
                                 {"Ende&", nullptr, ""}};
  DOMENU(kit, items, 2);
  EXPECT_EQ(s.text(0, 0, 21), " Neu   Ändern   Ende ");
  EXPECT_EQ(colour(0, 0), "N/W");
  EXPECT_EQ(colour(0, 1), "R+/W");
  EXPECT_EQ(colour(0, 2), "N/W");
  EXPECT_EQ(colour(0, 6), "W+/N");   // blank before the selected item
  EXPECT_EQ(colour(0, 7), "R+/N");
  EXPECT_EQ(colour(0, 8), "W+/N");
  EXPECT_EQ(colour(0, 13), "W+/N");  // blank after it
  EXPECT_EQ(colour(0, 14), "N/W");   // the skipped column
  EXPECT_EQ(colour(0, 16), "N/W");
  EXPECT_EQ(s.text(42, 34, 12), "Kunde ändern");
  EXPECT_EQ(colour(42, 34), "N/W");
}

TEST_F(KitMenu, ExtractsHotKeys) {
  EXPECT_EQ(CEXTRACTHK({{"&alpha", nullptr, ""}, {"beta", nullptr, ""}, {"&zurück", nullptr, ""}}), "a'z");
  EXPECT_EQ(CEXTRACTHK({{"End&", nullptr, ""}, {"&Öffnen", nullptr, ""}}), "'Ö");
  EXPECT_EQ(CEXTRACTHK({}), "");
}

std::vector<MenuItem> editItems() {
  return {{"&Suchen", nullptr, ""}, {"&Neu", nullptr, "Neuen Kunden anlegen"}, {"ohne", nullptr, ""},
          {"&zurück", nullptr, "Zurück zum Hauptmenü"}};
}

TEST_F(KitMenu, AmakemenuLaysOutAndDraws) {
  Menu& m = AMAKEMENU(kit, editItems());
  ASSERT_EQ(m.size(), 3u);  // "ohne" has no hot key
  EXPECT_EQ(&m, &kit.menu);
  EXPECT_EQ(m[0].display, " Suchen");
  EXPECT_EQ(m[0].col, 1);
  EXPECT_EQ(m[1].col, 11);
  EXPECT_EQ(m[2].display, " zurück");
  EXPECT_EQ(m[2].hotkey, U'z');
  EXPECT_EQ(m[2].col, 72);   // ends at the right edge
  EXPECT_EQ(NGETMENUPOS(m), 1);
  EXPECT_EQ(s.text(0, 1, 7), " Suchen");
  EXPECT_EQ(s.text(0, 72, 8), " zurück ");
  EXPECT_EQ(colour(0, 1), "W+/N");
  EXPECT_EQ(colour(0, 2), "W+/N");
  EXPECT_EQ(colour(0, 12), "B/W");   // hot key of an unselected entry
  EXPECT_EQ(colour(0, 13), "N/W");
  EXPECT_EQ(colour(0, 73), "B/W");
}

TEST_F(KitMenu, HotKeySelectsAndAsksToRun) {
  Menu& m = AMAKEMENU(kit, editItems());
  dev.feed('Z');
  EXPECT_EQ(NWATCHMENU(kit, m), key::kEnter);
  EXPECT_EQ(NGETMENUPOS(m), 3);
  EXPECT_EQ(colour(0, 73), "W+/N");
  EXPECT_EQ(colour(0, 72), "W+/N");
  EXPECT_EQ(s.text(42, 30, 20), "Zurück zum Hauptmenü");
  EXPECT_EQ(colour(42, 30), "GR+/BG");
}

struct WatchCase {
  std::vector<int> keys;
  int lastResult;
  int position;
};

void PrintTo(const WatchCase& c, std::ostream* os) {
  for (int k : c.keys) *os << key::name(k) << ' ';
}

class KitMenuWatch : public KitMenu, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(KitMenuWatch, KeysMoveAroundTheEnds) {
  Menu& m = AMAKEMENU(kit, editItems());
  int result = 0;
  for (int k : GetParam().keys) {
    dev.feed(k);
    result = NWATCHMENU(kit, m);
  }
  EXPECT_EQ(result, GetParam().lastResult);
  EXPECT_EQ(NGETMENUPOS(m), GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KitMenuWatch,
    ::testing::Values(WatchCase{{key::kLeft}, key::kLeft, 3}, WatchCase{{key::kShiftTab}, key::kShiftTab, 3},
                      WatchCase{{key::kRight}, key::kRight, 2}, WatchCase{{key::kTab, key::kTab}, key::kTab, 3},
                      WatchCase{{key::kLeft, key::kRight}, key::kRight, 1}, WatchCase{{'n'}, key::kEnter, 2},
                      WatchCase{{'s'}, key::kEnter, 1}, WatchCase{{'x'}, 'x', 1},
                      WatchCase{{key::kRight, key::kF2}, key::kF2, 2}, WatchCase{{key::kEsc}, key::kEsc, 1}));

TEST_F(KitMenu, ShowmenuRedrawsAndPositionDefaultsToOne) {
  Menu m = AMAKEMENU(kit, editItems());
  for (auto& e : m) e.selected = false;
  EXPECT_EQ(NGETMENUPOS(m), 1);
  s.say(0, 0, std::string(80, '#'));
  SHOWMENU(kit, m);
  EXPECT_EQ(s.text(0, 0, 8), "  Suchen");
  EXPECT_EQ(colour(0, 2), "B/W");
}

TEST(KitMenuSelection, LeftAndRightGoAroundTheEnds) {
  struct Case {
    int key, from, count, to;
    bool taken;
  } cases[] = {
      {key::kLeft, 3, 5, 2, true},  {key::kLeft, 1, 5, 5, true},  {key::kRight, 4, 5, 5, true},
      {key::kRight, 5, 5, 1, true}, {key::kEnter, 2, 5, 2, false}, {key::kUp, 2, 5, 2, false},
  };
  for (const Case& c : cases) {
    int sel = c.from;
    EXPECT_EQ(stepMenuSelection(c.key, sel, c.count), c.taken) << c.key << " from " << c.from;
    EXPECT_EQ(sel, c.to) << c.key << " from " << c.from;
  }
}

}  // namespace
}  // namespace xq::desk
