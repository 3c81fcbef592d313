// The library list's table: sections and rows (from the provider or the sections built), the
// "Create Playlist" header, the index at the side, and the row taps that play or open.
#include <algorithm>

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/availability.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "dialogs/modal_util.h"
#include "feed_layout/layout.h"
#include "feeds/media_cell.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/accessibility.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_processing.h"
#include "library/library_play.h"
#include "library_ui/my_library_list_vc.h"
#include "platform/graphics/image_registry.h"
#include "platform/ui/table_view.h"
#include "playback/player_logic.h"
#include "service/app_data_state.h"
#include "shell/search_field.h"

namespace melvo {

namespace {

namespace pf = platform;

// Answers the table's queries for a library list and routes its taps. Records come by one of two
// paths, chosen by isProviderList(): from dataProvider, or from the sections held in tableData;
// recordAt() joins the two, so that drawing a cell and tapping it look up the same record.
// downloadAllSection is the shift between table sections and provider sections, and is subtracted
// on the way into the provider. Counts, heights and index titles must describe the same sections
// at a reload, so a change to one of them usually needs a change to the others.
constexpr const char* kListPlaceholderReuseId = "LibraryListPlaceholderCell";
constexpr const char* kCreatePlaylistImage = "Icon Add Generic";

}  // namespace

long MyLibraryListVC::numberOfSections(pf::TableView&) {
  if (isProviderList() && dataProvider) return dataProvider->sectionCount() + downloadAllSection;
  return static_cast<long>(tableData.size());
}

long MyLibraryListVC::numberOfRows(pf::TableView&, long section) {
  if (isProviderList() && dataProvider) {
    // With a leading section in place, section 0 holds a single row that the provider knows
    // nothing of; table section 3 is then section 2 of the provider.
    if (downloadAllSection == 1 && section == 0) return 1;
    return dataProvider->rowCountForSection(section - downloadAllSection);
  }
  const Value sectionData = MediaUtil_n::getSectionData(section, tableData);
  // A section with no type, or with one other than CellsStandard, counts as having no rows,
  // whatever its contents hold.
  if (Util::get(sectionData, "type") == nullptr || sectionData.value("type", 0) != SectionCode::CellsStandard) return 0;
  return static_cast<long>(MediaUtil_n::getContentsFrom(sectionData).size());
}

// Returns an object in every case: a row with no record gives an empty one, so callers test
// empty() and need no null check.
Value MyLibraryListVC::recordAt(const pf::IndexPath& indexPath) {
  Value record;
  if (isProviderList() && dataProvider) {
    record = dataProvider->objectAtRow(indexPath.row(), indexPath.section() - downloadAllSection);
  } else {
    record = MediaUtil_n::getItem(indexPath, tableData);
  }
  return record.is_object() ? record : Value::object();
}

std::optional<pf::CGFloat> MyLibraryListVC::heightForRow(pf::TableView&, const pf::IndexPath& indexPath) {
  // A negative section is read as section 0 before the cast, since as an unsigned number it would
  // become huge.
  const auto section = static_cast<std::size_t>(std::max<long>(0, indexPath.section()));
  if (section < rowHeights.size()) return static_cast<pf::CGFloat>(rowHeights[section]);
  return static_cast<pf::CGFloat>(Layout::rowHeight());
}

pf::TableViewCellPtr MyLibraryListVC::cellForRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  const Value record = recordAt(indexPath);
  // The songs list's first row (a place kept for a control this system lacks), or a row the
  // provider's page did not return: an empty row.
  if (record.empty()) {
    auto cell = table.dequeueReusableCell(kListPlaceholderReuseId);
    if (!cell) cell = pf::TableViewCell::create(pf::TableViewCellStyle::Default, kListPlaceholderReuseId);
    cell->selectionStyle = pf::TableViewCellSelectionStyle::None;
    cell->setBackgroundColor(Styles_n::bgColor());
    return cell;
  }
  const int type = MediaUtil_n::mediaType(record);
  // The reuse id depends on the view, the media type and whether the record is unavailable, so a
  // recycled cell comes from a row of the same kind.
  std::string reuseId = isDownloadsView ? MediaCell::reuseIdForDownloadsView(type) : MediaCell::reuseIdForLibraryView(type);
  if (MediaUtil_n::isUnavailable(record)) reuseId = MediaUtil_n::unavailableReuseId(reuseId);
  auto cell = std::dynamic_pointer_cast<MediaCell>(table.dequeueReusableCell(reuseId));
  // The cast also gives null when the recycled cell is of another class, and a new one is then
  // made. hasTableIndex is set once here because it depends on the list and not on the record.
  if (!cell) {
    cell = MediaCell::create(reuseId, pf::TableViewCellStyle::Subtitle);
    if (viewType() != kPlaylists) cell->hasTableIndex = true;
  }
  if (type == 10 || type == 70) {
    cell->hideImage = true;
    const std::string nowPlaying = MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying());
    // An empty playing id is ruled out first; otherwise a record without an id would match when
    // nothing is playing.
    if (!nowPlaying.empty() && nowPlaying == MediaUtil_n::idFor(record)) cell->setNowPlaying();
  }
  cell->setData(record);
  // Both accessibility texts are worked out from the cell itself, so they come after setData() has
  // filled it.
  cell->accessibilityLabel = Util_n::getAccessLabelForCell(cell.get(), indexPath.section());
  cell->accessibilityValue = Util_n::getAccessValueForCell(cell.get());
  return cell;
}

