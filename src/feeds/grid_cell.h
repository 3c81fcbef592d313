#pragma once
// `GridCell_n`, the artwork tile of every grid and horizontal scroller: one class draws every
// style. The data source picks the style code (`GridCellType`) from the section's type, the
// item's MediaType and the section's meta flag, dequeues the tile by the code's reuse id, calls
// setUpCell (the tile reads its style back from its reuse id and builds its subviews once, at
// the size it has then) and setData. A long or firm press opens the item's options sheet; a
// plain tap goes to the collection view, whose owner opens or plays the item.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "feed_layout/section_types.h"
#include "feeds/tile_press.h"
#include "foundation_ui/accessibility.h"
#include "foundation_ui/mode_aware.h"
#include "platform/graphics/color.h"
#include "platform/runtime/value.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/collection_view_cell.h"

namespace melvo::platform {
class ImageView;
class Label;
class TextView;
}  // namespace melvo::platform

namespace melvo {

class MelvoBadge;
class MelvoPlayButton;

using GridCellType = std::int32_t;

// The style codes with a look of their own (the others draw as Basic).
namespace GridCellTypes {
inline constexpr GridCellType Basic = 0;
inline constexpr GridCellType BasicMeta = 1;
inline constexpr GridCellType Profile = 2;
inline constexpr GridCellType ProfileMeta = 3;
inline constexpr GridCellType Station = 4;
inline constexpr GridCellType StationMeta = 5;
inline constexpr GridCellType Widescreen = 6;
inline constexpr GridCellType WidescreenMeta = 7;
inline constexpr GridCellType Condensed = 10;
inline constexpr GridCellType CondensedMeta = 11;
inline constexpr GridCellType CondensedProfile = 12;
inline constexpr GridCellType CondensedProfileMeta = 13;
inline constexpr GridCellType CondensedStation = 14;
inline constexpr GridCellType CondensedStationMeta = 15;
inline constexpr GridCellType CondensedWidescreen = 16;
inline constexpr GridCellType CondensedWidescreenMeta = 17;
inline constexpr GridCellType Carousel = 18;
inline constexpr GridCellType Description = 19;
inline constexpr GridCellType Video = 20;
inline constexpr GridCellType VideoMeta = 21;
inline constexpr GridCellType DoubleFeature = 30;
inline constexpr GridCellType DoubleFeatureMeta = 31;
inline constexpr GridCellType VideoFeature = 32;
inline constexpr GridCellType CondensedWidescreenFeature = 33;
inline constexpr GridCellType DoubleMore = 40;
inline constexpr GridCellType DoubleMoreMeta = 41;
inline constexpr GridCellType CondensedWidescreenMore = 42;
}  // namespace GridCellTypes

class GridCell_n : public PressableTile<platform::CollectionViewCell>, public DarkModeProtocol, public AccessibleCell {
 public:
  // A grid tile to accessibility, read out by its label's text.
  AccessCellKind accessCellKind() const override { return AccessCellKind::GridTile; }
  std::string accessTitle() const override;

  static constexpr platform::CGFloat kArtRadius = 3;
  static constexpr const char* kRadioFillImage = "Radio Fill";
  static constexpr const char* kScrollFadeImage = "Scroll Fade";
  static constexpr const char* kVideoTagImage = "Tag Video";
  static constexpr const char* kPlayIconImage = "playicon";
  static constexpr const char* kCheckImage = "Icon Check";
  static constexpr const char* kLiveCallout = "Live";

  explicit GridCell_n(const platform::Rect& frame = platform::Rect::zero());
  ~GridCell_n() override;
  const char* className() const override { return "GridCell_n"; }

  // ---- style
  static GridCellType cellTypeFor(SectionType sectionType, int mediaType, bool meta);
  // "GC_Basic" for codes outside 0..42 and codes without a style of their own.
  static std::string reuseIdFor(GridCellType type);

  // Builds the subviews for the style; only the first call does anything.
  void setUpCell();
  void setType();
  void setLayoutOptions();
  void setLabelStyles(bool condensed);
  void adjustLayoutForCarousel();
  void updateUIMode() override;
  void layoutSubviews() override;
  // An image view with "playicon" at the artwork's bottom-right corner (no screen calls it).
  void addplayButton();

  // ---- content
  void setData(const Value& mediaObject);
  // The item where it lies in a list others hold too (never changed while shared; the pointer
  // keeps the list alive): the tile keeps no copy of it. A tile taken off its collection view
  // lets go of a shared item, so a recycled tile keeps no list alive.
  void setData(std::shared_ptr<const Value> mediaObject);
  // A tile holding a shared item takes its own copy of it and lets go of the list (the list's
  // holder is about to replace it: a share would keep the whole replaced value alive, and make
  // the home data's next change copy all of it). What the tile shows is unchanged.
  void holdOwnCopy();
  bool holdsSharedItem() const { return sharedItem_; }
  void setTitle(const std::string& title, const std::string& meta, int tag);  // setTitle:andMeta:withTag:
  void enableTouchGestures() override;
  void setAsSelectable(bool selectable);
  // The tint, or highlightColor without one.
  void showAsSelected(bool selected, const std::optional<platform::Color>& tint);
  void showLiveCallout();
  void showCallout(const std::string& text);
  void prepareForReuse() override;
  void didMoveToSuperview() override;

