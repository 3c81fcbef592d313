/*
 * Drives the detail page of one episode, from loading its data to drawing its rows and answering
 * taps. A page with an id fetches the episode, and parseData stores it in mediaDetails_, from
 * which the header, footer and table sections are then built. Sections live in mediaData, which
 * the table callbacks read by index path, so it must be filled before the table reloads. The
 * follow state arrives with the reply and later changes through notifications. The tracking string
 * is derived from whichever page led here.
 */
#include "detail/episode_vc.h"

#include "analytics/event_entry.h"
#include "content/availability.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/section_rows.h"
#include "content/show_util.h"
#include "detail/detail_header.h"
#include "detail/remote_modules.h"
#include "detail/show_vc.h"
#include "detail/view_footer.h"
#include "dialogs/app_alert.h"
#include "dialogs/modal_util.h"
#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "feeds/media_cell.h"
#include "foundation/value_guards.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "service/api.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

// The first two values are compared with a section's layout type. The others describe single rows:
// an artist's media type, the load-more type that opens a show, and the type written into the
// description item.
constexpr long kEpisodeTextSection = 200;
constexpr long kEpisodeMoreSection = 111;
constexpr int kEpisodeArtistType = 30;
constexpr int kEpisodeShowType = 41;
constexpr int kEpisodeDescriptionType = 2200;
constexpr int kEpisodeToastError = 3;

Value episodeFallbackModule(const std::string& title, int position, const std::string& scrollType) {
  return Value{{"hideMeta", false}, {"noHeader", false},     {"simpleHeader", false}, {"source", "client"},
               {"highlight", ""},   {"subtitle", ""},        {"title", title},        {"position", position},
               {"scroll_type", scrollType}};
}

}  // namespace

std::shared_ptr<EpisodeVC> EpisodeVC::create() {
  auto page = std::make_shared<EpisodeVC>();
  page->setViewType(kEpisodeViewType);
  return page;
}

// The tracking string must be built before the page view is reported, since an empty one is sent
// as no value at all. Building it can also replace parentVC, which openedFromShowPage reads when
// modules are laid out.
void EpisodeVC::viewDidLoad() {
  setViewType(kEpisodeViewType);
  DetailVC::viewDidLoad();
  fetchData();
  setTrackingIdPrefix();
  Util::trackPageView(kPageViewEvent, trackingIdStr_.empty() ? std::nullopt : std::optional<std::string>(trackingIdStr_));
}

void EpisodeVC::fetchData() {
  if (episodeId.empty()) {
    showEmptyState();
    return;
  }
  showLoading();
  // The callback holds only a weak pointer, so a pending request doesn't keep the page alive, and
  // a reply that comes after the page is gone is dropped.
  std::weak_ptr<EpisodeVC> weak = std::static_pointer_cast<EpisodeVC>(shared());
  fetchEntity(kDetailsMethod, Value{{"episode_id", episodeId}}, [weak](const Value& reply) {
    if (auto self = weak.lock()) self->parseData(reply);
  });
}

void EpisodeVC::parseData(const Value& reply) {
  const Value* episodes = Util::get(reply, "episodes");
  if (!Util::isNonEmptyDictionary(reply) || !Util::isNonEmptyArray(episodes) ||
      !Util::isNonEmptyDictionary((*episodes)[0])) {
    hideLoading();
    showEmptyState();
    return;
  }
  Value episode = (*episodes)[0];
  const Value* modules = Util::get(reply, "modules");
  // Modules come beside the episode in the reply, so they are moved inside it, where initModules
  // looks for them. A reply without modules gets an empty object, which makes initModules use the
  // fallback set.
  episode["modules"] = modules != nullptr ? *modules : Value::object();
  mediaDetails_ = episode;
  // A name set before loading is kept; the reply only fills an empty one.
  if (episodeName.empty()) episodeName = EpisodeUtil::getNameForEpisode(mediaDetails_);
  isFollowed = MediaUtil_n::inLibrary(mediaDetails_);
  initHeaderActions();
  initModules();
  hideLoading();
  initData();
}

