#pragma once
// `Layout`, the one geometry authority of the module feeds: a table of 17 sizes measured from
// the app fonts (some fixed at their first read), the fixed sizes of list rows, the widths and
// heights of tiles, scroller rows and grid cells, section header heights, and the filling of a
// screen's two height caches from its sections (one header and one row height per section).
// It also makes the shared row accessories, masks, outline and soft shadow, and keeps the
// keyboard metrics (layout_accessories.cpp).
//
// The instance (`singleton()`) is the World's; everything else is static. Main thread only.
#include <memory>
#include <type_traits>
#include <vector>

#include "feed_layout/section_types.h"
#include "platform/graphics/geometry.h"
#include "platform/runtime/value.h"

namespace melvo::platform {
class View;
class ImageView;
class Button;
class ScrollView;
class TableViewCell;
class ViewController;
class World;
}  // namespace melvo::platform

namespace melvo {

class MelvoVC_n;
class VekTuneButton;
class CurrentVekTuneButton;

// A screen whose sections can be hidden (a detail page's remote modules) answers here; the
// height caches give a hidden section no header and a row of 0. Screens that never hide one
// need not derive from it.
class SectionVisibility {
 public:
  virtual ~SectionVisibility() = default;
  virtual bool shouldHideSection(long section) const { (void)section; return false; }
};

// The indexes of the size table.
namespace LayoutSize {
inline constexpr int HeaderTitle = 0;
inline constexpr int HeaderSubtitle = 1;
inline constexpr int SimpleHeaderTitle = 2;
inline constexpr int TileTitle = 3;
inline constexpr int TileTitleWithMeta = 4;
inline constexpr int CondensedTileTitle = 5;
inline constexpr int CondensedTileTitleWithMeta = 6;
inline constexpr int FeatureLabelTopMargin = 7;
inline constexpr int MenuRow = 8;
inline constexpr int LargeRow = 9;
inline constexpr int FixedBlock = 10;
inline constexpr int QuarterWidth = 11;
inline constexpr int MaskSlant = 12;
inline constexpr int DetailArtwork = 13;
inline constexpr int DetailFooter = 14;
inline constexpr int NoHeader = 15;
inline constexpr int SettingsHeader = 16;
inline constexpr int Count = 17;
}  // namespace LayoutSize

class Layout {
 public:
  explicit Layout(platform::World& world);
  // The World's instance, made on first use.
  static Layout& singleton();

  // Replaces the size table: measured entries now, lazy ones 0.
  void setLayoutSizes();
  const std::vector<double>& sizes() const { return sizes_; }

  // Keyboard metrics (nothing in the system updates them).
  unsigned kbAnimationCurve = 0;
  double kbAnimationDuration = 0.26;
  double kbHeight = 0;

  // ---- the size table
  // The entry; 0 for an index outside 0..16. A lazy entry is computed at its first read.
  static double heightFor(int index);

  // ---- sections
  // The section's "type" read as a number and truncated; 0 when it is not a non-empty
  // dictionary or has no readable type.
  static SectionType typeFor(const Value& section);
  static bool isScroller(SectionType code) { return SectionClass::isScroller(code); }
  static bool sectionShowsMeta(const Value* section);
  static bool isSimpleHeader(const Value* section);
  static bool hideHeader(const Value* section);
  static bool hasBasicFooter(const Value* section);
  static double headerHeightWithSubtitle(bool subtitle);
  static double simpleHeaderHeight();

  // ---- row and cell constants (points)
  static constexpr double rowHeight() { return 57; }
  static constexpr double rowHeightShort() { return 48; }
  static constexpr double rowImageSize() { return rowHeight() - 8; }
  static constexpr double rowImageSizeShort() { return 42; }
  static constexpr double customRowImageSize(double height) { return height - 8; }
  static constexpr double rowIconWidth() { return 22; }
  static constexpr double multiItemCellHeight() { return 50; }
  static constexpr double multiItemCellMargin() { return 6; }
  static constexpr double descriptionCellHeight() { return 150; }
  static constexpr double artistAlbumHeaderHeight() { return 73; }
  // The space under a module screen's last section: 27 plus the mini player's height.
  static double bottomClearance();

  // ---- tile widths (0 for no scroll view; whole points)
  static double scrollerItemWidth(const platform::ScrollView* view);
  static double scrollerCondensedItemWidth(const platform::ScrollView* view, bool widescreen);
  static double scrollerItemWidth(const platform::ScrollView* view, bool condensed, bool widescreen);
  static double scrollerFlushItemWidth(const platform::ScrollView* view, bool widescreen);
  static double scrollerCarouselItemWidth(const platform::ScrollView* view, bool flushToMargins);
  static double scrollerDescriptionItemWidth(const platform::ScrollView* view);

