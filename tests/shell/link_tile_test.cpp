// Link tiles: in-app links go to the dispatcher, web links to the system opener, and nothing
// but http and https ever reaches the opener.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "deep_link_fixture.h"
#include "platform/ui/url_opener.h"

namespace melvo {
namespace {

// Each row feeds one tile, written as JSON, to handleProDeeplinkModule and then reads two records:
// the token requests, which show that a link went to the in-app dispatcher, and the opener's
// requests, which show that it went to the system. In kTiles a row expects one of these
// destinations or neither, but not both. The opener is reached through current() and outlives a
// single call, so it is cleared before the tile is handled.
struct TileCase {
  const char* item;  // the tile as JSON
  bool dispatched;
  const char* opened;  // the URL handed to the opener, nullptr: none

  // googletest finds this friend by argument-dependent lookup and prints a failing parameter with
  // it, so the report shows the tile's JSON instead of the struct's raw bytes.
  friend void PrintTo(const TileCase& c, std::ostream* out) { *out << c.item; }
};

class LinkTile : public test::DeepLinkTest, public ::testing::WithParamInterface<TileCase> {};

TEST_P(LinkTile, GoesInAppOrToTheOpenerOnlyForWebLinks) {
  start();
  const TileCase& c = GetParam();
  auto& opener = platform::UrlOpener::current();
  opener.clear();
  const Value item = Value::parse(c.item);
  DeeplinkManager::create()->handleProDeeplinkModule(&item);
  // Both records are read only after settling, otherwise a row that expects nothing could pass
  // just because it looked too early.
  ASSERT_TRUE(settle());
  EXPECT_EQ(tokenRequests().size(), c.dispatched ? 1u : 0u);
  if (c.opened == nullptr) {
    EXPECT_TRUE(opener.requests().empty());
  } else {
    // Fatal on purpose: the next two lines index element 0.
    ASSERT_EQ(opener.requests().size(), 1u);
    EXPECT_EQ(opener.requests()[0].url, c.opened);
    EXPECT_TRUE(opener.requests()[0].opened);
  }
}

const TileCase kTiles[] = {
    {R"({"deeplink":"melvo://view/song/sOxZ2mL7kQ"})", true, nullptr},
    {R"({"deeplink":"vekmelvo://view/song/sOxZ2mL7kQ"})", true, nullptr},
    {R"({"deeplink":"vekmelvosdk://view/song/sOxZ2mL7kQ"})", true, nullptr},
    {R"({"deeplink":"https://www.melvo.example/song/x/sOxZ2mL7kQ"})", false,
     "https://www.melvo.example/song/x/sOxZ2mL7kQ"},
    {R"({"deeplink":"http://example.org/offer?id=1"})", false, "http://example.org/offer?id=1"},
    // The in-app prefix keeps its case; other schemes never reach the system.
    {R"({"deeplink":"MELVO://play/song/sOxZ2mL7kQ"})", false, nullptr},
    {R"({"deeplink":"other://play/song/sOxZ2mL7kQ"})", false, nullptr},
    {R"({"deeplink":"tel:+15550100"})", false, nullptr},
    {R"({"deeplink":"sms:+15550100"})", false, nullptr},
    {R"({"deeplink":"app-settings:"})", false, nullptr},
    {R"({"deeplink":"javascript:alert%281%29"})", false, nullptr},
    {R"({"deeplink":"file:///etc/passwd"})", false, nullptr},
    {R"({"deeplink":"https://"})", false, nullptr},
    {R"({"deeplink":"https://exa mple.org/"})", false, nullptr},
    {R"({"deeplink":""})", false, nullptr},
    {R"({"deeplink":42})", false, nullptr},
    {R"({"title":"no link"})", false, nullptr},
    {R"({})", false, nullptr},
    {R"(["melvo://play/song/sOxZ2mL7kQ"])", false, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Tiles, LinkTile, ::testing::ValuesIn(kTiles));

using test::DeepLinkTest;

TEST_F(DeepLinkTest, NoTileDoesNothing) {
  start();
  // Differs from the {} row in kTiles, which passes an object without a deeplink key; here there
  // is no Value at all.
  DeeplinkManager::create()->handleProDeeplinkModule(nullptr);
  EXPECT_TRUE(platform::UrlOpener::current().requests().empty());
  EXPECT_TRUE(tokenRequests().empty());
}

}  // namespace
}  // namespace melvo
