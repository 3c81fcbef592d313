/*
 * Builds a small view tree and checks its text dump and the search for a view by type. Both walk
 * the tree depth first, a view before its subviews.
 */
#include "foundation_ui/view_diagnostics.h"

#include <gtest/gtest.h>

#include "platform/ui/label.h"
#include "support/test_world.h"

namespace melvo {
namespace {

class ViewDiagnosticsTest : public test::WorldTest {};

TEST_F(ViewDiagnosticsTest, DumpAndSearch) {
  auto root = platform::View::create();
  auto child = platform::View::create();
  auto label = std::make_shared<platform::Label>();
  auto deep = std::make_shared<platform::Label>();
  root->addSubview(child);
  root->addSubview(label);
  child->addSubview(deep);
  std::string dump;
  Util::dumpView(*root, 0, dump);
  // Indentation is two dashes per level, and the child's subtree is printed before its sibling.
  EXPECT_EQ(dump, std::string("[ 0] View\n--[ 1] View\n----[ 2] ") + deep->className() + "\n--[ 1] " +
                      label->className() + "\n");
  // The nested label wins over the root's direct one because the first child's subtree is searched
  // before the second child.
  EXPECT_EQ(Util::searchForclassType<platform::Label>(root, true), deep);
  // The starting view itself can be the match.
  EXPECT_EQ(Util::searchForclassType<platform::View>(root, false), root);
  EXPECT_EQ(Util::searchForclassType<platform::Label>(child, false), deep);
  // A null root finds nothing.
  EXPECT_EQ(Util::searchForclassType<platform::Label>(nullptr, true), nullptr);
}

}  // namespace
}  // namespace melvo
