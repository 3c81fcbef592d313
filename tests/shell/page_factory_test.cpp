// The page factory's entry: pages open only through the registered factory and only from a
// screen.
#include <gtest/gtest.h>

#include "deep_link_fixture.h"
#include "shell/page_factory.h"

namespace melvo::test {
namespace {

using PageFactoryTest = DeepLinkTest;

TEST_F(PageFactoryTest, LoadViewTypeReachesTheFactoryOnlyWithACallingScreen) {
  const Value album = {{"id", "a1"}, {"type", "album"}};
  MediaUtil_n::loadViewType(11, album, nullptr, nullptr, nullptr);
  EXPECT_TRUE(pages->loaded.empty());

  auto via = std::make_shared<platform::ViewController>();
  MediaUtil_n::loadViewType(11, album, nullptr, via, nullptr);
  ASSERT_EQ(pages->loaded.size(), 1u);
  EXPECT_EQ(pages->loaded[0].mediaType, 11);
  EXPECT_EQ(pages->loaded[0].data, album);
}

}  // namespace
}  // namespace melvo::test
