#include "core/props/node_interfaces.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The table slot of a virtual method: under the Itanium ABI a pointer to a
// virtual member holds 1 + the slot's byte offset in the table.
template <class M>
size_t Slot(M member) {
  static_assert(sizeof(M) == 2 * sizeof(ptrdiff_t));
  ptrdiff_t words[2];
  std::memcpy(words, &member, sizeof words);
  return size_t(words[0] - 1) / sizeof(void*);
}

TEST(NodeInterfaces, MethodsSitInTheirSlots) {
  EXPECT_EQ(Slot(&IKAttributes::AttributesGetCount), 3u);
  EXPECT_EQ(Slot(&IKAttributes::AttributesSetString), 16u);
  EXPECT_EQ(Slot(&IKAttributes::AttributesSelectFromGet), 23u);
  EXPECT_EQ(Slot(&IKNode::NodeNameGet), 24u);
  EXPECT_EQ(Slot(&IKNode::NodeDetach), 30u);
  EXPECT_EQ(Slot(&IKNode::NodeClone), 39u);
  EXPECT_EQ(Slot(&IKNode::NodeReserved), 40u);
  EXPECT_EQ(Slot(&IKNode::NodeTypeInfoGet), 41u);
}

}  // namespace
