/*
 * Runs the page of one song: the reply's first song becomes mediaDetails_, from which the header,
 * footer, client modules and table sections are built. Loading goes from viewDidLoad through
 * fetchData to parseData, which sets mediaDetails_ before anything that reads it. A tap on the
 * lyrics row starts two requests in a row, one for the address of the lyrics file and one for the
 * file. isFetchingLyrics_ covers both, and lyricsSectionIndex_ tells the replies which section to
 * redraw. Follow and library notifications update the page in place.
 */
#include "detail/song_vc.h"

#include "analytics/event_entry.h"
#include "analytics/screen_names.h"
#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/availability.h"
#include "content/lyrics_parser.h"
#include "content/lyrics_signature.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/song_util.h"
#include "content/video_data.h"
#include "detail/detail_header.h"
#include "detail/playlist_vc.h"
#include "detail/remote_modules.h"
#include "detail/view_footer.h"
#include "dialogs/app_alert.h"
#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "feeds/menu_cell.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "platform/net/http_client.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "playback/player_logic.h"
#include "service/api.h"
#include "service/settings.h"

namespace melvo {

namespace {

// A section of this type is not enough to recognise the lyrics row; the code below also checks
// that the item's type is kLyricsRowType.
constexpr long kSongTextSection = 200;
constexpr int kSongLikeSecondOption = 2;
constexpr int kSongToastError = 3;
// The lines of fetched lyrics the row shows.
constexpr std::size_t kSongLyricsLines = 8;

// The replies of these methods are keyed by song id, and their sections get the "Play All" action.
bool songIsRecoMethod(const std::string& method) {
  return method == "reco.getreco" || method == "reco.getMelvoSuggest";
}

// The first lines of a lyrics file as the lyrics panel reads them: time tags and header tags
// taken off, in time order, blank lines left out; empty when the file has no line.
std::string songFirstLines(const std::string& text, std::size_t lines) {
  LyricsParser parser({});
  parser.parseLRCData(text);
  std::string out;
  std::size_t taken = 0;
  for (const auto& item : parser.lyricsItems) {
    // Blank lines are skipped before they are counted, and the newline goes in front of every line
    // but the first. With lines = 2, the items "A", "", "B", "C" give "A", a newline and "B": the
    // blank leaves taken at 1, B raises it to 2, and C stops the loop.
    if (taken == lines) break;
    if (item->content.empty()) continue;
    if (taken++ > 0) out += '\n';
    out += item->content;
  }
  return out;
}

}  // namespace

std::shared_ptr<SongVC2> SongVC2::create() {
  auto page = std::make_shared<SongVC2>();
  page->setViewType(kSongViewType);
  return page;
}

void SongVC2::viewDidLoad() {
  // Set here as well as in create(), so a page constructed directly has its view type before the
  // base class loads.
  setViewType(kSongViewType);
  DetailVC::viewDidLoad();
  fetchData();
  // This fills trackingIdStr_, so it must run before the page view is sent on the next line.
  setTrackingIdPrefix();
  Util::trackPageView(kPageViewEvent, trackingIdStr_);
}

void SongVC2::fetchData() {
  if (songId.empty()) {
    showEmptyState();
    return;
  }
  showLoading();
  // The reply may arrive after the page is gone. A weak pointer lets the page be freed meanwhile,
  // and the reply is then ignored.
  std::weak_ptr<SongVC2> weak = std::static_pointer_cast<SongVC2>(shared());
  auto* top = dynamic_cast<TrackedScreen*>(Util_n::currentVC().get());
  const Value params = {{"pids", songId}, {"api_source_page", Util_n::getScreenName(top)}};
  fetchEntity(kDetailsMethod, params, [weak](const Value& reply) {
    if (auto self = weak.lock()) self->parseData(reply);
  });
}

void SongVC2::parseData(const Value& reply) {
  const Value* songs = Util::get(reply, "songs");
  // The order of the tests matters: element 0 is read only after the array is known to be
  // non-empty.
  if (!Util::isNonEmptyDictionary(reply) || !Util::isNonEmptyArray(songs) || !Util::isNonEmptyDictionary((*songs)[0])) {
    hideLoading();
    showEmptyState();
    return;
  }
  // A copy, because the modules and source keys added below are not part of the song in the reply.
  // The modules stand beside "songs" there, and an absent entry becomes an empty object.
  Value details = (*songs)[0];
  const Value* modules = Util::get(reply, "modules");
  details["modules"] = modules != nullptr ? *modules : Value::object();
  for (const char* key : {"top_src", "top_src_id", "top_src_type"}) {
    // All three keys are written in every case, with an empty string when the source is missing or
    // not a string, so no value from the reply's song stays under them.
    const Value* source = Util::get(MelvoVC_n::topSrcData, key);
    details[key] = Util::isNonEmptyString(source) ? *source : Value("");
  }
  mediaDetails_ = details;
  // A name set by the opener wins over the fetched one.
  if (songName.empty()) songName = SongUtil::getNameForSong(mediaDetails_);
  initHeaderActions();
  hideLoading();
  // Modules come before initData, which caches heights for the sections in mediaData and then
  // reloads the table.
  initModules();
  initData();
}

void SongVC2::initModules() {
  // Sections are rebuilt from an empty list. The manual offset is zeroed before the base class
  // builds them and again afterwards, so nothing is carried over into later use.
  mediaData = Value::array();
  if (remoteModules) remoteModules->manualSectionOffset = 0;
  DetailVC::initModules();
  if (remoteModules) remoteModules->manualSectionOffset = 0;
}

void SongVC2::initData() {
  Layout::cacheHeights(mediaData, this);
  if (header) {
    header->setData(mediaDetails_, nullptr);
    if (MediaUtil_n::isVideoAvailable(mediaDetails_)) header->showVideoIcon();
  }
  if (footer) footer->setData(mediaDetails_);
  if (mainTable) mainTable->reloadData();
}

void SongVC2::initHeaderActions() {
  if (header) header->setLikeButton(MediaUtil_n::inLibrary(mediaDetails_));
}

// The same row serves every state of the lyrics: only the text under the snippet changes between
// the more, fetching and failed wordings.
Value SongVC2::lyricsRow(const std::string& moreText) const {
  return Value{{"type", kLyricsRowType}, {"lyrics", SongUtil::getLyricsSnippet(mediaDetails_)}, {"hasMore", moreText}};
}

// Supplies the two sections built from the song's own record, "artists" and "lyrics". Another key,
// or a song without artists, gives an empty object.
Value SongVC2::getClientModule(const std::string& key, const Value& module) {
  Value section = Value::object();
  if (key == "artists") {
    const Value artists = SongUtil::getArtistsForSong(mediaDetails_);
    if (Util::isNonEmptyArray(artists)) {
      section = ModuleAdapter::getSingleModuleDataFromClientData(
          module, combineArtists(artists, SongUtil::getPrimaryArtistsForSong(mediaDetails_)));
    }
  } else if (key == "lyrics") {
    section = ModuleAdapter::getSingleModuleDataFromClientData(module, Value::array({lyricsRow(kMoreText)}));
  }
  return Util::isNonEmptyDictionary(section) ? section : Value::object();
}

// Merges entries with the same id into one with joined roles, then puts the primary artists first.
// For artists 1 "singer", 2 "lyricist", 1 "composer" and primary artist 2, the merged list is 1
// "singer, composer", 2 "lyricist", and the result is 2, 1.
Value SongVC2::combineArtists(const Value& artists, const Value& primaryArtists) {
  if (!artists.is_array() || artists.empty()) return Value::array();
  if (artists.size() == 1) return artists;
  Value merged = Value::array();
  for (const auto& artist : artists) {
    if (!artist.is_object()) continue;
    const std::string id = Util::checkAndReturnString(Util::get(artist, "id"));
    bool found = false;
    for (auto& entry : merged) {
      if (Util::checkAndReturnString(Util::get(entry, "id")) != id) continue;
      found = true;
      const std::string oldRole = Util::checkAndReturnString(Util::get(entry, "role"));
      const std::string newRole = Util::checkAndReturnString(Util::get(artist, "role"));
      // A substring test, so a role already listed is not repeated and an empty new role adds
      // nothing.
      if (oldRole.find(newRole) == std::string::npos) entry["role"] = oldRole + ", " + newRole;
      break;
    }
    if (!found) merged.push_back(artist);
  }
  Value ordered = Value::array();
  // Marks the merged entries already placed: an id repeated among the primary artists is not added
  // twice, and the last loop appends just the remaining ones in their first-seen order.
  std::vector<bool> taken(merged.size(), false);
  if (primaryArtists.is_array()) {
    for (const auto& primary : primaryArtists) {
      const std::string id = Util::checkAndReturnString(Util::get(primary, "id"));
      for (std::size_t i = 0; i < merged.size(); ++i) {
        if (!taken[i] && Util::checkAndReturnString(Util::get(merged[i], "id")) == id) {
          ordered.push_back(merged[i]);
          taken[i] = true;
          break;
        }
      }
    }
  }
  for (std::size_t i = 0; i < merged.size(); ++i) {
    if (!taken[i]) ordered.push_back(merged[i]);
  }
  return ordered;
}

Value SongVC2::getContentFromRemoteAPI(const std::string& method, const Value& reply) {
  if (!songIsRecoMethod(method) || !Util::isNonEmptyDictionary(reply)) return Value::array();
  // The recommendations stand under the id of the song they were asked for; a reply without that
  // key gives an empty array.
  const Value* entry = Util::get(reply, songId);
  return Util::isNonEmptyArray(entry) ? *entry : Value::array();
}

// Three outcomes: an empty method gives an empty object, a method other than the recommendation
// ones gives a null value, and a recommendation method gives the label with the key of a
// registered action.
Value SongVC2::getHeaderActionForRemoteAPI(const std::string& method, const Value& items) {
  if (method.empty()) return Value::object();
  if (!songIsRecoMethod(method)) return Value();
  std::weak_ptr<SongVC2> weak = std::static_pointer_cast<SongVC2>(shared());
  // The items are captured by value, so the button plays the list it was made for. The page is
  // captured weakly, so its own action does not keep it alive.
  const std::string key = registerRowAction([weak, items] {
    if (auto self = weak.lock()) self->playAllRecos(items);
  });
  return Value{{"label", "Play All"}, {"action", key}};
}

void SongVC2::playAllRecos(const Value& recos) {
  if (!Util::isNonEmptyArray(recos)) return;
  // The results are stored back in mediaDetails_, so the page's record changes along with the
  // queued copy. The queue then starts with this song: 10 recommendations make a queue of 11.
  mediaDetails_ = Util_n::appendTrackingKeysToOject(&mediaDetails_, &recos[0]);
  mediaDetails_ = Util_n::appendStreamingInfoToDict(&mediaDetails_, &recos[0]);
  Value queue = Value::array({mediaDetails_});
  for (const auto& reco : recos) queue.push_back(reco);
  PlayerLogic::singleton().replaceQueue(queue);
}

void SongVC2::libraryUpdate(const platform::Notification&) { initHeaderActions(); }

void SongVC2::followUpdate(const platform::Notification& notification) {
  DetailVC::followUpdate(notification);
  const Value& info = notification.userInfo;
  const std::string status = Util::checkAndReturnString(Util::get(info, "status"));
  const std::string type = Util::checkAndReturnString(Util::get(info, "type"));
  const std::string personType = Util::checkAndReturnString(Util::get(info, "personType"));
  // A notification without all three fields ends here, after the base class has handled it.
  if (status.empty() || type.empty() || personType.empty()) return;
  // A failed follow shows its reason, if it has one, and leaves the items untouched.
  if (status != "success") {
    const std::string reason = Util::checkAndReturnString(Util::get(info, "reason"));
    if (!reason.empty()) AppAlert::getSingleton().simpleAlert(reason, kSongToastError);
    return;
  }
  const std::string typeId = Util::checkAndReturnString(Util::get(info, "typeID"));
  if (typeId.empty() || !mediaData.is_array()) return;
  for (auto& section : mediaData) {
    Value* items = section.is_object() && section.contains("contents") ? &section["contents"] : nullptr;
    if (items == nullptr || !items->is_array()) continue;
    for (auto& item : *items) {
      // The search stops at the first match within a section but goes on to the next section, so
      // an artist shown in several sections is updated in each. The flag is stored as the string
      // "true" or "false", not as a boolean.
      if (MediaUtil_n::idFor(item) != typeId) continue;
      if (personType == "artist") item["is_followed"] = type == "follow" ? "true" : "false";
      break;
    }
  }
  // mediaData is already updated whatever this setting is; it decides only whether the table is
  // redrawn now.
  if (Settings::singleton().cellSecondOption() == kSongLikeSecondOption && mainTable) mainTable->reloadData();
}

platform::TableViewCellPtr SongVC2::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  const Value item = MediaUtil_n::getItem(indexPath, mediaData);
  // Both the section type and the item type must match; other rows go to the base class.
  if (Layout::typeFor(sectionAt(indexPath.section())) != kSongTextSection ||
      Util_n::intFrom(Util::get(item, "type")) != kLyricsRowType) {
    return DetailVC::cellForRow(table, indexPath);
  }
  // The cast gives null when there is no cell to reuse or it is of another class, and a new one is
  // made then.
  auto cell = std::dynamic_pointer_cast<TextCell>(table.dequeueReusableCell(kLyricsCellReuseId));
  if (!cell) cell = TextCell::create(kLyricsCellReuseId, platform::TableViewCellStyle::Subtitle);
  cell->textLabel()->setText(Util::checkAndReturnString(Util::get(item, "lyrics")));
  if (auto link = cell->detailTextLabel()) {
    link->setText(Util::checkAndReturnString(Util::get(item, "hasMore")));
    // A link, in the accent colour as the description's "more" is, not the lines' ink.
    link->setTextColor(Styles_n::highlightColor());
  }
  if (usesWideLayoutMargin) Layout::alignCellToStandardMargin(cell.get());
  const auto s = static_cast<std::size_t>(indexPath.section());
  // Zero means not yet measured, so the height is worked out once per section and kept until
  // setLyricsRow clears it. The cell is fitted to the table's width before it is measured. With a
  // cell height of 120 and a row height of 60, the result is 120 + 30 = 150.
  if (s < rowHeights.size() && rowHeights[s] == 0) {
    fitToTableWidth(*cell, table);
    rowHeights[s] = cell->getCellHeight() + Layout::rowHeight() / 2;
  }
  return cell;
}

