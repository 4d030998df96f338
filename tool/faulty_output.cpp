/*
 * Applies the single change held in fault_ on the way to plain_. Each method asks std::get_if for
 * the kinds it handles and then compares the marker, moment or exit, so at most one change acts in
 * a call and the other branches do nothing.
 */
#include "faulty_output.h"

#include <algorithm>
#include <string>

namespace tool {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // Steps past the inserted text, so a `to` that contains `from` is not replaced again: "a" to
  // "aa" turns "aba" into "aabaa" and ends.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

void FaultyOutput::marker(Marker marker, const Subject& subject) {
  Subject named = subject;
  // Must come before render, which builds the line from the subject; the caller's own subject
  // stays unchanged.
  if (const auto* change = change_of<Retarget>(marker)) named.target = change->target;
  Line line = render(marker, named);
  if (const auto* change = change_of<Restream>(marker)) line.stream = change->to;
  if (const auto* change = change_of<Reword>(marker))
    replace_all(line.text, change->from, change->to);
  plain_.write(line);
  // Goes straight to plain_, after the first line is written.
  if (const auto* change = change_of<Follow>(marker)) plain_.marker(change->then, subject);
}

void FaultyOutput::quiet(Quiet moment, const Subject& subject) {
  const auto* speak = std::get_if<Speak>(&fault_);
  if (speak && speak->moment == moment && !spoken_) {
    plain_.write({Stream::err, std::string(speak->words)});
    spoken_ = true;
  }
  const auto* flood = std::get_if<Flood>(&fault_);
  if (flood && flood->moment == moment && !spoken_) {
    const std::string chunk(64 * 1024, 'x');
    for (std::uint64_t left = flood->bytes; left > 0;
         left -= std::min<std::uint64_t>(left, chunk.size())) {
      // The last chunk is cut to what is left: 100000 bytes go out as 65536 and then 34464.
      plain_.write({flood->to, chunk.substr(0, std::min<std::uint64_t>(left, chunk.size()))});
    }
    spoken_ = true;
  }
  const auto* announce = std::get_if<Announce>(&fault_);
  // Not bound by spoken_, so it repeats each time the moment comes.
  if (announce && announce->moment == moment) plain_.marker(announce->marker, subject);
}

int FaultyOutput::exit_code(Exit exit, int code) {
  const auto* recode = std::get_if<Recode>(&fault_);
  return recode && recode->exit == exit ? recode->code : plain_.exit_code(exit, code);
}

}  // namespace tool
