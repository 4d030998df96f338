// Temporary directories: fresh ones under the system's temporary directory,
// removed with their whole tree, and what is left when a removal fails.
#include "platform/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_handle.h"
#else
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#endif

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

// Sets the variable that names the temporary directory for one test (TMP,
// the first place GetTempPathW looks, on Windows; TMPDIR elsewhere) and
// puts back what was there.
class ScopedTempVariable {
 public:
#ifdef _WIN32
  explicit ScopedTempVariable(const fs::path& value) {
    wchar_t old[MAX_PATH + 1];
    const DWORD length = ::GetEnvironmentVariableW(L"TMP", old, MAX_PATH + 1);
    if (length > 0 && length <= MAX_PATH) old_ = std::wstring(old, length);
    ::SetEnvironmentVariableW(L"TMP", value.c_str());
  }
  ~ScopedTempVariable() {
    ::SetEnvironmentVariableW(L"TMP", old_ ? old_->c_str() : nullptr);
  }

 private:
  std::optional<std::wstring> old_;
#else
  explicit ScopedTempVariable(const fs::path& value) {
    if (const char* old = ::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", value.c_str(), 1);
  }
  ~ScopedTempVariable() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> old_;
#endif
};

// The variable that ScopedTempVariable sets, as failure messages name it.
#ifdef _WIN32
constexpr char kTempVariable[] = "TMP";
#else
constexpr char kTempVariable[] = "TMPDIR";
#endif

// Makes `dir` the working directory for one test and puts the old one back.
class ScopedWorkingDir {
 public:
  explicit ScopedWorkingDir(const fs::path& dir) : old_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~ScopedWorkingDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST(TempDir, CreatesFreshDirectoriesUnderTheTemporaryDirectory) {
  const TempDir first = make_temp_dir();
  const TempDir second = make_temp_dir();
  EXPECT_NE(first.path(), second.path());
  for (const TempDir* dir : {&first, &second}) {
    EXPECT_TRUE(fs::is_directory(dir->path()));
    EXPECT_TRUE(fs::is_empty(dir->path()));
#ifdef _WIN32
    // GetTempPathW ends the directory with a separator.
    EXPECT_EQ(dir->path().parent_path() / "", fs::temp_directory_path() / "");
#else
    EXPECT_EQ(dir->path().parent_path(), fs::temp_directory_path());
    EXPECT_EQ(fs::status(dir->path()).permissions(), fs::perms::owner_all);  // private
#endif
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
#ifndef _WIN32  // links out of the tree; Windows allows them only with a privilege
    fs::create_symlink(outside.path() / "target", removed / "a" / "file-link");
    fs::create_directory_symlink(outside.path(), removed / "dir-link");
#endif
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

TEST(TempDir, HonoursTmpdirOrTmp) {
  const TempDir base = make_temp_dir();
  {
    const ScopedTempVariable variable(base.path());
    const TempDir dir = make_temp_dir();
    EXPECT_EQ(dir.path().parent_path(), base.path());
  }
  const ScopedTempVariable variable(base.path() / "missing");
  std::error_code error;
  const TempDir none = TempDir::create(error);
#ifdef _WIN32
  EXPECT_EQ(error, std::error_code(ERROR_PATH_NOT_FOUND, std::system_category()));
#else
  EXPECT_TRUE(error);
#endif
  EXPECT_TRUE(none.path().empty());
}

// A relative temporary directory is taken from the working directory, and
// the directories made under it are named by absolute paths: a tool run
// elsewhere, or one that requires absolute paths, gets a usable sandbox.
TEST(TempDir, ARelativeTemporaryDirectoryGivesAbsolutePaths) {
  const TempDir work = make_temp_dir();
  fs::create_directories(work.path() / "rel");
  fs::create_directories(work.path() / "sub dir" / "-rel");
  const ScopedWorkingDir working_dir(work.path());
  const struct {
    const char* value;
    fs::path dir;
  } cases[] = {
      {"rel", work.path() / "rel"},
      {"./rel", work.path() / "rel"},
      {"rel/", work.path() / "rel"},
      {"rel/../rel", work.path() / "rel"},
      {"sub dir/-rel", work.path() / "sub dir" / "-rel"},
      {".", work.path()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const ScopedTempVariable variable(c.value);
    const TempDir dir = make_temp_dir();
    EXPECT_TRUE(dir.path().is_absolute()) << dir.path();
    EXPECT_TRUE(fs::equivalent(dir.path().parent_path(), c.dir)) << dir.path();
  }
}

// An empty variable counts as unset, as it does for other programs.
TEST(TempDir, AnEmptyTemporaryDirectoryVariableCountsAsUnset) {
  const ScopedTempVariable variable("");
  std::error_code error;
  const platform::TempBase base = platform::temp_base(error);
  EXPECT_FALSE(error) << error.message();
  EXPECT_NE(base.variable, kTempVariable);
  EXPECT_TRUE(base.path.is_absolute()) << base.path;
  EXPECT_TRUE(make_temp_dir().path().is_absolute());
}

// A temporary directory that cannot be used is reported by what named it:
// the variable, its value, the absolute path and the system's reason.
TEST(TempDir, AnUnusableTemporaryDirectoryIsNamedWithItsVariable) {
  const TempDir work = make_temp_dir();
  write_file(work.path() / "file", "x");
  const ScopedWorkingDir working_dir(work.path());
  struct Case {
    const char* name;
    fs::path value;
  };
  std::vector<Case> cases = {
      {"missing", work.path() / "missing"},
      {"missing, relative", "missing"},
      {"a file", work.path() / "file"},
      {"below a file", work.path() / "file" / "sub"},
  };
#ifndef _WIN32
  fs::create_symlink(work.path() / "gone", work.path() / "dangling");
  cases.push_back({"a dangling link", work.path() / "dangling"});
  cases.push_back({"a name too long", work.path() / std::string(300, 'x')});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedTempVariable variable(c.value);
    std::error_code error;
    const TempDir none = TempDir::create(error);
    ASSERT_TRUE(error);
    EXPECT_TRUE(none.path().empty());
    const std::string message = platform::describe_temp_dir_failure(error);
    EXPECT_NE(message.find(std::string(kTempVariable) + "=" + c.value.string()), std::string::npos)
        << message;
    EXPECT_NE(message.find(fs::absolute(c.value).string()), std::string::npos) << message;
    EXPECT_NE(message.find(error.message()), std::string::npos) << message;
  }
}

#ifdef _WIN32
// A tool may leave read-only files and directories in its sandbox; the
// removal clears the attribute and tries again.
TEST(TempDir, RemovesReadOnlyFilesAndDirectories) {
  fs::path removed;
  {
    const TempDir dir = make_temp_dir();
    removed = dir.path();
    const fs::path sub = removed / "sub";
    fs::create_directories(sub);
    write_file(sub / "file", "x");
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
  platform::UniqueHandle held;
  testing::internal::CaptureStderr();
  {
    const TempDir dir = make_temp_dir();
    left = dir.path();
    held.reset(::CreateFileW((left / "held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(held);
  EXPECT_NE(err.find("could not remove temporary directory " + left.string() + ": "),
            std::string::npos)
      << err;
  EXPECT_TRUE(fs::exists(left / "held"));
  held.reset();
  fs::remove_all(left);
}
#else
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

// A directory the user may not write to, as a user who is not root.
TEST(TempDirDeathTest, AnUnwritableTemporaryDirectoryIsNamedWithItsVariable) {
  const TempDir base = make_temp_dir();
  const fs::path read_only = base.path() / "read-only";
  fs::create_directory(read_only);
  fs::permissions(base.path(), fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add);
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && ::setuid(kNobody) != 0) std::_Exit(3);
        ::setenv("TMPDIR", read_only.c_str(), 1);
        std::error_code error;
        const TempDir none = TempDir::create(error);
        if (!error) std::_Exit(4);
        std::fputs(platform::describe_temp_dir_failure(error).c_str(), stderr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0),
      "cannot create a temporary directory in " + regex_quoted(read_only.string()) +
          " \\(TMPDIR=" + regex_quoted(read_only.string()) + "\\): Permission denied");
}
#endif

}  // namespace
