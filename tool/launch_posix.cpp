/*
 * Starts a program with this process's environment plus one variable, either in place of this
 * process or as a child that it waits for. Both ways first build an ExecVectors, which must
 * outlive the system call that reads its pointer arrays.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "launch.h"

extern char** environ;

namespace tool {
namespace {

// argv and envp for exec: owned strings plus the pointer arrays into them.
class ExecVectors {
 public:
  ExecVectors(const std::filesystem::path& program, const std::vector<std::string>& args,
              EnvSetting setting) {
    args_.push_back(program.string());
    args_.insert(args_.end(), args.begin(), args.end());
    // The '=' belongs to the prefix, so setting FOO drops an inherited FOO=1 but keeps FOOBAR=1.
    const std::string prefix = std::string(setting.name) + "=";
    for (char** entry = environ; *entry; ++entry) {
      if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) env_.emplace_back(*entry);
    }
    env_.push_back(prefix + std::string(setting.value));
    // Pointers are taken only once both string vectors are complete: growing a vector moves its
    // strings, and short ones hold their characters inside the object.
    for (std::string& a : args_)
      argv_.push_back(a.data());
    argv_.push_back(nullptr);
    for (std::string& e : env_)
      envp_.push_back(e.data());
    envp_.push_back(nullptr);
  }

  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

}  // namespace

std::error_code replace_process(const std::filesystem::path& program,
                                const std::vector<std::string>& args, EnvSetting setting) {
  ExecVectors vectors(program, args, setting);
  ::execve(program.c_str(), vectors.argv(), vectors.envp());
  return {errno, std::generic_category()};
}

std::error_code run_sharing_stdio(const std::filesystem::path& program,
                                  const std::vector<std::string>& args, EnvSetting setting,
                                  int& exit_code) {
  ExecVectors vectors(program, args, setting);
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno. With no file actions the child
  // keeps our standard streams.
  if (int error =
          ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, vectors.argv(), vectors.envp())) {
    return {error, std::generic_category()};
  }
  int status = 0;
  // A signal handled here can interrupt the wait while the child still runs, so EINTR waits again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {errno, std::generic_category()};
  }
  // A child ended by a signal reports 128 + the signal, as shells do.
  exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {};
}

}  // namespace tool
