/*
 * Works out the sizes of the feed: a table of base heights, formulas that derive tile and row
 * sizes from a scroll view's width, and height caches for whole pages. setLayoutSizes fills the
 * font-based part of the table when the Layout service is made, and lazyEntry adds the rest on
 * request; heightFor is the way in to both. cacheHeights takes each visible section's code from
 * typeFor, works out a header and a row height, and writes them to two vectors indexed like the
 * sections.
 */
#include "feed_layout/layout.h"

#include <algorithm>
#include <cmath>

#include "content/module_sections.h"
#include "content/record_reading.h"
#include "foundation/numeric.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/runtime/world.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "shell/base_view_controller.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo {

namespace {

constexpr double kLayoutReferenceWidth = 375;
constexpr double kTileMeasureWidth = 150;
constexpr double kSideInsets = 54;           // 27 on each side
constexpr double kTileGutter = 20;
constexpr double kCondensedTileGutter = 3;
// Height over width, so a height is a width times this: a tile 160 wide is 90 high. Dividing by it
// turns a height into a width.
constexpr double kWidescreenRatio = 0.5625;  // 16:9
constexpr double kTileTitleGap = 8;
constexpr double kSectionBottom = 15;
constexpr double kDoubleRowGap = 17;
constexpr double kHeaderMargin = 17;
constexpr double kEmptyHeaderHeight = 21;
// Must not be exactly zero, because a zero in the size table means "not measured yet" and this
// value is stored there for NoHeader.
constexpr double kNoHeaderHeight = 0.001;
constexpr double kScrollerSimpleHeaderExtra = 4;

double ceilHeight(double value) { return std::ceil(value); }

// The sample has a capital and a descender, so the height covers a whole line of text.
double lineHeight(const platform::FontPtr& font) { return std::ceil(Util_n::stringHeight("Gg", font)); }

// The sample is short enough for one line at the measuring width, so this is the height of a
// single title line, whatever the width of the real tile.
double tileTitleHeight(bool condensed) {
  return Util_n::multilineAttributedStringHeight(
      platform::AttributedString("Gg", Styles_n::getLabelTitleStylesAsCondensed(condensed)),
      static_cast<float>(kTileMeasureWidth));
}

double tileTitleWithMetaHeight(bool condensed) {
  platform::AttributedString text("Gg\nJj", Styles_n::getLabelTitleStylesAsCondensed(condensed));
  // The range starts at character 3 and covers 2: "Gg" and the line break keep the title style,
  // "Jj" takes the meta style. A change to the sample text must move the range with it.
  text.addAttributes(Styles_n::getLabelMetaStylesAsCondensed(condensed), platform::TextRange{3, 2});
  // The 2 is added before rounding: a measured 33.2 becomes 35.2 and then 36.
  return std::ceil(Util_n::multilineAttributedStringHeight(text, static_cast<float>(kTileMeasureWidth)) + 2);
}

// The width of the home root screen's view; nothing before the home root screen exists.
std::optional<double> homeRootWidth() {
  auto home = MelvoSDKDelegate::doorway().getHomeViewController();
  if (!home) return std::nullopt;
  auto view = home->view();
  if (!view) return std::nullopt;
  return view->bounds().width();
}

// Only an exact match takes the middle value. With 28, 31 and 34, a width of 374.5 gives 28, 375
// gives 31 and 375.5 gives 34.
double byReferenceWidth(double width, double narrow, double reference, double wide) {
  if (width < kLayoutReferenceWidth) return narrow;
  if (width == kLayoutReferenceWidth) return reference;
  return wide;
}

// This helper and the next dereference the view unchecked; their callers return 0 for a missing
// view first.
double viewWidth(const platform::ScrollView* view) { return view->bounds().width(); }
double leftMargin(const platform::ScrollView* view) { return view->layoutMargins().left; }

double tileTitle(bool condensed, bool meta) {
  if (condensed) return Layout::heightFor(meta ? LayoutSize::CondensedTileTitleWithMeta : LayoutSize::CondensedTileTitle);
  return Layout::heightFor(meta ? LayoutSize::TileTitleWithMeta : LayoutSize::TileTitle);
}

}  // namespace

Layout::Layout(platform::World& world) {
  (void)world;
  // Runs while the service is still being made, so the table is filled directly and not through
  // heightFor, which would ask for this same service.
  setLayoutSizes();
}

