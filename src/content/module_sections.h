#pragma once
// Module sections and the readers every cell uses for its item.
//
// Module screens, detail pages and list screens keep what they show as a list of section
// dictionaries ("contents", "details", "view_more", "feature", "featured_text",
// "headerAction", "title", "subtitle", "highlight", "footer", "isTransparent"); a cell finds
// its item by section index and row. An item's id, title, image address, share address and
// the one-line meta text under its title are read here. The meta text depends on the item's
// MediaType, on the cell's MetaStyle and on the ViewType of the screen on top
// (foundation/view_type.h); style 32 (player context) always reads as screen 3.
#include <string>

#include "platform/runtime/value.h"
#include "platform/ui/index_path.h"

namespace melvo {

// The cell style handed to metaFor.
namespace MetaStyle {
inline constexpr int Plain = 0;          // menu, sheet, module, detail and library rows
inline constexpr int Header = 10;        // detail and sheet headers
inline constexpr int Tile = 20;          // grid and featured scroller tiles
inline constexpr int ListRow = 30;       // list rows
inline constexpr int Condensed = 31;     // condensed rows
inline constexpr int PlayerContext = 32; // rows in the player, the mini player, the callout
inline constexpr int SearchRow = 33;     // search screen rows
}  // namespace MetaStyle

namespace MediaUtil_n {

// ---- sections (the section passed in is never changed)
// The section at the index when it is a non-empty dictionary; {} (negative indexes too).
Value getSectionData(long index, const Value& viewData);
Value getContentsFrom(const Value& section);
// The item at (section, row) of the view data; {}.
Value getItem(const platform::IndexPath& indexPath, const Value& viewData);
// The item at the index of a contents list; {}.
Value getItem(long index, const Value& sectionContents);
// The same readers in place, for the paths run once per row or tile shown: a section can hold
// thousands of items, so a copy per row makes a long list cost the square of its length. The
// reference is into the data passed in (or to a shared empty value) and lives as long as it.
const Value& sectionIn(long index, const Value& viewData);
const Value& contentsIn(const Value& section);
const Value& itemIn(const platform::IndexPath& indexPath, const Value& viewData);
const Value& itemIn(long index, const Value& sectionContents);
// What a tracking dictionary needs of a section: a copy without its items ("contents"),
// placed at the position (`sec_pos`).
Value sectionForTracking(const Value& section, long position);
Value getDetailsFrom(const Value& section);
Value getHeaderAction(const Value& section);
bool hasFeature(const Value& section);
bool hasMore(const Value& section);
// A copy of "feature" marked isFeatured (and described by featured_text); {}.
Value getFeatureFrom(const Value& section);
// A copy of "view_more" marked view_more and titled with the section's title; {}.
Value getMoreFrom(const Value& section);
bool hasTransparentBg(const Value& section);
std::string headerTitleFor(const Value& section);
std::string headerSubtitleFor(const Value& section);
std::string headerHighlightFor(const Value& section);
std::string footerStringFor(const Value& section);
bool hasSubtitle(const Value& record);

// ---- items
// The id by MediaType (artists and users try their own keys first; a number id of other
// types becomes decimal text); "".
std::string idFor(const Value& record);
// The display title by MediaType, HTML references decoded; "".
std::string titleFor(const Value& record);
// The image address, ready for a request (percent-encoded with the URL query set; a history
// mix or mixed-queue station without image takes its first track's); "".
std::string imageURLFor(const Value& record);
// "perma_url", else an artist's albums address; "".
std::string getPermaURL(const Value& record);
// The share address with the tracking query: the perma URL followed by "?" (or "&" when it
// already has a query) and "referrer=" holding the percent-encoded
// "utm_medium=<medium>&utm_source=<source>"; "" without a perma URL.
std::string getPermaUrlWithTracking(const Value& record, const std::string& medium, const std::string& source);
// The meta line under a title for a MetaStyle.
std::string metaFor(const Value& record, int style);
// The same line for a caller that already read the code of the screen on top (a screen filling
// many rows at once reads it once for them all): `currentViewType` stands for that code.
std::string metaFor(const Value& record, int style, int currentViewType);

}  // namespace MediaUtil_n

}  // namespace melvo
