// Temporary directories owned by scope: a scenario's sandboxed home and its
// install directories.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

// Where temporary directories go: the system's temporary directory as an
// absolute path (a relative one is taken from the working directory), and
// the variable that named it. POSIX: TMPDIR, or /tmp when it is unset or
// empty. Windows: what GetTempPathW reads, the first of TMP, TEMP and
// USERPROFILE that is set, or the Windows directory.
struct TempBase {
  std::filesystem::path path;
  std::string variable;  // empty when no variable named it
  std::string value;     // the variable's value as given
};

// The error is set only when no absolute path can be made of it.
TempBase temp_base(std::error_code& error);

// Why TempDir::create failed, for people: the variable that named the
// directory, its value and absolute path, and the system's reason, e.g.
// "cannot create a temporary directory in /work/missing (TMPDIR=missing):
// No such file or directory".
std::string describe_temp_dir_failure(const std::error_code& error);

class TempDir {  // movable, not copyable
 public:
  // A fresh, exclusively created, uniquely named directory under temp_base(),
  // so that its path is absolute. On failure `error` is set and the handle
  // owns nothing.
  static TempDir create(std::error_code& error);

  TempDir() = default;
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Removes the tree (remove_tree). What cannot be removed is named on
  // stderr and left: a scenario's verdict must not depend on cleaning up.
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

  // Gives up ownership: the directory is left in place; path() still names it.
  void keep();

 private:
  explicit TempDir(std::filesystem::path path);  // registered already
  void remove() noexcept;

  std::filesystem::path path_;
  bool owned_ = false;
};

// Removes the tree at `path`. A removal that fails (a directory without
// write or search permission, a read-only file on Windows) is retried once
// after giving the owner write access to everything in the tree; the error
// is that of the retry.
std::error_code remove_tree(const std::filesystem::path& path);

// For a suite that was interrupted and is about to exit: the directories of
// every TempDir that still owns one. From then on a TempDir that would
// create, remove or keep a directory waits for good, so that the caller
// alone decides what becomes of them.
std::vector<std::filesystem::path> take_every_temp_dir();

// Runs `step`, a change to the files in a TempDir's directory, under the
// registry's lock: once take_every_temp_dir() has run, a step waits for
// good instead, so that nothing is made again (a parent directory and all)
// in a directory that the caller is removing.
template <class Step>
decltype(auto) while_temp_dirs_stand(Step&& step);

namespace detail {
class TempDirsLock {
 public:
  TempDirsLock();
  ~TempDirsLock();
  TempDirsLock(const TempDirsLock&) = delete;
  TempDirsLock& operator=(const TempDirsLock&) = delete;
};
}  // namespace detail

template <class Step>
decltype(auto) while_temp_dirs_stand(Step&& step) {
  const detail::TempDirsLock lock;
  return std::forward<Step>(step)();
}

}  // namespace platform