void SongVC2::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  const Value& section = sectionAt(indexPath.section());
  const Value item = MediaUtil_n::getItem(indexPath, mediaData);
  if (Layout::typeFor(section) != kSongTextSection || Util_n::intFrom(Util::get(item, "type")) != kLyricsRowType) {
    DetailVC::didSelectRow(table, indexPath);
    return;
  }
  table.deselectRow(indexPath, true);
  // Taps during a running fetch are ignored. Every way the fetch can end must clear this flag, or
  // the row would stay dead for the life of the page.
  if (isFetchingLyrics_) return;
  isFetchingLyrics_ = true;
  lyricsSectionIndex_ = indexPath.section();
  loadFullLyricsView(sectionForTracking(section, indexPath.section()));
}

// Replaces the lyrics row in the tapped section. Empty lyrics keep the song's own snippet, as in
// the fetching and failed states.
void SongVC2::setLyricsRow(const std::string& moreText, const std::string& lyrics) {
  Value row = lyricsRow(moreText);
  if (!lyrics.empty()) row["lyrics"] = lyrics;
  // Without a tapped section there is no row to replace, and a negative index must not reach the
  // cast to an unsigned type.
  if (lyricsSectionIndex_ < 0) return;
  const auto index = static_cast<std::size_t>(lyricsSectionIndex_);
  if (addFetchedData(Value::array({row}), index, Value()) && mainTable) {
    // Only new lines need a new measurement; a change of the text below them keeps the known
    // height. The reset must come before the reload, since cellForRow measures only when it finds
    // zero.
    if (!lyrics.empty() && index < rowHeights.size()) rowHeights[index] = 0;
    mainTable->reloadSections(platform::IndexSet{lyricsSectionIndex_}, platform::TableViewRowAnimation::None);
  }
}

