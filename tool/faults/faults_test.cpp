// The fault table: each name reaches one fault, and each fault changes one
// thing, either a decision or something at the output seam.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "faults/faults.h"

namespace tool {
namespace {

TEST(Faults, EachHasItsOwnNameAndChangesOneThing) {
  std::set<std::string_view> names;
  for (const Fault& fault : faults()) {
    SCOPED_TRACE(std::string(fault.name));
    EXPECT_FALSE(fault.name.empty());
    EXPECT_TRUE(names.insert(fault.name).second) << "a second fault of this name";
    const bool decides = fault.behaviour != Behaviour{};
    const bool writes = !std::holds_alternative<std::monostate>(fault.output);
    EXPECT_NE(decides, writes) << "a fault changes a decision or the output, not both or neither";
  }
}

}  // namespace
}  // namespace tool
