// The user profile page: loading, the fallback layout, the client sections, follow updates and
// the taps on its "more" rows.
#include "detail/user_profile_vc.h"

#include <algorithm>

#include "analytics/tracking_dict.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/section_rows.h"
#include "detail/detail_header.h"
#include "detail/view_footer.h"
#include "dialogs/app_alert.h"
#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "foundation/value_guards.h"
#include "library/playlist_actions.h"
#include "platform/ui/table_view.h"
#include "service/api.h"
#include "service/app_data_ports.h"
#include "service/user_data.h"

namespace melvo {

namespace {

// Taps in sections of this type are handled by UserProfileVC::didSelectRow itself; taps in a
// section of another type go to DetailVC.
constexpr long kProfileMoreRowType = 111;
constexpr int kProfilePlaylistType = 20;
constexpr std::size_t kProfileShownPlaylists = 4;
// One above kProfileShownPlaylists, so the extra row comes only when playlists are left over: a
// count of 4 gives no row, a count of 5 does.
constexpr std::int64_t kProfileMorePlaylistsAt = 5;

Value profileModule(const std::string& title, const std::string& scrollType, int position, bool noHeader) {
  return Value{{"title", title},       {"scroll_type", scrollType}, {"position", position},
               {"noHeader", noHeader}, {"hideMeta", false},         {"simpleHeader", false},
               {"source", "client"},   {"highlight", ""},           {"subtitle", ""}};
}

// Gives back a copy of the array under the key, or an empty array when the member is missing or of
// another kind, so callers can take its size and loop over it without a check.
Value arrayOf(const Value& record, const char* key) {
  const Value* found = Util::get(record, key);
  return found != nullptr && found->is_array() ? *found : Value::array();
}

// Reads a count nested one level down. It is raised to 0 before the cast, because a negative
// number such as -1 would turn into a huge unsigned one.
std::uint64_t countOf(const Value& record, const char* block, const char* key) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(Util_n::intFrom(Util::get(Util::get(record, block), key)), 0));
}

}  // namespace

UserProfileVC::UserProfileVC() { setViewType(kUserProfileViewType); }

std::shared_ptr<UserProfileVC> UserProfileVC::create() { return std::make_shared<UserProfileVC>(); }

// The view type, id and name are in place before DetailVC::viewDidLoad runs. The title is emptied
// after it, so a title set by the base does not stay, and the fetch comes last.
void UserProfileVC::viewDidLoad() {
  setViewType(kUserProfileViewType);
  viewID = userID;
  viewName = userName;
  DetailVC::viewDidLoad();
  setTitle("");
  fetchData();
}

void UserProfileVC::fetchData() {
  showLoading();
  // Both callbacks capture nothing and get the page as an argument; the casts hold because this
  // fetch is begun by a UserProfileVC. The second callback starts the whole load again.
  const PageFetch fetch = beginPageFetch(
      [](DetailVC& page, const Value& reply) { static_cast<UserProfileVC&>(page).parseProfileData(reply); },
      [](DetailVC& page) { static_cast<UserProfileVC&>(page).fetchData(); });
  const Value form = {{"uid", userID}};
  API::POSTURL(
      API::constructApiRequest(kDetailsMethod, Value::object()), &form, true,
      [fetch](const Value& reply) { fetch.reply(reply); }, [fetch](const OptionalError& error) { fetch.failure(error); });
}

void UserProfileVC::parseProfileData(const Value& reply) {
  // The failure envelope too: a page of nobody is no profile.
  if (isFailedReply(reply)) {
    showEmptyState();
    return;
  }
  // Replaces the whole record, so a fallback layout stored by an earlier load is dropped and
  // chosen anew in initModules().
  mediaDetails_ = reply;
  mediaDetails_["type"] = "user";
  if (!userID.empty()) mediaDetails_["userId"] = userID;
  // A profile without a user name is nobody's own (nobody signed in has an empty name too).
  const std::string username = Util::checkAndReturnString(Util::get(reply, "username"));
  isSelf_ = !username.empty() && username == UserData::singleton().getLoggedInUserName();
  // The user's own profile is never marked as followed, whatever the reply says.
  isFollowed = !isSelf_ && DataUtil::flag(Util::get(reply, "is_followed"));
  if (shouldFollow && !isFollowed) MediaUtil_n::toggleLike(mediaDetails_, isFollowed);
  // The request to follow is used up by the first good reply, so a later fetch does not toggle
  // again. A failed reply returns earlier and leaves it pending.
  shouldFollow = false;
  topPlaylists_ = arrayOf(reply, "playlists");
  recentSongs_ = arrayOf(reply, "recent_songs");
  const Value* count = Util::get(reply, "playlist_count");
  playlistCount_ = count != nullptr ? *count : Value();
  followerCount_ = countOf(reply, "followed_by", "usersCount");
  // Followed users and followed artists make one number: 3 users and 4 artists show as 7.
  followingCount_ = countOf(reply, "following", "usersCount") + countOf(reply, "following", "artistsCount");
  // These calls come after the fields are filled: the header reads isSelf_ and isFollowed, and the
  // fallback layout and client sections read the lists and counts.
  initHeaderActions();
  initModules();
  initData();
}

