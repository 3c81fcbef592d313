// The artist page: loading, its client sections, the library variant, the header play and the
// queue top-up, the view-more rows and the bar tint.
#include "detail/artist_vc.h"

#include <algorithm>
#include <random>
#include <set>

#include "analytics/event_entry.h"
#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/album_artist_util.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/section_rows.h"
#include "content/song_util.h"
#include "detail/artist_lists.h"
#include "detail/detail_header.h"
#include "detail/view_footer.h"
#include "dialogs/modal_util.h"
#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "feeds/media_cell.h"
#include "foundation/numeric.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "foundation_ui/current_vc.h"
#include "library/playlist_actions.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "playback/history_object.h"
#include "playback/player_logic.h"
#include "service/api.h"
#include "service/settings.h"
#include "shell/faux_nav.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

constexpr int kArtistMediaType = 30;
constexpr long kArtistLibraryAlbumType = 100;
constexpr long kArtistMoreRowType = 111;
constexpr int kArtistLikeOption = 2;
constexpr double kArtistFirstRowOffset = 5;

// "type" of the queue's history entry and its id: what names the queue playing now.
std::string currentQueueEntry() {
  // The colon keeps type and id apart: type 1 with id "23" gives "1:23", type 12 with id "3" gives
  // "12:3". Without a history entry the result is empty.
  const auto entry = HistoryObject::getPlayerHistoryObject();
  return entry ? std::to_string(entry->type) + ":" + entry->entryId : std::string();
}

Value topSongsOf(const Value& details) {
  const Value* songs = Util::get(Util::get(details, "topSongs"), "songs");
  return songs != nullptr && songs->is_array() ? *songs : Value::array();
}

}  // namespace

ArtistVC::ArtistVC() { setViewType(0); }

std::shared_ptr<ArtistVC> ArtistVC::create() { return std::make_shared<ArtistVC>(); }

void ArtistVC::viewDidLoad() {
  // The library type has to be set before the page loads; with any other type, the constructor's 0
  // included, the page becomes the online one.
  if (viewType() == ViewType::LibraryArtistPage) {
    isLibraryView = true;
  } else {
    setViewType(ViewType::ArtistPage);
  }
  viewID = artistID;
  viewName = artistName;
  DetailVC::viewDidLoad();
  setTitle("");
  if (isLibraryView) initLibraryData();
  // Only a page that has no sections yet fetches. On a library page with saved songs
  // `initLibraryData` has just filled `mediaData`, so they are shown without a request.
  if (Util::isNonEmptyArray(mediaData)) {
    initData();
  } else {
    fetchData();
  }
  tintBarOverArt();
}

// ---------------------------------------------------------------- loading

void ArtistVC::fetchData() {
  if (artistID.empty()) {
    showEmptyState();
    return;
  }
  showLoading();
  const PageFetch fetch =
      beginPageFetch([](DetailVC& page, const Value& reply) { static_cast<ArtistVC&>(page).parseProfileData(reply); },
                     [](DetailVC& page) { static_cast<ArtistVC&>(page).fetchData(); });
  const Value params = {{"artistId", artistID}};
  API::GETTaking(
      kDetailsMethod, &params, true, false, [fetch](Value reply) { fetch.reply(std::move(reply)); },
      [fetch](const OptionalError& error) { fetch.failure(error); });
}

void ArtistVC::parseProfileData(const Value& reply) {
  // A null reply keeps the record already held, which is then checked and shown like a new one.
  if (!reply.is_null()) mediaDetails_ = reply;
  // The failure envelope too: a page of nobody is no artist page.
  if (isFailedReply(mediaDetails_)) {
    showEmptyState();
    return;
  }
  mediaDetails_["type"] = "artist";
  isFollowed = ArtistUtil::isArtistFollowed(mediaDetails_);
  // `shouldFollow` is a one-time wish. It toggles only when the artist is not followed yet, as a
  // toggle would otherwise undo the follow, and it is cleared either way so that a later reply
  // does not toggle again.
  if (shouldFollow && !isFollowed) MediaUtil_n::toggleLike(mediaDetails_, isFollowed);
  shouldFollow = false;
  initHeaderActions();
  initModules();
  hideLoading();
  initData();
}

