/*
 * Renders a command by picking its grammar record with the variant's index and walking struct and
 * record side by side, so names come from the grammar and values from the model. Each debug_string
 * call uses a fresh Writer, whose write overloads recurse through optionals, lists and nested live
 * commands while appending to one string. The bracket helpers open, separate and close hold nearly
 * all of the difference between the one-line and the pretty form. Strings and paths end in
 * debug_quoted, which decodes UTF-8 and escapes quotes, backslashes, control characters and
 * undecodable bytes.
 */
#include "cli/debug.h"

#include <cstdio>
#include <tuple>

#include "cli/detail/fields.h"
#include "cli/detail/live_subcommands.h"
#include "cli/grammar.h"
#include "text/utf8.h"

namespace cli {
namespace {

class Writer {
 public:
  explicit Writer(bool pretty) : pretty_(pretty) {}

  // Moves the text out, so this is the last call on a Writer.
  std::string take() { return std::move(out_); }

  void write(const std::string& text) { out_ += debug_quoted(text); }
  void write(const std::filesystem::path& path) {
    // u8string gives UTF-8 on every platform, which debug_quoted expects; string() would give the
    // native encoding.
    const std::u8string text = path.u8string();
    out_ += debug_quoted(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  }
  void write(bool value) { out_ += value ? "true" : "false"; }
  void write(std::uint64_t value) { out_ += std::to_string(value); }
  void write(std::uint32_t value) { out_ += std::to_string(value); }

  template <class T>
  void write(const std::optional<T>& value) {
    if (!value) {
      out_ += "None";
      return;
    }
    out_ += "Some(";
    open();
    write(*value);
    close(")");
  }

  void write(const std::vector<std::string>& items) {
    out_ += '[';
    if (items.empty()) {
      out_ += ']';
      return;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      i == 0 ? open() : separate();
      write(items[i]);
    }
    close("]");
  }

  // Each alternative is written as its grammar record names it.
  void write(const LiveCommands& command) {
    // Indexing by the variant works only while the table and the variant list the commands in the
    // same order.
    const CommandDef& record = detail::kLiveSubcommands[command.index()];
    std::visit([&](const auto& value) { write_struct(value, record); }, command);
  }
  void write(const Commands& command) {
    const CommandDef& record = build_cli_command().subcommands[command.index()];
    std::visit([&](const auto& value) { write_struct(value, record); }, command);
  }

 private:
  template <class Struct>
  void write_struct(const Struct& value, const CommandDef& record) {
    out_ += record.variant;
    // A struct without fields is written as its bare name, such as `Whoami`, with no braces.
    if constexpr (std::tuple_size_v<decltype(Struct::fields)> != 0) {
      out_ += " {";
      bool first = true;
      detail::visit_fields(record, value, [&](std::string_view name, const auto& field) {
        first ? open() : separate();
        first = false;
        out_ += name;
        out_ += ": ";
        write(field);
        // Returning true keeps visit_fields going to the last field.
        return true;
      });
      close(pretty_ ? "}" : " }");
    }
  }

  // The start of the first item inside brackets, the gap between items and
  // the end after the last one.
  void open() {
    if (pretty_) {
      ++depth_;
      // In the one-line form only a brace is followed by a space: `Send { target`, but `Some("x")`
      // and `["x"]`. Callers append their bracket first, so back() has a character to read.
      newline();
    } else if (out_.back() == '{') {
      out_ += ' ';
    }
  }
  void separate() {
    if (pretty_) {
      out_ += ',';
      newline();
    } else {
      out_ += ", ";
    }
  }
  void close(std::string_view end) {
    if (pretty_) {
      // The last item gets its comma here, and the depth drops before the newline so that the
      // closing bracket lines up with the line that opened it.
      out_ += ',';
      --depth_;
      newline();
    }
    out_ += end;
  }
  void newline() {
    out_ += '\n';
    out_.append(depth_ * 4, ' ');
  }

  bool pretty_;
  std::size_t depth_ = 0;
  std::string out_;
};

void append_escape(std::string& out, char32_t code_point) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(code_point));
  out += buffer;
}

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  // The loop has no step of its own: next_code_point advances `at`, and `start` keeps where the
  // sequence began.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const auto code_point = utf8::next_code_point(text, at);
    if (!code_point) {
      for (std::size_t i = start; i < at; ++i) {
        char buffer[8];
        // The cast to unsigned char prevents sign extension, so byte FF prints as `\xFF` and fits
        // the buffer.
        std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(text[i]));
        out += buffer;
      }
      continue;
    }
    switch (*code_point) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        // Catches the remaining C0 controls, DEL and the C1 range 0x80 to 0x9F; other code points
        // are copied as their original bytes.
        if (*code_point < 0x20 || (*code_point >= 0x7F && *code_point < 0xA0)) {
          append_escape(out, *code_point);
        } else {
          out.append(text.substr(start, at - start));
        }
    }
  }
  return out + "\"";
}

std::string debug_string(const Commands& command, bool pretty) {
  Writer writer(pretty);
  writer.write(command);
  return writer.take();
}

std::string debug_string(const std::optional<Commands>& command, bool pretty) {
  Writer writer(pretty);
  writer.write(command);
  return writer.take();
}

std::string debug_string(const LiveCommands& command, bool pretty) {
  Writer writer(pretty);
  writer.write(command);
  return writer.take();
}

}  // namespace cli
