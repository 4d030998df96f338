#include "handoff/same_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

namespace {

using handoff::PathStyle;

struct LiteralCase {
  const char* a;
  const char* b;
  PathStyle style;
  bool equal;
};

class LiteralPathEqual : public testing::TestWithParam<LiteralCase> {};

TEST_P(LiteralPathEqual, FollowsTheComponentRules) {
  const auto& c = GetParam();
  EXPECT_EQ(handoff::literal_path_equal(std::string_view(c.a), c.b, c.style), c.equal)
      << "'" << c.a << "' vs '" << c.b << "'";
  EXPECT_EQ(handoff::literal_path_equal(std::string_view(c.b), c.a, c.style), c.equal)
      << "symmetry: '" << c.b << "' vs '" << c.a << "'";
}

constexpr auto P = PathStyle::posix;
constexpr auto W = PathStyle::windows;

const LiteralCase kLiteralCases[] = {
    {"dir/vesk.exe", "dir/vesk.exe", P, true},
    {"dir/vesk.exe", "dir//vesk.exe", P, true},
    {"dir/vesk.exe", "dir/./vesk.exe", P, true},
    {"dir/vesk.exe", "dir/vesk.exe/", P, true},
    {"dir/vesk.exe", "dir/../dir/vesk.exe", P, false},
    {"./vesk.exe", "vesk.exe", P, false},
    {"./vesk.exe", ".//./vesk.exe", P, true},
    {"/./vesk.exe", "/vesk.exe", P, true},
    {"/a/b", "a/b", P, false},
    {"/", "//", P, true},
    {"", ".", P, false},
    {"/A/b", "/a/b", P, false},
    {"a\\b", "a/b", P, false},
    {"a/b", "a/b/c", P, false},
    {"a\\b", "a/b", W, true},
    {"C:\\t\\inst", "C:/t/inst/", W, true},
    {"C:\\t\\inst", "c:\\t\\inst", W, false},
    {"C:\\t", "C:t", W, false},
    {"C:\\t", "\\t", W, false},
    {"C:t", "C:./t", W, false},
    {"C:t", "C:t\\.\\", W, true},
    {"\\\\srv\\share\\x", "//srv/share/x", W, true},
    {"\\\\srv\\share\\x", "\\\\srv\\other\\x", W, false},
    {"\\\\srv\\share\\x", "\\srv\\share\\x", W, false},
    {"\\\\srv\\share", "\\\\srv\\share\\", W, true},
    {"C:\\Program Files\\..\\vesk.exe", "C:\\vesk.exe", W, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, LiteralPathEqual, testing::ValuesIn(kLiteralCases));

TEST(LiteralPathEqualWide, FollowsTheSameRules) {
  EXPECT_TRUE(handoff::literal_path_equal(std::wstring_view(L"C:\\t\\.\\x"), L"C:/t/x", W));
  EXPECT_FALSE(handoff::literal_path_equal(std::wstring_view(L"C:\\T\\x"), L"C:/t/x", W));
}

// A scratch directory with one real file in it, removed afterwards.
class IsSameFile : public testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() /
           ("same_file_test." + std::to_string(std::random_device{}()));
    ASSERT_TRUE(fs::create_directory(dir_));
    file_ = dir_ / "vesk.exe";
    std::ofstream(file_) << "x";
    fs::create_directory(dir_ / "sub");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::filesystem::path file_;
};

TEST_F(IsSameFile, MissingPathIsTheSameAsItselfOnly) {
  EXPECT_TRUE(handoff::is_same_file("/nonexistent/a/vesk.exe", "/nonexistent/a/vesk.exe"));
  EXPECT_FALSE(handoff::is_same_file("/nonexistent/a/vesk.exe", "/nonexistent/b/vesk.exe"));
  EXPECT_FALSE(handoff::is_same_file("/nonexistent/A/vesk.exe", "/nonexistent/a/vesk.exe"));
}

TEST_F(IsSameFile, ExistingAgainstMissingIsFalseEitherWay) {
  EXPECT_FALSE(handoff::is_same_file(file_, dir_ / "missing"));
  EXPECT_FALSE(handoff::is_same_file(dir_ / "missing", file_));
}

TEST_F(IsSameFile, DifferentFormsOfOneExistingFileAreTheSame) {
  EXPECT_TRUE(handoff::is_same_file(dir_ / "sub" / ".." / "vesk.exe", file_));
  std::filesystem::create_symlink(file_, dir_ / "link");
  EXPECT_TRUE(handoff::is_same_file(dir_ / "link", file_));

  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  EXPECT_TRUE(handoff::is_same_file("vesk.exe", file_));
  EXPECT_TRUE(handoff::is_same_file("./vesk.exe", "vesk.exe"));
  std::filesystem::current_path(saved);
}

TEST_F(IsSameFile, ACopyIsADifferentFile) {
  std::filesystem::copy_file(file_, dir_ / "sub" / "vesk.exe");
  EXPECT_FALSE(handoff::is_same_file(dir_ / "sub" / "vesk.exe", file_));
}

}  // namespace
