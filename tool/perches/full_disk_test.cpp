// A disk that is full where the tool writes a record, a temporary file or
// the messages it moves: the message says so ("No space left on device"),
// and what was there is kept. A small tmpfs stands for the full disk, so
// these run where a test may mount one (Linux, as root).
#include <gtest/gtest.h>

#include <map>

#include "testing/vesk_home.h"

#ifdef __linux__
#include <sys/mount.h>
#endif

namespace {

using namespace tool_testing;

#ifdef __linux__

// A tmpfs of `size` mounted on `dir` while this lives.
class SmallDisk {
 public:
  SmallDisk(const fs::path& dir, const char* size) : dir_(dir) {
    fs::create_directories(dir_);
    mounted_ =
        ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }

  // Fills what is left of it.
  void fill() const {
    std::ofstream filler(dir_ / "filler", std::ios::binary);
    const std::string chunk(4096, 'x');
    while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
    }
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
};

// Every file below `dir` and its bytes, but for the lock files that any
// command leaves.
std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(dir, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && it->path().extension() != ".lock")
      files[fs::relative(it->path(), dir).string()] = read_text(it->path());
  }
  return files;
}

struct FullDiskCase {
  const char* label;
  // Lays out the home, mounts the small disk (returned) where the write
  // goes, and fills it.
  std::unique_ptr<SmallDisk> (*arrange)(const VeskHome& home);
  std::vector<std::string> command;
  const char* says;  // before the reason
};

std::unique_ptr<SmallDisk> full_data_directory(const VeskHome& home) {
  auto disk = std::make_unique<SmallDisk>(home.path() / ".kiv", "256k");
  if (!disk->mounted()) return disk;
  EXPECT_EQ(home.run({"live", "start", "a"}).code, 0);
  disk->fill();
  return disk;
}

const FullDiskCase kFullDisks[] = {
    {"a_record", full_data_directory, {"live", "stop", "a"}, "cannot write "},
    {"a_poll_claiming_its_perch",
     full_data_directory,
     {"poll", "a", "listen", "--once", "--pulse-interval", "0"},
     "cannot write "},
    // The nested place on another device: its messages are copied there,
    // and the copy of the large one does not fit.
    {"messages_moved_to_another_device",
     [](const VeskHome& home) {
       const fs::path flat = home.perches() / "a-psyche";
       home.write(flat / "info.json", R"({"vesk_id":"a-psyche"})");
       home.write(flat / "inbox" / "m1.msg", "small");
       home.write(flat / "inbox" / "m2.msg", std::string(512 * 1024, 'm'));
       return std::make_unique<SmallDisk>(home.perches() / "a" / "nested", "256k");
     },
     {"live", "start", "a"},
     "cannot move "},
};

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, SaysNoSpaceLeftAndKeepsWhatWasThere) {
  const FullDiskCase& c = GetParam();
  const VeskHome home;
  const auto disk = c.arrange(home);
  if (!disk->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const auto before = files_of(home.path());

  const VeskRun run = home.run(c.command, {{"KIV_TRAMPOLINE_GUARD", "1"}});
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_TRUE(contains(run.err, c.says)) << run.err;
  EXPECT_TRUE(contains(run.err, ": No space left on device")) << run.err;
  EXPECT_FALSE(contains(run.err, "Input/output error")) << run.err;
  EXPECT_EQ(files_of(home.path()), before) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Writes, FullDisk, testing::ValuesIn(kFullDisks),
                         [](const auto& info) { return std::string(info.param.label); });

#endif  // __linux__

}  // namespace