void ArtistVC::initLibraryData() {
  const char* mode = display_context::isInOfflineMode() ? "offline_mylib" : "online_mylib";
  Util::trackPageView(kLibraryViewEvent, "artist:" + artistName + ";artistid:" + artistID + ";mode_type:" + mode);
  if (!Util::isNonEmptyArray(librarySongs_)) {
    showEmptyState();
    return;
  }
  Value current = Value::object();
  Value songs = Value::array();
  // Closes the section being built. With no songs collected yet it does nothing, so the first song
  // does not push an empty section.
  auto flush = [&] {
    if (songs.empty()) return;
    current["contents"] = songs;
    mediaData.push_back(current);
  };
  for (const auto& song : librarySongs_) {
    const std::string album = SongUtil::getAlbumForSong(song);
    // A new section starts when the song's album differs from the open section's header title, so
    // only neighbours are joined: albums A, A, B give two sections, A, B, A give three. One
    // section per album needs `librarySongs_` to come grouped by album.
    if (album != Util::checkAndReturnString(Util::get(Util::get(current, "albumHeader"), "title"))) {
      flush();
      current = Value{{"type", kArtistLibraryAlbumType},
                      {"albumHeader", SongUtil::getAlbumDetailsForSong(song)},
                      {"title", album}};
      songs = Value::array();
    }
    songs.push_back(song);
  }
  // The loop closes a section only when another album begins, so the last one is still open here
  // and would be lost without this call.
  flush();
  if (!display_context::isInOfflineMode()) addViewProfileRow();
  isFollowed = ArtistUtil::isArtistFollowed(mediaDetails_);
  initHeaderActions();
  hideLoading();
}

void ArtistVC::initModules() {
  mediaData = Value::array();
  DetailVC::initModules();
}

void ArtistVC::initData() { showPageData(); }

Value ArtistVC::getClientModule(const std::string& key, const Value& module) {
  Value section;
  if (key == "topSongs") {
    section = ModuleAdapter::getSingleModuleDataFromClientData(module, topSongsOf(mediaDetails_));
  } else if (key == "topAlbums") {
    const Value* albums = Util::get(Util::get(mediaDetails_, "topAlbums"), "albums");
    section = ModuleAdapter::getSingleModuleDataFromClientData(module, albums ? *albums : Value::array());
    // The type is read once, before either rewrite, so the second check still sees the type the
    // module came with. Only the two double layouts are changed; another layout keeps its
    // `scroll_type`.
    const long type = Layout::typeFor(section);
    if (type == SectionCode::SSBasicDouble) section["scroll_type"] = "SS_Basic";
    if (type == SectionCode::SSCondensedDouble) section["scroll_type"] = "SS_Condensed";
  }
  return Util::isNonEmptyDictionary(section) ? section : Value::object();
}

void ArtistVC::addViewProfileRow() {
  const Value item = {{"title", kProfileLinkTitle}, {"meta", ""}, {"image", ""}, {"type", 0}};
  // The section has one item and no header. Its type routes the cell, the height and the tap to
  // the button-row branches, where the tap opens the full profile.
  mediaData.push_back(
      Value{{"title", ""}, {"subtitle", ""}, {"noHeader", true}, {"type", kButtonRowSectionType}, {"contents", {item}}});
}

// ---------------------------------------------------------------- header play