Layout& Layout::singleton() { return platform::World::current().service<Layout>(); }

void Layout::setLayoutSizes() {
  // Entries not set below stay 0, which lazyEntry takes as a request to work them out on first
  // use.
  std::vector<double> sizes(LayoutSize::Count, 0.0);
  sizes[LayoutSize::HeaderTitle] = lineHeight(Font_n::headerTitle());
  sizes[LayoutSize::HeaderSubtitle] = lineHeight(Font_n::headerSubtitle());
  sizes[LayoutSize::SimpleHeaderTitle] = lineHeight(Font_n::simpleHeaderTitle());
  sizes[LayoutSize::TileTitle] = tileTitleHeight(false);
  sizes[LayoutSize::TileTitleWithMeta] = tileTitleWithMetaHeight(false);
  sizes[LayoutSize::CondensedTileTitle] = tileTitleHeight(true);
  sizes[LayoutSize::CondensedTileTitleWithMeta] = tileTitleWithMetaHeight(true);
  sizes[LayoutSize::MenuRow] = 46;
  sizes[LayoutSize::FixedBlock] = 172;
  // Two lines of text, rounded up, plus 30: a measured 33.4 gives 34 + 30 = 64.
  sizes[LayoutSize::DetailFooter] =
      std::ceil(Util_n::multilineStringHeight("Gg\nGg", Font_n::detailHeaderDetails(),
                                              static_cast<float>(kTileMeasureWidth))) +
      15 + 15;
  sizes[LayoutSize::SettingsHeader] = 95.5;
  sizes_ = std::move(sizes);
}

// Answers a table entry, working it out first if it is still 0. Font-based and fixed entries are
// kept for good; the four width-based ones are kept per home screen width. The index is not
// checked here, heightFor has done that.
double Layout::lazyEntry(int index) {
  // A reference into the table, not a copy: when the loop below clears the width entries, this
  // value becomes 0 too, and the second test of it then lets the entry be measured again.
  double& stored = sizes_[static_cast<std::size_t>(index)];
  const bool byWidth = index == LayoutSize::FeatureLabelTopMargin || index == LayoutSize::QuarterWidth ||
                       index == LayoutSize::MaskSlant || index == LayoutSize::DetailArtwork;
  // Width entries may not leave here even when filled, because the home screen's width has to be
  // compared first.
  if (stored != 0 && !byWidth) return stored;
  const std::optional<double> home = homeRootWidth();
  if (home && *home != keptForWidth_) {
    // The window took another width: every width entry is measured again for it.
    keptForWidth_ = *home;
    for (const int entry : {LayoutSize::FeatureLabelTopMargin, LayoutSize::QuarterWidth, LayoutSize::MaskSlant,
                            LayoutSize::DetailArtwork}) {
      sizes_[static_cast<std::size_t>(entry)] = 0;
    }
  }
  if (stored != 0) return stored;
  // Before the home root screen exists the width-based entries answer for the main screen's
  // width and are not kept, so they are right once the home screen is there; kept, they hold
  // until the home screen's width changes.
  const double width = home.value_or(platform::Screen::main().bounds().width());
  double value = 0;
  bool keep = home.has_value();
  switch (index) {
    case LayoutSize::FeatureLabelTopMargin:
      value = byReferenceWidth(width, 28, 31, 34);
      break;
    case LayoutSize::LargeRow:
      // The difference of the two title heights is the share of the meta line. With 36 and 18 the
      // row is 18 + 2 + 57 = 77. Both come from setLayoutSizes and depend on fonts alone, so the
      // result is kept even without a home screen.
      value = sizes_[LayoutSize::CondensedTileTitleWithMeta] - sizes_[LayoutSize::CondensedTileTitle] + 2 + 57;
      keep = true;
      break;
    case LayoutSize::QuarterWidth:
      // A width of 375 gives (375 - 54 - 9) / 4 = 78.
      value = (width - kSideInsets - 9) * 0.25;
      break;
    case LayoutSize::MaskSlant:
      value = byReferenceWidth(width, 21, 23, 26);
      break;
    case LayoutSize::DetailArtwork:
      // A fixed answer for the time before the home screen, returned without being stored.
      if (!home) return 175;
      // A width of 320 gives 150, 390 gives 218 (218.4 rounded down), and 414 would give 231 but
      // is capped at 220.
      value = width < kLayoutReferenceWidth ? 150 : std::min(std::floor(0.56 * width), 220.0);
      break;
    case LayoutSize::NoHeader:
      value = kNoHeaderHeight;
      keep = true;
      break;
    default:
      // An entry with no rule here that was not filled up front answers 0.
      return stored;
  }
  if (keep) stored = value;
  return value;
}

