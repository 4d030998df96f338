#include "platform/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using platform::TempDir;

TempDir make_temp_dir() {
  std::error_code error;
  TempDir dir = TempDir::create(error);
  EXPECT_FALSE(error) << error.message();
  return dir;
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// Sets TMPDIR for one test and puts back what was there.
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const fs::path& value) {
    if (const char* old = ::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", value.c_str(), 1);
  }
  ~ScopedTmpdir() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(TempDir, CreatesFreshPrivateDirectoriesUnderTheTemporaryDirectory) {
  const TempDir first = make_temp_dir();
  const TempDir second = make_temp_dir();
  EXPECT_NE(first.path(), second.path());
  for (const TempDir* dir : {&first, &second}) {
    EXPECT_TRUE(fs::is_directory(dir->path()));
    EXPECT_TRUE(fs::is_empty(dir->path()));
    EXPECT_EQ(dir->path().parent_path(), fs::temp_directory_path());
    EXPECT_EQ(fs::status(dir->path()).permissions(), fs::perms::owner_all);
  }
}

TEST(TempDir, RemovesItsWholeTreeAndNothingOutsideIt) {
  const TempDir outside = make_temp_dir();
  write_file(outside.path() / "target", "keep me");
  fs::path removed;
  {
    const TempDir dir = make_temp_dir();
    removed = dir.path();
    fs::create_directories(removed / "a" / "b" / "c");
    write_file(removed / "a" / "b" / "c" / "file", "x");
    write_file(removed / "top", "y");
    fs::create_symlink(outside.path() / "target", removed / "a" / "file-link");
    fs::create_directory_symlink(outside.path(), removed / "dir-link");
  }
  EXPECT_FALSE(fs::exists(removed));
  EXPECT_TRUE(fs::exists(outside.path() / "target"));
}

TEST(TempDir, KeepLeavesTheDirectoryInPlace) {
  fs::path kept;
  {
    TempDir dir = make_temp_dir();
    kept = dir.path();
    dir.keep();
    EXPECT_EQ(dir.path(), kept);
  }
  EXPECT_TRUE(fs::is_directory(kept));
  fs::remove_all(kept);
}

TEST(TempDir, MovingHandsOverOwnership) {
  TempDir first = make_temp_dir();
  const fs::path first_path = first.path();
  TempDir holder = std::move(first);
  EXPECT_EQ(holder.path(), first_path);
  EXPECT_TRUE(first.path().empty());  // NOLINT(bugprone-use-after-move)

  TempDir second = make_temp_dir();
  const fs::path second_path = second.path();
  second = std::move(holder);  // gives up its own directory
  EXPECT_FALSE(fs::exists(second_path));
  EXPECT_TRUE(fs::exists(first_path));
  { const TempDir last = std::move(second); }
  EXPECT_FALSE(fs::exists(first_path));
}

TEST(TempDir, HonoursTmpdir) {
  const TempDir base = make_temp_dir();
  {
    const ScopedTmpdir tmpdir(base.path());
    const TempDir dir = make_temp_dir();
    EXPECT_EQ(dir.path().parent_path(), base.path());
  }
  const ScopedTmpdir tmpdir(base.path() / "missing");
  std::error_code error;
  const TempDir none = TempDir::create(error);
  EXPECT_TRUE(error);
  EXPECT_TRUE(none.path().empty());
}

// For the death tests below: the user nobody, so that permissions apply as
// they do to a user who is not root.
constexpr uid_t kNobody = 65534;

std::string regex_quoted(const std::string& text) {
  std::string quoted;
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) quoted += '\\';
    quoted += c;
  }
  return quoted;
}

// The handle is released in a child process that may not delete the tree at
// all (root owns it); the child names it on stderr and still ends normally.
TEST(TempDirDeathTest, AnUnremovableTreeIsNamedAndLeft) {
  TempDir dir = make_temp_dir();
  const fs::path locked = dir.path() / "locked";
  fs::create_directory(locked);
  write_file(locked / "file", "x");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const std::string path = dir.path().string();
  EXPECT_EXIT(
      {
        // Privileges would let the removal through.
        if (::geteuid() == 0 && ::setuid(kNobody) != 0) std::_Exit(3);
        { const TempDir released = std::move(dir); }
        std::_Exit(0);
      },
      testing::ExitedWithCode(0),
      "could not remove temporary directory " + regex_quoted(path) + ": Permission denied");
  EXPECT_TRUE(fs::exists(locked / "file")) << "the removal did not fail; nothing was tested";
  fs::permissions(locked, fs::perms::owner_all);
}

// A tool may leave directories without permissions in its sandbox; their
// owner can still remove them once the tree is made writable again.
TEST(TempDirDeathTest, ATreeWithLockedDirectoriesIsRemovedByItsOwner) {
  const TempDir base = make_temp_dir();
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(base.path().c_str(), kNobody, kNobody), 0);
  }
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && ::setuid(kNobody) != 0) std::_Exit(3);
        ::setenv("TMPDIR", base.path().c_str(), 1);
        std::error_code error;
        TempDir dir = TempDir::create(error);
        const fs::path tree = dir.path() / "tree";
        fs::create_directories(tree / "no-access");
        fs::create_directories(tree / "read-only");
        write_file(tree / "no-access" / "file", "x");
        write_file(tree / "read-only" / "file", "y");
        fs::permissions(tree / "no-access", fs::perms::none);
        fs::permissions(tree / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
        fs::remove_all(tree, error);
        if (!error) std::_Exit(4);  // a plain removal went through: nothing to test
        const fs::path path = dir.path();
        { const TempDir released = std::move(dir); }
        std::_Exit(fs::exists(path) ? 1 : 0);
      },
      testing::ExitedWithCode(0), "^$");
}

}  // namespace
