// The fault table: each name reaches one fault, and each fault changes one
// thing, a decision of a rule or one collaborator.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "faults/faults.h"

namespace tool {
namespace {

TEST(Faults, EachHasItsOwnNameAndChangesOneThing) {
  std::set<std::string_view> names;
  for (const Fault& fault : fault_table()) {
    SCOPED_TRACE(std::string(fault.name));
    EXPECT_FALSE(fault.name.empty());
    EXPECT_TRUE(names.insert(fault.name).second) << "a second fault of this name";
    EXPECT_EQ(fault.changes(), 1) << "a fault changes one decision or one collaborator";
  }
}

}  // namespace
}  // namespace tool
