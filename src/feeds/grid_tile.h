#pragma once
// What the grid rows of two tiles share (the browse page's channels, the library tab's saved
// playlists): `GridTile`, a tile over a record with its artwork (corner, bevel, fill), an
// optional badge at the bottom of the artwork, a label its kind builds and places, the artwork
// loaded from the record, a tap that opens the record's page and a long or firm press that opens
// its options sheet with the tracking the page gave the tile; and `GridTileRow`, the table row
// holding two tiles side by side between the margins with a gutter between them. Built in code,
// mode-aware, no selection highlight. Main thread only.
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
}  // namespace melvo::platform

namespace melvo {

class MelvoBadge;

namespace tile_art {
// The artwork of a tile, added to `host`: an image view in `frame` resizing by `mask`, `fill`
// behind the picture, corners of `radius`, no touches, and the bevel overlay inside it.
struct Views {
  std::shared_ptr<platform::ImageView> image;
  platform::ViewPtr bevel;
};
Views add(platform::View& host, const platform::Rect& frame, unsigned mask, const platform::Color& fill,
          platform::CGFloat radius);
}  // namespace tile_art

class GridTile : public PressableTile<platform::Button> {
 public:
  static constexpr const char* kAccessibilityLabel = "channel_tile";
  static constexpr const char* kClickEvent = "iphone:click;";
  static constexpr platform::CGFloat kRadius = 3;
  static constexpr platform::CGFloat kBadgeBottom = 10;

  explicit GridTile(const platform::Rect& frame = platform::Rect::zero());

  // Builds the tile's views once (setUpViews: the artwork, then the kind's label).
  void setUpCell();
  virtual void updateUIMode();
  // A record: shows it (the kind's label, the artwork, the badge; no label for a brand
  // channel) and arms the tap and the press. Anything else hides the tile and drops its tap.
  void setData(const Value& record);
  void hideLabels(bool hidden);
  void hideCell();
  virtual void showBadge(const std::string& text) = 0;
  virtual void hideBadge();
  virtual void prepareForReuse();
  void handleTap();
  // What a tap on a grid tile does: the tile's top source becomes the current screen's, its
  // bottom source goes with the click, and its record opens through the page factory with the
  // tile's artwork. Nothing for a tile without a record.
  static void openTile(const Value& record, const Value& tracking, const platform::ImagePtr& art);

  const std::shared_ptr<platform::ImageView>& image() const { return image_; }
  const std::shared_ptr<MelvoBadge>& badge() const { return badge_; }
  const Value& cellData() const { return cellData_; }
  // Set by the page after the data; read when the tile is tapped or pressed.
  Value trackingDict = Value::object();

 protected:
  virtual void setUpViews() = 0;
  // The artwork in `frame`, resizing by `mask`, with its corner and bevel.
  void setUpArt(const platform::Rect& frame, unsigned mask);
  // The kind's label: its view, and the record's text shown in it (also the tile's
  // accessibility value).
  virtual platform::View* labelView() const = 0;
  virtual void showText(const Value& record) = 0;
  // The badge with `text`, centred at the bottom of the artwork (made the first time); false,
  // and nothing done, for an empty text or a tile without artwork.
  bool placeBadge(const std::string& text);

  Value cellData_ = Value::object();
  platform::ViewPtr bevel_;
  std::shared_ptr<MelvoBadge> badge_;
  std::shared_ptr<platform::ImageView> image_;
};

class GridTileRow : public platform::TableViewCell, public DarkModeProtocol {
 public:
  // The margin of a row made without a parent table.
  static constexpr platform::CGFloat kMargin = 27;
  static constexpr platform::CGFloat kTileBottomGap = 3;

  GridTileRow(platform::TableViewCellStyle style, const std::string& reuseIdentifier,
              std::weak_ptr<platform::TableView> parentTable);
  void didCreate() override;

  void initCell();
  void updateUIMode() override;
  void layoutSubviews() override;
  void prepareForReuse() override;

 protected:
  // A tile of the row's kind in `frame`.
  virtual std::shared_ptr<GridTile> makeTile(const platform::Rect& frame) const = 0;
  // The space between the two tiles.
  virtual platform::CGFloat gutter() const = 0;
  // The parent table's left layout margin, else kMargin.
  platform::CGFloat margin() const;
  platform::CGFloat tileWidth() const;

  std::weak_ptr<platform::TableView> parentTable_;
  std::shared_ptr<GridTile> left_;
  std::shared_ptr<GridTile> right_;
};

}  // namespace melvo