double Layout::heightFor(int index) {
  // The only range check in front of the table; lazyEntry indexes it unchecked.
  if (index < 0 || index >= LayoutSize::Count) return 0;
  return singleton().lazyEntry(index);
}

// ---- sections

SectionType Layout::typeFor(const Value& section) {
  // Code 0 stands for every section whose type cannot be read: not a dictionary, an empty one, or
  // a type that is missing or is itself a list or dictionary.
  if (!Util::isNonEmptyDictionary(section)) return 0;
  const Value* type = Util::get(section, "type");
  if (type == nullptr || !(type->is_number() || type->is_string() || type->is_boolean())) return 0;
  // Read in single precision, as the stored number's float value; out-of-range values clamp.
  const float value = static_cast<float>(DataUtil::numberFrom(type));
  // Whole codes are exact in single precision up to 16777216; 16777217 would read as 16777216.
  return num::convert<SectionType>(value);
}

bool Layout::sectionShowsMeta(const Value* section) {
  // Meta text is shown by default, also when there is no section to ask; only a set "hideMeta"
  // turns it off.
  return section == nullptr || !DataUtil::flag(Util::get(section, "hideMeta"));
}
bool Layout::isSimpleHeader(const Value* section) { return DataUtil::flag(Util::get(section, "simpleHeader")); }
bool Layout::hideHeader(const Value* section) { return DataUtil::flag(Util::get(section, "noHeader")); }
bool Layout::hasBasicFooter(const Value* section) { return Util::isNonEmptyString(Util::get(section, "footer")); }

double Layout::headerHeightWithSubtitle(bool subtitle) {
  // The margin counts twice, here and in the return. A title height of 20 gives 20 + 17 + 17 = 54,
  // and a subtitle height of 15 adds 15 + 5 for 74.
  double height = heightFor(LayoutSize::HeaderTitle) + kHeaderMargin;
  if (subtitle) height += heightFor(LayoutSize::HeaderSubtitle) + 5;
  return height + kHeaderMargin;
}

double Layout::simpleHeaderHeight() { return heightFor(LayoutSize::SimpleHeaderTitle) + 15 + 6; }

double Layout::bottomClearance() { return 27 + kMiniPlayerHeight; }

// ---- tile widths

double Layout::scrollerItemWidth(const platform::ScrollView* view) { return scrollerItemWidth(view, false, false); }

double Layout::scrollerCondensedItemWidth(const platform::ScrollView* view, bool widescreen) {
  (void)widescreen;
  // The widescreen flag has no effect on this width: false is passed on whatever the caller gave.
  return scrollerItemWidth(view, true, false);
}

double Layout::scrollerItemWidth(const platform::ScrollView* view, bool condensed, bool widescreen) {
  if (view == nullptr) return 0;
  const double width = viewWidth(view);
  // Two tiles share the width with one gutter. A view 375 wide gives (375 - 54 - 20) / 2 = 150.5,
  // floored to 150 so that the pair never exceeds the space. The widescreen flag plays no part
  // here.
  if (!condensed) return std::floor((width - kSideInsets - kTileGutter) / 2);
  // Three tiles and two gutters: a view 375 wide gives (375 - 54 - 6) / 3 = 105. A widescreen tile
  // keeps about that height and grows in width instead, 105 / 0.5625 = 186.67, floored to 186.
  const double square = (width - kSideInsets - 2 * kCondensedTileGutter) / 3;
  return std::floor(widescreen ? square / kWidescreenRatio : square);
}

double Layout::scrollerFlushItemWidth(const platform::ScrollView* view, bool widescreen) {
  (void)widescreen;
  if (view == nullptr) return 0;
  const double margin = leftMargin(view);
  // The gap between the two tiles is half the margin, rounded down. Width 375 with a margin of 20
  // gives (375 - 40 - 10) / 2 = 162.5, so 162.
  return std::floor((viewWidth(view) - 2 * margin - std::floor(margin / 2)) / 2);
}

