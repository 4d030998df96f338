// Files that several processes share: atomic replacement, the file lock,
// file stamps, capped reads and copies.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/file_stamp.h"
#include "platform/regular_file.h"
#include "platform/testing/scratch_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif
#ifdef __linux__
#include <sys/mount.h>
#endif

namespace {

namespace fs = std::filesystem;

using SharedFiles = platform_testing::ScratchDirTest;

TEST_F(SharedFiles, AReplacementLeavesOnlyTheNewBytes) {
  write(path("info.json"), "old");
  ASSERT_FALSE(platform::replace_file_atomically(path("info.json"), "new"));
  EXPECT_EQ(read(path("info.json")), "new");
  EXPECT_EQ(entries(), 1u) << "no temporary file may be left";
}

TEST_F(SharedFiles, AFailedReplacementSaysWhyAndLeavesNothing) {
  fs::create_directory(path("info.json"));  // a directory cannot be replaced by a file
  const std::error_code error = platform::replace_file_atomically(path("info.json"), "new");
  EXPECT_TRUE(error);
  EXPECT_FALSE(error.message().empty());
  EXPECT_TRUE(fs::is_directory(path("info.json")));
  EXPECT_EQ(entries(), 1u) << "the temporary file must be removed";
  EXPECT_TRUE(platform::replace_file_atomically(path("missing/info.json"), "x"));
}

TEST_F(SharedFiles, AFileLockIsHeldByOneHolderAtATime) {
  std::error_code error;
  auto first = platform::FileLock::acquire(path("p1.lock"), error);
  ASSERT_TRUE(first) << error.message();
  std::atomic<bool> second_holds{false};
  auto second = std::async(std::launch::async, [&] {
    std::error_code second_error;
    auto lock = platform::FileLock::acquire(dir_.path() / "p1.lock", second_error);
    second_holds = lock.has_value();
  });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
      << "a second holder got the lock while the first held it";
  first.reset();
  EXPECT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(second_holds);
}

TEST_F(SharedFiles, AStampChangesWithTheSizeAndIsNoneForAMissingFile) {
  EXPECT_FALSE(platform::file_stamp(path("none")).has_value());
  write(path("manifest"), "{}");
  const auto before = platform::file_stamp(path("manifest"));
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(platform::file_stamp(path("manifest")), before) << "an unchanged file, a new stamp";
  write(path("manifest"), "{\"plugins\":{}}");
  EXPECT_NE(platform::file_stamp(path("manifest")), before);
}

// A read takes the whole file up to its cap, and holds memory for what it
// read, not for the cap: the check command keeps every scenario's report,
// each read under a cap far beyond its size.
TEST_F(SharedFiles, ACappedReadTakesTheFileUpToTheCapAndHoldsOnlyItsBytes) {
  constexpr std::size_t kCap = 4096;
  const struct {
    std::size_t size;
    platform::RegularFileRead::Status status;
    std::size_t kept;
  } cases[] = {
      {0, platform::RegularFileRead::Status::ok, 0},
      {10, platform::RegularFileRead::Status::ok, 10},
      {kCap, platform::RegularFileRead::Status::ok, kCap},
      {kCap + 1, platform::RegularFileRead::Status::too_large, kCap},
      {3 * kCap, platform::RegularFileRead::Status::too_large, kCap},
  };
  for (const auto& c : cases) {
    const fs::path file = path("file");
    ASSERT_FALSE(platform::replace_file_atomically(file, std::string(c.size, 'x')));
    const platform::RegularFileRead read = platform::read_regular_file(file, kCap);
    EXPECT_EQ(read.status, c.status) << c.size << " bytes";
    EXPECT_EQ(read.bytes, std::string(c.kept, 'x')) << c.size << " bytes";
  }

  const fs::path report = path("report");
  ASSERT_FALSE(platform::replace_file_atomically(report, std::string(300, 'r')));
  const platform::RegularFileRead read = platform::read_regular_file(report, std::size_t{16} << 20);
  EXPECT_EQ(read.bytes.size(), 300u);
  EXPECT_LT(read.bytes.capacity(), std::size_t{4096}) << "a 300-byte file read under a 16 MiB cap";
}

// A copy is a new file with the same bytes, or nothing: it never replaces
// an entry, never follows a link, and says why it failed.
TEST_F(SharedFiles, ACopyIsANewFileWithTheSameBytesOrNothing) {
  const std::string bytes(100 * 1024, 'm');  // more than one buffer
  write(path("m1"), bytes);
  ASSERT_FALSE(platform::copy_regular_file(path("m1"), path("copy")));
  EXPECT_EQ(read(path("copy")), bytes);

  write(path("taken"), "mine");
  EXPECT_EQ(platform::copy_regular_file(path("m1"), path("taken")), std::errc::file_exists);
  EXPECT_EQ(read(path("taken")), "mine");
  EXPECT_EQ(platform::copy_regular_file(path("missing"), path("none")),
            std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(path("none")));
  fs::create_directory(path("dir"));
  EXPECT_EQ(platform::copy_regular_file(path("dir"), path("none")), platform::not_a_regular_file());
  EXPECT_FALSE(fs::exists(path("none")));
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(platform::copy_regular_file(path("fifo"), path("none")),
            platform::not_a_regular_file());
  fs::create_symlink(path("m1"), path("link"));
  EXPECT_TRUE(platform::copy_regular_file(path("link"), path("none")));
  fs::create_symlink(path("target"), path("dangling"));
  EXPECT_EQ(platform::copy_regular_file(path("m1"), path("dangling")), std::errc::file_exists);
  EXPECT_FALSE(fs::exists(path("target"))) << "created through a link";
  EXPECT_FALSE(fs::exists(path("none")));
#endif
}

#ifdef __linux__
// Onto a full disk (a small tmpfs; Linux, as root) the copy says so in the
// system's words and leaves no part of itself.
TEST_F(SharedFiles, ACopyOntoAFullDiskSaysSoAndLeavesNothing) {
  const fs::path disk = path("disk");
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  write(path("large"), std::string(256 * 1024, 'l'));
  const std::error_code error = platform::copy_regular_file(path("large"), disk / "large");
  EXPECT_EQ(error, std::errc::no_space_on_device) << error.message();
  EXPECT_EQ(error.message(), "No space left on device");
  EXPECT_FALSE(fs::exists(disk / "large"));
  ::umount2(disk.c_str(), MNT_DETACH);
}
#endif

}  // namespace
