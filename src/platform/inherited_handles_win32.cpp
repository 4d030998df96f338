/*
 * Builds the attribute list that limits which handles a child process inherits, and deletes it on
 * destruction.
 */
#include "platform/detail/inherited_handles_win32.h"

#include <utility>

#include "platform/last_error_win32.h"

namespace platform {

std::error_code InheritedHandles::init(std::vector<HANDLE> handles) {
  // Kept as a member because the attribute list refers to this array instead of copying it, so it
  // must outlive the list.
  handles_ = std::move(handles);
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  storage_ = std::make_unique<char[]>(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return last_error();
  // Set before the update, so that the destructor also deletes the list when the update fails.
  list_ = list;
  if (!handles_.empty() &&
      !::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
    return last_error();
  }
  return {};
}

InheritedHandles::~InheritedHandles() {
  if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
}

}  // namespace platform
