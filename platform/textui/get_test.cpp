#include "platform/textui/get.h"

#include <gtest/gtest.h>

#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"

namespace xq::tui {
namespace {

ReadOptions confirm(bool on) {
  ReadOptions o;
  o.confirm = on;
  return o;
}

class TuiRead : public ::testing::Test {
 protected:
  TuiRead() {
    s.setColour("W/N,N/W,,,W+/B");
    settings.dateFormat = DateFormat{"dd.mm.yy", 1924};
  }
  MemoryBackend dev{25, 80};
  Screen s{dev};
  EntrySettings settings;
  Read read{s, settings};
};

TEST_F(TuiRead, EnterMovesOnAndEndsAfterTheLastField) {
  read.add(1, 10, Value("    "));
  read.add(2, 10, Value("    "));
  dev.type("ab");
  dev.feed(key::kEnter);
  dev.type("cd");
  dev.feed(key::kEnter);
  EXPECT_TRUE(read.run());
  EXPECT_EQ(read[0].str(), "ab  ");
  EXPECT_EQ(read[1].str(), "cd  ");
  EXPECT_EQ(read.exitState(), ExitState::Enter);
  EXPECT_EQ(s.text(2, 10, 4), "cd  ");
  EXPECT_EQ(s.attrAt(2, 10), attr("W+/B"));  // shown in the unselected colour afterwards
}

TEST_F(TuiRead, ValidKeepsTheCursorInTheField) {
  int asked = 0;
  Get& name = read.add(1, 10, Value("     "));
  name.valid = [&](Read&, Get& g) {
    ++asked;
    return g.str() != "     ";
  };
  read.add(2, 10, Value("  "));
  // Enter on the empty field is refused; the typing that follows still lands in the first field.
  dev.feed({key::kEnter, key::kDown});
  dev.type("x");
  dev.feed({key::kEnter, key::kEnter});
  read.run();
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(read[0].str(), "x    ");
  EXPECT_EQ(read[1].str(), "  ");
}

TEST_F(TuiRead, EscapeSkipsValidAndUndoesOnlyTheCurrentField) {
  read.add(1, 10, Value("aaa"));
  Get& second = read.add(2, 10, Value("bbb"));
  second.valid = [](Read&, Get&) { return false; };
  dev.type("x");
  dev.feed(key::kEnter);
  dev.type("y");
  dev.feed(key::kEsc);
  EXPECT_TRUE(read.run());  // the first field was changed
  EXPECT_TRUE(read.escaped());
  EXPECT_EQ(read[0].str(), "xaa");
  EXPECT_EQ(read[1].str(), "bbb");
  EXPECT_EQ(s.lastKey(), key::kEsc);
}

TEST_F(TuiRead, WhenSkipsAFieldInTheDirectionOfTravel) {
  read.add(1, 10, Value("a"));
  Get& locked = read.add(2, 10, Value("b"));
  std::vector<ExitState> reachedWith;
  locked.when = [&](Read& r, Get&) {
    reachedWith.push_back(r.lastExit());
    return false;
  };
  read.add(3, 10, Value("c"));
  // Down from the first skips to the third; Up from the third skips back to the first.
  dev.feed({key::kDown, key::kUp});
  dev.type("X");
  dev.feed({key::kDown});
  dev.type("Z");
  read.run(confirm(false));
  EXPECT_EQ(read[0].str(), "X");
  EXPECT_EQ(read[1].str(), "b");
  EXPECT_EQ(read[2].str(), "Z");
  ASSERT_EQ(reachedWith.size(), 3u);
  EXPECT_EQ(reachedWith[0], ExitState::Down);
  EXPECT_EQ(reachedWith[1], ExitState::Up);
  EXPECT_EQ(reachedWith[2], ExitState::Enter);  // typed out of the first field
}

TEST_F(TuiRead, ConfirmModeHoldsAFullField) {
  // Off: typing past the end moves on, and out of the last field ends the read.
  read.add(1, 10, Value("  "));
  read.add(2, 10, Value("  "));
  dev.type("abcd");
  read.run(confirm(false));
  EXPECT_EQ(read[0].str(), "ab");
  EXPECT_EQ(read[1].str(), "cd");

  // On: the field keeps the cursor until Enter; keys past its end are refused with a tone and
  // what was typed stays as it is.
  Read held(s, settings);
  held.add(1, 10, Value("    "));
  held.add(2, 10, Value("  "));
  dev.type("ABCDEFG");
  dev.feed(key::kEnter);
  dev.type("x");
  dev.feed(key::kEnter);
  held.run(confirm(true));
  EXPECT_EQ(held[0].str(), "ABCD");
  EXPECT_EQ(held[1].str(), "x ");
  EXPECT_EQ(dev.tones().size(), 3u);

  // Backspace past the end of a full field takes its last character.
  Read back(s, settings);
  back.add(1, 10, Value("   "));
  dev.type("abcd");
  dev.feed(key::kBackspace);
  dev.type("Z");
  dev.feed(key::kEnter);
  back.run(confirm(true));
  EXPECT_EQ(back[0].str(), "abZ");
}

TEST_F(TuiRead, EnterOnTheLastFieldThatCanBeEnteredEndsTheRead) {
  read.add(1, 10, Value("a"));
  read.add(2, 10, Value("b"));
  Get& closed = read.add(3, 10, Value("c"));
  closed.when = [](Read&, Get&) { return false; };
  dev.feed({key::kEnter, key::kEnter});
  read.run(confirm(true));
  EXPECT_EQ(read.exitState(), ExitState::Enter);
  // Down on it still stays in the field (the read goes on until Enter).
  Read again(s, settings);
  again.add(1, 10, Value("a"));
  Get& shut = again.add(2, 10, Value("b"));
  shut.when = [](Read&, Get&) { return false; };
  dev.feed({key::kDown, key::kEnter});
  again.run(confirm(true));
  EXPECT_EQ(again.exitState(), ExitState::Enter);
}

TEST_F(TuiRead, EscapeUndoesAValueThatValidRefused) {
  Get& name = read.add(1, 10, Value("Klang"));
  name.valid = [](Read&, Get& g) { return !g.str().empty() && g.str()[0] != ' '; };
  read.add(2, 10, Value("x"));
  dev.feed({25, key::kEnter, key::kEsc});   // Ctrl+Y empties it, refused, then Esc
  EXPECT_FALSE(read.run(confirm(true)));
  EXPECT_TRUE(read.escaped());
  EXPECT_EQ(read[0].str(), "Klang");
  EXPECT_FALSE(read.updated());
}

// After a refused value the cursor stands after it: Backspace takes back what was typed, and a
// field that clears on the first key is still replaced by typing over it.
TEST_F(TuiRead, ARefusedValueIsMendedFromItsEnd) {
  struct Case {
    const char* what;
    Value start;
    const char* picture;
    std::vector<int> keys;
    const char* refused;   // the value `valid` refuses (trimmed)
    std::string expected;  // trimmed
  };
  const std::vector<Case> cases = {
      {"number, two Backspaces", Value(1.0, 2, 0), "99", {'1', '1', key::kEnter, key::kBackspace, key::kBackspace, '3', key::kEnter},
       "11", "3"},
      {"number, one Backspace", Value(1.0, 2, 0), "99", {'1', '1', key::kEnter, key::kBackspace, '2', key::kEnter}, "11", "12"},
      {"cleared text, two Backspaces", Value("00"), "@K 99",
       {'9', '9', key::kEnter, key::kBackspace, key::kBackspace, '1', '1', key::kEnter}, "99", "11"},
      {"cleared text, typed over", Value("00"), "@K 99", {'9', '9', key::kEnter, '1', '1', key::kEnter}, "99", "11"},
      {"text not full", Value("     "), "", {'a', 'b', key::kEnter, key::kBackspace, 'c', key::kEnter}, "ab", "ac"},
  };
  for (const auto& c : cases) {
    EntrySettings es;
    Read r{s, es};
    const std::string refused = c.refused;
    Get& g = r.add(1, 10, c.start, c.picture);
    g.valid = [refused](Read&, Get& f) {
      std::string t = f.current().isNum() ? std::to_string(static_cast<int>(f.current().dbl())) : f.current().str();
      t.erase(t.find_last_not_of(' ') + 1);
      t.erase(0, t.find_first_not_of(' '));
      return t != refused;
    };
    for (int k : c.keys) dev.feed(k);
    r.run(confirm(true));
    std::string got = g.current().isNum() ? std::to_string(static_cast<int>(g.num())) : g.str();
    got.erase(got.find_last_not_of(' ') + 1);
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST_F(TuiRead, FirstInvalidChecksTheFieldsThatCanBeEntered) {
  Get& a = read.add(1, 10, Value("ok"));
  a.valid = [](Read&, Get& g) { return g.str() == "ok"; };
  Get& b = read.add(2, 10, Value(""));
  b.when = [](Read&, Get&) { return false; };
  b.valid = [](Read&, Get&) { return false; };   // cannot be entered: not the user's to mend
  Get& c = read.add(3, 10, Value("  "));
  c.valid = [](Read&, Get& g) { return g.str() != "  "; };
  EXPECT_EQ(read.firstInvalid(), 2);
  c.setValue(Value("zz"));
  EXPECT_EQ(read.firstInvalid(), -1);
}

TEST_F(TuiRead, PickedFieldIsCheckedLikeATypedOne) {
  read.add(1, 10, Value("a"));
  Get& kind = read.add(2, 10, Value("Kasse"));
  std::vector<std::string> offers = {"     ", "Bar  "};   // first an empty choice, then a good one
  size_t asked = 0;
  kind.pick = [&](Read&, Get& g) {
    g.setValue(Value(offers[std::min(asked++, offers.size() - 1)]), true);
    return true;
  };
  kind.valid = [](Read&, Get& g) { return g.str() != "     "; };
  dev.feed(key::kEnter);
  EXPECT_TRUE(read.run(confirm(true)));
  EXPECT_EQ(asked, 2u);                       // refused once, then opened again
  EXPECT_EQ(read[1].str(), "Bar  ");
  EXPECT_EQ(read.exitState(), ExitState::Enter);
}

TEST_F(TuiRead, UpOnTheFirstAndDownOnTheLastStay) {
  read.add(1, 10, Value("a"));
  read.add(2, 10, Value("b"));
  dev.feed({key::kUp});
  dev.type("X");
  dev.feed({key::kEnter, key::kDown, key::kDown});
  dev.type("Y");
  dev.feed(key::kPgDn);
  read.run();
  EXPECT_EQ(read[0].str(), "X");
  EXPECT_EQ(read[1].str(), "Y");
  EXPECT_EQ(read.exitState(), ExitState::Write);
}

TEST_F(TuiRead, PageKeysRunValidBeforeEnding) {
  Get& g = read.add(1, 10, Value("  "));
  g.valid = [](Read&, Get& f) { return f.str() != "  "; };
  dev.feed(key::kPgUp);  // refused: empty
  dev.type("ok");
  dev.feed(key::kPgUp);
  read.run();
  EXPECT_EQ(read.exitState(), ExitState::Write);
  EXPECT_EQ(g.str(), "ok");
}

TEST_F(TuiRead, FieldKeyWritesBackAndLeaves) {
  Get& pay = read.add(1, 10, Value("          "));
  // A key bound to the field: as a pick list does, it writes the choice and ends with Enter.
  pay.keys[key::f(2)] = [](Read& r, Get& g) {
    g.setValue(Value(std::string("Vorkasse  ")), true);
    r.screen().keyboard(std::vector<int>{key::kEnter});
  };
  Get& next = read.add(2, 10, Value("  "));
  dev.feed(key::f(2));
  dev.feed(key::kEnter);
  EXPECT_TRUE(read.run());
  EXPECT_EQ(pay.str(), "Vorkasse  ");
  EXPECT_EQ(s.text(1, 10, 10), "Vorkasse  ");
  EXPECT_EQ(next.str(), "  ");
}

TEST_F(TuiRead, LeavingAFieldRecalculatesAndShowsAnother) {
  Get& price = read.add(1, 10, Value(Number{0, 7, 2}), "@E 9999.99");
  Get& total = read.add(2, 10, Value(Number{0, 8, 2}), "@E 99999.99");
  price.onLeave = [&](Read&, Get& g) { total.setValue(Value(Number{g.num() * 2, 8, 2})); };
  std::string shownMeanwhile;
  total.keys[key::f(5)] = [&](Read& r, Get&) { shownMeanwhile = r.screen().text(2, 10, 8); };
  dev.type("12,5");
  dev.feed({key::kEnter, key::f(5), key::kEsc});
  read.run();
  EXPECT_DOUBLE_EQ(price.num(), 12.5);
  EXPECT_EQ(s.text(1, 10, 7), "  12,50");
  EXPECT_EQ(shownMeanwhile, "   25,00");
  EXPECT_DOUBLE_EQ(total.num(), 25.0);
}

TEST_F(TuiRead, FocusedFieldInEnhancedColourOthersUnselected) {
  read.add(1, 10, Value("aa"));
  Get& b = read.add(2, 10, Value("bb"));
  Attr focused{}, other{};
  b.keys[key::f(3)] = [&](Read& r, Get&) {
    focused = r.screen().attrAt(2, 10);
    other = r.screen().attrAt(1, 10);
  };
  dev.feed({key::kDown, key::f(3), key::kEsc});
  read.run();
  EXPECT_EQ(focused, attr("N/W"));
  EXPECT_EQ(other, attr("W+/B"));
}

TEST_F(TuiRead, DatesFollowTheProgramFormat) {
  settings.dateFormat = DateFormat{"dd/mm/yy", 1990};
  Get& d = read.add(1, 10, Value(Date()));
  Get& birthday = read.add(2, 10, Value(Date()));
  birthday.dateFormat = DateFormat{"dd.mm.yyyy", 1890};  // entered with a fixed epoch
  dev.type("311299");
  dev.feed(key::kEnter);
  dev.type("010205");
  dev.feed(key::kEnter);
  read.run();
  EXPECT_EQ(dtos(d.date()), "19991231");
  EXPECT_EQ(s.text(1, 10, 8), "31/12/99");
  EXPECT_EQ(dtos(birthday.date()), "19050201");
  EXPECT_EQ(s.text(2, 10, 10), "01.02.1905");
}

TEST_F(TuiRead, BadDateKeepsTheCursor) {
  Get& d = read.add(1, 10, Value(Date()));
  dev.type("3102");
  dev.feed(key::kEnter);  // 31.02. is refused
  dev.feed(key::ctrl('U'));  // undo
  dev.feed(key::kEnter);
  read.run();
  EXPECT_TRUE(d.date().empty());
  EXPECT_FALSE(read.updated());
}

TEST_F(TuiRead, InsToggleSharesInsertModeAndCursor) {
  read.add(1, 10, Value("abc"));
  dev.feed(key::kIns);
  dev.type("X");
  dev.feed(key::kEnter);
  read.run();
  EXPECT_TRUE(settings.insert);
  EXPECT_EQ(s.cursor(), CursorShape::Insert);
  EXPECT_EQ(read[0].str(), "Xab");
}

TEST_F(TuiRead, ScrollingFieldShowsItsWindow) {
  Get& mail = read.add(1, 10, Value(std::string(40, ' ')), "@KS10");
  dev.type("someone@example.com");
  dev.feed(key::kEnter);
  read.run();
  EXPECT_EQ(mail.str(), "someone@example.com" + std::string(21, ' '));
  EXPECT_EQ(s.text(1, 10, 10), "someone@ex");
  EXPECT_EQ(s.text(1, 20, 1), " ");
}

TEST_F(TuiRead, NoFieldEnterableEndsTheRead) {
  Get& a = read.add(1, 10, Value("a"));
  a.when = [](Read&, Get&) { return false; };
  EXPECT_FALSE(read.run());
  EXPECT_EQ(dev.keysLeft(), 0u);
}

}  // namespace
}  // namespace xq::tui
