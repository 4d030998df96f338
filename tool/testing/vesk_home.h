// Runs of the built vesk in a throwaway home, for the tool's own tests.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "handoff/manifest.h"
#include "platform/process.h"
#include "platform/temp_dir.h"

namespace tool_testing {

namespace fs = std::filesystem;

using Env = std::vector<std::pair<std::string, std::string>>;

struct VeskRun {
  std::optional<int> code;
  bool timed_out;
  std::string out;
  std::string err;
};

// `text` with each CR LF as LF: on Windows the tool writes its streams in
// text mode, and a test that looks for a stray CR must not count those.
inline std::string lf_only(std::string text) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    text[kept++] = text[i];
  }
  text.resize(kept);
  return text;
}

inline std::string manifest_for(const fs::path& install_dir) {
  return handoff::plugin_manifest_json(install_dir);
}

// A temporary home: HOME, USERPROFILE and KIV_HOME (home/.kiv) of every run.
class VeskHome {
 public:
  VeskHome() {
    std::error_code error;
    dir_ = platform::TempDir::create(error);
    if (error) throw std::system_error(error, "temporary home");
  }

  const fs::path& path() const { return dir_.path(); }
  fs::path perches() const { return path() / ".kiv" / "veskery"; }

  void write(const fs::path& file, const std::string& text) const {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  // The plugin manifest naming `install_dir` as the tool's install path.
  void write_manifest(const fs::path& install_dir) const {
    write(path() / ".claude/plugins/installed_plugins.json", manifest_for(install_dir));
  }

  // A copy of vesk in a fresh install directory of this home.
  fs::path install_copy(const std::string& dir_name) const {
    const fs::path dir = path() / dir_name;
    fs::create_directories(dir);
    const fs::path copy = dir / fs::path(VESK_EXE).filename();
    fs::copy_file(VESK_EXE, copy, fs::copy_options::overwrite_existing);
    return copy;
  }

  // The record of perch `id`, or null while there is none that parses.
  nlohmann::json record(const std::string& id) const {
    std::ifstream in(perches() / id / "info.json", std::ios::binary);
    nlohmann::json record = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    return record.is_discarded() ? nlohmann::json() : record;
  }

  // Runs vesk in the background; the future gives the run.
  std::future<VeskRun> start(std::vector<std::string> args, Env env = {},
                             std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    return std::async(std::launch::async, [this, args = std::move(args), env = std::move(env),
                                           limit] { return run(args, env, limit); });
  }

  // Runs vesk with `args`; a run that does not end within `limit` is killed
  // and reported as timed out.
  VeskRun run(std::vector<std::string> args, Env env = {},
              std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    // `env` comes last, so that a test can change the home's variables too.
    Env home_env = {{"HOME", path().string()},
                    {"USERPROFILE", path().string()},
                    {"KIV_HOME", (path() / ".kiv").string()}};
    home_env.insert(home_env.end(), env.begin(), env.end());
    platform::ProcessOptions options{VESK_EXE, std::move(args), std::move(home_env), limit};
    platform::ProcessResult result;
    const std::error_code error = platform::run_process(options, result);
    if (error) throw std::system_error(error, "running vesk");
    return {result.exit_code, result.timed_out, std::move(result.out), std::move(result.err)};
  }

 private:
  platform::TempDir dir_;
};

// Waits up to `limit` for `condition()` to hold; whether it did.
template <class Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace tool_testing