void SongVC2::loadFullLyricsView(const Value& section) {
  const Value entity = {{"entity_id", "song_lyrics_expanded"}, {"entity_type", "button"}, {"entity_name", "lyrics_expanded"}};
  auto* top = dynamic_cast<TrackedScreen*>(Util_n::currentVC().get());
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(&entity, &section, &entity, top));
  setLyricsRow(kFetchingText);
  // The same id is sent as lyrics_id and used for the signature, so the two must be changed
  // together.
  const std::string id = SongUtil::getIdForSong(mediaDetails_);
  const Value params = {{"lyrics_id", id}, {"lyrics_sub", "false"}, {"lyrics_sig", LyricsSignature::signNow(id)}};
  const Value context = {{"bot_src", {{"context", kLyricsMethod}, {"context_id", id}, {"screen_name", "song_screen"}}}};
  std::weak_ptr<SongVC2> weak = std::static_pointer_cast<SongVC2>(shared());
  API::GET(
      kLyricsMethod, &params, true,
      [weak, context](const Value& reply) {
        auto self = weak.lock();
        if (!self) return;
        self->parseLyricsResults(reply);
        Util_n::trackPageView("iphone:success", context);
      },
      [weak, context](const OptionalError&) {
        auto self = weak.lock();
        if (!self) return;
        self->reloadLyricsCellIfFailed();
        Util_n::trackPageView("iphone:failure", context);
      });
}

