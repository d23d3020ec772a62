/*
 * Writes two attributes through paths, then checks that lookups find them and leave the tree as it
 * was.
 */
#include "core/props/node_attr_exists.h"

#include <gtest/gtest.h>

#include "core/props/props_path.h"
#include "core/props/props_typed.h"

namespace {

using namespace XMLParse;

TEST(NodeAttrExists, FindsWithoutCreating) {
  XMLNodePtr root;
  ASSERT_EQ(CreatePropsNode(&root, u"k-props", nullptr, nullptr), S_OK);
  // The value is empty on purpose: an attribute with empty text still exists.
  PropsSetStringPtr(root, u"a::b::w", u"", true, false, -1);
  PropsSetStringPtr(root, u"top", u"1", true, false, -1);
  const struct {
    const char16_t* path;
    bool exists;
  } rows[] = {
      {u"top", true},      {u"TOP", true}, {u"a::b::w", true}, {u"a::b::x", false},
      {u"a::c::w", false}, {u"a", false},  {u"", false},       {u"missing::deep::w", false},
  };
  for (const auto& row : rows) EXPECT_EQ(NodeAttrExists(root, row.path), row.exists);
  EXPECT_FALSE(NodeAttrExists(root, nullptr));
  // These checks come after the lookups, because a lookup that created nodes would have left
  // "a::c" or "missing" behind.
  EXPECT_FALSE(FindChildByPath(root, u"a::c", false));
  EXPECT_FALSE(FindChildByPath(root, u"missing", false));
}

}  // namespace
