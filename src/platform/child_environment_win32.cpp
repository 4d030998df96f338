/*
 * Builds the block in three steps: widen the additions and drop the overridden ones, copy this
 * process's variables that none of them replaces, then sort and join. Every name comparison goes
 * through compare_names, so replacing and sorting agree on which names are equal.
 */
#include "platform/child_environment.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string_view>

#include "platform/detail/process_start_win32.h"

namespace platform {
namespace {

// The name of an environment entry. Entries of the per-drive current
// directories ("=C:=C:\dir") start with '='; their name runs to the second.
std::wstring_view variable_name(std::wstring_view entry) {
  return entry.substr(0, entry.find(L'=', 1));
}

int compare_names(std::wstring_view left, std::wstring_view right) {
  // CompareStringOrdinal returns 1, 2 or 3 for less, equal or greater; taking off CSTR_EQUAL,
  // which is 2, gives -1, 0 or 1.
  return ::CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), TRUE) -
         CSTR_EQUAL;
}

}  // namespace

std::wstring environment_block(const EnvAdditions& additions, unsigned code_page) {
  std::vector<std::wstring> added;
  for (std::size_t i = 0; i < additions.size(); ++i) {
    const std::wstring name = widen(additions[i].first, code_page);
    // Path followed by PATH counts as one name, and only the second is kept.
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
    // The strings lie end to end and an empty one ends them; the 1 steps over each terminator.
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