  // ---- properties
  const std::shared_ptr<platform::ImageView>& imageWrap() const { return imageWrap_; }
  const std::shared_ptr<platform::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<platform::Label>& label() const { return label_; }
  const std::shared_ptr<platform::TextView>& textViewlabel() const { return textViewlabel_; }
  Value trackingDict = Value::object();
  // A screen that shows many tiles may give the tile what builds its tracking instead of
  // building it for every tile a scroll shows: the maker is handed the tile's item when a press
  // reads the tracking (tileTracking). Setting one empties trackingDict; reuse drops it.
  using TrackingMaker = std::function<Value(const Value& item)>;
  void setTrackingMaker(TrackingMaker maker);
  // The tile's tracking: trackingDict, or, while that is empty and the screen gave a maker,
  // what the maker builds from the item the tile shows.
  Value tileTracking() const;
  bool isAdCell = false;

  // ---- state (tests and data sources read it)
  GridCellType type() const { return type_; }
  bool cellSetUp() const { return cellSetUp_; }
  bool isWidescreen() const { return isWidescreen_; }
  bool isCondensed() const { return isCondensed_; }
  bool hasMeta() const { return hasMeta_; }
  bool isProfile() const { return isProfile_; }
  bool isRadio() const { return isRadio_; }
  bool isDescription() const { return isDescription_; }
  bool isVideo() const { return isVideo_; }
  bool showsCallout() const { return showCallout_; }
  bool isTransparent() const { return isTransparent_; }
  bool isSelectable() const { return isSelectable_; }
  const Value& cellData() const { return *cellData_; }
  const platform::ViewPtr& bevel() const { return bevel_; }
  const platform::ViewPtr& radioBevel() const { return radioBevel_; }
  const std::shared_ptr<platform::Label>& initialsLabel() const { return initialsLabel_; }
  const platform::ViewPtr& callout() const { return callout_; }
  const platform::ViewPtr& calloutInnerBorder() const { return calloutInnerBorder_; }
  const std::shared_ptr<MelvoBadge>& calloutBadge() const { return calloutBadge_; }
  const platform::ViewPtr& carouselDetails() const { return carouselDetails_; }
  const std::shared_ptr<MelvoPlayButton>& carouselPlay() const { return carouselPlay_; }
  const platform::ViewPtr& divider() const { return divider_; }
  const platform::ViewPtr& videoOutline() const { return videoOutline_; }
  const std::shared_ptr<platform::ImageView>& videoSource() const { return videoSource_; }
  const std::shared_ptr<platform::ImageView>& videoOverlay() const { return videoOverlay_; }
  const std::shared_ptr<platform::ImageView>& videoIcon() const { return videoIcon_; }
  const platform::ViewPtr& selectedView() const { return selectedView_; }
  const std::shared_ptr<platform::ImageView>& selectedDotCheck() const { return selectedDotCheck_; }

 private:
  void buildProfileParts(const platform::Size& art);
  void applyColours();
  platform::AttributedString composeText(const std::string& title, const std::string& meta, int tag);
  // What composeText cuts title and meta to (platform::kWholeText: no cut).
  size_t shownTextBytes() const;
  // Replaces the held item; a shared one let go of away from the main thread.
  void letGoOfItem(std::shared_ptr<const Value> next);

  GridCellType type_ = 0;
  bool cellSetUp_ = false;
  bool isWidescreen_ = false;
  bool isCondensed_ = false;
  bool hasMeta_ = false;
  bool isProfile_ = false;
  bool isRadio_ = false;
  bool showCallout_ = false;
  bool isDescription_ = false;
  bool isVideo_ = false;
  std::shared_ptr<const Value> cellData_ = std::make_shared<const Value>(Value::object());  // never null
  bool sharedItem_ = false;  // cellData_ lies in a list others hold
  TrackingMaker trackingMaker_;
  platform::TextAttributes titleAttributes_, metaAttributes_;
  platform::ViewPtr bevel_, radioBevel_;
  std::shared_ptr<platform::Label> initialsLabel_;
  platform::ViewPtr callout_, calloutInnerBorder_;
  std::shared_ptr<MelvoBadge> calloutBadge_;
  std::string defaultCallout_;
  platform::ViewPtr carouselDetails_;
  platform::TextAttributes carouselTitleAttributes_, carouselMetaAttributes_, carouselDescriptionAttributes_;
  std::shared_ptr<MelvoPlayButton> carouselPlay_;
  platform::TextAttributes descriptionTitleAttributes_, descriptionMetaAttributes_,
      descriptionDescriptionAttributes_;
  platform::ViewPtr divider_;
  platform::ViewPtr videoOutline_;
  std::shared_ptr<platform::ImageView> videoSource_, videoOverlay_, videoIcon_;
  bool isSelectable_ = false;
  platform::ViewPtr selectedView_;
  std::shared_ptr<platform::ImageView> selectedDotCheck_;
  bool isTransparent_ = false;
  std::shared_ptr<platform::ImageView> imageWrap_, imageView_;
  std::shared_ptr<platform::Label> label_;
  std::shared_ptr<platform::TextView> textViewlabel_;
};

}  // namespace melvo
