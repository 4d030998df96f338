// A test's own temporary directory, removed after the test, with the few
// file operations that tests of shared files need.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/temp_dir.h"

namespace platform_testing {

class ScratchDirTest : public testing::Test {
 protected:
  void SetUp() override {
    std::error_code error;
    dir_ = platform::TempDir::create(error);
    ASSERT_FALSE(error) << error.message();
  }

  std::filesystem::path path(const char* name) const { return dir_.path() / name; }
  void write(const std::filesystem::path& file, const std::string& text) const {
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string read(const std::filesystem::path& file) const {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // How many entries the directory holds.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_.path()),
                                                  std::filesystem::directory_iterator()));
  }

  platform::TempDir dir_;
};

}  // namespace platform_testing
