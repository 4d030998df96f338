// What a child started with CreateProcessW inherits: the handles an
// attribute list names, and no other. Without the list, a child started to
// inherit handles gets every inheritable handle of this process, including
// those that another thread made inheritable for a child of its own at the
// same moment.
#pragma once

#include <windows.h>

#include <memory>
#include <system_error>
#include <vector>

namespace platform {

class InheritedHandles {
 public:
  InheritedHandles() = default;
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  ~InheritedHandles();

  // Names `handles`, which must be inheritable already, as the only ones
  // the child inherits. A list of none names nothing, and the child then
  // inherits as CreateProcessW's bInheritHandles says.
  std::error_code init(std::vector<HANDLE> handles);

  // For STARTUPINFOEXW::lpAttributeList, with EXTENDED_STARTUPINFO_PRESENT.
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::vector<HANDLE> handles_;  // the list refers to it until it is deleted
  std::unique_ptr<char[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace platform
