#include "platform/testing/watched_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

namespace platform_testing {

WatchedProcess::WatchedProcess(const std::string& line)
    : id_(std::atoll(line.c_str())),
      process_(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id_))) {
  EXPECT_GT(id_, 0) << "no process id in '" << line << "'";
}

WatchedProcess::~WatchedProcess() {
  if (running()) ::TerminateProcess(process_.get(), 1);
}

bool WatchedProcess::running() const {
  return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

bool WatchedProcess::ends_soon() const {
  return !process_ || ::WaitForSingleObject(process_.get(), 5000) == WAIT_OBJECT_0;
}

// The handle held keeps what is left of the process; that it has ended is
// all there is to see.
bool WatchedProcess::gone() const {
  return !running();
}

}  // namespace platform_testing
