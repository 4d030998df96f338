// Which process a pid names: liveness and the start time that tells it from
// a later process with the same pid.
#include <gtest/gtest.h>

#include "platform/process_id.h"
#include "platform/process_liveness.h"

#ifdef __linux__
#include "platform/detail/proc_stat_linux.h"
#endif

namespace {

TEST(ProcessIdentity, NamesThisProcessAndNoOther) {
  const auto own = platform::process_start_time(platform::current_process_id());
#ifdef __linux__
  ASSERT_TRUE(own.has_value());
#endif
  // Where the system tells no start time, both reads are nullopt and still compare equal.
  EXPECT_EQ(platform::process_start_time(platform::current_process_id()), own)
      << "a start time must not change";
  EXPECT_TRUE(platform::process_alive(platform::current_process_id()));
  // 4294967295 is 2^32 - 1: cut to a 32-bit pid_t it would be -1, which kill() takes as every
  // process it may signal. The POSIX code refuses a pid that the cast changes.
  EXPECT_FALSE(platform::process_start_time(4294967295LL).has_value());
  EXPECT_FALSE(platform::process_alive(4294967295LL));
}

#ifdef __linux__
// One stat line and what parsing it must give; the fields after `parses` count only when it is
// true.
struct StatCase {
  const char* line;
  bool parses;
  pid_t parent;
  bool zombie;
  std::uint64_t start_time;
};

class ProcStat : public testing::TestWithParam<StatCase> {};

// Fields 6 to 21 do not matter here; only their count does.
#define VESK_MIDDLE_FIELDS " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "

TEST_P(ProcStat, FindsTheFieldsAfterTheNameHoweverItIsSpelt) {
  const StatCase& c = GetParam();
  const auto stat = platform::linux_proc::parse_proc_stat(c.line);
  ASSERT_EQ(stat.has_value(), c.parses) << c.line;
  if (!stat) return;
  // Every line that parses has 42 as both pid and group, so neither needs a field in StatCase.
  EXPECT_EQ(stat->pid, 42);
  EXPECT_EQ(stat->parent, c.parent);
  EXPECT_EQ(stat->group, 42);
  EXPECT_EQ(stat->zombie, c.zombie);
  EXPECT_EQ(stat->start_time, c.start_time);
}

// A name may itself hold spaces and parentheses, so only the last ')' ends it: "42 (x)) Z 1 42" is
// state Z, parent 1, group 42. Sixteen fillers then put the start time, 5, in field 22.
INSTANTIATE_TEST_SUITE_P(
    Lines, ProcStat,
    testing::Values(StatCase{"42 (vesk) S 7 42" VESK_MIDDLE_FIELDS "123456 999 0\n", true, 7, false,
                             123456},
                    StatCase{"42 (a) (b c) R 7 42" VESK_MIDDLE_FIELDS "99 1", true, 7, false, 99},
                    StatCase{"42 (x)) Z 1 42" VESK_MIDDLE_FIELDS "5", true, 1, true, 5},
                    StatCase{"42 (vesk) S 7 42 0 0", false, 0, false, 0},  // cut before the start
                    StatCase{"42 vesk S 7 42" VESK_MIDDLE_FIELDS "5", false, 0, false, 0},
                    StatCase{"42 (vesk) S seven 42" VESK_MIDDLE_FIELDS "5", false, 0, false, 0}));

#undef VESK_MIDDLE_FIELDS
#endif

}  // namespace