void ArtistVC::initHeaderActions() {
  if (header) header->setLikeButton(isFollowed);
  const Value button = {{"entity_type", "button"}, {"entity_id", kHeaderPlayId}};
  const Value click = Util_n::appendBottomSourceToDict(nullptr, nullptr, &button, this);
  const Value deepLink = getDeeplinkTopSourceDict();
  // A deep link's source wins over the page's own. The sources are fixed here, when the header is
  // set up, while the record is read at the moment of the tap.
  Value tracking = Util::isNonEmptyDictionary(deepLink) ? deepLink : getTopSourceDict();
  const Value* bottom = Util::get(click, "bot_src");
  tracking["mid_src"] = bottom != nullptr && bottom->is_object() ? *bottom : Value::object();
  if (!artistID.empty()) {
    if (!tracking["top_src"].is_object()) tracking["top_src"] = Value::object();
    tracking["top_src"]["screen_page_id"] = artistID;
  }
  // Copied last, so where `click` and `tracking` share a key the value of `click` stands.
  for (const auto& [key, value] : click.items()) tracking[key] = value;
  // The page owns `playAction`, so a strong capture would make the page keep itself alive.
  std::weak_ptr<ArtistVC> weak = std::static_pointer_cast<ArtistVC>(shared());
  playAction = [weak, tracking, click] {
    auto self = weak.lock();
    if (!self) return;
    self->headerPlay(Util_n::appendStreamingInfoToDict(&tracking, &self->mediaDetails_));
    Util_n::trackPageView(kClickEvent, click);
  };
}

// There are three ways to start: a library page queues its saved songs, an online page with top
// songs plays them from a random place and then tops up the queue, and a page without them starts
// the artist's radio. The first two also write the history entry that names the queue.
void ArtistVC::headerPlay(const Value& tracking) {
  auto& player = PlayerLogic::singleton();
  const std::string image = ArtistUtil::getImageForArtist(mediaDetails_);
  if (isLibraryView) {
    player.replaceQueue(Util_n::prepareSongs(&librarySongs_, &tracking));
    const Value* top = Util::get(MelvoVC_n::topSrcData, "top_src");
    const Value entry = {{"title", artistName},
                         {"artistId", artistID},
                         {"image", image},
                         {"top_src", top != nullptr ? *top : Value::object()}};
    HistoryObject::getPlayerHistoryObject()->setHistoryObject(&entry, HistoryEntryType::Artist);
    return;
  }
  const Value topSongs = topSongsOf(mediaDetails_);
  if (!topSongs.empty()) {
    const Value prepared = Util_n::prepareSongs(&topSongs, &tracking);
    // Without this return an empty list would give -1 as the last index below.
    if (prepared.empty()) return;
    const auto last = static_cast<std::int64_t>(prepared.size()) - 1;
    // The start is drawn from the valid indices: 20 prepared songs give the range 0 to 19.
    player.directPlay(prepared, static_cast<std::uint64_t>(Util_n::randBetween(0, last)), &tracking);
    const Value entry = {{"title", artistName}, {"artistId", artistID}, {"image", image}};
    HistoryObject::getPlayerHistoryObject()->setHistoryObject(&entry, HistoryEntryType::Artist);
    // Asked for once the queue names this artist, so the reply is appended to this queue only.
    fetchLongerSongList(prepared, false);
    return;
  }
  Value seed = {{"artistName", artistName}, {"artistId", artistID}, {"image", image}};
  for (const auto& [key, value] : tracking.items()) seed[key] = value;
  player.startRadio(RadioMode::Artist, &seed, nullptr, nullptr);
}

// ---------------------------------------------------------------- queue top-up

