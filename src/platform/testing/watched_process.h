// A process that fake_tool started and printed the id of, for the runner's
// and the scopes' tests: whether it still runs, and its end if a failing
// test leaves it running.
#pragma once

#include <cstdint>
#include <string>

#ifdef _WIN32
#include "platform/win32_handle.h"
#endif

namespace platform_testing {

class WatchedProcess {
 public:
  // The process whose id `line` starts with. On Windows it is held open
  // from here on, so that its id cannot name another process later; one
  // that cannot be opened has ended already.
  explicit WatchedProcess(const std::string& line);
  WatchedProcess(const WatchedProcess&) = delete;
  WatchedProcess& operator=(const WatchedProcess&) = delete;
  ~WatchedProcess();  // ends the process if it still runs

  std::int64_t id() const { return id_; }
  // It exists and has not ended (on POSIX a zombie has ended).
  bool running() const;
  // True once it has ended, within a few seconds.
  bool ends_soon() const;
  // Ended and, on POSIX, reaped: nothing of it is left.
  bool gone() const;

 private:
  std::int64_t id_;
#ifdef _WIN32
  platform::UniqueHandle process_;
#endif
};

}  // namespace platform_testing
