// The share target cells: what they show of their item, on reuse and across a mode change.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogs/share_cells.h"
#include "foundation/colors.h"
#include "foundation_ui/palette.h"
#include "sdk/install_sdk.h"
#include "support/test_world.h"

namespace melvo {
namespace {

// Stands in for a share target with fixed answers, except for the icon and one flag that tests can
// change between calls to setItem. That flag drives both the data availability answer and the
// result of the data share overload, so the two cannot disagree.
class FakeTarget final : public ShareItem {
 public:
  std::string title() const override { return "Chat"; }
  platform::ImagePtr image() const override { return icon; }
  std::optional<platform::Color> tintColor() const override { return platform::Color::rgb(1, 0, 0); }
  platform::Color backgroundColor() const override { return platform::Color::rgb(0, 0, 1); }
  bool isDeepLinkAvailable() const override { return false; }
  std::optional<std::string> deeplinkURL() const override { return std::nullopt; }
  bool imageShareAvailable() const override { return false; }
  bool share(const platform::ImagePtr&, const std::optional<std::string>&, const std::string&) override { return false; }
  bool dataShareAvailable() const override { return canShareData; }
  bool share(const ShareModal&) override { return canShareData; }

  // Kept in a field so that each image() call hands out the same image, which lets a test compare
  // a cell's image with it.
  platform::ImagePtr icon = platform::Image::blank(4, 4);
  bool canShareData = false;
};

class ShareCellsTest : public test::WorldTest {
 protected:
  // The fixture's target already exists here, as members are built before SetUp; cells are made
  // later, in the test bodies, once the SDK is installed.
  void SetUp() override { installSdk(world()); }
  std::shared_ptr<FakeTarget> target = std::make_shared<FakeTarget>();
};

TEST_F(ShareCellsTest, ACellShowsItsItemAndNothingAfterReuse) {
  auto row = TableShareCell::make();
  auto tile = CollectionShareCell::make({0, 0, 80, 100});
  row->setItem(target);
  tile->setItem(target);
  EXPECT_EQ(row->titleLabel()->text(), "Chat");
  EXPECT_EQ(row->iconImageView()->image(), target->icon);
  EXPECT_EQ(row->iconImageView()->backgroundColor(), target->backgroundColor());
  EXPECT_EQ(row->iconImageView()->layer().cornerRadius(), 20);
  EXPECT_EQ(tile->titleLabel()->text(), "Chat");
  // A target that cannot share the data object is dimmed in the grid only.
  EXPECT_FLOAT_EQ(tile->imageView()->alpha(), 0.3f);
  EXPECT_FLOAT_EQ(row->iconImageView()->alpha(), 1.0f);
  // Setting the flag notifies no one, so the tile must read the target again even though setItem
  // gets the same pointer.
  target->canShareData = true;
  tile->setItem(target);
  EXPECT_FLOAT_EQ(tile->titleLabel()->alpha(), 1.0f);

  row->prepareForReuse();
  tile->prepareForReuse();
  EXPECT_EQ(row->titleLabel()->text(), "");
  EXPECT_EQ(row->iconImageView()->image(), nullptr);
  EXPECT_EQ(tile->imageView()->image(), nullptr);
  // The tile was at full alpha just before reuse, so 0.3 shows that a tile without an item goes
  // back to the dimmed state.
  EXPECT_FLOAT_EQ(tile->imageView()->alpha(), 0.3f);

  // The tile's icon becomes a circle once the main queue runs after its first layout.
  tile->layoutIfNeeded();
  world().runUntilIdle();
  EXPECT_EQ(tile->imageView()->layer().cornerRadius(), tile->imageView()->frame().width() / 2);
}

TEST_F(ShareCellsTest, AModeChangeRecolours) {
  auto row = TableShareCell::make();
  auto tile = CollectionShareCell::make({0, 0, 80, 100});
  // Only the row gets an item; the tile's colours must follow the mode while it is empty.
  row->setItem(target);
  const auto before = Styles_n::bgColor();
  Styles_n::toggleUIMode();
  world().runUntilIdle();
  // Stops the test if both modes share a background, since the checks below could then pass
  // without any recolouring.
  ASSERT_NE(Styles_n::bgColor(), before);
  EXPECT_EQ(row->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(row->titleLabel()->textColor(), Styles_n::itemTitleColor());
  EXPECT_EQ(tile->contentView()->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(tile->titleLabel()->textColor(), Styles_n::itemTitleColor());
  // The tint belongs to the target, not the palette, so its red must survive the change.
  EXPECT_EQ(row->iconImageView()->ownTintColor(), target->tintColor());
}

}  // namespace
}  // namespace melvo
