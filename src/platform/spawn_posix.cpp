/*
 * Builds what a spawn takes: argv and envp as null-terminated pointer arrays, and attributes that
 * start the child with no signal blocked and default signal actions.
 */
#include <signal.h>

#include "platform/detail/spawn_posix.h"

namespace platform::posix {
namespace {

// The pointers lead into `texts` itself, so they dangle once its strings are reallocated or
// destroyed.
std::vector<char*> null_terminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ExecVectors::ExecVectors(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const EnvAdditions& env)
    : env_(child_environment(env)) {
  args_.reserve(args.size() + 1);
  args_.push_back(program.native());
  args_.insert(args_.end(), args.begin(), args.end());
  // Taken only once args_ is complete, as a later insertion could move the strings.
  argv_ = null_terminated(args_);
  envp_ = null_terminated(env_);
}

int start_with_fresh_signals(SpawnAttributes& attributes, short more_flags) {
  sigset_t none;
  sigset_t all;
  ::sigemptyset(&none);
  ::sigfillset(&all);
  // setflags replaces the whole set, so the caller's flags are joined in here.
  const short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | more_flags;
  // An earlier error skips every call below and is returned.
  int error = attributes.error;
  if (error == 0) error = ::posix_spawnattr_setflags(&attributes.value, flags);
  if (error == 0) error = ::posix_spawnattr_setsigmask(&attributes.value, &none);
  if (error == 0) error = ::posix_spawnattr_setsigdefault(&attributes.value, &all);
  return error;
}

}  // namespace platform::posix
