#include "platform/process_start.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace platform {
namespace {

// The name of an environment entry. Entries of the per-drive current
// directories ("=C:=C:\dir") start with '='; their name runs to the second.
std::wstring_view variable_name(std::wstring_view entry) {
  return entry.substr(0, entry.find(L'=', 1));
}

int compare_names(std::wstring_view left, std::wstring_view right) {
  return ::CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), TRUE) -
         CSTR_EQUAL;
}

// Quoted when it holds white space or a quote or is empty; backslashes are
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

}  // namespace

std::wstring widen(std::string_view text, unsigned code_page) {
  if (text.empty()) return {};
  const int size =
      ::MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        size);
  return wide;
}

std::wstring command_line(const std::filesystem::path& program,
                          const std::vector<std::string>& args, unsigned code_page) {
  std::wstring line;
  append_quoted(line, program.native());
  for (const std::string& arg : args) {
    line += L' ';
    append_quoted(line, widen(arg, code_page));
  }
  return line;
}

std::wstring environment_block(const EnvAdditions& additions, unsigned code_page) {
  std::vector<std::wstring> added;
  for (std::size_t i = 0; i < additions.size(); ++i) {
    const std::wstring name = widen(additions[i].first, code_page);
    const auto later = std::find_if(additions.begin() + i + 1, additions.end(), [&](const auto& a) {
      return compare_names(widen(a.first, code_page), name) == 0;
    });
    if (later == additions.end()) {
      added.push_back(name + L'=' + widen(additions[i].second, code_page));
    }
  }
  const auto is_added = [&](std::wstring_view name) {
    return std::any_of(added.begin(), added.end(), [&](const std::wstring& entry) {
      return compare_names(variable_name(entry), name) == 0;
    });
  };

  std::vector<std::wstring> entries;
  if (wchar_t* own = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      if (!is_added(variable_name(entry))) entries.emplace_back(entry);
    }
    ::FreeEnvironmentStringsW(own);
  }
  entries.insert(entries.end(), added.begin(), added.end());
  std::stable_sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) {
    return compare_names(variable_name(left), variable_name(right)) < 0;
  });

  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';  // an empty block still needs its two terminators
  return block;
}

}  // namespace platform
