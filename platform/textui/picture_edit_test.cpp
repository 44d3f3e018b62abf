#include "platform/textui/picture_edit.h"

#include <gtest/gtest.h>

#include <cctype>

#include "platform/textui/utf.h"

namespace xq::tui {
namespace {

// Typed text: each character goes through input(); "<" is Left, "^" Home, "." and "," are typed.
void typeInto(PictureEdit& e, std::string_view keys, bool insert = false) {
  for (char32_t c : toU32(keys)) {
    if (c == U'<') e.left();
    else if (c == U'^') e.home();
    else e.input(c, insert);
  }
}

struct Case {
  const char* name;
  Value value;
  const char* picture;
  const char* keys;
  bool insert;
  const char* buffer;   // the buffer after typing
  const char* result;   // the value it stands for, as shown through "@" (numbers via str())
};

std::string shown(const Value& v) {
  switch (v.type()) {
    case Value::Type::Numeric: return str(v.dbl(), 12, 2);
    case Value::Type::Date: return dtos(v.date());
    case Value::Type::Logical: return v.logical() ? "T" : "F";
    default: return v.str();
  }
}

class TuiPictureEditCases : public ::testing::TestWithParam<Case> {};

TEST_P(TuiPictureEditCases, TypingGivesBufferAndValue) {
  const Case& c = GetParam();
  DateEntry dates{DateFormat{"dd.mm.yy", 1924}, false};
  PictureEdit e(c.value, c.picture, dates);
  typeInto(e, c.keys, c.insert);
  EXPECT_EQ(e.bufferText(), c.buffer) << c.name;
  EXPECT_EQ(shown(e.value()), c.result) << c.name;
}

const Case kCases[] = {
    // Numbers: the first key clears the old value; typing stops at the last slot.
    {"number replaces", Value(Number{1234.5, 7, 2}), "9999.99", "12", false, "12  .  ", "       12.00"},
    {"number point right-aligns", Value(Number{0, 7, 2}), "9999.99", "12.5", false, "  12.50", "       12.50"},
    {"european comma", Value(Number{1234.5, 8, 2}), "@E 9,999.99", "7,25", false, "    7,25", "        7.25"},
    {"european point too", Value(Number{0, 8, 2}), "@E 9,999.99", "3.5", false, "    3,50", "        3.50"},
    {"european shows groups", Value(Number{1234.5, 8, 2}), "@E 9,999.99", "", false, "1.234,50", "     1234.50"},
    {"overflow shown as stars", Value(Number{123456, 6, 0}), "999", "", false, "***", "   123456.00"},
    {"overflow replaced", Value(Number{123456, 6, 0}), "999", "42", false, "42 ", "       42.00"},
    {"typing past the end", Value(Number{0, 3, 0}), "999", "12345", false, "123", "      123.00"},
    {"minus sign", Value(Number{0, 5, 0}), "99999", "-7", false, "-7   ", "       -7.00"},
    {"letters refused", Value(Number{0, 3, 0}), "999", "a1", false, "1  ", "        1.00"},
    {"no picture uses width", Value(Number{5, 6, 2}), "", "3.25", false, "  3.25", "        3.25"},
    {"european groups typed", Value(Number{0, 7, 0}), "@E 9,999,999", "1234567", false, "1 234 567",
     "  1234567.00"},
    // "@B" aligns the display only: while edited, digits stand in their slots.
    {"left aligned", Value(Number{12, 5, 0}), "@B 99999", "", false, "   12", "       12.00"},
    {"left aligned typed", Value(Number{12, 5, 0}), "@B 99999", "3", false, "3    ", "        3.00"},
    {"@K number", Value(Number{17, 2, 0}), "@K 99", "5", false, "5 ", "        5.00"},
    // Characters.
    {"upper case function", Value("abc   "), "@!", "xy", false, "XYC   ", "XYC   "},
    {"upper template", Value("    "), "!!XX", "abcd", false, "ABcd", "ABcd"},
    {"letters only", Value("   "), "AAA", "a1b", false, "ab ", "ab "},
    {"digits only", Value("     "), "99999", "1x2", false, "12   ", "12   "},
    {"alnum", Value("   "), "NNN", "a-1", false, "a1 ", "a1 "},
    {"clear on first key", Value("old text"), "@K", "new", false, "new     ", "new     "},
    {"no clear after a move", Value("old text"), "@K", "<N", false, "Nld text", "Nld text"},
    {"overwrite keeps rest", Value("abcdef"), "", "XY", false, "XYcdef", "XYcdef"},
    {"insert shifts", Value("abcdef"), "", "XY", true, "XYabcd", "XYabcd"},
    {"longer value kept", Value("abcdefgh"), "XXXX", "Z", false, "Zbcd", "Zbcdefgh"},
    {"template literals skipped", Value("        "), "99-99-99", "123456", false, "12-34-56", "12-34-56"},
    {"@R takes literals out", Value("      "), "@R 99-99-99", "123456", false, "12-34-56", "123456"},
    {"iban groups", Value("DE89370400440532013000"), "AA99 XXXX XXXX XXXX XXXX XXXX XX", "", false,
     "DE89 3704 0044 0532 0130 00     ", "DE89370400440532013000"},
    {"iban typed in groups", Value(std::string(27, ' ')), "AA99 XXXX XXXX XXXX XXXX XXXX XX", "de891234", false,
     "de89 1234                       ", "de89 1234                       "},
    {"umlauts typed", Value("     "), "@!", "müß", false, "Müß  ", "Müß  "},
    // Dates under "dd.mm.yy" with the epoch 1924 (fixed here).
    {"date typed", Value(Date()), "", "010299", false, "01.02.99", "19990201"},
    {"date epoch", Value(Date()), "", "311223", false, "31.12.23", "20231231"},
    {"date letters refused", Value(Date()), "", "0a1", false, "01.  .  ", "        "},
    // Logicals.
    {"logical yes", Value(false), "", "y", false, "Y", "T"},
    {"logical refused", Value(true), "", "j", false, "T", "T"},
    {"logical Y template", Value(false), "Y", "Y", false, "Y", "T"},
};

INSTANTIATE_TEST_SUITE_P(Table, TuiPictureEditCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(TuiPictureEdit, TypingPastTheEndTypesOut) {
  PictureEdit e(Value("ab"), "");
  e.input(U'x', false);
  EXPECT_FALSE(e.typeOut());
  e.input(U'y', false);
  EXPECT_TRUE(e.typeOut());
  EXPECT_EQ(e.pos(), 1);  // the cursor stays on the last position
}

TEST(TuiPictureEdit, BadDateIsReported) {
  PictureEdit e(Value(Date()), "", DateEntry{DateFormat{"dd.mm.yy", 1924}, false});
  typeInto(e, "3102");  // 31.02. is no date
  EXPECT_TRUE(e.badDate());
  PictureEdit blank(Value(Date::fromYmd(2020, 5, 1)), "");
  blank.delEnd();
  EXPECT_FALSE(blank.badDate());
  EXPECT_TRUE(blank.value().date().empty());
}

TEST(TuiPictureEdit, RollingYearsReadTwoDigitYearsNearToday) {
  PictureEdit e(Value(Date()), "", DateEntry{DateFormat{"dd.mm.yy", 1924}, true});
  typeInto(e, "010130");
  // With the fixed epoch 1924 this would be 1930; entered dates take the window around today.
  EXPECT_EQ(e.value().date().year(), 2030);
}

TEST(TuiPictureEdit, ScrollingFieldShowsPartAroundTheCursor) {
  PictureEdit e(Value(std::string(20, ' ')), "@S5");
  EXPECT_EQ(e.displayWidth(), 5);
  typeInto(e, "abcdefg");
  EXPECT_EQ(e.pos(), 7);
  EXPECT_EQ(e.displayOffset(), 3);
  EXPECT_EQ(toUtf8(e.displayText()), "defg ");
  e.home();
  EXPECT_EQ(toUtf8(e.displayText()), "abcde");
}

TEST(TuiPictureEdit, EditingKeys) {
  PictureEdit e(Value("hello world"), "");
  e.end();
  EXPECT_EQ(e.pos(), 10);  // the last position: the field is full
  e.home();
  e.del();
  EXPECT_EQ(e.bufferText(), "ello world ");
  e.wordRight();
  EXPECT_EQ(e.pos(), 5);
  e.delEnd();
  EXPECT_EQ(e.bufferText(), "ello       ");
  e.end();
  e.backspace();
  EXPECT_EQ(e.bufferText(), "ell        ");
  e.undo();
  EXPECT_EQ(e.bufferText(), "hello world");
  EXPECT_FALSE(e.changed());
}

}  // namespace
}  // namespace xq::tui