// Primary artists come first, then the others, with no check for duplicates: one primary and two
// others give three entries. A result that isn't an array counts as empty.
Value EpisodeVC::starringArtists() const {
  Value artists = MediaUtil_n::getPrimaryArtists(mediaDetails_);
  if (!artists.is_array()) artists = Value::array();
  const Value others = MediaUtil_n::getAllArtists(mediaDetails_, true);
  if (others.is_array()) {
    for (const auto& artist : others) artists.push_back(artist);
  }
  return artists;
}

// Each entry is added under the same condition that getClientModule uses to fill it, so a fallback
// section has content. Positions are fixed: without a description, Starring is alone but keeps
// position 2.
Value EpisodeVC::getFallbackEpisodeModules() const {
  Value modules = Value::object();
  if (!MediaUtil_n::getDescription(mediaDetails_).empty()) {
    modules["episode_details"] = episodeFallbackModule("About", 1, "Cells_Text");
  }
  if (Util::isNonEmptyArray(starringArtists())) {
    modules["episode_starring"] = episodeFallbackModule("Starring", 2, "Cells_Standard");
  }
  return modules;
}

// An expired or unset parent locks to null, and the cast then yields false.
bool EpisodeVC::openedFromShowPage() const { return dynamic_cast<ShowVC*>(parentVC.lock().get()) != nullptr; }

void EpisodeVC::initModules() {
  // Sections from an earlier build are dropped before the new ones are added. The fallback modules
  // must be in mediaDetails_ before the base class runs, and the row leading to the show is left
  // out when the user came from that show's page.
  mediaData = Value::array();
  if (!Util::isNonEmptyDictionary(DataUtil::getModules(mediaDetails_))) mediaDetails_["modules"] = getFallbackEpisodeModules();
  if (remoteModules) remoteModules->manualSectionOffset = 0;
  if (!openedFromShowPage()) addMoreFromRowAtPosition(0);
  DetailVC::initModules();
}

void EpisodeVC::initData() {
  Layout::cacheHeights(mediaData, this);
  if (header) header->setData(mediaDetails_, nullptr);
  if (footer) footer->setData(mediaDetails_);
  if (mainTable) mainTable->reloadData();
}

void EpisodeVC::initHeaderActions() {
  if (header) header->setLikeButton(isFollowed);
}

// Returns an empty object for an unknown or empty key and for a section without content, so
// callers get an object in every case.
Value EpisodeVC::getClientModule(const std::string& key, const Value& module) {
  if (key.empty()) return Value::object();
  Value section;
  if (key == "episode_details") {
    const std::string description = MediaUtil_n::getDescription(mediaDetails_);
    if (!description.empty()) {
      section = ModuleAdapter::getSingleModuleDataFromClientData(
          module, Value::array({Value{{"description", description}, {"type", kEpisodeDescriptionType}}}));
    }
  } else if (key == "episode_starring") {
    const Value artists = starringArtists();
    if (Util::isNonEmptyArray(artists)) section = ModuleAdapter::getSingleModuleDataFromClientData(module, artists);
  }
  return Util::isNonEmptyDictionary(section) ? section : Value::object();
}

void EpisodeVC::followUpdate(const platform::Notification& notification) {
  DetailVC::followUpdate(notification);
  const Value& info = notification.userInfo;
  const std::string status = Util::checkAndReturnString(Util::get(info, "status"));
  const std::string type = Util::checkAndReturnString(Util::get(info, "type"));
  if (!Util::isNonEmptyDictionary(info) || status.empty() || type.empty()) return;
  if (status == "success") {
    const std::string typeId = Util::checkAndReturnString(Util::get(info, "typeID"));
    // Success for another show is ignored, while a notification without an id is taken as meant
    // for this page. Any type other than "follow" clears the flag.
    if (!typeId.empty() && typeId != EpisodeUtil::getShowIdForEpisode(mediaDetails_)) return;
    isFollowed = type == "follow";
    if (header) header->setLikeButton(isFollowed);
    return;
  }
  const std::string reason = Util::checkAndReturnString(Util::get(info, "reason"));
  if (reason.empty()) {
    ModalUtil::showGenericError();
    return;
  }
  // The service says the state already holds: the page follows it without a message.
  if (reason.find("already follows") != std::string::npos || reason.find("does not follow") != std::string::npos) {
    isFollowed = reason.find("already follows") != std::string::npos;
    if (header) header->setLikeButton(isFollowed);
    return;
  }
  AppAlert::getSingleton().simpleAlert(reason, kEpisodeToastError);
}

