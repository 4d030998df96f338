/*
 * Checks the comparisons that ignore ASCII case, mostly at their edges: unequal lengths, empty
 * names, non-ASCII bytes and the neighbours of the letter range.
 */
#include "text/ascii.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* a;
  const char* b;
  bool equal;
};

TEST(EqualIgnoringAsciiCase, ComparesLettersWithoutCaseAndOtherBytesExactly) {
  const NameCase cases[] = {
      {"vesk.exe", "VESK.EXE", true},
      {"Vesk.Exe", "vesk.exe", true},
      {"vesk", "vesk.exe", false},
      {"vesk.exf", "vesk.exe", false},
      {"", "", true},
      {"\xc3\x89", "\xc3\xa9", false},  // É, é: not ASCII
      {"a@", "A`", false},              // the bytes beside the letters stay themselves
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(text::equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(EndsWithIgnoringAsciiCase, LooksAtTheTailOnly) {
  EXPECT_TRUE(text::ends_with_ignoring_ascii_case("perch.LOCK", ".lock"));
  // Four bytes against a suffix of five: the size check must answer first, since the subtraction
  // of sizes would wrap around.
  EXPECT_FALSE(text::ends_with_ignoring_ascii_case(".loc", ".lock"));
  EXPECT_FALSE(text::ends_with_ignoring_ascii_case("perch.lock2", ".lock"));
}

}  // namespace
