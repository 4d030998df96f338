/*
 * Checks TempDir on the real file system: where its directories are created, that its destructor
 * removes the tree, and what is left when it can't. The tests share no fixture, so each makes its
 * own directories and uses nested blocks to choose when a TempDir is destroyed, then looks at the
 * paths saved from inside. The one test that changes TMP does so through a guard that puts it
 * back.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::TempDir;

// A failure is recorded with EXPECT because gtest's ASSERT macros return without a value and can't
// be used in a function that returns one.
TempDir make_temp_dir() {
  std::error_code error;
  TempDir dir = TempDir::create(error);
  EXPECT_FALSE(error) << error.message();
  return dir;
}

// Sets TMP, the first place GetTempPathW looks, for one test and puts back
// what was there.
class ScopedTmp {
 public:
  explicit ScopedTmp(const fs::path& value) {
    wchar_t old[MAX_PATH + 1];
    const DWORD length = ::GetEnvironmentVariableW(L"TMP", old, MAX_PATH + 1);
    // On success the length leaves out the terminator, so it is at most MAX_PATH; a larger one is
    // the size needed, with nothing usable in `old`.
    if (length > 0 && length <= MAX_PATH) old_ = std::wstring(old, length);
    ::SetEnvironmentVariableW(L"TMP", value.c_str());
  }
  ~ScopedTmp() { ::SetEnvironmentVariableW(L"TMP", old_ ? old_->c_str() : nullptr); }

 private:
  // Without a value, the destructor passes null, which deletes TMP rather than setting it.
  std::optional<std::wstring> old_;
};

TEST(TempDir, CreatesFreshDirectoriesUnderTheTemporaryDirectory) {
  const TempDir first = make_temp_dir();
  const TempDir second = make_temp_dir();
  EXPECT_NE(first.path(), second.path());
  for (const TempDir* dir : {&first, &second}) {
    EXPECT_TRUE(fs::is_directory(dir->path()));
    EXPECT_TRUE(fs::is_empty(dir->path()));
    // GetTempPathW ends the directory with a separator.
    EXPECT_EQ(dir->path().parent_path() / "", fs::temp_directory_path() / "");
  }
}

TEST(TempDir, RemovesItsWholeTree) {
  fs::path removed;
  {
    const TempDir dir = make_temp_dir();
    removed = dir.path();
    fs::create_directories(removed / "a" / "b");
    std::ofstream(removed / "a" / "b" / "file") << "x";
  }
  EXPECT_FALSE(fs::exists(removed));
}

TEST(TempDir, HonoursTmp) {
  // Made before TMP changes and destroyed last, so it outlives the directory created inside it.
  const TempDir base = make_temp_dir();
  {
    const ScopedTmp tmp(base.path());
    const TempDir dir = make_temp_dir();
    EXPECT_EQ(dir.path().parent_path(), base.path());
  }
  // This folder is never created, so creating a directory below it fails with
  // ERROR_PATH_NOT_FOUND, which isn't a taken name and isn't tried again.
  const ScopedTmp tmp(base.path() / "missing");
  std::error_code error;
  const TempDir none = TempDir::create(error);
  EXPECT_EQ(error, std::error_code(ERROR_PATH_NOT_FOUND, std::system_category()));
  EXPECT_TRUE(none.path().empty());
}

// A tool may leave read-only files and directories in its sandbox; the
// removal clears the attribute and tries again.
TEST(TempDir, RemovesReadOnlyFilesAndDirectories) {
  fs::path removed;
  {
    const TempDir dir = make_temp_dir();
    removed = dir.path();
    const fs::path sub = removed / "sub";
    fs::create_directories(sub);
    std::ofstream(sub / "file") << "x";
    ASSERT_TRUE(::SetFileAttributesW((sub / "file").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(::SetFileAttributesW(sub.c_str(), FILE_ATTRIBUTE_READONLY));
    std::error_code error;
    fs::remove(sub / "file", error);
    ASSERT_TRUE(error) << "a read-only file went without help; nothing would be tested";
  }
  EXPECT_FALSE(fs::exists(removed));
}

// A file that a process holds open without delete sharing cannot go; the
// directory is named on stderr and left.
TEST(TempDir, AnUnremovableTreeIsNamedAndLeft) {
  fs::path left;
  HANDLE held = INVALID_HANDLE_VALUE;
  // Capturing starts before the block, as the message comes from the destructor at its end.
  testing::internal::CaptureStderr();
  {
    const TempDir dir = make_temp_dir();
    left = dir.path();
    held = ::CreateFileW((left / "held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  // Checked only once the capture has ended, because a failing ASSERT leaves the test at once.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_NE(err.find("could not remove temporary directory " + left.string() + ": "),
            std::string::npos)
      << err;
  EXPECT_TRUE(fs::exists(left / "held"));
  ::CloseHandle(held);
  // With the handle closed, the tree can go.
  fs::remove_all(left);
}

}  // namespace