platform::TableViewCellPtr EpisodeVC::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  const Value item = MediaUtil_n::getItem(indexPath, mediaData);
  // Description rows are built here and skip the base class. Artist rows use the base cell, which
  // is then made inert.
  if (Layout::typeFor(sectionAt(indexPath.section())) == kEpisodeTextSection) {
    return descriptionRowCell(*this, table, indexPath, MediaUtil_n::getDescription(item));
  }
  auto cell = DetailVC::cellForRow(table, indexPath);
  if (MediaUtil_n::mediaType(item) == kEpisodeArtistType) inertArtistRow(cell);
  return cell;
}

void EpisodeVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  const Value item = MediaUtil_n::getItem(indexPath, mediaData);
  // Information rows get the first chance at a tap, and a true result ends the handling.
  if (infoRowTap(*this, table, indexPath)) return;
  const Value section = MediaUtil_n::getSectionData(indexPath.section(), mediaData);
  if (Layout::typeFor(section) != kEpisodeMoreSection) {
    DetailVC::didSelectRow(table, indexPath);
    return;
  }
  table.deselectRow(indexPath, true);
  if (MediaUtil_n::getLoadMoreType(item) == kEpisodeShowType) {
    // The show is opened from the episode's own details, not from the tapped row's item.
    MediaUtil_n::loadViewType(kEpisodeShowType, mediaDetails_, &section,
                              std::static_pointer_cast<platform::ViewController>(shared()), nullptr);
  }
}

void EpisodeVC::setTrackingIdPrefix() {
  // An explicit parent id wins over a referral type, and both win over the parent page. With
  // parent id "p1" and episode "e7" the result is "source_view:episode;referral_id:p1;s:e7".
  if (!parentIdStr.empty()) {
    trackingIdStr_ = "source_view:episode;referral_id:" + parentIdStr + ";s:" + episodeId;
    return;
  }
  if (!referralType.empty()) {
    trackingIdStr_ = "source_view:episode;referral_type:" + referralType + ";s:" + episodeId;
    return;
  }
  auto parent = parentVC.lock();
  if (!dynamic_cast<MelvoVC_n*>(parent.get())) {
    parent = nullptr;
    if (auto nc = navigationController()) {
      const auto& stack = nc->viewControllers();
      // The page beneath this one serves as parent, but only while this page is on top: in a stack
      // of three, that is index 1. Otherwise parentVC is cleared, and with no recognised parent
      // the tracking string stays as it was.
      if (stack.size() >= 2 && stack.back().get() == this) parent = stack[stack.size() - 2];
    }
    parentVC = parent;
  }
  if (auto* show = dynamic_cast<ShowVC*>(parent.get())) {
    trackingIdStr_ = "source_view:episode;referral_id:" + show->showId + ";referral_type:show;referral_name:" +
                     show->showName + ";s:" + episodeId;
  } else if (auto* episode = dynamic_cast<EpisodeVC*>(parent.get())) {
    trackingIdStr_ = "referral_id:" + episode->episodeId + ";referral_type:episode_detail;referral_name:" +
                     episode->episodeName + ";s:" + episodeId;
  } else if (auto* page = dynamic_cast<DetailVC*>(parent.get()); page && page->screenKind() == ScreenKind::Channel) {
    trackingIdStr_ = "source_view:episode;referral_id:" + page->pageEntityId() + ";referral_type:channel;referral_name:" +
                     MediaUtil_n::titleFor(page->mediaDetails()) + ";s:" + episodeId;
  }
}

Value EpisodeVC::getEpisode() const {
  return Util::isNonEmptyDictionary(mediaDetails_) ? mediaDetails_ : Value();
}

}  // namespace melvo