void ArtistVC::fetchLongerSongList(const Value& songs, bool shuffle) {
  std::string category = "popularity";
  // The screen in front decides the order: from the song list sorted by "Date" the top-up asks for
  // "latest". A screen without a sort order leaves it at popularity.
  if (auto* screen = dynamic_cast<MelvoVC_n*>(Util_n::currentNonPlayerVC().get())) {
    if (!screen->sortOrder.empty()) category = screen->sortOrder;
  }
  // This asks from page 0, so the reply may repeat songs already queued; `addMoreSongsToQueue`
  // filters them out by id.
  const Value params = {{"artistId", artistID},
                        {"type", "songs"},
                        {"page", "0"},
                        {"n_song", std::to_string(kTopUpSongs)},
                        {"category", category}};
  const std::string url = API::constructApiRequest(kDetailsMethod, params);
  // Noted before the request goes out and compared when the reply arrives: if "1:23" was playing
  // and the history entry now reads "1:40", the songs belong to a queue that is gone and are
  // dropped.
  const std::string queueEntry = currentQueueEntry();
  // The page stays alive until the reply has run: a top-up asked for by a page closed since
  // still reaches its queue.
  auto self = std::static_pointer_cast<ArtistVC>(shared());
  API::GETURL(
      url, nullptr, true, false,
      [self, songs, shuffle, queueEntry](const Value& reply) {
        self->addMoreSongsToQueue(reply, songs, shuffle, queueEntry);
      },
      [self](const OptionalError&) {});
}

void ArtistVC::addMoreSongsToQueue(const Value& reply, const Value& currentSongs, bool shuffle,
                                   const std::string& queueEntry) {
  if (currentQueueEntry() != queueEntry) return;
  Value more = Value::array();
  if (Util::isNonEmptyDictionary(reply)) {
    // These are the ids of the songs the request was started with. If they were a, b and c and the
    // reply holds a to e, only d and e are added.
    std::set<std::string> queued;
    if (currentSongs.is_array()) {
      for (const auto& song : currentSongs) queued.insert(MediaUtil_n::idFor(song));
    }
    for (const auto& song : topSongsOf(reply)) {
      if (!song.is_object() || queued.count(MediaUtil_n::idFor(song)) != 0) continue;
      more.push_back(song);
    }
  }
  if (shuffle && more.size() > 1) {
    std::vector<Value> items(more.begin(), more.end());
    std::shuffle(items.begin(), items.end(), std::mt19937(std::random_device{}()));
    more = Value(items);
  }
  PlayerLogic::singleton().addToQueue(more);
}

// ---------------------------------------------------------------- rows

platform::TableViewCellPtr ArtistVC::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  // The button row is checked first, so the base class is not asked for its cell; `heightForRow`
  // makes the same check, and the two must agree.
  if (isButtonRowSection(indexPath.section())) {
    return buttonRowCell(table, indexPath, kProfileLinkReuseId);
  }
  auto cell = DetailVC::cellForRow(table, indexPath);
  // Only the first row under a library album header gets the offset. The base has already built
  // the cell, so a new layout is requested for the changed value.
  if (isLibraryView && indexPath.row() == 0 && Layout::typeFor(sectionAt(indexPath.section())) == kArtistLibraryAlbumType) {
    if (auto row = std::dynamic_pointer_cast<MediaCell>(cell)) {
      row->topOffset = kArtistFirstRowOffset;
      row->setNeedsLayout();
    }
  }
  return cell;
}

std::optional<platform::CGFloat> ArtistVC::heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  if (isButtonRowSection(indexPath.section())) return buttonRowHeight();
  auto height = DetailVC::heightForRow(table, indexPath);
  // The row's offset is added to the base height: a first row of 60 becomes 65. An absent base
  // height stays absent.
  if (isLibraryView && height && Layout::typeFor(sectionAt(indexPath.section())) == kArtistLibraryAlbumType) {
    // The offset counts only for a row already on screen when the table asks.
    if (auto row = std::dynamic_pointer_cast<MediaCell>(table.cellForRow(indexPath))) {
      *height += static_cast<platform::CGFloat>(row->topOffset);
    }
  }
  return height;
}

