#pragma once
// The playlist rows of the library tab's "Saved Playlists" section: `LibraryGridCell`, one table
// row of two tiles, and `LibraryGridItem`, the tile: a playlist's square artwork over a two-line
// label (the title, cut to fit with "...", then the song count) and an optional badge. A tap
// opens the playlist's page; a long or firm press opens its options sheet once, and the lift
// that ends it opens nothing (what the grid tiles share: feeds/grid_tile.h). Main thread only.
#include <memory>
#include <string>

#include "feeds/grid_tile.h"
#include "platform/text/attributed_string.h"

namespace melvo::platform {
class Label;
}  // namespace melvo::platform

namespace melvo {

class LibraryGridItem : public GridTile {
 public:
  static constexpr const char* kEllipsis = "...";
  static constexpr platform::CGFloat kLabelX = 10;
  static constexpr platform::CGFloat kLabelGap = 10;

  explicit LibraryGridItem(const platform::Rect& frame = platform::Rect::zero()) : GridTile(frame) {}
  static std::shared_ptr<LibraryGridItem> create(const platform::Rect& frame = platform::Rect::zero()) {
    return std::make_shared<LibraryGridItem>(frame);
  }
  const char* className() const override { return "LibraryGridItem"; }

  void setLabelStyles();
  void updateUIMode() override;
  // The badge in the colour it was made with.
  void showBadge(const std::string& text) override;
  void layoutSubviews() override;
  void prepareForReuse() override;

  // The title as shown: cut when wider than the label (keeps code points whole).
  std::string fittedTitle(const std::string& title) const;

  const std::shared_ptr<platform::Label>& label() const { return label_; }

 private:
  void setUpViews() override;
  platform::View* labelView() const override;
  void showText(const Value& record) override;

  platform::TextAttributes titleAttributes_;
  platform::TextAttributes metaAttributes_;
  std::shared_ptr<platform::Label> label_;
};

class LibraryGridCell : public GridTileRow {
 public:
  static std::string reuseId() { return "LibraryPlaylistCell"; }

  using GridTileRow::GridTileRow;
  static std::shared_ptr<LibraryGridCell> create(const std::string& reuseIdentifier = reuseId(),
                                                 const std::shared_ptr<platform::TableView>& parentTable = nullptr);
  const char* className() const override { return "LibraryGridCell"; }

  std::shared_ptr<LibraryGridItem> leftItem() const { return std::static_pointer_cast<LibraryGridItem>(left_); }
  std::shared_ptr<LibraryGridItem> rightItem() const { return std::static_pointer_cast<LibraryGridItem>(right_); }

 private:
  std::shared_ptr<GridTile> makeTile(const platform::Rect& frame) const override;
  // The gutter is the margin.
  platform::CGFloat gutter() const override { return margin(); }
};

}  // namespace melvo
