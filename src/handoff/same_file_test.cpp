/*
 * Checks when two paths count as one file, first by their spelling alone and then against the
 * disk. The table of literal cases compares strings whose files need not exist. The is_same_file
 * tests work on a real file in a scratch directory that is made and removed for each test, and the
 * canonical_path tests borrow that fixture through an alias. Some tests change the working
 * directory, which the whole process shares, and put it back before they end.
 */
#include "handoff/same_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "handoff/canonical.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using handoff::PathStyle;

// Each row is compared in both orders, so a pair needs to be listed only once.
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

// The style is passed explicitly, so both sets of rules are tested on whichever system runs the
// suite.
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
    // create_directory returns false for a directory that is already there, so a clash of random
    // names fails the test instead of mixing its files with others.
    dir_ = fs::temp_directory_path() / ("same_file_test." + std::to_string(std::random_device{}()));
    ASSERT_TRUE(fs::create_directory(dir_));
    file_ = dir_ / "vesk.exe";
    // The unnamed stream is closed at the end of this statement, so the byte is in the file before
    // a test looks at it.
    std::ofstream(file_) << "x";
    fs::create_directory(dir_ / "sub");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::filesystem::path file_;
};

TEST_F(IsSameFile, MissingPathIsTheSameAsItselfOnly) {
  // With no file to ask the system about, only the spelling can decide.
  EXPECT_TRUE(handoff::is_same_file("/nonexistent/a/vesk.exe", "/nonexistent/a/vesk.exe"));
  EXPECT_FALSE(handoff::is_same_file("/nonexistent/a/vesk.exe", "/nonexistent/b/vesk.exe"));
  EXPECT_FALSE(handoff::is_same_file("/nonexistent/A/vesk.exe", "/nonexistent/a/vesk.exe"));
}

TEST_F(IsSameFile, ExistingAgainstMissingIsFalseEitherWay) {
  EXPECT_FALSE(handoff::is_same_file(file_, dir_ / "missing"));
  EXPECT_FALSE(handoff::is_same_file(dir_ / "missing", file_));
}

TEST_F(IsSameFile, DifferentFormsOfOneExistingFileAreTheSame) {
  // The literal rules would tell these two apart because of the ".."; they are the same only
  // because the file exists and can be looked up.
  EXPECT_TRUE(handoff::is_same_file(dir_ / "sub" / ".." / "vesk.exe", file_));

  // Restored before TearDown, since Windows does not remove a directory that is a process's
  // current one. The checks between are EXPECT, which carries on after a failure and so still
  // reaches the restoring line.
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  EXPECT_TRUE(handoff::is_same_file("vesk.exe", file_));
  EXPECT_TRUE(handoff::is_same_file("./vesk.exe", "vesk.exe"));
  std::filesystem::current_path(saved);
}

// Creates a symbolic link `link` to `target`; says why not where this
// system cannot, and is empty when the link is there.
std::string make_file_symlink(const std::filesystem::path& target,
                              const std::filesystem::path& link) {
#ifdef _WIN32
  // Without the symbolic-link privilege Windows creates links only in
  // developer mode, and only when asked for an unprivileged link.
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    const DWORD error = GetLastError();
    if (error == ERROR_PRIVILEGE_NOT_HELD) {
      return "this account may not create symbolic links (no privilege, no developer mode)";
    }
    // Recorded as a failure besides being returned: the caller skips on any reason given, and a
    // skip alone would hide an unexpected error.
    ADD_FAILURE() << "CreateSymbolicLinkW failed: error " << error;
    return "CreateSymbolicLinkW failed";
  }
  // Wine's CreateSymbolicLinkW reports success and creates nothing.
  const DWORD attributes = GetFileAttributesW(link.c_str());
  // GetFileAttributesW describes the link itself and does not follow it, so a real link shows the
  // reparse-point bit.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const bool under_wine = ntdll && GetProcAddress(ntdll, "wine_get_version");
    if (under_wine) return "Wine limitation: CreateSymbolicLinkW reports success but makes no link";
    ADD_FAILURE() << "CreateSymbolicLinkW reported success but made no link";
    return "CreateSymbolicLinkW made no link";
  }
