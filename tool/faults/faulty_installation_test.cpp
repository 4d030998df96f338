// The installation's decorator: the running copy counts as newer, and the
// words for a missing or malformed manifest come once, on stderr, while
// every answer is passed on as it is.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "faults/faulty_installation.h"

namespace tool {
namespace {

// Answers as a home with the given manifest and the given running copy.
class FixedInstallation final : public Installation {
 public:
  explicit FixedInstallation(JsonFileRead::Status status) : status_(status) {}
  JsonFileRead read_manifest(const std::filesystem::path&) override {
    JsonFileRead read;
    read.status = status_;
    return read;
  }
  bool is_running_copy(const std::filesystem::path&) override { return true; }

 private:
  JsonFileRead::Status status_;
};

// What the decorator says on stderr over three looks, and the status it
// passes on.
std::string words_of_three_looks(InstallationFault fault, JsonFileRead::Status status) {
  std::ostringstream err;
  std::streambuf* const own = std::cerr.rdbuf(err.rdbuf());
  FixedInstallation inner(status);
  FaultyInstallation faulty(inner, fault);
  for (int look = 0; look < 3; ++look)
    EXPECT_EQ(faulty.read_manifest("installed_plugins.json").status, status);
  std::cerr.rdbuf(own);
  return err.str();
}

TEST(FaultyInstallation, SaysItsWordsOnceForItsOwnSituationOnly) {
  using Status = JsonFileRead::Status;
  constexpr auto missing = InstallationFault::words_for_missing_manifest;
  constexpr auto malformed = InstallationFault::words_for_malformed_manifest;
  EXPECT_EQ(words_of_three_looks(missing, Status::missing),
            "no plugin manifest: trampoline skipped\n");
  EXPECT_EQ(words_of_three_looks(malformed, Status::rejected),
            "plugin manifest is not JSON: trampoline skipped\n");
  EXPECT_EQ(words_of_three_looks(missing, Status::rejected), "");
  EXPECT_EQ(words_of_three_looks(malformed, Status::ok), "");
  EXPECT_EQ(words_of_three_looks(InstallationFault::none, Status::missing), "");
}

TEST(FaultyInstallation, CountsTheRunningCopyAsNewerOnlyUnderItsFault) {
  FixedInstallation inner(JsonFileRead::Status::ok);
  EXPECT_TRUE(FaultyInstallation(inner, InstallationFault::none).is_running_copy("vesk"));
  EXPECT_FALSE(FaultyInstallation(inner, InstallationFault::running_copy_counts_as_newer)
                   .is_running_copy("vesk"));
}

}  // namespace
}  // namespace tool