// Adds an entry only for content the reply brought, so a profile with neither songs nor playlists
// gets an empty object. It reads fields set by parseProfileData(), which therefore has to run
// first.
Value UserProfileVC::getFallbackProfileModules() const {
  Value modules = Value::object();
  const bool songs = !recentSongs_.empty();
  const bool playlists = !topPlaylists_.empty();
  const bool more = playlists && Util_n::intFrom(playlistCount_) >= kProfileMorePlaylistsAt;
  if (songs) modules["songs"] = profileModule("Recently Played", "Cells_Standard", 1, false);
  if (playlists) modules["playlists"] = profileModule("Playlists", "SS_Basic", 2, false);
  if (more) modules["playlists_more"] = profileModule("", "Cells_More", 3, true);
  if (songs) {
    // People follows whatever precedes it: with songs and 5 playlists the positions are 1, 2, 3
    // and 4, while with 4 playlists the "more" entry is absent and People takes 3. The subtype set
    // below is what didSelectRow() checks to tell these rows from "More Playlists".
    modules["people"] = profileModule("People", "Cells_More", more ? 4 : 3, false);
    modules["people"]["subtype"] = "peopleCells";
  }
  return modules;
}

// Starts from an empty section list, so a reload does not add to the old one. The fallback goes
// into mediaDetails_ before the base method runs, and a layout sent by the service is left as it
// is.
void UserProfileVC::initModules() {
  mediaData = Value::array();
  if (!Util::isNonEmptyDictionary(DataUtil::getModules(mediaDetails_))) {
    mediaDetails_["modules"] = getFallbackProfileModules();
  }
  DetailVC::initModules();
}

void UserProfileVC::initData() {
  showPageData();
  hideLoading();
}

void UserProfileVC::initHeaderActions() {
  if (!isSelf_ && header) header->setLikeButton(isFollowed);
}

// Picks the rows for a section by its key and has ModuleAdapter turn them into section data. An
// unknown key, or a result that is not a filled dictionary, gives an empty object.
Value UserProfileVC::getClientModule(const std::string& key, const Value& module) {
  Value items;
  if (key == "about" || key == "songs") {
    items = recentSongs_;
  } else if (key == "playlists") {
    items = Value::array();
    // With fewer than four playlists the smaller size ends the loop, so the index stays inside the
    // array.
    for (std::size_t i = 0; i < std::min(kProfileShownPlaylists, topPlaylists_.size()); ++i) {
      items.push_back(topPlaylists_[i]);
    }
  } else if (key == "playlists_more") {
    items = Value::array({{{"title", "More Playlists"}, {"type", "playlist"}, {"source", "user"}}});
  } else if (key == "people") {
    items = Value::array({{{"title", "Followers"}, {"meta", std::to_string(followerCount_)}},
                          {{"title", "Following"}, {"meta", std::to_string(followingCount_)}}});
  } else {
    return Value::object();
  }
  Value section = ModuleAdapter::getSingleModuleDataFromClientData(module, items);
  return Util::isNonEmptyDictionary(section) ? section : Value::object();
}

// Applies a follow result to the page's own state after the base has handled it. A notification
// without status or type changes nothing here, and a failed one at most shows its reason.
void UserProfileVC::followUpdate(const platform::Notification& notification) {
  DetailVC::followUpdate(notification);
  const Value& info = notification.userInfo;
  const std::string status = Util::checkAndReturnString(Util::get(info, "status"));
  const std::string type = Util::checkAndReturnString(Util::get(info, "type"));
  if (status.empty() || type.empty()) return;
  if (status != "success") {
    const std::string reason = Util::checkAndReturnString(Util::get(info, "reason"));
    if (!reason.empty()) AppAlert::getSingleton().simpleAlert(reason, AppAlertError);
    return;
  }
  const bool follow = type == "follow";
  const std::string person = Util::checkAndReturnString(Util::get(info, "personType"));
  const std::string id = Util::checkAndReturnString(Util::get(info, "typeID"));
  if (person == "playlist") {
    const std::int64_t change = follow ? 1 : -1;
    for (auto& playlist : topPlaylists_) {
      // The loop goes on after a match, so a playlist listed twice is updated in both places. Its
      // count is stored as text and stops at 0.
      if (PlaylistUtil::getIdForPlaylist(playlist) != id) continue;
      const std::int64_t count = std::max<std::int64_t>(PlaylistUtil::getFollowerCountForPlaylist(playlist) + change, 0);
      playlist["follower_count"] = std::to_string(count);
      playlist["is_followed"] = follow ? 1 : 0;
    }
  } else if (person == "user") {
    // An empty id is taken to mean this page's user; only a different, filled id is ignored.
    if (!id.empty() && id != userID) return;  // about somebody else
    isFollowed = follow;
    if (follow) {
      ++followerCount_;
    } else if (followerCount_ > 0) {
      --followerCount_;
    }
  }
  if (header) header->setLikeButton(isFollowed);
}

void UserProfileVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  const Value& sectionData = sectionAt(indexPath.section());
  if (Layout::typeFor(sectionData) != kProfileMoreRowType) {
    DetailVC::didSelectRow(table, indexPath);
    return;
  }
  table.deselectRow(indexPath, true);
  // The item is a local copy, so the position added for tracking does not end up in mediaData.
  Value item = MediaUtil_n::getItem(indexPath, mediaData);
  if (!item.is_object()) item = Value::object();
  item["entity_pos"] = indexPath.row();
  const Value section = sectionForTracking(sectionData, indexPath.section());
  // People rows are told apart by their lower-cased title and return here, before the click is
  // tracked.
  if (Util::checkAndReturnString(Util::get(sectionData, "subtype")) == "peopleCells") {
    std::string title = Util::checkAndReturnString(Util::get(item, "title"));
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of non-ASCII text can be where char is signed.
    std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return std::tolower(c); });
    if (title == "followers") loadFollowers();
    if (title == "following") loadFollowing();
    return;
  }
  if (MediaUtil_n::getLoadMoreType(item) == kProfilePlaylistType) morePlaylists();
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, &section, &item, this));
}

}  // namespace melvo
