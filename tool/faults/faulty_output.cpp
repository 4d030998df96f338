/*
 * Sends markers and exits through the plain writer with at most one change on the way: the subject
 * before rendering, the stream and text after it, then holding back or a following marker. Held
 * lines wait in held_ until exit_code writes them, so they appear only if the run ends through it.
 */
#include "faults/faulty_output.h"

#include <string>

namespace tool {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // Continuing after the inserted text lets `to` contain `from` without replacing it again, as
  // when "HANDOFF_BUBBLE:" gains a space.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

void FaultyOutput::marker(Marker marker, const Subject& subject) {
  Subject named = subject;
  if (const auto* change = change_of<Retarget>(marker)) named.target = change->target;
  Line line = render(marker, named);
  if (const auto* change = change_of<Restream>(marker)) line.stream = change->to;
  if (const auto* change = change_of<Reword>(marker))
    replace_all(line.text, change->from, change->to);
  if (change_of<Hold>(marker)) {
    held_.push_back(std::move(line));
    return;
  }
  plain_.write(line);
  // Goes straight to the plain writer with the original subject.
  if (const auto* change = change_of<Follow>(marker)) plain_.marker(change->then, subject);
}

int FaultyOutput::exit_code(Exit exit, int code) {
  for (const Line& line : held_)
    plain_.write(line);
  held_.clear();
  const auto* recode = std::get_if<Recode>(&fault_);
  return recode && recode->exit == exit ? recode->code : plain_.exit_code(exit, code);
}

}  // namespace tool