double Layout::scrollerCarouselItemWidth(const platform::ScrollView* view, bool flushToMargins) {
  if (view == nullptr) return 0;
  // One item fills the view between its sides: 375 gives 321 with the fixed insets, or 335 when
  // flush to margins of 20.
  return std::floor(flushToMargins ? viewWidth(view) - 2 * leftMargin(view) : viewWidth(view) - kSideInsets);
}

double Layout::scrollerDescriptionItemWidth(const platform::ScrollView* view) {
  if (view == nullptr) return 0;
  return std::floor(viewWidth(view) - kSideInsets);
}

// ---- row heights

double Layout::scrollerRowHeight(const platform::ScrollView* view, bool condensed, bool widescreen, bool meta,
                                 bool doubleRow, bool flushToMargins) {
  if (view == nullptr) return 0;
  // Flush rows take their width from the view's margins and ignore the condensed flag here, though
  // it still picks the title height below.
  const double width =
      flushToMargins ? scrollerFlushItemWidth(view, widescreen) : scrollerItemWidth(view, condensed, widescreen);
  const double tile = widescreen ? width * kWidescreenRatio : width;
  const double block = tile + kTileTitleGap + tileTitle(condensed, meta);
  // For a plain tile 150 wide with a title height of 20, a block is 150 + 8 + 20 = 178. One row is
  // then 178 + 15 = 193, a double one 2 * 178 + 17 + 15 = 388: the bottom space is counted once.
  return doubleRow ? 2 * block + kDoubleRowGap + kSectionBottom : block + kSectionBottom;
}

double Layout::scrollerCarouselHeightFor(const platform::ScrollView* view, bool flushToMargins) {
  if (view == nullptr) return 0;
  return scrollerCarouselItemWidth(view, flushToMargins) * kWidescreenRatio + kSectionBottom;
}

double Layout::scrollerDescriptionHeightFor(const platform::ScrollView* view) {
  if (view == nullptr) return 0;
  // Removing the title and its gap from a condensed row leaves the tile and the bottom space, 105
  // + 15 = 120 for a view 375 wide. The subtraction must mirror what scrollerRowHeight adds for a
  // row without meta.
  return scrollerRowHeight(view, true, false, false, false, false) - kTileTitleGap -
         heightFor(LayoutSize::CondensedTileTitle);
}

double Layout::scrollerVideoRowHeight(const platform::ScrollView* view, bool meta) {
  if (view == nullptr) return 0;
  const float portrait = 16.0f / 9.0f;
  // Upright tiles, taller than wide: a width of 105 gives 186.67, floored to 186.
  const double tile = std::floor(scrollerCondensedItemWidth(view, false) * static_cast<double>(portrait));
  return tile + kTileTitleGap + tileTitle(true, meta) + kSectionBottom;
}

double Layout::gridRowHeightFor(const platform::ScrollView* view, bool widescreen, bool title, bool meta) {
  // This form always uses the fixed side insets. Its second argument is widescreen, while the
  // longer form has flushMargins in that place; the flags are all bools, so the compiler will not
  // notice a mix-up.
  return gridRowHeightFor(view, false, widescreen, title, meta);
}

double Layout::gridRowHeightFor(const platform::ScrollView* view, bool flushMargins, bool widescreen, bool title,
                                bool meta) {
  if (view == nullptr) return 0;
  double side = kSideInsets;
  double gap = widescreen ? kCondensedTileGutter : kTileGutter;
  if (flushMargins) {
    side = 2 * leftMargin(view);
    gap = leftMargin(view);
  }
  // Two tiles to a row, not floored here; the rounding comes at the end and goes up. A view 375
  // wide with square tiles and a title height of 20 gives 150.5 + 8 + 20 + 17 = 195.5, so 196.
  // Without a title it is 150.5 + 3, so 154.
  const double width = (viewWidth(view) - side - gap) * 0.5;
  const double tile = widescreen ? width * kWidescreenRatio : width;
  const double height = title ? tile + kTileTitleGap + tileTitle(false, meta) + kHeaderMargin : tile + 3;
  return std::ceil(height);
}

// ---- grid cells

