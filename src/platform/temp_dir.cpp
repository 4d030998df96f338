// Ownership of a temporary directory, and the registry of the directories
// owned; creating one is platform code (temp_dir_posix.cpp,
// temp_dir_win32.cpp).
#include "platform/temp_dir.h"

#include <iostream>
#include <mutex>
#include <set>
#include <utility>

#include "platform/detail/unique_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Process-wide on purpose: an interrupted suite removes the directories of
// the running scenario from its interruption handler. Removals happen under
// the lock, so that the handler never races one. Never destroyed, so that an
// interruption during the exit still finds it.
struct OwnedDirs {
  std::mutex mutex;
  std::set<fs::path> paths;
};

OwnedDirs& owned_dirs() {
  static OwnedDirs* const instance = new OwnedDirs;
  return *instance;
}

// Owner access enough to empty every directory and delete every file;
// symbolic links are left alone, as their targets are outside the tree.
void make_writable(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || fs::is_symlink(status)) return;
  const bool directory = fs::is_directory(status);
  const fs::perms access =
      directory ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(path, access, fs::perm_options::add, error);
  if (!directory) return;
  for (fs::directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error)) {
    make_writable(entry->path());
  }
}

}  // namespace

// Made and registered under the registry's lock, so that an interruption
// never finds the directory made but not yet registered, and leaves it.
TempDir TempDir::create(std::error_code& error) {
  const TempBase base = temp_base(error);
  if (error) return {};
  OwnedDirs& dirs = owned_dirs();
  const std::lock_guard lock(dirs.mutex);
  fs::path path = detail::make_unique_dir(base.path, error);
  if (error) return {};
  dirs.paths.insert(path);
  return TempDir(std::move(path));
}

TempDir::TempDir(fs::path path) : path_(std::move(path)), owned_(true) {}

TempDir::TempDir(TempDir&& other) noexcept
    : path_(std::exchange(other.path_, {})), owned_(std::exchange(other.owned_, false)) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

TempDir::~TempDir() {
  remove();
}

void TempDir::keep() {
  if (!owned_) return;
  owned_ = false;
  OwnedDirs& dirs = owned_dirs();
  const std::lock_guard lock(dirs.mutex);
  dirs.paths.erase(path_);
}

void TempDir::remove() noexcept {
  if (!owned_) return;
  owned_ = false;
  try {
    OwnedDirs& dirs = owned_dirs();
    const std::lock_guard lock(dirs.mutex);
    dirs.paths.erase(path_);
    if (const std::error_code error = remove_tree(path_)) {
      std::cerr << "could not remove temporary directory " << path_.string() << ": "
                << error.message() << std::endl;
    }
  } catch (...) {
  }
}

std::error_code remove_tree(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
  if (!error) return {};
  make_writable(path);
  error.clear();
  fs::remove_all(path, error);
  return error;
}

std::string describe_temp_dir_failure(const std::error_code& error) {
  std::error_code base_error;
  const TempBase base = temp_base(base_error);
  const std::string named =
      base.variable.empty() ? "the system's default" : base.variable + "=" + base.value;
  if (base_error) {
    return "cannot make an absolute path of the temporary directory (" + named +
           "): " + base_error.message();
  }
  return "cannot create a temporary directory in " + base.path.string() + " (" + named +
         "): " + error.message();
}

detail::TempDirsLock::TempDirsLock() {
  owned_dirs().mutex.lock();
}

detail::TempDirsLock::~TempDirsLock() {
  owned_dirs().mutex.unlock();
}

std::vector<fs::path> take_every_temp_dir() {
  OwnedDirs& dirs = owned_dirs();
  dirs.mutex.lock();  // never released: see the declaration
  return {dirs.paths.begin(), dirs.paths.end()};
}

}  // namespace platform
