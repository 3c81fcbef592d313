#pragma once
// The rows of the browse page's channel grid: `ChannelGridCell`, one table row holding two
// channel tiles side by side, and `ChannelGridItem`, the tile: the channel's artwork with its
// title over it (none for a brand channel) and an optional badge; a tap opens the channel's
// page, a long or firm press its options sheet with the tracking the page gave the tile.
// Built in code, mode-aware, no selection highlight. Main thread only.
#include <memory>
#include <string>

#include "feeds/tile_press.h"
#include "foundation_ui/mode_aware.h"
#include "platform/runtime/value.h"
#include "platform/ui/button.h"
#include "platform/ui/table_view_cell.h"

namespace melvo::platform {
class ImageView;
class TableView;
class TextView;
}  // namespace melvo::platform

namespace melvo {

class MelvoBadge;

class ChannelGridItem : public PressableTile<platform::Button> {
 public:
  static constexpr const char* kAccessibilityLabel = "channel_tile";
  static constexpr const char* kClickEvent = "iphone:click;";
  static constexpr platform::CGFloat kRadius = 3;
  static constexpr platform::CGFloat kBadgeBottom = 10;

  explicit ChannelGridItem(const platform::Rect& frame = platform::Rect::zero());
  static std::shared_ptr<ChannelGridItem> create(const platform::Rect& frame = platform::Rect::zero()) {
    return std::make_shared<ChannelGridItem>(frame);
  }
  const char* className() const override { return "ChannelGridItem"; }

  void setUpCell();
  void updateUIMode();
  // A channel dictionary; anything else hides the tile and drops its tap.
  void setData(const Value& channel);
  void hideLabels(bool hidden);
  void hideCell();
  void showBadge(const std::string& text);
  void showOtherLanguageBadge(const std::string& text);
  void hideBadge();
  void layoutSubviews() override;
  void prepareForReuse();
  void handleTap();
  // What a tap on a grid tile does (the library's playlist tiles too): the tile's top source
  // becomes the current screen's, its bottom source goes with the click, and its record opens
  // through the page factory with the tile's artwork. Nothing for a tile without a record.
  static void openTile(const Value& record, const Value& tracking, const platform::ImagePtr& art);

  const std::shared_ptr<platform::TextView>& label() const { return label_; }
  const std::shared_ptr<platform::ImageView>& image() const { return image_; }
  const std::shared_ptr<MelvoBadge>& badge() const { return badge_; }
  const Value& cellData() const { return cellData_; }
  // Set by the page after the data; read when the tile is tapped or pressed.
  Value trackingDict = Value::object();

 private:
  void placeBadge(const std::string& text, const platform::Color& fill);

  Value cellData_ = Value::object();
  platform::ViewPtr bevel_;
  std::shared_ptr<MelvoBadge> badge_;
  std::shared_ptr<platform::TextView> label_;
  std::shared_ptr<platform::ImageView> image_;
};

class ChannelGridCell : public platform::TableViewCell, public DarkModeProtocol {
 public:
  static std::string reuseId() { return "TGC_Widescreen_Top_Label"; }
  // Margin and gutter of a row made without a parent table.
  static constexpr platform::CGFloat kMargin = 27;
  static constexpr platform::CGFloat kGutter = 3;

  ChannelGridCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier,
                  std::weak_ptr<platform::TableView> parentTable);
  // `parentTable` (optional): its left layout margin becomes both the margin and the gutter.
  static std::shared_ptr<ChannelGridCell> create(const std::string& reuseIdentifier = reuseId(),
                                                 const std::shared_ptr<platform::TableView>& parentTable = nullptr);
  const char* className() const override { return "ChannelGridCell"; }
  void didCreate() override;

  void initCell();
  void updateUIMode() override;
  void layoutSubviews() override;
  void prepareForReuse() override;

  const std::shared_ptr<ChannelGridItem>& leftItem() const { return leftItem_; }
  const std::shared_ptr<ChannelGridItem>& rightItem() const { return rightItem_; }

 private:
  platform::CGFloat margin() const;
  platform::CGFloat gutter() const;

  std::weak_ptr<platform::TableView> parentTable_;
  std::shared_ptr<ChannelGridItem> leftItem_;
  std::shared_ptr<ChannelGridItem> rightItem_;
};

}  // namespace melvo