// The first reply holds the address of the lyrics file, not the text. A reply with an error or
// without an address counts as a failure.
void SongVC2::parseLyricsResults(const Value& reply) {
  const std::string url = Util::checkAndReturnString(Util::get(reply, "lyrics_cdn_uri"));
  if (!Util::isNonEmptyDictionary(reply) || reply.contains("error") || url.empty()) {
    reloadLyricsCellIfFailed();
    return;
  }
  lyricsReply_ = reply;
  showFetchedLyrics(url);
}

void SongVC2::showFetchedLyrics(const std::string& url) {
  platform::HttpRequest request;
  request.url = url;
  std::weak_ptr<SongVC2> weak = std::static_pointer_cast<SongVC2>(shared());
  platform::HttpClient::shared().start(std::move(request), [weak](platform::HttpResponse response) {
    auto self = weak.lock();
    if (!self) return;
    // A failed transfer, a status other than success and an empty body all end the same way, with
    // the failed text in the row.
    if (!response.ok() || !response.isSuccessStatus() || response.body.empty()) {
      self->reloadLyricsCellIfFailed();
      return;
    }
    const std::string lines = songFirstLines(response.body, kSongLyricsLines);
    // A file that has only tags or blank lines downloads well but leaves nothing to show, so it
    // counts as a failure too.
    if (lines.empty()) {
      self->reloadLyricsCellIfFailed();
      return;
    }
    // The flag is cleared only now, so both requests count as one fetch.
    self->isFetchingLyrics_ = false;
    self->setLyricsRow(kMoreText, lines);
  });
}

