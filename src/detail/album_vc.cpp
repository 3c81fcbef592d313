#include "detail/album_vc.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
#include "foundation/packed_list.h"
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
  ++packSerial_;
  const PageFetch fetch = beginPageFetch(
      [](DetailVC& page, Value reply) { static_cast<AlbumVC&>(page).takeReply(std::move(reply)); },
      [](DetailVC& page) { static_cast<AlbumVC&>(page).fetchAlbumData(); });
  const Value params = {{"albumid", albumId}};
  API::GETTaking(
      kDetailsMethod, &params, true, true, [fetch](Value reply) { fetch.reply(std::move(reply)); },
      [fetch](const OptionalError& error) { fetch.failure(error); }, API::LongLists::Packed);
}

void AlbumVC::parseAlbumData(const Value& reply) {
  ++packSerial_;
  // The page's own record given back (a library page showing what it was made with) is kept as
  // it is, not copied over itself.
  if (!reply.is_null() && &reply != &mediaDetails_) {
    mediaDetails_ = reply;
    packedFooterText_.clear();
  }
  showAlbumRecord();
}

void AlbumVC::parseAlbumData(Value&& reply) { showRecord(std::move(reply), std::string()); }

void AlbumVC::showRecord(Value&& reply, std::string footerText) {
  ++packSerial_;
  if (!reply.is_null() && &reply != &mediaDetails_) {
    mediaDetails_ = std::move(reply);
    packedFooterText_ = std::move(footerText);
  }
  showAlbumRecord();
}

platform::DispatchQueue& AlbumVC::packQueue() {
  static const std::shared_ptr<platform::DispatchQueue> packing = platform::DispatchQueue::serial("melvo.detail.pack");
  return *packing;
}

// An album of 20,000 songs parses to about 150 MB of values (16 KB a song for 1.7 KB of text);
// packed it holds its encoding, about a fifth of that, and the rows build the songs they show.
// The packing walks and frees the whole tree, a few hundred milliseconds: a worker does it, and
// gives the freed pages back, while the page's spinner turns. The footer's text sums the whole
// list, so it is read there too, from the values before they are packed.
void AlbumVC::takeReply(Value reply) {
  ++packSerial_;
  // A reply read with its long lists packed (fetchAlbumData asks for that) is not packed again:
  // only its footer is summed here, off the main thread.
  if (!isViewLoaded() || !(packed_list::holdsListToPack(reply) || packed_list::holdsPacked(reply))) {
    parseAlbumData(std::move(reply));
    return;
  }
  const std::uint64_t serial = packSerial_;
  std::weak_ptr<DetailVC> weak = weakSelf();
  packQueue().async([weak, serial, reply = std::move(reply)]() mutable {
    std::string footerText = ViewFooter::footerText(reply);
    if (packed_list::holdsListToPack(reply)) {
      packed_list::packMembers(reply);
      // The pieces the lists were encoded in are freed last: their pages given back too.
      platform::giveFreedMemoryBack();
    }
    platform::DispatchQueue::main().async(
        [weak, serial, footerText = std::move(footerText), reply = std::move(reply)]() mutable {
          auto page = std::static_pointer_cast<AlbumVC>(weak.lock());
          if (!page || page->packSerial_ != serial) return;
          page->showRecord(std::move(reply), std::move(footerText));
        });
  });
}

void AlbumVC::showAlbumRecord() {
  if (!isViewLoaded()) return;
  if (!Util::isNonEmptyDictionary(mediaDetails_) || AlbumUtil::getNameForAlbum(mediaDetails_).empty() ||
      !packed_list::isNonEmptyList(Util::get(mediaDetails_, "list"))) {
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
  assembleModules();
  // Modules that give no section (none, unreadable, or none with items) would leave a header
  // over nothing: the songs are listed as for an album that comes without modules.
  if (mediaData.empty()) {
    mediaDetails_["modules"] = albumDefaultModules();
    assembleModules();
  }
  if (isLibraryView && !isOffline_) {
    if (!libraryUpdateCompleted_) addCompleteAlbumRow();
    addLibraryMoreRow();
  }
}

namespace {

// Whether a module of `modules` (the record's module table) featuring its first item reads the
// record's member `key`.
bool featuredModuleReads(const Value* modules, const std::string& key) {
  if (modules == nullptr || !modules->is_object()) return false;
  for (const auto& [name, entry] : modules->items()) {
    if (entry.is_object() && DataUtil::getSourceInfo(entry) == key && DataUtil::getFeaturedOfModule(entry)) return true;
  }
  return false;
}

}  // namespace

// The assembly asks only whether a module's list holds items before a section names the list
// where it lies (kRecordItemsKey); the rows then read it through rowItem, packed or not. So a
// packed list stands aside while the assembly runs, a list of one empty record in its place, and
// comes back after. Where a section would hold the items themselves (a featured module keeps a
// copy of all but its first), or hands them on whole (a strip's tile taps: sectionWithItems),
// the list is unpacked instead: such a page keeps its values as before.
void AlbumVC::assembleModules() {
  std::vector<std::pair<std::string, Value>> aside;
  if (mediaDetails_.is_object()) {
    const Value modules = Util::get(mediaDetails_, "modules") != nullptr ? mediaDetails_["modules"] : Value();
    for (auto& [key, member] : mediaDetails_.get_ref<Value::object_t&>()) {
      if (!packed_list::isPacked(member)) continue;
      if (featuredModuleReads(&modules, key)) {
        member = packed_list::unpacked(member);
        continue;
      }
      aside.emplace_back(key, std::move(member));
      member = Value::array({Value::object()});
    }
  }
  DetailVC::initModules();
  for (auto& [key, list] : aside) mediaDetails_[key] = std::move(list);
  if (!mediaData.is_array()) return;
  for (const Value& section : mediaData) {
    if (Layout::typeFor(section) <= 999 || packedItemsOf(section) == nullptr) continue;
    Value& member = mediaDetails_[Util::get(section, kRecordItemsKey)->get<std::string>()];
    member = packed_list::unpacked(member);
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
  Value album = recordForOthers();
  album.erase("modules");
  return album;
}

bool AlbumVC::isUnavailable() const {
  const Value* songs = Util::get(mediaDetails_, "list");
  if (songs == nullptr || !(songs->is_array() || packed_list::isPacked(*songs))) return true;
  for (std::size_t i = 0, n = packed_list::size(*songs); i < n; ++i) {
    if (SongUtil::getRightsCodeForSong(songs->is_array() ? (*songs)[i] : packed_list::at(*songs, i)) == 0) return false;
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
    Value scratch;
    MediaUtil_n::loadViewType(11, recordForOthers(scratch), &section, shared(), headerImage());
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