#else
  // This overload throws on failure, so here a link that cannot be made fails the test rather than
  // skipping it.
  std::filesystem::create_symlink(target, link);
#endif
  return {};
}

TEST_F(IsSameFile, ALinkAndItsTargetAreTheSame) {
  if (const std::string why_not = make_file_symlink(file_, dir_ / "link"); !why_not.empty()) {
    GTEST_SKIP() << why_not;
  }
  EXPECT_TRUE(handoff::is_same_file(dir_ / "link", file_));
  EXPECT_TRUE(handoff::is_same_file(file_, dir_ / "link"));
}

TEST_F(IsSameFile, ACopyIsADifferentFile) {
  // Same name and same content, but a file of its own: identity decides, not the bytes.
  std::filesystem::copy_file(file_, dir_ / "sub" / "vesk.exe");
  EXPECT_FALSE(handoff::is_same_file(dir_ / "sub" / "vesk.exe", file_));
}

#ifdef _WIN32
// Windows file systems match names without regard to letter case but store
// the case a name was created with.
TEST_F(IsSameFile, SpellingsInOtherLetterCaseOfAnExistingFileAreTheSame) {
  EXPECT_TRUE(handoff::is_same_file(dir_ / "VESK.EXE", file_));
  EXPECT_TRUE(handoff::is_same_file(dir_ / "SUB" / ".." / "Vesk.Exe", dir_ / "vESK.exe"));
}

TEST_F(IsSameFile, SpellingsInOtherLetterCaseOfAMissingFileAreNot) {
  // Without a file the spelling decides again, and there letter case counts even on Windows.
  EXPECT_FALSE(handoff::is_same_file(dir_ / "MISSING.EXE", dir_ / "missing.exe"));
}
#endif

using CanonicalPath = IsSameFile;

TEST_F(CanonicalPath, IsAbsoluteAndWithoutDotComponents) {
  std::error_code error;
  const auto saved = std::filesystem::current_path();
  // Put back before the assertions, because a failing ASSERT returns from the test at once.
  std::filesystem::current_path(dir_ / "sub");
  const std::filesystem::path resolved = handoff::canonical_path("../vesk.exe", error);
  std::filesystem::current_path(saved);

  ASSERT_FALSE(error) << error.message();
  EXPECT_TRUE(resolved.is_absolute()) << resolved;
  EXPECT_EQ(resolved.filename(), "vesk.exe");
  // Only the last directory name is compared, since the temporary directory may itself be reached
  // through a link and resolve to another path.
  EXPECT_EQ(resolved.parent_path().filename(), dir_.filename()) << resolved;
}

TEST_F(CanonicalPath, FailsForAMissingFileOrDirectory) {
  // One path lacks only its last component, the other a directory on the way.
  for (const auto& missing : {dir_ / "missing.exe", dir_ / "missing" / "vesk.exe"}) {
    std::error_code error;
    handoff::canonical_path(missing, error);
    EXPECT_TRUE(error) << missing;
  }
}

#ifdef _WIN32
TEST_F(CanonicalPath, YieldsTheStoredLetterCaseInThePlainDriveForm) {
  std::error_code error;
  const std::filesystem::path resolved =
      handoff::canonical_path(dir_ / "SUB" / "..\\VESK.EXE", error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(resolved.filename().native(), L"vesk.exe");
  EXPECT_EQ(resolved.parent_path().filename(), dir_.filename()) << resolved;
  // A drive form such as C:\x, not the long-path form \\?\C:\x.
  EXPECT_EQ(resolved.root_name().native().size(), 2u) << resolved;
  // A file name on Windows cannot contain a question mark, so one anywhere means a prefix was left
  // in.
  EXPECT_EQ(resolved.native().find(L'?'), std::wstring::npos) << resolved;
}
#endif

}  // namespace
