#pragma once
// The rows of the browse page's channel grid: `ChannelGridCell`, one table row holding two
// channel tiles side by side, and `ChannelGridItem`, the tile: the channel's artwork with its
// title over it (none for a brand channel) and an optional badge; a tap opens the channel's
// page, a long or firm press its options sheet with the tracking the page gave the tile
// (what the grid tiles share: feeds/grid_tile.h). Main thread only.
#include <memory>
#include <string>

#include "feeds/grid_tile.h"

namespace melvo::platform {
class TextView;
}  // namespace melvo::platform

namespace melvo {

class ChannelGridItem : public GridTile {
 public:
  explicit ChannelGridItem(const platform::Rect& frame = platform::Rect::zero()) : GridTile(frame) {}
  static std::shared_ptr<ChannelGridItem> create(const platform::Rect& frame = platform::Rect::zero()) {
    return std::make_shared<ChannelGridItem>(frame);
  }
  const char* className() const override { return "ChannelGridItem"; }

  // The badge in the highlight colour; in the unavailable colour for another language's channel.
  void showBadge(const std::string& text) override;
  void showOtherLanguageBadge(const std::string& text);
  void hideBadge() override;
  void layoutSubviews() override;
  void prepareForReuse() override;

  const std::shared_ptr<platform::TextView>& label() const { return label_; }

 private:
  void setUpViews() override;
  platform::View* labelView() const override;
  void showText(const Value& channel) override;

  std::shared_ptr<platform::TextView> label_;
};

class ChannelGridCell : public GridTileRow {
 public:
  static std::string reuseId() { return "TGC_Widescreen_Top_Label"; }
  // The gutter of a row made without a parent table (whose left layout margin is both the margin
  // and the gutter).
  static constexpr platform::CGFloat kGutter = 3;

  using GridTileRow::GridTileRow;
  // `parentTable` (optional): its left layout margin becomes both the margin and the gutter.
  static std::shared_ptr<ChannelGridCell> create(const std::string& reuseIdentifier = reuseId(),
                                                 const std::shared_ptr<platform::TableView>& parentTable = nullptr);
  const char* className() const override { return "ChannelGridCell"; }

  std::shared_ptr<ChannelGridItem> leftItem() const { return std::static_pointer_cast<ChannelGridItem>(left_); }
  std::shared_ptr<ChannelGridItem> rightItem() const { return std::static_pointer_cast<ChannelGridItem>(right_); }

 private:
  std::shared_ptr<GridTile> makeTile(const platform::Rect& frame) const override;
  platform::CGFloat gutter() const override;
};

}  // namespace melvo
