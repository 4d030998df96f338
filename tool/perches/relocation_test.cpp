// Relocation of a legacy flat psyche perch by `live start`, when a link sits
// in the flat or the nested perch at any depth, or when a move fails midway:
// nothing is read, moved or created through a link, and a relocation that
// does not finish leaves the flat perch as it was.
#include <gtest/gtest.h>

#include <map>

#include "testing/vesk_home.h"

namespace {

using namespace tool_testing;

#ifndef _WIN32

// Every entry below `dir`, links not followed: a file's text, a link's
// target, "<dir>" for a directory.
std::map<std::string, std::string> tree_of(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(dir, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const std::string name = fs::relative(it->path(), dir).generic_string();
    if (it->is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      tree[name] = "<dir>";
    } else {
      tree[name] = read_text(it->path());
    }
  }
  return tree;
}

struct LinkedPlaceCase {
  const char* label;
  const char* link;          // below .kiv/veskery, pointing at the outside directory
  bool nested_place_exists;  // the agent was started before: the flat perch is merged
};

class RelocationMeetsALink : public testing::TestWithParam<LinkedPlaceCase> {};

TEST_P(RelocationMeetsALink, MovesNothingAndTouchesNothingOutside) {
  const LinkedPlaceCase& c = GetParam();
  const VeskHome home;
  const fs::path flat = home.perches() / "z-psyche";
  const fs::path nested = home.perches() / "z" / "nested" / "z-psyche";
  const fs::path outside = home.path() / "outside";
  home.write(outside / "keep.txt", "mine");
  home.write(flat / "info.json", R"({"vesk_id":"z-psyche"})");
  home.write(flat / "inbox" / "m1", "flat message");
  if (c.nested_place_exists) home.write(nested / "inbox" / "m0", "nested message");
  const fs::path link = home.perches() / c.link;
  fs::remove_all(link);
  fs::create_directories(link.parent_path());
  fs::create_symlink(outside, link);
  const auto flat_before = tree_of(flat);

  const VeskRun run = home.run({"live", "start", "z"}, {}, std::chrono::seconds(10));
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_TRUE(contains(run.err, "symbolic link")) << run.err;
  EXPECT_EQ(tree_of(outside), (std::map<std::string, std::string>{{"keep.txt", "mine"}}))
      << run.err;
  EXPECT_EQ(tree_of(flat), flat_before) << run.err;
  EXPECT_FALSE(contains(home.run({"list"}).out, "LIVE:z"));
}

const LinkedPlaceCase kLinkedPlaces[] = {
    {"flat_inbox_into_an_empty_place", "z-psyche/inbox", false},
    {"flat_inbox_into_an_occupied_place", "z-psyche/inbox", true},
    {"flat_entry_deeper_down", "z-psyche/inbox/sub", true},
    {"nested_perch", "z/nested/z-psyche", false},
    {"nested_folder", "z/nested", false},
    {"nested_inbox", "z/nested/z-psyche/inbox", true},
};

INSTANTIATE_TEST_SUITE_P(Places, RelocationMeetsALink, testing::ValuesIn(kLinkedPlaces),
                         [](const auto& info) { return std::string(info.param.label); });

// A merge whose last move fails (the name it would keep a clashing entry
// under, NAME.flat, is too long for the file system) puts back what it had
// moved already.
TEST(RelocationFailingMidway, LeavesTheFlatPerchAsItWas) {
  const VeskHome home;
  const fs::path flat = home.perches() / "z-psyche";
  const fs::path nested = home.perches() / "z" / "nested" / "z-psyche";
  const std::string long_name(252, 'y');  // listed after the others; NAME.flat is too long
  home.write(flat / "info.json", R"({"vesk_id":"z-psyche"})");
  home.write(flat / "inbox" / "m1", "flat message");
  for (int i = 0; i < 8; ++i)
    home.write(flat / ("note" + std::to_string(i)), "note");
  home.write(flat / long_name, "flat");
  home.write(nested / "inbox" / "m0", "nested message");
  home.write(nested / long_name, "nested");
  const auto flat_before = tree_of(flat);
  const auto nested_before = tree_of(nested);

  const VeskRun run = home.run({"live", "start", "z"});
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_TRUE(contains(run.err, "left in place")) << run.err;
  EXPECT_EQ(tree_of(flat), flat_before);
  EXPECT_EQ(tree_of(nested), nested_before);
}

#endif  // !_WIN32

}  // namespace