std::optional<platform::CGFloat> ArtistVC::heightForHeader(platform::TableView& table, long section) {
  if (isLibraryView && Layout::typeFor(sectionAt(section)) == kArtistLibraryAlbumType) {
    return static_cast<platform::CGFloat>(Layout::artistAlbumHeaderHeight());
  }
  return DetailVC::heightForHeader(table, section);
}

void ArtistVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  const long type = Layout::typeFor(sectionAt(indexPath.section()));
  // Handled before the item and source lookups: this row only opens the profile, so the tracking
  // sources stay as they were.
  if (isLibraryView && type == kButtonRowSectionType) {
    table.deselectRow(indexPath, true);
    loadFullProfile();
    return;
  }
  Value item = MediaUtil_n::getItem(indexPath, mediaData);
  // A position without an item becomes an empty object, so that `entity_pos` can be written.
  // `item` is a copy, so `mediaData` is not changed by it.
  if (!item.is_object()) item = Value::object();
  item["entity_pos"] = indexPath.row();
  Value section = sectionForTracking(sectionAt(indexPath.section()), indexPath.section());
  const Value deepLink = getDeeplinkTopSourceDict();
  setTopSrcData(Util::isNonEmptyDictionary(deepLink) ? deepLink : getTopSourceDict());
  setMidSrcData(Util_n::appendMidSourceToDict(nullptr, &section, &item, this));
  if (type != kArtistMoreRowType) {
    DetailVC::didSelectRow(table, indexPath);
    return;
  }
  table.deselectRow(indexPath, true);
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, &section, &item, this));
  // 10 and 11 are the numbers `moreSongs` and `moreAlbums` also give their lists as `entityType`.
  // Another number does nothing beyond the click event above.
  switch (MediaUtil_n::getLoadMoreType(item)) {
    case 11: moreAlbums(); break;
    case 10: moreSongs(); break;
    default: break;
  }
}

void ArtistVC::libraryUpdate(const platform::Notification& notification) {
  DetailVC::libraryUpdate(notification);
  // The base class gets the notification in either case; the reload here also needs a type in it
  // and a second cell option set to the like, so other library changes do not redraw the table
  // from here.
  if (!Util::isNonEmptyString(Util::get(notification.userInfo, "type"))) return;
  if (Settings::singleton().cellSecondOption() == kArtistLikeOption && mainTable) mainTable->reloadData();
}

void ArtistVC::updateOfflineMode() {
  DetailVC::updateOfflineMode();
  if (mainTable) mainTable->reloadData();
}

// ---------------------------------------------------------------- lists and the online page

void ArtistVC::moreSongs() {
  auto list = ArtistProfileTableVC::create();
  list->setTitle("Songs");
  list->entityId = artistID;
  list->setEntityData(mediaDetails_);
  list->entityType = 10;
  list->sourceType = kArtistMediaType;
  list->topSrcData = getTopSourceDict();
  // The list keeps this page alive, so a queue played from there can still be topped up through
  // it.
  list->setParentVC(std::static_pointer_cast<ArtistVC>(shared()));
  if (auto nc = navigationController()) nc->push(list, true);
}

void ArtistVC::moreAlbums() {
  auto grid = std::make_shared<ArtistProfileGridVC>();
  grid->setViewType(ViewType::ArtistAlbums);
  grid->setTitle("Albums");
  grid->entityId = artistID;
  grid->entityData = mediaDetails_;
  grid->entityType = 11;
  grid->sourceType = kArtistMediaType;
  grid->topSrcData = getTopSourceDict();
  if (auto nc = navigationController()) nc->push(grid, true);
}

void ArtistVC::loadFullProfile() {
  // The profile row is added only when online, but the mode can change while the page is open, so
  // it is checked again at the tap.
  if (display_context::isInOfflineMode()) {
    ModalUtil::showOfflineContentModal(mediaDetails_);
    return;
  }
  MediaUtil_n::loadViewType(kArtistMediaType, mediaDetails_, nullptr, shared(), headerImage());
}

}  // namespace melvo
