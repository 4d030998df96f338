// The pieces under every record: bounded JSON reads and the perch lock.
#include <gtest/gtest.h>

#include "perches/bounded_json.h"
#include "perches/perch_lock.h"
#include "platform/testing/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tool;

struct DepthCase {
  const char* text;
  std::size_t limit;
  bool too_deep;
};

// Each case runs as a test of its own, so one wrong depth does not hide the others.
class Depth : public testing::TestWithParam<DepthCase> {};

TEST_P(Depth, CountsContainersOutsideStrings) {
  const DepthCase& c = GetParam();
  EXPECT_EQ(depth_problem(c.text, c.limit).has_value(), c.too_deep) << c.text;
}

// {"a":[{}]} opens an object, an array and an object, so it passes at limit 3 and fails at 2. The
// escaped quote must not end its string, or the brackets after it would count. Siblings such as []
// [] [] reach depth 1 only. Closers in front must not take the count below zero, or the two
// openers after them would pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, Depth,
    testing::Values(DepthCase{"1", 0, false}, DepthCase{"[]", 1, false},
                    DepthCase{"[[1]]", 1, true}, DepthCase{"{\"a\":[{}]}", 3, false},
                    DepthCase{"{\"a\":[{}]}", 2, true}, DepthCase{R"(["[[[[", "\"[["])", 1, false},
                    DepthCase{"[] [] []", 1, false}, DepthCase{"]]]][[", 1, true}));

using Files = platform_testing::ScratchDirTest;

// Each bad file breaks one rule: deep.json is 9 bytes but 4 levels, big.json is 102 bytes but 1
// level.
TEST_F(Files, ReadJsonFileRejectsWhatIsOverItsLimits) {
  const JsonLimits limits{64, 3};
  write(path("deep.json"), "[[[[1]]]]");
  write(path("big.json"), "[" + std::string(100, ' ') + "]");
  write(path("bad.json"), "{");
  write(path("good.json"), R"({"a":[1]})");

  const JsonFileRead deep = read_json_file(path("deep.json"), limits);
  EXPECT_EQ(deep.status, JsonFileRead::Status::rejected);
  EXPECT_EQ(deep.problem, "nested deeper than 3 levels");
  // A rejected read still hands over the bytes, which keeping a corrupt record depends on.
  EXPECT_EQ(deep.bytes, "[[[[1]]]]");
  const JsonFileRead big = read_json_file(path("big.json"), limits);
  EXPECT_TRUE(big.too_large);
  EXPECT_EQ(big.problem, "larger than 64 bytes");
  EXPECT_EQ(read_json_file(path("bad.json"), limits).problem, "not valid JSON");
  EXPECT_EQ(read_json_file(path("none.json"), limits).status, JsonFileRead::Status::missing);
  const JsonFileRead good = read_json_file(path("good.json"), limits);
  // Indexing a const JSON object by a missing key is undefined, so a failed read has to end the
  // test here.
  ASSERT_EQ(good.status, JsonFileRead::Status::ok) << good.problem;
  EXPECT_EQ(good.value["a"][0], 1);
}

TEST_F(Files, APerchLockSitsBesideThePerch) {
  fs::create_directory(path("p1"));
  std::error_code error;
  const auto lock = PerchLock::acquire(path("p1"), error);
  ASSERT_TRUE(lock) << error.message();
  EXPECT_TRUE(fs::exists(path("p1.lock")));
  EXPECT_FALSE(fs::exists(path("p1") / "p1.lock")) << "a lock inside would move with the perch";
}

}  // namespace
