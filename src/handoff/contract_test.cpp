// The README's section "What must stay the same between versions" lists
// every name and value of kAcrossVersions, row for row, so that neither can
// change without the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "handoff/contract.h"

namespace handoff {
namespace {

constexpr std::string_view kSectionTitle = "## What must stay the same between versions\n";

// The section's text, from its title to the next section's; empty when the
// README has no such section.
std::string across_versions_section() {
  std::ifstream file(README_PATH, std::ios::binary);
  const std::string readme{std::istreambuf_iterator<char>(file), {}};
  const std::size_t start = readme.find(kSectionTitle);
  if (start == std::string::npos) return {};
  const std::size_t end = readme.find("\n## ", start + kSectionTitle.size());
  return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(AcrossVersions, EachRowIsARowOfTheReadmeSection) {
  const std::string section = across_versions_section();
  ASSERT_FALSE(section.empty()) << "README.md has no section '" << kSectionTitle << "'";
  for (const AcrossVersions& row : kAcrossVersions) {
    const std::string line =
        "| " + std::string(row.what) + " | `" + std::string(row.value) + "` |\n";
    EXPECT_NE(section.find(line), std::string::npos) << "the README section lacks the row\n"
                                                     << line;
  }
}

TEST(AcrossVersions, TheSectionHasNoRowBeyondThem) {
  std::istringstream lines(across_versions_section());
  std::size_t rows = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("| ") && line.find('`') != std::string::npos) ++rows;
  }
  EXPECT_EQ(rows, std::size(kAcrossVersions))
      << "every row of the README's table must be a row of kAcrossVersions";
}

TEST(AcrossVersions, HoldsTheSentinelExitCodes) {
  for (const int code : {HANDOFF_DEFER_EXIT_CODE, UNDER_WRAPPER_DEFER_EXIT_CODE}) {
    EXPECT_TRUE(
        std::any_of(std::begin(kAcrossVersions), std::end(kAcrossVersions),
                    [&](const AcrossVersions& row) { return row.value == std::to_string(code); }))
        << code;
  }
}

}  // namespace
}  // namespace handoff
