// The output seam's decorator: without a change it writes what the plain
// writer writes, and a change touches only its own marker or exit.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "faults/faulty_output.h"

namespace tool {
namespace {

// What one call through the seam wrote, or returned.
struct Entry {
  // Serves as the key too: the parameterized test finds the entry to replace by this name.
  std::string call;
  std::string out;
  std::string err;
  int code = 0;
  // Comparing the streams separately makes a line that moves from one to the other count as a
  // difference.
  bool operator==(const Entry&) const = default;
};

// Lets a failed comparison print readable entries. PrintToString quotes the text and escapes
// newlines, so an empty output or a lost newline can be seen.
std::ostream& operator<<(std::ostream& stream, const Entry& entry) {
  return stream << entry.call << " -> out " << testing::PrintToString(entry.out) << ", err "
                << testing::PrintToString(entry.err) << ", code " << entry.code;
}

// The word in front keeps a marker and an exit of the same number apart.
std::string call(Marker marker) {
  return "marker " + std::to_string(static_cast<int>(marker));
}
std::string call(Exit exit) {
  return "exit " + std::to_string(static_cast<int>(exit));
}

// The target differs from the one the retarget case puts in, so that change shows in the text.
const Subject kSubject{.id = "p1", .target = "/opt/new/vesk", .detail = "4242"};
// Differs from the 0 recorded for markers and from the 2 of the recode case, so a code passed
// through can be told from both.
constexpr int kCode = 7;

// Every marker and exit through the decorator, each call's
// bytes apart.
std::vector<Entry> transcript(const OutputFault& fault) {
  std::ostringstream out;
  std::ostringstream err;
  StreamOutput plain(out, err);
  FaultyOutput faulty(plain, fault);
  std::vector<Entry> entries;
  // Emptying both buffers after each entry ties the output to the call that wrote it.
  auto take = [&](std::string name, int code) {
    entries.push_back({std::move(name), out.str(), err.str(), code});
    out.str("");
    err.str("");
  };
  // Counts from 0 up to help, so help has to stay the last marker; one declared after it would not
  // be visited. The same holds for relayed among the exits below.
  for (int i = 0; i <= static_cast<int>(Marker::help); ++i) {
    faulty.marker(static_cast<Marker>(i), kSubject);
    take(call(static_cast<Marker>(i)), 0);
  }
  for (int i = 0; i <= static_cast<int>(Exit::relayed); ++i) {
    // The argument is evaluated before take reads the buffers, so lines written by exit_code land
    // in this exit's entry.
    take(call(static_cast<Exit>(i)), faulty.exit_code(static_cast<Exit>(i), kCode));
  }
  return entries;
}

std::vector<Entry> plain_transcript() {
  std::ostringstream out;
  std::ostringstream err;
  StreamOutput plain(out, err);
  std::vector<Entry> entries;
  for (int i = 0; i <= static_cast<int>(Marker::help); ++i) {
    plain.marker(static_cast<Marker>(i), kSubject);
    entries.push_back({call(static_cast<Marker>(i)), out.str(), err.str(), 0});
    out.str("");
    err.str("");
  }
  for (int i = 0; i <= static_cast<int>(Exit::relayed); ++i) {
    // The plain writer is not asked here. The entry states the expectation directly: an exit
    // writes nothing and returns the code it was given.
    entries.push_back({call(static_cast<Exit>(i)), "", "", kCode});
  }
  return entries;
}

TEST(FaultyOutput, WithoutAChangeWritesWhatThePlainWriterWrites) {
  const std::vector<Entry> plain = plain_transcript();
  EXPECT_EQ(transcript(std::monostate{}), plain);
  // Markers are whole lines on their streams; help brings its own newline.
  EXPECT_EQ(plain[static_cast<int>(Marker::pulse)].out, "PULSE_TRIGGER\n");
  // Indexing by the marker's value works because the markers fill the transcript first, in order
  // from 0.
  EXPECT_EQ(plain[static_cast<int>(Marker::relay)].err, "HANDOFF:p1 target=/opt/new/vesk\n");
}

struct OneChange {
  const char* what;
  OutputFault fault;
  Entry changed;  // the one call that writes or returns something else
};

class FaultyOutputChange : public testing::TestWithParam<OneChange> {};

TEST_P(FaultyOutputChange, TouchesOnlyItsOwnCall) {
  const OneChange& change = GetParam();
  std::vector<Entry> expected = plain_transcript();
  // Swaps in the one entry that should differ and leaves the rest plain, so a change that leaks
  // into another call fails the comparison.
  for (Entry& entry : expected) {
    if (entry.call == change.changed.call) entry = change.changed;
  }
  EXPECT_EQ(transcript(change.fault), expected) << change.what;
}

// The follow case expects two lines in one entry, as the decorator writes both within a single
// call. The `what` strings become test names, so they have to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    EachKind, FaultyOutputChange,
    testing::Values(
        OneChange{"restream",
                  Restream{Marker::pulse, Stream::err},
                  {call(Marker::pulse), "", "PULSE_TRIGGER\n"}},
        OneChange{"drop",
                  Restream{Marker::no_listeners_hint, Stream::none},
                  {call(Marker::no_listeners_hint), "", ""}},
        OneChange{"reword",
                  Reword{Marker::bubble, "HANDOFF_BUBBLE:", "HANDOFF_BUBBLE: "},
                  {call(Marker::bubble), "", "HANDOFF_BUBBLE: p1\n"}},
        OneChange{"retarget",
                  Retarget{Marker::trampoline, "the newer copy"},
                  {call(Marker::trampoline), "", "HANDOFF: trampoline -> the newer copy\n"}},
        OneChange{"follow",
                  Follow{Marker::defer, Marker::relay},
                  {call(Marker::defer), "", "HANDOFF_DEFER:p1\nHANDOFF:p1 target=/opt/new/vesk\n"}},
        OneChange{"recode", Recode{Exit::bubble, 2}, {call(Exit::bubble), "", "", 2}}),
    [](const testing::TestParamInfo<OneChange>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tool
