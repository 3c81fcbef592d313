#include "detail/album_vc.h"

#include <optional>
#include <string>
#include <string_view>

#include "analytics/event_entry.h"
#include "content/album_artist_util.h"
#include "content/availability.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "detail/detail_header.h"
#include "detail/remote_modules.h"
#include "detail/view_footer.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "platform/ui/table_view.h"
#include "service/api.h"
#include "service/settings.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

constexpr int kAlbumAddRowType = 1;
constexpr int kAlbumMoreRowType = 111;
constexpr int kLikeSecondOption = 2;

Value albumDefaultModules() {
  return Value{{"list",
                {{"source", "list"},
                 {"scroll_type", "Cells_Standard"},
                 {"position", 1},
                 {"title", ""},
                 {"subtitle", ""},
                 {"highlight", ""},
                 {"noHeader", true},
                 {"simpleHeader", false},
                 {"hideMeta", false}}}};
}

}  // namespace

AlbumVC::AlbumVC() {
  setViewType(0);
  // The track list is read where it lies in the record: a long album's songs are held once.
  readsListsInRecord_ = true;
}

std::shared_ptr<AlbumVC> AlbumVC::create() { return std::make_shared<AlbumVC>(); }

std::shared_ptr<AlbumVC> AlbumVC::libraryPage(Value album, const Value* songs) {
  auto page = create();
  page->shouldFetchData_ = false;
  page->isOffline_ = display_context::isInOfflineMode();
  page->isLibraryView = true;
  if (!album.is_object()) album = Value::object();
  album["type"] = "album";
  AlbumUtil::setSongs(songs != nullptr && Util::isNonEmptyArray(*songs) ? *songs : Value::array(), album);
  if (!album.contains("modules")) album["modules"] = albumDefaultModules();
  page->albumId = AlbumUtil::getIdForAlbum(album);
  page->albumName = AlbumUtil::getNameForAlbum(album);
  page->mediaDetails_ = std::move(album);
  return page;
}

std::shared_ptr<AlbumVC> AlbumVC::initWithLibraryAlbum(const Value& album) { return libraryPage(album, nullptr); }

std::shared_ptr<AlbumVC> AlbumVC::initWithLibraryAlbum(const Value& album, const Value& songs) {
  return libraryPage(album, &songs);
}

std::shared_ptr<AlbumVC> AlbumVC::initWithOfflineAlbum(const Value& song) {
  Value album = Value::object();
  AlbumUtil::setAlbumDetails(song, album);
  return libraryPage(album, nullptr);
}

void AlbumVC::viewDidLoad() {
  if (viewType() == 0) setViewType(kAlbumViewType);
  trackingPrefix.clear();
  viewID = albumId;
  viewName = albumName;
  DetailVC::viewDidLoad();
  if (shouldFetchData_) {
    fetchAlbumData();
  } else {
    parseAlbumData(mediaDetails_);
  }
  std::string mode;
  if (isLibraryView) {
    if (isOpenedFromDownloadsSection) {
      mode = isOffline_ ? "offline_downloads" : "online_downloads";
    } else {
      mode = isOffline_ ? "offline_mylib" : "online_mylib";
    }
    mode = ";mode_type:" + mode;
  }
  // The event's name is made once, not at every opening.
  static const std::string kPageViewEventText(kPageViewEvent);
  constexpr std::string_view kNamePart = "album:", kIdPart = ";albumid:";
  std::string detail;
  detail.reserve(kNamePart.size() + albumName.size() + kIdPart.size() + albumId.size() + mode.size());
  detail.append(kNamePart).append(albumName).append(kIdPart).append(albumId).append(mode);
  Util::trackPageView(kPageViewEventText, std::optional<std::string>(std::move(detail)));
}

void AlbumVC::fetchAlbumData() {
  if (albumId.empty()) {
    showEmptyState();
    return;
  }
  showLoading();
  const PageFetch fetch = beginPageFetch(
      [](DetailVC& page, Value reply) { static_cast<AlbumVC&>(page).parseAlbumData(std::move(reply)); },
      [](DetailVC& page) { static_cast<AlbumVC&>(page).fetchAlbumData(); });
  const Value params = {{"albumid", albumId}};
  API::GETTaking(
      kDetailsMethod, &params, true, true, [fetch](Value reply) { fetch.reply(std::move(reply)); },
      [fetch](const OptionalError& error) { fetch.failure(error); });
}

void AlbumVC::parseAlbumData(const Value& reply) {
  // The page's own record given back (a library page showing what it was made with) is kept as
  // it is, not copied over itself.
  if (!reply.is_null() && &reply != &mediaDetails_) mediaDetails_ = reply;
  showAlbumRecord();
}

void AlbumVC::parseAlbumData(Value&& reply) {
  if (!reply.is_null() && &reply != &mediaDetails_) mediaDetails_ = std::move(reply);
  showAlbumRecord();
}