// The common end of each failed step: it clears the flag, so another tap can try again, and puts
// the snippet back with the failed text.
void SongVC2::reloadLyricsCellIfFailed() {
  isFetchingLyrics_ = false;
  setLyricsRow(kFailedText);
}

void SongVC2::setTrackingIdPrefix() {
  auto parent = parentVC.lock();
  if (!parent) {
    if (auto nc = navigationController()) {
      // With three or more pages, the one below the top is taken as the parent: in home, album,
      // song that is index 3 - 2 = 1, the album.
      const auto& stack = nc->viewControllers();
      if (stack.size() >= 3) {
        parent = stack[stack.size() - 2];
      } else if (!stack.empty()) {
        parent = stack.back();
      }
    }
    parentVC = parent;
  }
  // Values given by the opener win over those of the parent page and make a shorter string:
  // parentIdStr "77" and songId "5" give "referral_id:77;s:5;source_view:song". The id is tried
  // before the type.
  if (!parentIdStr.empty()) {
    trackingIdStr_ = "referral_id:" + parentIdStr + ";s:" + songId + ";source_view:song";
    return;
  }
  if (!referralType.empty()) {
    trackingIdStr_ = "referral_type:" + referralType + ";s:" + songId + ";source_view:song";
    return;
  }
  // Song and playlist pages are tested before the general DetailVC case, which reads the page's
  // record instead of such fields. Without a parent each cast gives null, and the string below is
  // built with an empty id and type.
  if (auto* song = dynamic_cast<SongVC2*>(parent.get())) {
    parentIdStr = song->songId;
    referralType = "song_detail";
    referralName = song->songName;
  } else if (auto* playlist = dynamic_cast<PlaylistVC*>(parent.get())) {
    parentIdStr = playlist->listId;
    referralType = PlaylistUtil::getPlaylistTypeStringFromEnum(playlist->playlistType);
    referralName = playlist->playlistName;
  } else if (auto* page = dynamic_cast<DetailVC*>(parent.get())) {
    // Album, channel, artist and user profile pages: their own record names them.
    static const std::vector<std::pair<ScreenKind, const char*>> kKinds = {
        {ScreenKind::Album, "album"}, {ScreenKind::Channel, "channel"}, {ScreenKind::Artist, "Artist"}};
    std::string kind;
    for (const auto& [screen, word] : kKinds) {
      if (page->screenKind() == screen) kind = word;
    }
    // The user profile page is recognised by its class name, as the table above has no entry for
    // it.
    if (std::string(page->className()) == "UserProfileVC") kind = "userProfile";
    if (!kind.empty()) {
      parentIdStr = MediaUtil_n::idFor(page->mediaDetails());
      // The page's own entity id stands in when its record gives no id.
      if (parentIdStr.empty()) parentIdStr = page->pageEntityId();
      referralType = kind;
      referralName = MediaUtil_n::titleFor(page->mediaDetails());
    }
  }
  trackingIdStr_ = "referral_id:" + parentIdStr + ";referral_type:" + referralType + ";referral_name:" + referralName +
                   ";source_view:song;s:" + songId;
}

void SongVC2::dismissView() {
  // Without a navigation controller nothing is popped, but the back event is still sent.
  if (auto nc = navigationController()) nc->pop(true);
  Util::trackPageView(kBackEvent, trackingIdStr_);
}

}  // namespace melvo
