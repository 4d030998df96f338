#include "text/control_characters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EscapedCase {
  std::string text;
  std::size_t length;  // of the character at 0
};

// The edges of each range, and their UTF-8 neighbours that are text.
TEST(EscapedCharacters, AreControlsBidiFormattingAndLineSeparators) {
  const EscapedCase cases[] = {
      {"plain", 0},
      {std::string("\0b", 2), 1},
      {"\x1f", 1},
      {" ", 0},
      {"~", 0},
      {"\x7f", 1},
      {"\xc2\x80", 2},
      {"\xc2\x9f", 2},
      {"\xc2\xa0", 0},  // no-break space
      {"\xc3\xa9t\xc3\xa9", 0},
      {"\xc2", 0},          // cut short: no character at all
      {"\xd8\x9c", 2},      // U+061C arabic letter mark
      {"\xd8\x9b", 0},      // U+061B arabic semicolon
      {"\xe2\x80\x8d", 0},  // U+200D zero width joiner
      {"\xe2\x80\x8e", 3},  // U+200E
      {"\xe2\x80\x8f", 3},  // U+200F
      {"\xe2\x80\xa7", 0},  // U+2027 hyphenation point
      {"\xe2\x80\xa8", 3},  // U+2028 line separator
      {"\xe2\x80\xa9", 3},  // U+2029 paragraph separator
      {"\xe2\x80\xae", 3},  // U+202E right-to-left override
      {"\xe2\x80\xaf", 0},  // U+202F narrow no-break space
      {"\xe2\x81\xa5", 0},  // U+2065, unassigned
      {"\xe2\x81\xa6", 3},  // U+2066
      {"\xe2\x81\xa9", 3},  // U+2069
      {"\xe2\x81\xaa", 0},  // U+206A
      {"\xe2\x80", 0},      // cut short
  };
  for (const EscapedCase& c : cases) {
    EXPECT_EQ(text::escaped_character_length(c.text, 0), c.length)
        << testing::PrintToString(c.text);
    EXPECT_EQ(text::holds_escaped_character("x" + c.text), c.length != 0)
        << testing::PrintToString(c.text);
  }
}

TEST(EscapedCharacters, ControlCharactersAreC0DelAndC1Only) {
  EXPECT_TRUE(text::holds_control_character("a\x1b"));
  EXPECT_TRUE(text::holds_control_character("a\x7f"));
  EXPECT_TRUE(text::holds_control_character("a\xc2\x85"));
  EXPECT_FALSE(text::holds_control_character("a\xe2\x80\xae"));
  EXPECT_FALSE(text::holds_control_character("a\xd8\x9c"));
  EXPECT_FALSE(text::holds_control_character("\xc3\xa9t\xc3\xa9"));
}

TEST(EscapedCharacters, CodePointsOfEachLength) {
  EXPECT_EQ(text::escaped_code_point("\x1b[2J", 0, 1), U'\x1b');
  EXPECT_EQ(text::escaped_code_point("\xc2\x9b[2J", 0, 2), U'\u009b');
  EXPECT_EQ(text::escaped_code_point("\xd8\x9c", 0, 2), U'\u061c');
  EXPECT_EQ(text::escaped_code_point("a\xe2\x80\xae", 1, 3), U'\u202e');
  EXPECT_EQ(text::escaped_code_point("\xe2\x81\xa9", 0, 3), U'\u2069');
}

}  // namespace
