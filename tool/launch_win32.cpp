// Starting another copy of the tool on Windows, which cannot replace a
// running process: the copy runs as a child on our standard handles, and we
// wait for it and pass its exit code on.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <memory>
#include <string_view>

#include "launch.h"

namespace tool {
namespace {

std::error_code last_error() {
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

// Our arguments and settings come from argv and the C runtime's
// environment, both in the ANSI code page.
std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// Entries of the per-drive current directories ("=C:=C:\dir") start with
// '='; their name runs to the second.
std::wstring_view variable_name(std::wstring_view entry) {
  return entry.substr(0, entry.find(L'=', 1));
}

int compare_names(std::wstring_view left, std::wstring_view right) {
  return ::CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), TRUE) -
         CSTR_EQUAL;
}

// Our environment with `setting` in place of any variable of its name
// (names compare without regard to case), sorted by name as Windows keeps it.
std::wstring environment_block(EnvSetting setting) {
  const std::wstring name = widen(setting.name);
  std::vector<std::wstring> entries;
  if (wchar_t* own = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      if (compare_names(variable_name(entry), name) != 0) entries.emplace_back(entry);
    }
    ::FreeEnvironmentStringsW(own);
  }
  entries.push_back(name + L'=' + widen(setting.value));
  std::stable_sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) {
    return compare_names(variable_name(left), variable_name(right)) < 0;
  });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  return block + L'\0';
}

// One argument as the C runtime's command-line parser reads it back:
// quoted when it holds white space or a quote or is empty; backslashes are
// literal except before a quote, where each is doubled, and the quote is
// escaped.
void append_quoted(std::wstring& line, std::wstring_view arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');  // they precede the closing quote
  line += L'"';
}

std::wstring command_line(const std::filesystem::path& program,
                          const std::vector<std::string>& args) {
  std::wstring line;
  append_quoted(line, program.native());
  for (const std::string& arg : args) {
    line += L' ';
    append_quoted(line, widen(arg));
  }
  return line;
}

// Inheritable duplicates of our three standard handles, the only handles
// the child inherits.
class StandardHandles {
 public:
  std::error_code init() {
    const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (std::size_t i = 0; i < std::size(ids); ++i) {
      const HANDLE own = ::GetStdHandle(ids[i]);
      if (own == nullptr || own == INVALID_HANDLE_VALUE) continue;  // none to pass on
      if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &handles_[i], 0,
                             TRUE, DUPLICATE_SAME_ACCESS)) {
        return last_error();
      }
      inherited_[count_++] = handles_[i];
    }
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_ = std::make_unique<char[]>(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return last_error();
    list_ = list;
    if (count_ > 0 &&
        !::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited_.data(),
                                     count_ * sizeof(HANDLE), nullptr, nullptr)) {
      return last_error();
    }
    return {};
  }
  ~StandardHandles() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
    for (HANDLE handle : handles_) {
      if (handle != nullptr) ::CloseHandle(handle);
    }
  }

  HANDLE get(std::size_t i) const { return handles_[i]; }
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::array<HANDLE, 3> handles_{};
  std::array<HANDLE, 3> inherited_{};
  std::size_t count_ = 0;
  std::unique_ptr<char[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

std::error_code replace_process(const std::filesystem::path&, const std::vector<std::string>&,
                                EnvSetting) {
  return {ERROR_NOT_SUPPORTED, std::system_category()};
}

std::error_code run_sharing_stdio(const std::filesystem::path& program,
                                  const std::vector<std::string>& args, EnvSetting setting,
                                  int& exit_code) {
  StandardHandles handles;
  if (auto error = handles.init()) return error;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.get(0);
  startup.StartupInfo.hStdOutput = handles.get(1);
  startup.StartupInfo.hStdError = handles.get(2);
  startup.lpAttributeList = handles.list();

  std::wstring line = command_line(program, args);
  std::wstring environment = environment_block(setting);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                        environment.data(), nullptr, &startup.StartupInfo, &info)) {
    return last_error();
  }
  ::CloseHandle(info.hThread);
  std::error_code error;
  DWORD code = 0;
  if (::WaitForSingleObject(info.hProcess, INFINITE) == WAIT_FAILED ||
      !::GetExitCodeProcess(info.hProcess, &code)) {
    error = last_error();
  }
  ::CloseHandle(info.hProcess);
  exit_code = static_cast<int>(code);
  return error;
}

}  // namespace tool
