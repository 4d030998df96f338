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

void remove_own_variable(const std::string& name) {
  const std::wstring wide = widen(name, CP_UTF8);
  ::SetEnvironmentVariableW(wide.c_str(), nullptr);  // what CreateProcessW hands on
  ::_wputenv_s(wide.c_str(), L"");                   // what the C runtime's getenv reads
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

void remove_own_variable(const std::string& name) {
  ::unsetenv(name.c_str());
}
#endif

}  // namespace platform
