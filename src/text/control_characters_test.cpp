#include "text/control_characters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ControlCase {
  std::string text;
  bool holds;
};

// The edges of each range, and the UTF-8 neighbours of C1 that are text.
TEST(ControlCharacters, AreC0DelAndC1Only) {
  const ControlCase cases[] = {
      {"plain text", false},
      {std::string("a\0b", 3), true},
      {"a\x1f", true},
      {"a ~", false},
      {"a\x7f", true},
      {"\xc2\x80", true},
      {"\xc2\x9f", true},
      {"\xc2\xa0", false},  // no-break space
      {"\xc3\xa9t\xc3\xa9", false},
      {"\xc2", false},  // cut short: no character at all
      {"x\xc2", false},
  };
  for (const ControlCase& c : cases) {
    EXPECT_EQ(text::holds_control_character(c.text), c.holds) << testing::PrintToString(c.text);
  }
}

TEST(ControlCharacters, C1TakesTwoBytes) {
  EXPECT_EQ(text::control_character_length("\xc2\x9b[2J", 0), 2u);
  EXPECT_EQ(text::control_character_length("\x1b[2J", 0), 1u);
  EXPECT_EQ(text::control_character_length("[2J", 0), 0u);
}

}  // namespace
