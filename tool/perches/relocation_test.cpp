// Relocation of a legacy flat psyche perch by `live start`, when a link sits
// in the flat or the nested perch at any depth, or when a move fails midway:
// nothing is read, moved or created through a link, and a relocation that
// does not finish leaves both perches as they were, however often it is
// tried again.
#include <gtest/gtest.h>

#include <map>

#include "testing/vesk_home.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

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

// An entry that cannot be moved or removed while this lives: below a
// directory without write permission, or, for root, whom permissions do not
// stop, immutable (Linux).
class Unremovable {
 public:
  explicit Unremovable(const fs::path& entry) {
    if (::geteuid() != 0) {
      dir_ = fs::is_directory(entry) ? entry : entry.parent_path();
      made_ = ::chmod(dir_.c_str(), 0555) == 0;
      return;
    }
#ifdef __linux__
    immutable_ = entry;
    made_ = set_immutable(true);
#endif
  }
  ~Unremovable() {
    if (!made_) return;
    if (!dir_.empty()) ::chmod(dir_.c_str(), 0755);
#ifdef __linux__
    if (!immutable_.empty()) set_immutable(false);
#endif
  }
  Unremovable(const Unremovable&) = delete;
  Unremovable& operator=(const Unremovable&) = delete;

  bool made() const {
    return made_;
  }

 private:
#ifdef __linux__
  bool set_immutable(bool on) const {
    const int fd = ::open(immutable_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
  }
  fs::path immutable_;
#endif
  fs::path dir_;
  bool made_ = false;
};

struct UnremovableCase {
  const char* label;
  const char* unremovable;   // below the flat perch; empty: the flat perch itself
  bool nested_place_exists;  // the agent was started before: the flat perch is merged
};

class RelocationMeetsAnUnremovableEntry : public testing::TestWithParam<UnremovableCase> {};

// Each try moves some entries and then fails; each puts them back and
// leaves no copy behind, so that trying again changes nothing.
TEST_P(RelocationMeetsAnUnremovableEntry, LeavesBothPerchesAsTheyWereEveryTime) {
  const UnremovableCase& c = GetParam();
  const VeskHome home;
  const fs::path flat = home.perches() / "z-psyche";
  const fs::path nested = home.perches() / "z" / "nested" / "z-psyche";
  home.write(flat / "info.json", R"({"vesk_id":"z-psyche"})");
  home.write(flat / "a-note", "moved first");
  for (const char* name : {"m1.msg", "m2.msg", "m3.msg"})
    home.write(flat / "inbox" / name, std::string("flat ") + name);
  fs::create_directories(nested.parent_path());  // the agent's perch, from an earlier start
  if (c.nested_place_exists) {
    home.write(nested / "inbox" / "m0.msg", "nested m0");
    home.write(nested / "inbox" / "m2.msg", "nested m2");
  }
  const Unremovable stuck(flat / c.unremovable);
  if (!stuck.made()) GTEST_SKIP() << "cannot make an entry unremovable here";
  const auto flat_before = tree_of(flat);
  const auto nested_before = tree_of(nested);

  for (int attempt = 1; attempt <= 3; ++attempt) {
    const VeskRun run = home.run({"live", "start", "z"});
    EXPECT_EQ(run.code, 1) << "attempt " << attempt << ": " << run.err;
    EXPECT_TRUE(contains(run.err, "left in place as it was"))
        << "attempt " << attempt << ": " << run.err;
    EXPECT_EQ(tree_of(flat), flat_before) << "attempt " << attempt << ": " << run.err;
    EXPECT_EQ(tree_of(nested), nested_before) << "attempt " << attempt << ": " << run.err;
    EXPECT_EQ(fs::exists(nested), c.nested_place_exists) << "attempt " << attempt;
  }
  EXPECT_FALSE(contains(home.run({"list"}).out, "LIVE:z"));
}

const UnremovableCase kUnremovableEntries[] = {
    {"message_file_merged_into_an_occupied_place", "inbox/m3.msg", true},
    {"inbox_merged_into_an_occupied_place", "inbox", true},
    {"legacy_perch_moved_into_an_empty_place", "", false},
};

INSTANTIATE_TEST_SUITE_P(Entries, RelocationMeetsAnUnremovableEntry,
                         testing::ValuesIn(kUnremovableEntries),
                         [](const auto& info) { return std::string(info.param.label); });

#endif  // !_WIN32

}  // namespace