// The first condition must stay the same as the one in viewForHeader(), or the button would get no
// room, or room would be kept for a missing button. Provider lists get kNoHeight; the others use
// the height stored for the section, with kNoHeight past the end.
std::optional<pf::CGFloat> MyLibraryListVC::heightForHeader(pf::TableView&, long section) {
  if (viewType() == kPlaylists && !AppDataState::getSingleton().isInOfflineMode()) {
    return static_cast<pf::CGFloat>(Layout::rowHeight());
  }
  if (isProviderList()) return static_cast<pf::CGFloat>(kNoHeight);
  const auto index = static_cast<std::size_t>(std::max<long>(0, section));
  if (index < sectionHeaderHeights.size()) return static_cast<pf::CGFloat>(sectionHeaderHeights[index]);
  return static_cast<pf::CGFloat>(kNoHeight);
}

pf::ViewPtr MyLibraryListVC::viewForHeader(pf::TableView& table, long) {
  if (viewType() != kPlaylists || AppDataState::getSingleton().isInOfflineMode()) return nullptr;
  // The button is made on the first request and kept. One is enough because initData() gives the
  // playlists a single section; its background images are renewed by updateUIMode() when the
  // colors change.
  if (!createPlaylist) {
    createPlaylist = pf::Button::create({0, 0, table.frame().width(), static_cast<pf::CGFloat>(Layout::rowHeight())});
    createPlaylist->contentHorizontalAlignment = pf::ControlContentHorizontalAlignment::Left;
    createPlaylist->setTintColor(Styles_n::highlightColor());
    createPlaylist->setTitle(std::string(kCreatePlaylistTitle));
    createPlaylist->setTitleColor(Styles_n::highlightColor());
    if (createPlaylist->titleLabel()) createPlaylist->titleLabel()->setFont(Font_n::itemTitle());
    // Template rendering draws the icon in the tint color set above instead of in its own colors.
    createPlaylist->setImage(
        pf::ImageRegistry::shared().image(kCreatePlaylistImage)->withRenderingMode(pf::RenderingMode::AlwaysTemplate));
    // Centers the icon roughly where row images sit. With an image size of 50 and a left margin of
    // 15, half the difference is 17.5, rounded up to 18, plus 2 gives 20; the title is then inset
    // by 40.
    const double inset = std::ceil((Layout::rowImageSize() - table.layoutMargins().left) / 2) + 2;
    createPlaylist->setImageEdgeInsets({0, static_cast<pf::CGFloat>(inset), 0, 0});
    createPlaylist->setTitleEdgeInsets({0, static_cast<pf::CGFloat>(2 * inset), 0, 0});
    createPlaylist->setBackgroundImage(Util::imageFromColor(Styles_n::bgColor()), pf::kControlStateNormal);
    createPlaylist->setBackgroundImage(Util::imageFromColor(Styles_n::subtleColor()), pf::kControlStateHighlighted);
    auto self = std::static_pointer_cast<MyLibraryListVC>(shared());
    createPlaylist->addTarget(self, &MyLibraryListVC::createPlaylistTapped, pf::kControlEventTouchUpInside);
  }
  return createPlaylist;
}

std::optional<pf::CGFloat> MyLibraryListVC::heightForFooter(pf::TableView&, long section) {
  // Just the last section gets the bottom clearance, so the final row can scroll clear of what
  // covers the foot of the screen. This serves provider lists too, since initData() puts one
  // tableData entry in place for each of their sections.
  if (!tableData.empty() && section == static_cast<long>(tableData.size()) - 1) {
    return static_cast<pf::CGFloat>(Layout::bottomClearance());
  }
  return static_cast<pf::CGFloat>(kNoHeight);
}

