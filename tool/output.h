// The seam through which the tool's markers, its help text and its exit
// codes leave the process. StreamOutput writes them as the tool should; a
// FaultyOutput (faulty_output.h) changes bytes, streams or codes on the way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

namespace tool {

// Where a line goes; `none` drops it.
enum class Stream : std::uint8_t { none, out, err };

// The markers and messages that callers and the suite look for.
enum class Marker : std::uint8_t {
  trampoline,         // HANDOFF: trampoline -> TARGET
  relay,              // HANDOFF:ID target=TARGET
  bubble,             // HANDOFF_BUBBLE:ID
  defer,              // HANDOFF_DEFER:ID
  duplicate,          // DUPLICATE: perch ID is already polled by process DETAIL
  pulse,              // PULSE_TRIGGER, on stdout
  no_listeners_hint,  // what `list` says when it shows no perch
  help,               // DETAIL, a help or version text, on stdout
  message,            // <EVENT type="message" perch="ID" file="DETAIL">, on stdout
  stopped,            // poll ID: stopped by DETAIL (the signal's name)
};

// What a marker names. A bubble or a defer names the copy that it leaves
// the perch to, though it does not print it.
// The id and the target come from the file system and the manifest, and
// are shown as printable() and printable_path() show them.
struct Subject {
  std::string_view id = {};      // the perch
  std::string_view target = {};  // the copy of the tool handed off to, as path_text() gives it
  std::string_view detail = {};  // the rest of its words
};

// Exit codes, by what ends the process.
enum class Exit : std::uint8_t {
  run,          // the command's, as the process ends with it
  guarded_run,  // the same with the trampoline guard on, as in a copy it started
  help,         // help or version shown
  list,         // `list` showed what it found
  duplicate,    // a poll refused a perch that another process holds
  bubble,
  defer,
  pulse,
  relayed,  // a chain root ends with the code of the copy it relayed to
  stopped,  // a poll ended by a request to stop
};

// A marker as written: its stream and its bytes, newline included.
struct Line {
  Stream stream;
  std::string text;
};

Line render(Marker marker, const Subject& subject);

// The line a poll prints for a message file that arrived, newline included:
// <EVENT type="message" perch="ID" file="NAME">. The id and the name come
// from the file system and are quoted as attribute values, so that no name
// can end the line or the attribute early.
std::string message_event(std::string_view perch, std::string_view file);

// `text` as an XML attribute value: &, <, >, " and the characters that
// text/control_characters.h escapes as character references.
std::string attribute_value(std::string_view text);

// `text` for a line of output: the characters that
// text/control_characters.h escapes (controls, line separators,
// bidirectional formatting) and backslashes as \xNN escapes, byte by byte,
// so that a name from the file system or a field of a record stays on its
// line, reads in its own order and sends the terminal nothing.
std::string printable(std::string_view text);

// A path's UTF-8 text.
std::string path_text(const std::filesystem::path& path);

// `path` for a line of output, as printable() shows its UTF-8 text but for
// the system's own separator, which stays as it is (a backslash on
// Windows), so that the path reads as the system writes it.
std::string printable_path(const std::filesystem::path& path);

class Output {
 public:
  virtual ~Output() = default;
  virtual void marker(Marker marker, const Subject& subject) = 0;
  virtual int exit_code(Exit exit, int code) = 0;
};

// The correct tool: every marker on its stream, exit codes as they are.
class StreamOutput final : public Output {
 public:
  StreamOutput(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  void marker(Marker marker, const Subject& subject) override { write(render(marker, subject)); }
  int exit_code(Exit, int code) override { return code; }

  // Flushes, so that a reader on the other end of a pipe sees the line at
  // once and nothing is lost when the process is replaced.
  void write(const Line& line);

 private:
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace tool
