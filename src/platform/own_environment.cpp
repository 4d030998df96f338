#include "platform/own_environment.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string_view>

#include "platform/detail/process_start_win32.h"
#else
#include <cstdlib>
#include <string_view>
#include <unordered_set>

extern char** environ;
#endif

namespace platform {

#ifdef _WIN32
namespace {

std::string narrow(std::wstring_view text) {
  const int length = static_cast<int>(text.size());
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::vector<std::string> own_variable_names() {
  std::vector<std::string> names;
  wchar_t* own = ::GetEnvironmentStringsW();
  if (own == nullptr) return names;
  for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    if (text.starts_with(L'=')) continue;  // "=C:=C:\dir"
    names.push_back(narrow(text.substr(0, text.find(L'='))));
  }
  ::FreeEnvironmentStringsW(own);
  return names;
}

void remove_own_variables(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::wstring wide = widen(name, CP_UTF8);
    ::SetEnvironmentVariableW(wide.c_str(), nullptr);  // what CreateProcessW hands on
    ::_wputenv_s(wide.c_str(), L"");                   // what the C runtime's getenv reads
  }
}
#else
std::vector<std::string> own_variable_names() {
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    names.emplace_back(text.substr(0, text.find('=')));
  }
  return names;
}

// unsetenv looks through the whole environment for each name; this keeps
// the entries of the other names, in order, as unsetenv does, and drops
// the rest in one pass.
void remove_own_variables(const std::vector<std::string>& names) {
  const std::unordered_set<std::string_view> removed(names.begin(), names.end());
  char** kept = environ;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!removed.contains(text.substr(0, text.find('=')))) *kept++ = *entry;
  }
  *kept = nullptr;
}
#endif

}  // namespace platform
