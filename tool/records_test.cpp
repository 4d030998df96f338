// The pieces under every record: bounded JSON reads, atomic replacement,
// the perch lock and process identity.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "atomic_file.h"
#include "bounded_json.h"
#include "perch_lock.h"
#include "platform/process_id.h"
#include "platform/temp_dir.h"
#include "process_alive.h"

namespace {

namespace fs = std::filesystem;
using namespace tool;

// One text and the depth allowed for it; a text exactly at the limit passes, since only a deeper
// one is a problem.
struct DepthCase {
  const char* text;
  std::size_t limit;
  bool too_deep;
};

class Depth : public testing::TestWithParam<DepthCase> {};

TEST_P(Depth, CountsContainersOutsideStrings) {
  const DepthCase& c = GetParam();
  EXPECT_EQ(depth_problem(c.text, c.limit).has_value(), c.too_deep) << c.text;
}

// A scalar has depth 0, and {"a":[{}]} has depth 3: object, array, object. Brackets inside strings
// do not count, and an escaped quote does not end the string. Siblings do not add up, so "[] []
// []" stays at 1. Closers with nothing open must not take the depth below zero: otherwise the four
// in "]]]][[" would hide the two openers after them, which exceed the limit of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Depth,
    testing::Values(DepthCase{"1", 0, false}, DepthCase{"[]", 1, false},
                    DepthCase{"[[1]]", 1, true}, DepthCase{"{\"a\":[{}]}", 3, false},
                    DepthCase{"{\"a\":[{}]}", 2, true}, DepthCase{R"(["[[[[", "\"[["])", 1, false},
                    DepthCase{"[] [] []", 1, false}, DepthCase{"]]]][[", 1, true}));

class Files : public testing::Test {
 protected:
  void SetUp() override {
    std::error_code error;
    dir_ = platform::TempDir::create(error);
    // A fatal failure in SetUp keeps the test body from running, so no test writes files without
    // its directory.
    ASSERT_FALSE(error) << error.message();
  }
  fs::path path(const char* name) const { return dir_.path() / name; }
  void write(const fs::path& file, const std::string& text) const {
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string read(const fs::path& file) const {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Counts the direct entries of the directory, whatever their names, so a leftover temporary file
  // shows up without the test knowing what it is called.
  std::size_t entries() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()));
  }

  platform::TempDir dir_;
};

TEST_F(Files, ReadJsonFileRejectsWhatIsOverItsLimits) {
  // At most 64 bytes and 3 levels. deep.json is short but has 4 levels; big.json is flat but has
  // 102 bytes, so each breaks just one limit.
  const JsonLimits limits{64, 3};
  write(path("deep.json"), "[[[[1]]]]");
  write(path("big.json"), "[" + std::string(100, ' ') + "]");
  write(path("bad.json"), "{");
  write(path("good.json"), R"({"a":[1]})");

  const JsonFileRead deep = read_json_file(path("deep.json"), limits);
  EXPECT_EQ(deep.status, JsonFileRead::Status::rejected);
  EXPECT_EQ(deep.problem, "nested deeper than 3 levels");
  // A file rejected for its depth still hands back the bytes that were read.
  EXPECT_EQ(deep.bytes, "[[[[1]]]]");
  const JsonFileRead big = read_json_file(path("big.json"), limits);
  EXPECT_TRUE(big.too_large);
  EXPECT_EQ(big.problem, "larger than 64 bytes");
  EXPECT_EQ(read_json_file(path("bad.json"), limits).problem, "not valid JSON");
  EXPECT_EQ(read_json_file(path("none.json"), limits).status, JsonFileRead::Status::missing);
  const JsonFileRead good = read_json_file(path("good.json"), limits);
  // Fatal, because the next line indexes into the value, which is meaningful only after a
  // successful read.
  ASSERT_EQ(good.status, JsonFileRead::Status::ok) << good.problem;
  EXPECT_EQ(good.value["a"][0], 1);
}

TEST_F(Files, AReplacementLeavesOnlyTheNewBytes) {
  write(path("info.json"), "old");
  // An error_code converts to true when it holds an error, so false here means the replacement
  // succeeded.
  ASSERT_FALSE(replace_file_atomically(path("info.json"), "new"));
  EXPECT_EQ(read(path("info.json")), "new");
  EXPECT_EQ(entries(), 1u) << "no temporary file may be left";
}

TEST_F(Files, AFailedReplacementSaysWhyAndLeavesNothing) {
  fs::create_directory(path("info.json"));  // a directory cannot be replaced by a file
  const std::error_code error = replace_file_atomically(path("info.json"), "new");
  EXPECT_TRUE(error);
  EXPECT_FALSE(error.message().empty());
  EXPECT_TRUE(fs::is_directory(path("info.json")));
  EXPECT_EQ(entries(), 1u) << "the temporary file must be removed";
  // The parent directory does not exist; the replacement reports that as an error.
  EXPECT_TRUE(replace_file_atomically(path("missing/info.json"), "x"));
}

TEST_F(Files, APerchLockIsHeldByOneHolderAtATime) {
  fs::create_directory(path("p1"));
  std::error_code error;
  auto first = PerchLock::acquire(path("p1"), error);
  ASSERT_TRUE(first) << error.message();
  std::atomic<bool> second_holds{false};
  // The second attempt needs a thread of its own because it is expected to block. The future is
  // declared after what the lambda captures, so its destructor, which waits for the thread, runs
  // before those locals go away.
  auto second = std::async(std::launch::async, [&] {
    std::error_code second_error;
    auto lock = PerchLock::acquire(dir_.path() / "p1", second_error);
    second_holds = lock.has_value();
  });
  // A timeout is the wanted result here: the second attempt must still be waiting after 300 ms.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
      << "a second holder got the lock while the first held it";
  // Releases the first lock, which must come before the next wait, since the second attempt can
  // finish successfully only once the lock is free.
  first.reset();
  EXPECT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(second_holds);
  EXPECT_TRUE(fs::exists(path("p1.lock"))) << "the lock file sits beside the perch";
}

TEST(ProcessIdentity, NamesThisProcessAndNoOther) {
  const auto own = process_start_time(platform::current_process_id());
#ifdef __linux__
  // Elsewhere the system may not tell the start time; the comparison below then holds between two
  // empty values.
  ASSERT_TRUE(own.has_value());
#endif
  EXPECT_EQ(process_start_time(platform::current_process_id()), own)
      << "a start time must not change";
  // The largest 32-bit value. Where pid_t is a 32-bit signed type it does not survive the cast and
  // is refused before any system call; on Windows it still fits a DWORD, so the failed open gives
  // the answer.
  EXPECT_FALSE(process_start_time(4294967295LL).has_value());
  EXPECT_FALSE(process_alive(4294967295LL));
}

}  // namespace