  // ---- row heights (0 for no scroll view)
  static double scrollerRowHeight(const platform::ScrollView* view, bool condensed, bool widescreen, bool meta,
                                  bool doubleRow, bool flushToMargins);
  static double scrollerCarouselHeightFor(const platform::ScrollView* view, bool flushToMargins);
  static double scrollerDescriptionHeightFor(const platform::ScrollView* view);
  static double scrollerVideoRowHeight(const platform::ScrollView* view, bool meta);
  static double gridRowHeightFor(const platform::ScrollView* view, bool widescreen, bool title, bool meta);
  static double gridRowHeightFor(const platform::ScrollView* view, bool flushMargins, bool widescreen, bool title,
                                 bool meta);

  // ---- grid cells
  static platform::Size gridItemSizeForView(const platform::ScrollView* view, const platform::EdgeInsets& insets,
                                            SectionType code, bool meta);
  static double gridItemSpacingForSectionType(SectionType code);

  // ---- the height caches
  // Fills the screen's sectionHeaderHeights and rowHeights from its childScrollView.
  static void cacheHeights(const Value& sections, MelvoVC_n* screen);
  // The same for a screen known to answer which sections it hides: asked directly, with no
  // search of the screen's classes for it (a page's opening fills its caches).
  template <class Screen>
    requires std::is_base_of_v<MelvoVC_n, Screen> && std::is_base_of_v<SectionVisibility, Screen>
  static void cacheHeights(const Value& sections, Screen* screen) {
    fillHeights(sections, static_cast<MelvoVC_n*>(screen), static_cast<const SectionVisibility*>(screen));
  }
  // One header and one row height per section, at the section's index (an existing entry is
  // replaced, the arrays grow as needed). Nothing unless sections is a non-empty array.
  static void cacheHeights(const Value& sections, const platform::ViewController* screen,
                           const platform::ScrollView* scrollView, std::vector<double>& headers,
                           std::vector<double>& rows);

 private:
  static void fillHeights(const Value& sections, MelvoVC_n* screen, const SectionVisibility* visibility);
  static void fillHeights(const Value& sections, const SectionVisibility* visibility,
                          const platform::ScrollView* scrollView, std::vector<double>& headers,
                          std::vector<double>& rows);

 public:
  // ---- accessories (layout_accessories.cpp; each call makes a new view)
  static std::shared_ptr<platform::ImageView> disclosure();
  static std::shared_ptr<platform::ImageView> modalDisclosure();
  static std::shared_ptr<platform::Button> optionsAccessory();
  static std::shared_ptr<platform::Button> downloadAccessory();
  static std::shared_ptr<platform::Button> removeAccessory();
  static std::shared_ptr<platform::Button> likeAccessory();
  static std::shared_ptr<VekTuneButton> vekTuneAccessory();
  static std::shared_ptr<CurrentVekTuneButton> currentVekTuneAccessory();

  // ---- masks: a closed path of the view's current bounds as its layer's mask (nil: nothing)
  static void setAngleMaskOn(platform::View* view);
  static void setFlippedAngleMaskOn(platform::View* view);
  static void setReverseAngleMaskOn(platform::View* view);
  static void setBase(platform::View* view);
  static void setAngleLineMask(platform::View* view);
  static void setFlippedAngleLineMask(platform::View* view);

  // ---- other decorations
  // The outline laid over artwork: clear, a 0.5-point border, the radius, no touches.
  static std::shared_ptr<platform::View> createOverlay(const platform::Rect& frame, float radius);
  static void addSoftShadowTo(platform::View* view);
  static void addSoftShadowTo(platform::View* view, float opacity, const platform::Size& offset,
                              platform::CGFloat radius);
  // Moves the anchor point and the centre so that the view stays where it was.
  static void setAnchorPoint(const platform::Point& anchorPoint, platform::View* view);
  static platform::TableViewCell* alignCell(platform::TableViewCell* cell, platform::CGFloat margin);
  static platform::TableViewCell* alignCellToStandardMargin(platform::TableViewCell* cell);
  // The height of the screen on top less its status bar (and the keyboard with 40 points
  // more when one is up); 0 without a screen.
  static double keyboardSafeMaxHeight();

  // ---- images of the accessories (the framework's bundle)
  static constexpr const char* kDisclosureImage = "Icon Disclosure";
  static constexpr const char* kModalDisclosureImage = "Icon Modal Disclosure";
  static constexpr const char* kOptionsImage = "Icon Options";
  static constexpr const char* kDownloadImage = "Icon Download";
  static constexpr const char* kRemoveImage = "Icon Remove";

 private:
  double lazyEntry(int index);
  std::vector<double> sizes_;
  // The home screen's width the kept width entries were measured for: a window resized to
  // another width measures them again.
  double keptForWidth_ = -1;
};

}  // namespace melvo
