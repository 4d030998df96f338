// The report's file: written through no link that another hand planted
// beside it, and a failed write says what the system said.
#include "check_command/report_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/process_id.h"
#include "platform/testing/scratch_dir.h"

#ifndef _WIN32
#include <sys/mount.h>
#endif

namespace {

#ifndef _WIN32

namespace fs = std::filesystem;

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ReportFile : public platform_testing::ScratchDirTest {};

// Links at the names a writer might pick for its temporary file, the
// process id among them, each to a file of another's: none is written
// through, and only the report is new.
TEST_F(ReportFile, IsWrittenThroughNoLinkPlantedBesideIt) {
  std::ofstream(path("other")) << "another's file";
  const std::string pid = std::to_string(platform::current_process_id());
  for (const std::string& name : {"r.xml.tmp-" + pid, "r.xml." + pid, std::string("r.xml.tmp")})
    fs::create_symlink(path("other"), dir_.path() / name);
  const auto before = std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator());
  ASSERT_FALSE(check_command::write_report_file(path("r.xml"), "<report/>\n"));
  EXPECT_EQ(read_all(path("r.xml")), "<report/>\n");
  EXPECT_EQ(read_all(path("other")), "another's file");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()),
            before + 1);
}

// A full disk: a tmpfs of 64 KiB (mounted only where this may mount).
TEST_F(ReportFile, AFullDiskSaysSo) {
  const fs::path disk = path("disk");
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::error_code error =
      check_command::write_report_file(disk / "r.xml", std::string(256 * 1024, 'x'));
  const bool empty = fs::is_empty(disk);
  ::umount(disk.c_str());
  EXPECT_EQ(error.message(), "No space left on device");
  EXPECT_TRUE(empty) << "the temporary file is left";
}

#endif

}  // namespace
