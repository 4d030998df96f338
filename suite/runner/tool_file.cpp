/*
 * Tells whether a file could be started as a program here, as a phrase saying what is wrong or
 * nullopt. The path check asks the file system about existence, kind and execute permission, then
 * reads up to 4096 bytes and hands them to the format check, which branches on the leading bytes.
 * A script's interpreter is looked at only by the path check. The first problem found ends the
 * check, so the order of the tests decides which message the caller gets.
 */
#include "runner/tool_file.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace suite {
namespace {

namespace fs = std::filesystem;

// Goes from the highest byte down, so the bytes 64 86 become 0x86 and then 0x8664. The caller must
// make sure that `at + width` lies within `bytes`, as the index is not checked. The cast keeps a
// byte such as 0x86 from being sign-extended.
std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// ELF's e_machine and PE's machine type of this build's processor.
#if defined(__x86_64__) || defined(_M_X64)
constexpr std::uint32_t kElfMachine = 62;  // EM_X86_64
constexpr std::uint32_t kPeMachine = 0x8664;
constexpr const char* kProcessor = "x86-64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr std::uint32_t kElfMachine = 183;  // EM_AARCH64
constexpr std::uint32_t kPeMachine = 0xaa64;
constexpr const char* kProcessor = "ARM64";
#else
constexpr std::uint32_t kElfMachine = 0;  // not checked
constexpr std::uint32_t kPeMachine = 0;
constexpr const char* kProcessor = "this processor";
#endif

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

std::optional<std::string> pe_problem(std::string_view head) {
  // At 0x3C the offset of "PE\0\0", followed by the machine type.
  if (head.size() < 0x40) return "starts with MZ but is too short to be a Windows executable";
  const std::uint32_t pe = little_endian(head, 0x3C, 4);
  if (pe + 6 > head.size() || head.substr(pe, 4) != std::string_view("PE\0\0", 4))
    return "starts with MZ but is no Windows executable (no PE signature)";
  if (!kWindows) return "a Windows executable (PE), not one of this platform";
  const std::uint32_t machine = little_endian(head, pe + 4, 2);
  if (kPeMachine != 0 && machine != kPeMachine)
    return "a Windows executable for machine type " + hex(machine) + ", not " + kProcessor;
  return std::nullopt;
}

std::optional<std::string> elf_problem(std::string_view head) {
  if (kWindows) return "a Linux or Unix executable (ELF), not a Windows one";
  if (head.size() < 20) return "starts like an ELF executable but is too short to be one";
  const std::uint32_t type = little_endian(head, 16, 2);
  // Must come before the type is judged: type 2 of a big-endian file reads as 0x0200 here and
  // would be reported as an object or core file.
  if (head[5] != 1) return "an ELF executable of another byte order than this machine's";
  if (type != 2 && type != 3) return "an ELF file that is no executable (object or core file)";
  const std::uint32_t machine = little_endian(head, 18, 2);
  if (kElfMachine != 0 && machine != kElfMachine)
    return "an ELF executable for machine " + std::to_string(machine) + ", not " + kProcessor;
  return std::nullopt;
}

// Bytes from 0x80 up pass, so UTF-8 counts as text; a NUL or another control byte does not.
bool looks_like_text(std::string_view head) {
  for (char c : head) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
  }
  return true;
}

#ifndef _WIN32
// The interpreter of a "#!" line, which must itself be startable.
std::optional<std::string> interpreter_problem(std::string_view head) {
  // Without a newline `find` gives npos, and substr cuts the huge count down to what is left. "#!
  // /bin/sh -e" ends up as "/bin/sh".
  std::string_view line = head.substr(2, head.find('\n') - 2);
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return "a script whose #! line names no interpreter";
  line = line.substr(start);
  const std::string interpreter(line.substr(0, line.find_first_of(" \t\r")));
  if (::access(interpreter.c_str(), X_OK) != 0)
    return "a script whose interpreter " + interpreter + " cannot be started";
  return std::nullopt;
}
#endif

}  // namespace

std::optional<std::string> executable_format_problem(std::string_view head) {
  if (head.empty()) return "an empty file";
  if (head.starts_with("MZ")) return pe_problem(head);
  // The literal is in two pieces because \x takes every hex digit that follows and would swallow
  // the E.
  if (head.starts_with("\x7f"
                       "ELF"))
    return elf_problem(head);
  if (!kWindows && head.starts_with("#!")) return std::nullopt;
  if (looks_like_text(head))
    return kWindows ? "a text file, not a Windows executable" : "a text file without a #! line";
  return kWindows ? "not a Windows executable (no MZ header)"
                  : "not an executable of this platform (neither ELF nor a #! script)";
}

std::optional<std::string> tool_file_problem(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // Asked before `error`, which may be set for a missing file too and would then give the system's
  // wording instead.
  if (status.type() == fs::file_type::not_found) return "no such file";
  if (error) return error.message();
  if (status.type() != fs::file_type::regular) return "not a regular file";
#ifndef _WIN32
  if (::access(path.c_str(), X_OK) != 0) return "not executable";
#endif
  std::ifstream file(path, std::ios::binary);
  std::string head(4096, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file shorter than the buffer sets eof and fail together, which is no error; only a failure
  // without eof, or a bad stream, is.
  if (file.bad() || (!file && !file.eof())) return "cannot be read";
  // Without this cut an empty file would arrive as 4096 NUL bytes and not be called empty.
  head.resize(static_cast<std::size_t>(file.gcount()));
  if (auto problem = executable_format_problem(head)) return problem;
#ifndef _WIN32
  if (head.starts_with("#!")) return interpreter_problem(head);
#endif
  return std::nullopt;
}

}  // namespace suite
