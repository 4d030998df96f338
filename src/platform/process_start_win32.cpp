#include "platform/detail/process_start_win32.h"

#include <windows.h>

namespace platform {
namespace {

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

}  // namespace platform