void AlbumVC::showAlbumRecord() {
  if (!isViewLoaded()) return;
  if (!Util::isNonEmptyDictionary(mediaDetails_) || AlbumUtil::getNameForAlbum(mediaDetails_).empty() ||
      !Util::isNonEmptyArray(AlbumUtil::songsOf(mediaDetails_))) {
    showEmptyState();
    return;
  }
  initHeaderActions();
  if (isLibraryView && updatingLibraryAlbum_) {
    updatingLibraryAlbum_ = false;
    libraryUpdateCompleted_ = true;
    if (auto table = mainTable) {
      platform::View::animate(kRestoreDuration, [table] { table->setAlpha(1.0f); });
    }
  }
  initModules();
  hideLoading();
  initData();
}

void AlbumVC::initModules() {
  mediaData = Value::array();
  if (remoteModules) remoteModules->manualSectionOffset = 0;
  DetailVC::initModules();
  // Modules that give no section (none, unreadable, or none with items) would leave a header
  // over nothing: the songs are listed as for an album that comes without modules.
  if (mediaData.empty()) {
    mediaDetails_["modules"] = albumDefaultModules();
    DetailVC::initModules();
  }
  if (isLibraryView && !isOffline_) {
    if (!libraryUpdateCompleted_) addCompleteAlbumRow();
    addLibraryMoreRow();
  }
}

void AlbumVC::addCompleteAlbumRow() {
  const Value item = {{"title", kAddEntireAlbumTitle}, {"meta", ""}, {"image", ""}, {"type", 0}};
  mediaData.push_back(
      Value{{"title", ""}, {"subtitle", ""}, {"noHeader", true}, {"type", kAlbumAddRowType}, {"contents", {item}}});
}

void AlbumVC::initData() { showPageData(); }

void AlbumVC::initHeaderActions() {
  if (header) header->setLikeButton(MediaUtil_n::inLibrary(mediaDetails_));
}

void AlbumVC::handleRemoteAPI(const std::string& method, const Value& items) {
  if (method == kRecoMethod && Util::isNonEmptyArray(items)) {
    Util::trackPageView(kRecoViewEvent, "albumid:" + albumId);
  }
}

void AlbumVC::libraryUpdate(const platform::Notification& notification) {
  if (!Util::isNonEmptyString(Util::get(notification.userInfo, "type"))) return;
  initHeaderActions();
  if (Settings::singleton().cellSecondOption() == kLikeSecondOption && mainTable) mainTable->reloadData();
}

void AlbumVC::updateOfflineMode() {
  MelvoVC_n::updateOfflineMode();
  if (mainTable) mainTable->reloadData();
}

void AlbumVC::updateLibraryAlbum() {
  updatingLibraryAlbum_ = true;
  if (mainTable) {
    mainTable->setAlpha(static_cast<platform::CGFloat>(kDimmedAlpha));
    mainTable->scrollRectToVisible({0, 0, 1, 1}, true);
  }
  fetchAlbumData();
}

Value AlbumVC::getAlbumWithOutModules() const {
  if (!Util::isNonEmptyDictionary(mediaDetails_)) return Value();
  Value album = mediaDetails_;
  album.erase("modules");
  return album;
}

bool AlbumVC::isUnavailable() const {
  const Value& songs = AlbumUtil::songsOf(mediaDetails_);
  if (!songs.is_array()) return true;
  for (const auto& song : songs) {
    if (SongUtil::getRightsCodeForSong(song) == 0) return false;
  }
  return true;
}

platform::TableViewCellPtr AlbumVC::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  if (isButtonRowSection(table, indexPath.section())) return buttonRowCell(table, indexPath);
  return DetailVC::cellForRow(table, indexPath);
}

std::optional<platform::CGFloat> AlbumVC::heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  return listOrButtonRowHeight(table, indexPath);
}

void AlbumVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  const Value section = MediaUtil_n::getSectionData(indexPath.section(), mediaData);
  const long type = Layout::typeFor(section);
  if (isLibraryView && type == kAlbumAddRowType) {
    table.deselectRow(indexPath, true);
    updateLibraryAlbum();
    Util::trackPageView(kAddFullAlbumEvent, "albumid:" + albumId);
    return;
  }
  if (isLibraryView && type == kAlbumMoreRowType) {
    table.deselectRow(indexPath, true);
    MediaUtil_n::loadViewType(11, mediaDetails_, &section, shared(), headerImage());
    Util::trackPageView(kShowFullAlbumEvent, "albumid:" + albumId);
    return;
  }
  DetailVC::didSelectRow(table, indexPath);
}

void AlbumVC::showEmptyState() {
  restoreAfterRefetch();
  DetailVC::showEmptyState();
}

void AlbumVC::showFetchFailure(const OptionalError& error, std::function<void()> again) {
  restoreAfterRefetch();
  DetailVC::showFetchFailure(error, std::move(again));
}

void AlbumVC::restoreAfterRefetch() {
  // A refetch that fails brings the dimmed table back; the failure's state covers it anyway.
  if (updatingLibraryAlbum_) {
    updatingLibraryAlbum_ = false;
    if (mainTable) mainTable->setAlpha(1.0f);
  }
}

}  // namespace melvo
