#pragma once
// What the base screens need to know of the rows that the feed and list subsystems (above the
// shell) put in their tables: the list row's media id and now-playing marker, the inner
// collection view of a side-scroller row, and which collection views are side scrollers. The
// row classes implement these; the base screen asks them with dynamic_cast.
#include <memory>
#include <string>

namespace melvo::platform {
class CollectionView;
}

namespace melvo {

// Class names the row refresh matches exactly (subclasses do not count).
inline constexpr const char* kMediaCellClassName = "MediaCell";
inline constexpr const char* kCenteredCellClassName = "CenteredCell";

// The list row (`MediaCell`).
class MediaRow {
 public:
  virtual ~MediaRow() = default;
  // The id of the item the row shows ("" when none).
  virtual std::string getMediaId() const = 0;
  // The row currently shows itself as the item playing now.
  virtual bool getNowPlaying() const = 0;
};

// A row holding a horizontal scroller (`SideScroller_n`).
class SideScrollerRow {
 public:
  virtual ~SideScrollerRow() = default;
  virtual std::shared_ptr<platform::CollectionView> scrollerCollectionView() const = 0;
};

// A side-scroller's collection view (`SideScrollerCV`).
class SideScrollerCollection {
 public:
  virtual ~SideScrollerCollection() = default;
};

}  // namespace melvo
