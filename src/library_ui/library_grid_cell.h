#pragma once
// The playlist rows of the library tab's "Saved Playlists" section: `LibraryGridCell`, one table
// row of two tiles, and `LibraryGridItem`, the tile: a playlist's square artwork over a two-line
// label (the title, cut to fit with "...", then the song count) and an optional badge. A tap
// opens the playlist's page; a long or firm press opens its options sheet once, and the lift
// that ends it opens nothing. Built in code, mode-aware. Main thread only.
#include <memory>
#include <string>

#include "feeds/tile_press.h"
#include "foundation_ui/mode_aware.h"
#include "platform/runtime/value.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/button.h"
#include "platform/ui/table_view_cell.h"

namespace melvo::platform {
class ImageView;
class Label;
class TableView;
}  // namespace melvo::platform

namespace melvo {

class MelvoBadge;

class LibraryGridItem : public PressableTile<platform::Button> {
 public:
  static constexpr const char* kAccessibilityLabel = "channel_tile";
  static constexpr const char* kClickEvent = "iphone:click;";
  static constexpr const char* kEllipsis = "...";
  static constexpr platform::CGFloat kRadius = 3;
  static constexpr platform::CGFloat kLabelX = 10;
  static constexpr platform::CGFloat kLabelGap = 10;
  static constexpr platform::CGFloat kBadgeBottom = 10;

  explicit LibraryGridItem(const platform::Rect& frame = platform::Rect::zero());
  static std::shared_ptr<LibraryGridItem> create(const platform::Rect& frame = platform::Rect::zero()) {
    return std::make_shared<LibraryGridItem>(frame);
  }
  const char* className() const override { return "LibraryGridItem"; }

  void setUpCell();
  void setLabelStyles();
  void updateUIMode();
  // A playlist record; anything else hides the tile and drops its tap.
  void setData(const Value& record);
  void hideLabels(bool hidden);
  void hideCell();
  void showBadge(const std::string& text);
  void hideBadge();
  void layoutSubviews() override;
  void prepareForReuse();
  void handleTap();

  // The title as shown: cut when wider than the label (keeps code points whole).
  std::string fittedTitle(const std::string& title) const;

  const std::shared_ptr<platform::Label>& label() const { return label_; }
  const std::shared_ptr<platform::ImageView>& image() const { return image_; }
  const std::shared_ptr<MelvoBadge>& badge() const { return badge_; }
  const Value& cellData() const { return cellData_; }
  // Written by the library tab after each setData; read when the tile is tapped or pressed.
  Value trackingDict = Value::object();

 private:
  Value cellData_ = Value::object();
  platform::TextAttributes titleAttributes_;
  platform::TextAttributes metaAttributes_;
  platform::ViewPtr bevel_;
  std::shared_ptr<MelvoBadge> badge_;
  std::shared_ptr<platform::Label> label_;
  std::shared_ptr<platform::ImageView> image_;
};

class LibraryGridCell : public platform::TableViewCell, public DarkModeProtocol {
 public:
  static std::string reuseId() { return "LibraryPlaylistCell"; }
  // The margin of a row made without a parent table (the library tab's case).
  static constexpr platform::CGFloat kMargin = 27;
  static constexpr platform::CGFloat kTileBottomGap = 3;

  LibraryGridCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier,
                  std::weak_ptr<platform::TableView> parentTable);
  static std::shared_ptr<LibraryGridCell> create(const std::string& reuseIdentifier = reuseId(),
                                                 const std::shared_ptr<platform::TableView>& parentTable = nullptr);
  const char* className() const override { return "LibraryGridCell"; }
  void didCreate() override;

  void initCell();
  void updateUIMode() override;
  void layoutSubviews() override;
  void prepareForReuse() override;

  const std::shared_ptr<LibraryGridItem>& leftItem() const { return leftItem_; }
  const std::shared_ptr<LibraryGridItem>& rightItem() const { return rightItem_; }

 private:
  platform::CGFloat margin() const;
  platform::CGFloat tileWidth() const;

  std::weak_ptr<platform::TableView> parentTable_;
  std::shared_ptr<LibraryGridItem> leftItem_;
  std::shared_ptr<LibraryGridItem> rightItem_;
};

}  // namespace melvo
