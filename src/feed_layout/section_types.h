#pragma once
// Section codes (`SectionType`) and the reader of a reply's module table (`DataUtil`).
//
// A reply that carries modules has a `modules` table keyed by module id; each entry names its
// layout with `scroll_type`, parsed (lower-cased, whole name) into a code. The codes are
// classified once here (scroller, condensed, widescreen, double, flush, feature tile) for the
// geometry and the scroller rows. Every operation is a pure function over the values it is
// given: missing or wrongly typed input gives "", 0, -1, false, an empty collection or null.
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace melvo {

using SectionType = long;

namespace SectionCode {
inline constexpr SectionType None = 0;
inline constexpr SectionType ScreenRow = 1;
inline constexpr SectionType FixedBlock = 3;
inline constexpr SectionType MenuBasic = 10;
inline constexpr SectionType CellsStandard = 100;
inline constexpr SectionType CellsLarge = 101;
inline constexpr SectionType CellsEditorsNote = 102;
inline constexpr SectionType CellsDownload = 110;
inline constexpr SectionType CellsMore = 111;
inline constexpr SectionType CellsSettings = 120;
inline constexpr SectionType CellsText = 200;
inline constexpr SectionType CellsInbox = 210;
inline constexpr SectionType ChannelGrid = 300;
inline constexpr SectionType GridBasic = 400;
inline constexpr SectionType GridCondensed = 410;
inline constexpr SectionType GridWidescreen = 420;
inline constexpr SectionType SSBasic = 1000;
inline constexpr SectionType SSBasicFlush = 1010;
inline constexpr SectionType SSBasicDouble = 1100;
inline constexpr SectionType SSBasicDoubleFlush = 1110;
inline constexpr SectionType SSCondensed = 2000;
inline constexpr SectionType SSCondensedDouble = 2100;
inline constexpr SectionType SSWidescreen = 3000;
inline constexpr SectionType SSWidescreenFlush = 3010;
inline constexpr SectionType SSWidescreenDouble = 3100;
inline constexpr SectionType SSWidescreenDoubleFlush = 3110;
inline constexpr SectionType SSCarousel = 3200;
inline constexpr SectionType SSCarouselFlush = 3210;
inline constexpr SectionType SSDescription = 3300;
inline constexpr SectionType SSMultipleItems = 4000;
inline constexpr SectionType SSVideo = 5000;
inline constexpr SectionType SSShortVideos = 5001;
inline constexpr SectionType SSVideoLandscape = 5010;
inline constexpr SectionType VideoStation = 5011;
}  // namespace SectionCode

// The classification of the codes, defined once: `Layout` and the scroller row both answer
// through these.
namespace SectionClass {
bool isScroller(SectionType code);        // every code above 999
bool isCondensed(SectionType code);       // 2000, 2100, 5000
bool isWidescreen(SectionType code);      // 3000, 3010, 3100, 3110, 3200, 3210
bool isDouble(SectionType code);          // 1100, 1110, 2100, 3100, 3110
bool isFlushToMargins(SectionType code);  // 1010, 1110, 3010, 3110, 3210
bool supportsFeature(SectionType code);   // 2000, 3100, 3110, 5000
}  // namespace SectionClass

class DataUtil {
 public:
  static constexpr const char* kModulesKey = "modules";
  static constexpr const char* kClientSource = "client";

  // ---- codes and names
  // The module's `scroll_type` when it is a non-empty string, else "".
  static std::string getSectionTypeString(const Value& module);
  // The code of the lower-cased `scroll_type`; 0 when empty or unknown.
  static SectionType getSectionType(const Value& module);
  // The code of a layout name (lower-cased first; the whole name must match).
  static SectionType sectionTypeForName(std::string_view name);
  // The tracking name of a code; "" for a code outside the table.
  static std::string getSectionTypeStringFromEnum(SectionType code);

  // ---- the modules table
  // A copy of the reply's `modules` table with the video filter applied (modules of codes 5010
  // and 5011 dropped when video is not supported, the positions above them closed up); null
  // when the reply or its table is not a non-empty dictionary.
  static Value getModules(const Value& reply);
  // The same with the device's video support given (the seam the filter is tested through).
  static Value getModules(const Value& reply, bool videoSupported);
  // getModules(reply), with the table removed from `reply` when that gives a non-empty
  // dictionary: where no module is dropped the table is moved out, not copied.
  static Value takeModules(Value& reply);
  // Every module entry, each given `sec_id` = its key, in key order; [] when none.
  static Value getModulesData(const Value& reply);
  // The module entries sorted by position, without `sec_id`; [] when none.
  static Value getSortedModulesData(const Value& reply);
  static long getNumberOfModules(const Value& reply);

  // ---- one module entry
  static std::string getSourceInfo(const Value& module);
  // The integer position (0 when absent); -1 when the module is not a non-empty dictionary.
  static long getPositionOfModule(const Value& module);
  // The stored value (null when absent); "" when the module is not a non-empty dictionary.
  static Value getTitleOfModule(const Value& module);
  static Value getSubtitleOfModule(const Value& module);
  static bool getSimpleHeaderOfModule(const Value& module);
  static bool getNoHeaderOfModule(const Value& module);
  static bool getFeaturedOfModule(const Value& module);
  static bool getHideMediaOfModule(const Value& module);
  static bool isSourceClient(const Value& module);
  static bool isSourceAPI(const Value& module);
  static bool isShowMoreAvailable(const Value& module);

  // ---- items
  // A copy of the reply's non-empty array under the source name, when the reply itself is
  // neither a client nor an API source; else [].
  static Value getContentForModule(const Value& sourceName, const Value& reply);
  // The same read in place: the reply's own array, or nullptr where the copy would be [].
  static const Value* contentForModule(const Value& sourceName, const Value& reply);
  // The same without the two source tests on the reply.
  static Value getContentForAPIModule(const Value& sourceName, const Value& reply);
  // The sections sorted ascending by `position` (stable); [] when the input is not a non-empty
  // array. Sections handed over (std::move) are moved into place rather than copied.
  static Value sortModuleDataBasedOnPosition(Value sections);
  static bool isAnyClientSourceAvailable(const Value& reply);
  static bool isAnyApiSourceAvailable(const Value& reply);

  // The module flag rule: a string whose boolean reading is true or a non-zero number.
  static bool flag(const Value* value);
  // A number read for ordering: numbers as they are, numeric text by its leading number, else 0.
  static double numberFrom(const Value* value);
};

}  // namespace melvo
