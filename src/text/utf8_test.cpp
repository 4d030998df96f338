/*
 * Runs one table of byte strings, valid and ill-formed, through the three decoding functions and
 * checks that they agree. Each row gives the bytes, the text the lossy decoder must produce and
 * the length of each single step, so one row pins down both the replacement count and where the
 * decoder resumes. A separate test encodes and decodes one code point of each length from one to
 * four bytes.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Must stay above kCases, whose rows are built from it when the file's globals are initialized in
// order.
const std::string kFffd = "\xEF\xBF\xBD";

struct Utf8Case {
  const char* label;
  std::string bytes;
  std::string text;          // decoded lossily
  std::vector<int> lengths;  // what each step of next_code_point passes over
};

// Bytes that cannot begin a valid sequence together are separate errors. After F4 the second byte
// may be at most 8F, so F4 90 80 80 breaks off at once: F4 alone, then three stray continuation
// bytes, four replacements.
const Utf8Case kCases[] = {
    {"ascii", "ok\n", "ok\n", {1, 1, 1}},
    {"multibyte", "\xE2\x80\x94\xF0\x9F\x98\x80", "\xE2\x80\x94\xF0\x9F\x98\x80", {3, 4}},
    {"lone_continuation", "a\x80z", "a" + kFffd + "z", {1, 1, 1}},
    // One error for the start of a sequence that breaks off, not one per byte.
    {"truncated_three_byte", "a\xE2\x80z", "a" + kFffd + "z", {1, 2, 1}},
    {"truncated_at_end", "a\xF0\x9F\x98", "a" + kFffd, {1, 3}},
    {"overlong", "\xC0\xAF", kFffd + kFffd, {1, 1}},
    {"overlong_three_byte", "\xE0\x80\xAF", kFffd + kFffd + kFffd, {1, 1, 1}},
    {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd, {1, 1, 1}},
    {"beyond_unicode", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd, {1, 1, 1, 1}},
    {"invalid_bytes", "\xFF\xFE", kFffd + kFffd, {1, 1}},
    {"nul_kept", std::string("a\0b", 3), std::string("a\0b", 3), {1, 1, 1}},
};

class Utf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, ReplacesEachMaximalIllFormedSubsequenceOnce) {
  EXPECT_EQ(utf8::decode_lossy(GetParam().bytes), GetParam().text);
}

TEST_P(Utf8, StepsOverOneCodePointOrOneMaximalSubpart) {
  const std::string& bytes = GetParam().bytes;
  std::vector<int> lengths;
  // Ends only because next_code_point moves at least one byte, even on an error.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t start = at;
    utf8::next_code_point(bytes, at);
    lengths.push_back(static_cast<int>(at - start));
  }
  EXPECT_EQ(lengths, GetParam().lengths);
  // Lossy decoding changes a text exactly when it is ill-formed, so the rows need no validity
  // field.
  EXPECT_EQ(utf8::is_valid(bytes), GetParam().text == bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Utf8Encoding, RoundTripsEveryLength) {
  for (const char32_t code_point : {U'A', U'\u00E9', U'\u2014', U'\U0001F600'}) {
    std::string encoded;
    utf8::append(encoded, code_point);
    std::size_t at = 0;
    EXPECT_EQ(utf8::next_code_point(encoded, at), code_point);
    EXPECT_EQ(at, encoded.size());
  }
}

}  // namespace
