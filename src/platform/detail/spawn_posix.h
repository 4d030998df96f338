// What every start of a program on POSIX systems sets up, for posix_spawn
// and exec alike: the argument and environment vectors, and a child that
// starts with signals as from a fresh shell.
#pragma once

#include <spawn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/child_environment.h"

namespace platform::posix {

// argv and envp: owned strings plus the null-terminated pointer arrays into
// them. `args` come after the program name; the environment is this
// process's with `env` on top.
class ExecVectors {
 public:
  ExecVectors(const std::filesystem::path& program, const std::vector<std::string>& args,
              const EnvAdditions& env);
  ExecVectors(const ExecVectors&) = delete;
  ExecVectors& operator=(const ExecVectors&) = delete;

  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

struct SpawnAttributes {
  posix_spawnattr_t value;
  int error = ::posix_spawnattr_init(&value);
  SpawnAttributes() = default;
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() {
    if (error == 0) ::posix_spawnattr_destroy(&value);
  }
};

// Default signal dispositions and an empty signal mask for the child,
// whatever this process uses, with `more_flags` (POSIX_SPAWN_SETPGROUP,
// say) besides. 0 or the error number.
int start_with_fresh_signals(SpawnAttributes& attributes, short more_flags = 0);

}  // namespace platform::posix