platform::Size Layout::gridItemSizeForView(const platform::ScrollView* view, const platform::EdgeInsets& insets,
                                           SectionType code, bool meta) {
  double width = 0;
  double height = 0;
  switch (code) {
    case SectionCode::GridBasic:
      width = scrollerItemWidth(view);
      height = scrollerRowHeight(view, false, false, meta, false, false);
      break;
    case SectionCode::GridCondensed:
      width = scrollerCondensedItemWidth(view, false);
      height = scrollerRowHeight(view, true, false, meta, false, false);
      break;
    case SectionCode::GridWidescreen:
      // The width is that of the basic grid; only the height follows the widescreen shape.
      width = scrollerItemWidth(view);
      height = scrollerRowHeight(view, false, true, meta, false, false);
      break;
    case SectionCode::SSCarousel:
      width = scrollerCarouselItemWidth(view, false);
      height = scrollerCarouselHeightFor(view, false);
      break;
    case SectionCode::SSDescription:
      width = scrollerDescriptionItemWidth(view);
      height = scrollerDescriptionHeightFor(view);
      break;
    default:
      // Returns ahead of the subtraction below, which would make the height of an unlisted code
      // negative.
      return platform::Size::zero();
  }
  // Leaves the cell half a point lower than the room between the insets: a row of 193 with a
  // bottom inset of 15 gives 177.5. A flow layout needs its items to fit inside that room.
  height -= insets.top + insets.bottom + 0.5;
  return {static_cast<platform::CGFloat>(width), static_cast<platform::CGFloat>(height)};
}

// These gaps have to match the gutters that scrollerItemWidth subtracts, or the tiles no longer
// fill the width they were measured for.
double Layout::gridItemSpacingForSectionType(SectionType code) {
  switch (code) {
    case SectionCode::GridBasic:
    case SectionCode::GridWidescreen:
    case SectionCode::SSCarousel:
    case SectionCode::SSDescription:
      return kTileGutter;
    case SectionCode::GridCondensed:
      return kCondensedTileGutter;
    default:
      return 0;
  }
}

// ---- the height caches

namespace {

// Whether the header text `decoded` gives (the section's text `key`, its entities decoded) is
// empty. A text holding neither "&" nor "#" decodes to itself, so it is asked in place: every
// section of a page asks for both texts on each pass of the height caches, and only their
// emptiness counts here.
bool headerTextEmpty(const Value& section, std::string_view key, std::string (*decoded)(const Value&)) {
  const std::string& text = Read::str(Read::text(section, key));
  if (text.find_first_of("&#") == std::string::npos) return text.empty();
  // A bare mark is enough to come here: "R&B" is decoded too, although it holds no entity.
  return decoded(section).empty();
}

double sectionHeaderHeight(const Value& section, SectionType code) {
  // The order decides: "noHeader" wins over any text, and a section without either text gets the
  // empty height even when it asks for a simple header. A subtitle alone still gets the full
  // height with room for a title.
  if (Layout::hideHeader(&section)) return kNoHeaderHeight;
  const bool noTitle = headerTextEmpty(section, "title", MediaUtil_n::headerTitleFor);
  const bool noSubtitle = headerTextEmpty(section, "subtitle", MediaUtil_n::headerSubtitleFor);
  if (noTitle && noSubtitle) return kEmptyHeaderHeight;
  if (Layout::isSimpleHeader(&section)) {
    return Layout::simpleHeaderHeight() + (Layout::isScroller(code) ? kScrollerSimpleHeaderExtra : 0);
  }
  return Layout::headerHeightWithSubtitle(!noSubtitle);
}

// The row height of a section; measured ones (from the scroll view) are rounded up.
double sectionRowHeight(const Value& section, SectionType code, const platform::ScrollView* view) {
  // These codes need no scroll view, so they are answered ahead of the null check; the second
  // switch measures and has to come after it.
  switch (code) {
    case SectionCode::ScreenRow:
    case SectionCode::CellsEditorsNote:
    case SectionCode::CellsText:
    case SectionCode::GridBasic:
    case SectionCode::GridCondensed:
      return 0;
    case SectionCode::FixedBlock:
      return Layout::heightFor(LayoutSize::FixedBlock);
    case SectionCode::MenuBasic:
    case SectionCode::CellsSettings:
      return Layout::heightFor(LayoutSize::MenuRow);
    case SectionCode::CellsStandard:
    case SectionCode::CellsDownload:
    case SectionCode::CellsMore:
      return Layout::rowHeight();
    case SectionCode::CellsLarge:
      return Layout::heightFor(LayoutSize::LargeRow);
    case SectionCode::SSShortVideos:
    case SectionCode::SSVideoLandscape:
      // A marker that tells the table view to size the row itself, not a height, so cached rows
      // cannot simply be added up.
      return platform::kTableViewAutomaticDimension;
    default:
      break;
  }
  if (view == nullptr) return 0;
  switch (code) {
    case SectionCode::ChannelGrid:
      // Widescreen without a title: a view 375 wide gives tiles of 159, 89.4375 high, and with 3
      // more a row of 93.
      return ceilHeight(Layout::gridRowHeightFor(view, true, false, false));
    case SectionCode::SSCarousel:
      return ceilHeight(Layout::scrollerCarouselHeightFor(view, false));
    case SectionCode::SSCarouselFlush:
      return ceilHeight(Layout::scrollerCarouselHeightFor(view, true));
    case SectionCode::SSDescription:
      return ceilHeight(Layout::scrollerDescriptionHeightFor(view));
    case SectionCode::SSMultipleItems:
      // Three cells with two margins between them, then the bottom space less one margin, then the
      // bottom space again. With cells of 60 and margins of 10 this is 180 + 20 + 5 + 15 = 220.
      return 3 * Layout::multiItemCellHeight() + 2 * Layout::multiItemCellMargin() +
             (kSectionBottom - Layout::multiItemCellMargin()) + kSectionBottom;
    case SectionCode::SSVideo:
      return ceilHeight(Layout::scrollerVideoRowHeight(view, Layout::sectionShowsMeta(&section)));
    default:
      // Codes not listed above are measured as scroller rows, their shape taken from the
      // SectionClass tests.
      return ceilHeight(Layout::scrollerRowHeight(view, SectionClass::isCondensed(code),
                                                  SectionClass::isWidescreen(code), Layout::sectionShowsMeta(&section),
                                                  SectionClass::isDouble(code), SectionClass::isFlushToMargins(code)));
  }
}

void putAt(std::vector<double>& entries, std::size_t index, double value) {
  if (index < entries.size()) {
    entries[index] = value;
  } else {
    // Fills a gap with zeros before appending: writing index 3 into a vector of one entry gives
    // that entry, two zeros and the value. The loop in fillHeights counts up by one, so from an
    // empty vector it simply appends.
    entries.resize(index, 0.0);
    entries.push_back(value);
  }
}

}  // namespace