std::vector<std::string> MyLibraryListVC::sectionIndexTitles(pf::TableView&) {
  if (isProviderList() && dataProvider) {
    std::vector<std::string> titles = dataProvider->sectionIndexTitles();
    // The table maps a title to a section by position, so a leading section needs a title of its
    // own to keep the letters in step.
    if (downloadAllSection == 1) titles.insert(titles.begin(), "");
    return titles;
  }
  return sectionIndexes;
}

long MyLibraryListVC::sectionForSectionIndexTitle(pf::TableView&, const std::string&, long index) {
  // While filtering the provider serves one section, though its index still lists every letter.
  if (isProviderList() && dataProvider && dataProvider->isFiltering()) return downloadAllSection;
  // Position and section are the same number here, because createSectionData() adds one index
  // title for each section it makes, in the same order.
  return index;
}

void MyLibraryListVC::didSelectRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  // The first row of the songs list is the placeholder that createSectionData() puts in, so it has
  // nothing to open.
  if (viewType() == kSongs && indexPath.section() == 0 && indexPath.row() == 0) return;
  Value record = recordAt(indexPath);
  if (record.empty()) return;
  // The position is counted within the section. In the first songs section the placeholder takes
  // row 0, so the first song there reports 1.
  record["entity_pos"] = indexPath.row();
  const Value section = MediaUtil_n::getSectionData(indexPath.section(), tableData);
  const Value click = Util_n::appendBottomSourceToDict(nullptr, &section, &record, this);
  // The click is reported before the checks below, so a tap on an unavailable record is counted as
  // well.
  Util_n::trackPageView(kClickEvent, click);
  const bool offline = AppDataState::getSingleton().isInOfflineMode();
  switch (MediaUtil_n::mediaType(record)) {
    case 20:
    case 21:
      loadPlaylist(record);
      return;
    case 11:
      loadAlbum(record);
      return;
    case 30:
      loadArtist(record);
      return;
    case 41:
      loadShow(record);
      return;
    case 10: {
      if (MediaUtil_n::isUnavailable(record)) {
        ModalUtil::showUnavailableModal(record);
        return;
      }
      Value tracking = Value::object();
      tracking = Util_n::appendTrackingKeysToOject(&tracking, &click);
      tracking = Util_n::appendTrackingKeysToOject(&tracking, &(MelvoVC_n::topSrcData));
      const bool shuffle = PlayerLogic::singleton().isShuffle();
      // In the downloads view or offline, playback is asked for with the cache mark and the list's
      // current sort; otherwise neither is passed.
      if (isDownloadsView || offline) {
        tracking["cache"] = "1";
        LibraryPlay::shared().playFromLibrary(&record, shuffle, true, &tracking, currentSort);
      } else {
        LibraryPlay::shared().playFromLibrary(&record, shuffle, false, &tracking);
      }
      return;
    }
    case 40: {
      if (MediaUtil_n::isUnavailable(record)) {
        ModalUtil::showUnavailableModal(record);
        return;
      }
      // Set on the local copy of the record, before the streaming details and the player read it.
      record["contentType"] = "episode";
      Value tracking = Value::object();
      tracking = Util_n::appendTrackingKeysToOject(&tracking, &click);
      tracking = Util_n::appendTrackingKeysToOject(&tracking, &(MelvoVC_n::topSrcData));
      tracking = Util_n::appendStreamingInfoToDict(&tracking, &record);
      PlayerLogic::singleton().contextualPlay(record, indexPath.row(),
                                              std::static_pointer_cast<MyLibraryListVC>(shared()), &tracking);
      return;
    }
    case 70: {
      if (MediaUtil_n::isUnavailable(record)) {
        ModalUtil::showUnavailableModal(record);
        return;
      }
      // Comes after the availability check: offline, an unavailable record still explains itself,
      // while an available one does nothing.
      if (offline) return;
      Value tracking = Value::object();
      tracking = Util_n::appendTrackingKeysToOject(&tracking, &click);
      tracking = Util_n::appendTrackingKeysToOject(&tracking, &(MelvoVC_n::topSrcData));
      LibraryPlay::shared().playFromLibrary(&record, PlayerLogic::singleton().isShuffle(), false, &tracking);
      return;
    }
    default:
      return;
  }
}

// A drag means the user has turned from typing to browsing, so the keyboard gives way to the rows.
void MyLibraryListVC::scrollViewWillBeginDragging(pf::ScrollView& scrollView) {
  MelvoVC_n::scrollViewWillBeginDragging(scrollView);
  hideKeyboard();
}

void MyLibraryListVC::scrollViewDidScroll(pf::ScrollView& scrollView) { handleScroll(&scrollView); }

}  // namespace melvo
