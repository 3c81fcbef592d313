/*
 * Checks the fetch sizes chosen for a network state, the storage of the last selected tab, and two
 * small lookups for offline tabs and cell types. The size tests compare the plain function with
 * the getters that ask the registered network port, so both routes must agree. The tab test writes
 * through the helpers and also straight into the user defaults, to cover stored values the helpers
 * would not write.
 */
#include "foundation_ui/current_screen.h"

#include <gtest/gtest.h>

#include "foundation/page_sizes.h"
#include "platform/storage/user_defaults.h"
#include "support/test_world.h"

namespace melvo {
namespace {

class FakeNetwork final : public NetworkStatePort {
 public:
  // Starts at -1, which gets the same sizes as 0.
  int status = -1;
  std::string type;
  int getNetworkStatus() override { return status; }
  std::string getCurrentNetworkType() override { return type; }
};

class PageSizeTest : public test::WorldTest {};

// Status 2 ignores the type, while status 1 goes by it with exact case: "LTE" gets {10, 30, 24},
// but "lte" falls to the smallest sizes along with "2G" and an empty type.
TEST_F(PageSizeTest, SizesByNetwork) {
  struct Case {
    int status;
    std::string type;
    PageSizes sizes;
  };
  const std::vector<Case> cases = {
      {2, "", {10, 50, 36}},     {2, "LTE", {10, 50, 36}},  {1, "LTE", {10, 30, 24}},  {1, "3G", {8, 30, 24}},
      {1, "CDMA", {6, 20, 12}},  {1, "2G", {6, 20, 12}},    {1, "", {6, 20, 12}},     {1, "lte", {6, 20, 12}},
      {0, "", {10, 20, 12}},     {-1, "", {10, 20, 12}},
  };
  auto net = std::make_shared<FakeNetwork>();
  // No application state registered: undetermined.
  EXPECT_EQ(Util_n::getItemsPerFetchForList(), 20);
  world().setService<NetworkStatePort>(net);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.type);
    EXPECT_EQ(Util_n::pageSizesFor(c.status, c.type), c.sizes);
    net->status = c.status;
    net->type = c.type;
    EXPECT_EQ(Util_n::getItemsPerFetchForHomeList(), c.sizes.homeList);
    EXPECT_EQ(Util_n::getItemsPerFetchForList(), c.sizes.list);
    EXPECT_EQ(Util_n::getItemsPerFetchForGrid(), c.sizes.grid);
  }
}

// Reading is lenient: text that is no number gives 0, a stored number is accepted as well as text,
// and "-1" comes back as -1.
TEST_F(PageSizeTest, LastSelectedTabIsStoredAsDecimalText) {
  EXPECT_EQ(Util::fetchLastSelectedTAB(), 0);
  Util::storeLastSelectedTAB(3);
  EXPECT_EQ(platform::UserDefaults::standard().string(Util::kSelectedTabStorageKey), "3");
  EXPECT_EQ(Util::fetchLastSelectedTAB(), 3);
  // The value must outlive a restart, so it cannot be held in memory alone.
  tw.restart();
  EXPECT_EQ(Util::fetchLastSelectedTAB(), 3);
  for (const auto& [stored, expected] : std::vector<std::pair<Value, long>>{
           {Value(""), 0}, {Value("x"), 0}, {Value("4"), 4}, {Value(1), 1}, {Value("-1"), -1}}) {
    platform::UserDefaults::standard().set(Util::kSelectedTabStorageKey, stored);
    EXPECT_EQ(Util::fetchLastSelectedTAB(), expected) << stored.dump();
  }
  // The defaults still hold "-1" from the last row, so this 0 shows that the current tab is not
  // read from them.
  EXPECT_EQ(Util_n::getCurrentTab(), 0);
}

// Tabs just outside the range are tried too. Cell type words must match exactly: a capital, a
// plural or a trailing space gives 0.
TEST(CurrentScreenTest, OfflineTabsAndCellTypes) {
  for (long tab = -1; tab <= 5; ++tab) EXPECT_EQ(Util::tabOkayForOffline(tab), tab == 2 || tab == 4) << tab;
  const std::vector<std::pair<std::string, int>> codes = {
      {"album", 1},   {"artist", 2}, {"channel", 3}, {"chart", 4},     {"my_music", 5}, {"playlist", 6},
      {"radio_station", 7}, {"show", 8}, {"song", 9}, {"episode", 10}, {"surprise", 11}, {"mix", 12},
      {"Album", 0},   {"", 0},       {"songs", 0},   {"album ", 0}};
  for (const auto& [word, code] : codes) EXPECT_EQ(Util::getCellType(word), code) << word;
}

}  // namespace
}  // namespace melvo