void Layout::cacheHeights(const Value& sections, MelvoVC_n* screen) {
  if (screen == nullptr) return;
  // A screen that does not implement SectionVisibility gives a null pointer here, and then no
  // section counts as hidden.
  fillHeights(sections, screen, dynamic_cast<const SectionVisibility*>(screen));
}

void Layout::fillHeights(const Value& sections, MelvoVC_n* screen, const SectionVisibility* visibility) {
  if (screen == nullptr) return;
  fillHeights(sections, visibility, screen->childScrollView.get(), screen->sectionHeaderHeights, screen->rowHeights);
}

void Layout::cacheHeights(const Value& sections, const platform::ViewController* screen,
                          const platform::ScrollView* scrollView, std::vector<double>& headers,
                          std::vector<double>& rows) {
  // For screens that keep their own vectors. A null screen is allowed: the cast gives null and
  // every section is measured.
  fillHeights(sections, dynamic_cast<const SectionVisibility*>(screen), scrollView, headers, rows);
}

void Layout::fillHeights(const Value& sections, const SectionVisibility* visibility,
                         const platform::ScrollView* scrollView, std::vector<double>& headers,
                         std::vector<double>& rows) {
  // An empty or unreadable list leaves both vectors as they were. Nothing is shortened either:
  // after five sections, a list of three rewrites entries 0 to 2 and leaves 3 and 4, so the number
  // of sections has to come from the list itself.
  if (!Util::isNonEmptyArray(sections)) return;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (visibility != nullptr && visibility->shouldHideSection(static_cast<long>(i))) {
      // A hidden section still gets its two entries, which keeps each later section's index the
      // same in the list and in both vectors.
      putAt(headers, i, kNoHeaderHeight);
      putAt(rows, i, 0);
      continue;
    }
    const Value& section = sections[i];
    const SectionType code = typeFor(section);
    putAt(headers, i, sectionHeaderHeight(section, code));
    putAt(rows, i, sectionRowHeight(section, code, scrollView));
  }
}

}  // namespace melvo
