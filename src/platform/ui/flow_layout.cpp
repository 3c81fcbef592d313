/*
 * Lays out sections of items in lines that fill the cross extent and stack along the scroll
 * direction, with optional headers and footers. prepare does the computing: it asks the delegate,
 * or falls back on the stored defaults, and caches frames, line extents and the content size. The
 * query methods only read that cache, so their answers are those of the last prepare. Item sizes
 * are also kept from one prepare to the next, so that an update that only appends items need not
 * ask for the old ones again.
 */
#include "platform/ui/flow_layout.h"

#include <algorithm>
#include <cmath>

namespace melvo::platform {

namespace {

// Slack for float rounding: items meant to fill a line exactly may add up to slightly more than
// its length, and without this the last one would wrap.
constexpr CGFloat kFitTolerance = 0.001f;

}  // namespace

// Generates setters that store the value and then invalidate the layout. There is no test for an
// unchanged value, so setting the same one invalidates as well.
#define MELVO_FLOW_SETTER(name, member, type) \
  void CollectionViewFlowLayout::name(type value) { \
    member = value;                               \
    invalidateLayout();                           \
  }
MELVO_FLOW_SETTER(setItemSize, itemSize_, const Size&)
MELVO_FLOW_SETTER(setEstimatedItemSize, estimatedItemSize_, const Size&)
MELVO_FLOW_SETTER(setMinimumLineSpacing, lineSpacing_, CGFloat)
MELVO_FLOW_SETTER(setMinimumInteritemSpacing, interitemSpacing_, CGFloat)
MELVO_FLOW_SETTER(setSectionInset, sectionInset_, const EdgeInsets&)
MELVO_FLOW_SETTER(setHeaderReferenceSize, headerSize_, const Size&)
MELVO_FLOW_SETTER(setFooterReferenceSize, footerSize_, const Size&)
MELVO_FLOW_SETTER(setScrollDirection, direction_, CollectionViewScrollDirection)
#undef MELVO_FLOW_SETTER

std::shared_ptr<CollectionViewDelegateFlowLayout> CollectionViewFlowLayout::flowDelegate() const {
  // Null without a collection view, or when its delegate does not implement the flow interface. A
  // non-null result therefore implies a collection view, which the asking macro relies on when it
  // dereferences it.
  CollectionView* cv = collectionView();
  if (!cv) return nullptr;
  return std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(cv->delegate());
}

Size CollectionViewFlowLayout::sizeForItem(const IndexPath& indexPath) const {
  // The temporary shared pointer lives until the end of this statement, so the raw pointer stays
  // valid for the whole call. The other single-argument forms work the same way.
  return sizeForItem(flowDelegate().get(), indexPath);
}
EdgeInsets CollectionViewFlowLayout::insetForSection(long section) const {
  return insetForSection(flowDelegate().get(), section);
}
CGFloat CollectionViewFlowLayout::lineSpacingForSection(long section) const {
  return lineSpacingForSection(flowDelegate().get(), section);
}
CGFloat CollectionViewFlowLayout::interitemSpacingForSection(long section) const {
  return interitemSpacingForSection(flowDelegate().get(), section);
}
Size CollectionViewFlowLayout::headerSizeForSection(long section) const {
  return headerSizeForSection(flowDelegate().get(), section);
}
Size CollectionViewFlowLayout::footerSizeForSection(long section) const {
  return footerSizeForSection(flowDelegate().get(), section);
}

// The delegate's answers take `self` as the layout they are asked for.
#define MELVO_FLOW_ASK(method, ...) d->method(*collectionView(), const_cast<CollectionViewFlowLayout&>(*this), __VA_ARGS__)

Size CollectionViewFlowLayout::sizeForItem(CollectionViewDelegateFlowLayout* d, const IndexPath& indexPath) const {
  if (d) {
    // The test is whether the delegate gave an answer, not what the answer is: a zero size or
    // spacing from the delegate still replaces the stored default.
    if (auto v = MELVO_FLOW_ASK(sizeForItem, indexPath)) return *v;
  }
  return itemSize_;
}

EdgeInsets CollectionViewFlowLayout::insetForSection(CollectionViewDelegateFlowLayout* d, long section) const {
  if (d) {
    if (auto v = MELVO_FLOW_ASK(insetForSection, section)) return *v;
  }
  return sectionInset_;
}

CGFloat CollectionViewFlowLayout::lineSpacingForSection(CollectionViewDelegateFlowLayout* d, long section) const {
  if (d) {
    if (auto v = MELVO_FLOW_ASK(minimumLineSpacingForSection, section)) return *v;
  }
  return lineSpacing_;
}

CGFloat CollectionViewFlowLayout::interitemSpacingForSection(CollectionViewDelegateFlowLayout* d, long section) const {
  if (d) {
    if (auto v = MELVO_FLOW_ASK(minimumInteritemSpacingForSection, section)) return *v;
  }
  return interitemSpacing_;
}

Size CollectionViewFlowLayout::headerSizeForSection(CollectionViewDelegateFlowLayout* d, long section) const {
  if (d) {
    if (auto v = MELVO_FLOW_ASK(referenceSizeForHeaderInSection, section)) return *v;
  }
  return headerSize_;
}

Size CollectionViewFlowLayout::footerSizeForSection(CollectionViewDelegateFlowLayout* d, long section) const {
  if (d) {
    if (auto v = MELVO_FLOW_ASK(referenceSizeForFooterInSection, section)) return *v;
  }
  return footerSize_;
}

#undef MELVO_FLOW_ASK

// Decides whether the sizes cached by the last prepare can be reused. It holds only for an update
// made of item insertions alone, with all of them behind the items that were there before.
bool CollectionViewFlowLayout::onlyAppends(const BatchUpdate* update, long sections) const {
  if (!update || update->insertedItems.empty() || !update->insertedSections.empty() ||
      !update->deletedSections.empty() || !update->reloadedSections.empty() || !update->movedSections.empty() ||
      !update->deletedItems.empty() || !update->reloadedItems.empty() || !update->movedItems.empty()) {
    return false;
  }
  const std::vector<long>& before = update->oldCounts;
  // The cache must describe exactly the state before the update, section by section; otherwise a
  // cached size could be given to a different item.
  if (static_cast<long>(before.size()) != sections || itemSizes_.size() != before.size()) return false;
  for (size_t s = 0; s < before.size(); ++s) {
    if (static_cast<long>(itemSizes_[s].size()) != before[s]) return false;
  }
  // Every new item after the items of before: those keep their places.
  for (const IndexPath& p : update->insertedItems) {
    // The section is checked first, which keeps the index into the old counts in range. With 3
    // items before, an insertion at item 3 passes and one at item 2 fails, since it would shift an
    // old item.
    if (p.section() < 0 || p.section() >= sections || p.item() < before[static_cast<size_t>(p.section())]) return false;
  }
  return true;
}

// Rebuilds all the geometry in one pass over the sections, even after an append; only the
// questions about old item sizes are saved then.
void CollectionViewFlowLayout::prepare() {
  sections_.clear();
  contentSize_ = Size::zero();
  CollectionView* cv = collectionView();
  if (!cv) {
    // Dropping the sizes here keeps a later prepare from treating them as the state before an
    // append.
    itemSizes_.clear();
    return;
  }
  const bool vertical = direction_ == CollectionViewScrollDirection::Vertical;
  // The insets come off the cross extent: a vertical layout 375 wide with 10 on the left and right
  // has 355 for its lines. Insets larger than the bounds give 0, not a negative length.
  EdgeInsets in = cv->adjustedContentInset();
  Size bounds = cv->bounds().size;
  // The cross extent: the width of a vertical layout, the height of a horizontal one.
  const CGFloat cross = std::max(0.0f, vertical ? bounds.width - in.left - in.right : bounds.height - in.top - in.bottom);
  // Work in "main" (scroll direction) and "side" (cross) coordinates, turned into frames at
  // the end: for a vertical layout main = y and side = x.
  auto frame = [vertical](CGFloat side, CGFloat main, CGFloat sideSize, CGFloat mainSize) {
    return vertical ? Rect(side, main, sideSize, mainSize) : Rect(main, side, mainSize, sideSize);
  };
  // Running position along the scroll direction; everything placed below advances it, and its
  // final value is the content length.
  CGFloat pos = 0;
  long sections = cv->numberOfSections();
  sections_.resize(static_cast<size_t>(std::max(0L, sections)));
  // The delegate found once, not once per question: a long grid is laid out at every update.
  const std::shared_ptr<CollectionViewDelegateFlowLayout> delegate = flowDelegate();
  CollectionViewDelegateFlowLayout* d = delegate.get();
  // Must come before the next statement, because onlyAppends compares the old counts with
  // itemSizes_, which is then moved away.
  const bool appended = onlyAppends(preparingUpdate(), sections);
  std::vector<std::vector<Size>> keptSizes = std::move(itemSizes_);
  itemSizes_.assign(sections_.size(), {});
  for (long s = 0; s < sections; ++s) {
    SectionLayout& sec = sections_[static_cast<size_t>(s)];
    CGFloat start = pos;
    Size hs = headerSizeForSection(d, s);
    CGFloat headerMain = vertical ? hs.height : hs.width;
    // A header without extent in the scroll direction leaves the optional empty, so the queries
    // report none. Footers are treated alike.
    if (headerMain > 0) {
      sec.header = frame(0, pos, cross, headerMain);
      pos += headerMain;
    }
    long items = cv->numberOfItems(s);
    std::vector<Size>& sizes = itemSizes_[static_cast<size_t>(s)];
    // A section without items gets no insets or line spacing, just its header and footer, and its
    // cached size list stays empty.
    if (items > 0) {
      EdgeInsets inset = insetForSection(d, s);
      CGFloat lineSpacing = lineSpacingForSection(d, s);
      CGFloat itemSpacing = interitemSpacingForSection(d, s);
      CGFloat sideStart = vertical ? inset.left : inset.top;
      CGFloat sideEnd = vertical ? inset.right : inset.bottom;
      CGFloat lineLength = std::max(0.0f, cross - sideStart - sideEnd);
      pos += vertical ? inset.top : inset.left;
      // After appended items only the new ones are asked: a long grid paged to its end would
      // otherwise be asked every size again at each page.
      size_t known = 0;
      if (appended) {
        sizes = std::move(keptSizes[static_cast<size_t>(s)]);
        known = sizes.size();
      }
      // Kept sizes stay as they are and new slots start with the default size, which stands
      // wherever the delegate is absent or gives no answer.
      sizes.resize(static_cast<size_t>(items), itemSize_);
      if (d) {
        for (size_t i = known; i < sizes.size(); ++i) {
          if (auto size = d->sizeForItem(*cv, *this, IndexPath::forItem(static_cast<long>(i), s))) sizes[i] = *size;
        }
      }
      sec.items.resize(static_cast<size_t>(items));
      sec.itemLines.resize(static_cast<size_t>(items));
      size_t i = 0;
      bool firstLine = true;
      while (i < sizes.size()) {
        // Fill a line: at least one item, then as many as fit with the minimum spacing.
        size_t end = i;
        CGFloat used = 0;
        CGFloat thickness = 0;
        while (end < sizes.size()) {
          CGFloat side = vertical ? sizes[end].width : sizes[end].height;
          CGFloat need = end == i ? side : used + itemSpacing + side;
          // The first item of a line is accepted whatever its size, so an item wider than the line
          // gets one to itself and the outer loop always moves on. With a line of 320, spacing 10
          // and items 90 wide, the needs are 90, 190 and 290; a fourth would need 390 and starts
          // the next line.
          if (end > i && need > lineLength + kFitTolerance) break;
          used = need;
          thickness = std::max(thickness, vertical ? sizes[end].height : sizes[end].width);
          ++end;
        }
        // Spacing goes between lines only, not before the first or after the last, where the
        // section inset applies.
        if (!firstLine) pos += lineSpacing;
        firstLine = false;
        size_t count = end - i;
        bool lastLine = end == sizes.size();
        // Full lines are justified: the extra room goes evenly between their items. The last
        // line of a section and single-item lines keep the minimum spacing from the start.
        CGFloat spacing = itemSpacing;
        // Continuing that example, three items use 290 of 320, so the 30 left over is split over
        // two gaps: 10 + 15 = 25. The items start at 0, 115 and 230, and the last ends at 320. The
        // lower bound of 0 matters for lines that are over-full by an oversized item or by the
        // tolerance.
        if (!lastLine && count > 1) spacing = itemSpacing + std::max(0.0f, lineLength - used) / static_cast<CGFloat>(count - 1);
        CGFloat side = sideStart;
        for (size_t k = i; k < end; ++k) {
          CGFloat sideSize = vertical ? sizes[k].width : sizes[k].height;
          CGFloat mainSize = vertical ? sizes[k].height : sizes[k].width;
          // Items thinner than the line are centred in it.
          sec.items[k] = frame(side, pos + (thickness - mainSize) / 2, sideSize, mainSize);
          sec.itemLines[k] = {pos, pos + thickness};
          side += sideSize + spacing;
        }
        pos += thickness;
        i = end;
      }
      pos += vertical ? inset.bottom : inset.right;
    }
    Size fs = footerSizeForSection(d, s);
    CGFloat footerMain = vertical ? fs.height : fs.width;
    if (footerMain > 0) {
      sec.footer = frame(0, pos, cross, footerMain);
      pos += footerMain;
    }
    // Covers the section from its header to its footer over the full cross extent, insets
    // included, so that a query can skip the section with one test.
    sec.bounds = frame(0, start, cross, pos - start);
  }
  contentSize_ = vertical ? Size(cross, pos) : Size(pos, cross);
}

Size CollectionViewFlowLayout::collectionViewContentSize() const { return contentSize_; }

// Results come in section order, and within a section as header, items, footer. Sections are all
// tested, but within one the items are narrowed down by their lines before single frames are
// compared.
std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElements(
    const Rect& rect) const {
  std::vector<CollectionViewLayoutAttributes> out;
  if (rect.isNull()) return out;
  Rect r = rect.standardized();
  // The comparisons are strict, so frames that only share an edge with the rectangle do not count:
  // an item ending at 100 is left out of a query starting at 100.
  auto meets = [&r](const Rect& f) {
    return f.minX() < r.maxX() && f.maxX() > r.minX() && f.minY() < r.maxY() && f.maxY() > r.minY();
  };
  const bool vertical = direction_ == CollectionViewScrollDirection::Vertical;
  const CGFloat mainMin = vertical ? r.minY() : r.minX();
  const CGFloat mainMax = vertical ? r.maxY() : r.maxX();
  for (size_t s = 0; s < sections_.size(); ++s) {
    const SectionLayout& sec = sections_[s];
    if (!meets(sec.bounds)) continue;
    long section = static_cast<long>(s);
    if (sec.header && meets(*sec.header)) {
      out.push_back(CollectionViewLayoutAttributes::forSupplementaryView(
          kCollectionElementKindSectionHeader, IndexPath::forItem(0, section), *sec.header));
    }
    // Items whose line ends before the rectangle cannot meet it, nor can those from the first
    // line that starts after it.
    const auto first = std::partition_point(sec.itemLines.begin(), sec.itemLines.end(),
                                            [mainMin](const auto& line) { return line.second <= mainMin; });
    // The binary search above relies on line ends not decreasing with the item index, as they are
    // when lines are stacked forward. For lines at 0 to 50 and 60 to 110, a query from 55 to 100
    // starts at the first item of the second line. Each item is still tested, since a thin one may
    // miss a rectangle that its line meets.
    for (size_t i = static_cast<size_t>(first - sec.itemLines.begin());
         i < sec.items.size() && sec.itemLines[i].first < mainMax; ++i) {
      if (meets(sec.items[i])) {
        out.push_back(CollectionViewLayoutAttributes::forCell(IndexPath::forItem(static_cast<long>(i), section), sec.items[i]));
      }
    }
    if (sec.footer && meets(*sec.footer)) {
      out.push_back(CollectionViewLayoutAttributes::forSupplementaryView(
          kCollectionElementKindSectionFooter, IndexPath::forItem(0, section), *sec.footer));
    }
  }
  return out;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItem(
    const IndexPath& indexPath) const {
  // Paths outside the prepared sections or items get no attributes, which also covers calls made
  // before the first prepare.
  if (indexPath.section() < 0 || indexPath.section() >= static_cast<long>(sections_.size())) return std::nullopt;
  const SectionLayout& sec = sections_[static_cast<size_t>(indexPath.section())];
  if (indexPath.item() < 0 || indexPath.item() >= static_cast<long>(sec.items.size())) return std::nullopt;
  return CollectionViewLayoutAttributes::forCell(indexPath, sec.items[static_cast<size_t>(indexPath.item())]);
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForSupplementaryView(
    const std::string& kind, const IndexPath& indexPath) const {
  if (indexPath.section() < 0 || indexPath.section() >= static_cast<long>(sections_.size())) return std::nullopt;
  const SectionLayout& sec = sections_[static_cast<size_t>(indexPath.section())];
  // The last branch is a temporary, so the whole expression yields a copy, and the const reference
  // keeps that copy alive to the end of the function. An unknown kind ends up as an empty
  // optional, just like a missing header or footer.
  const std::optional<Rect>& f = kind == kCollectionElementKindSectionHeader   ? sec.header
                                 : kind == kCollectionElementKindSectionFooter ? sec.footer
                                                                               : std::optional<Rect>();
  if (!f) return std::nullopt;
  // Only the section of the path picks the frame; its item number is not checked, and the path is
  // passed on as given.
  return CollectionViewLayoutAttributes::forSupplementaryView(kind, indexPath, *f);
}

}  // namespace melvo::platform
