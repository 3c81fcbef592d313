/*
 * Takes a link to a page, to playback or to a service request. handleDeepLinkUrl resets the
 * per-link fields, parses the URL and picks one handler by its entity word. Handlers that need the
 * service go through sendTokenRequest and sendRequest, whose reply block keeps the manager alive
 * and passes the reply to the next step. Steps that show a screen go through openPageWith, which
 * gets an open player out of the way before a page is pushed on Home. Links that arrive before
 * start-up wait in the inbox and then run in order, each with its own manager.
 */
#include "shell/deep_link_manager.h"

#include <utility>

#include "analytics/tracking_dict.h"
#include "foundation_ui/current_vc.h"
#include "platform/runtime/log.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "platform/ui/navigation_controller.h"
#include "playback/radio_ports.h"
#include "service/api.h"
#include "service/api_url.h"
#include "service/app_data_ports.h"
#include "shell/base_view_controller.h"
#include "shell/page_factory.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"

namespace melvo {

namespace {

constexpr const char* kDeepLinkManagerLogDomain = "shell.deep_link_manager";

// The fourteen keys of a `TrackingSource`, in order.
const std::vector<std::string>& trackingSourceKeys() {
  static const std::vector<std::string> keys = {
      "sec_id",          "sec_pos",   "sec_title",   "sec_type",   "screen_name",
      "stream_entity_type", "stream_entity_name", "stream_entity_id", "entity_id", "entity_name",
      "entity_pos",      "entity_type", "screen_page_id", "extraInfo"};
  return keys;
}

MelvoSDKDelegate& linkApp() { return MelvoSDKDelegate::doorway(); }

}  // namespace

DeeplinkManager::DeeplinkManager() : trackingKeys(trackingSourceKeys()) {}

bool DeeplinkManager::handleDeepLinkUrl(std::string_view url, Handler handler) {
  // Cleared before parsing, so a refused link leaves no referrer or top source of an earlier one
  // for getDeepLinkTopSource to hand out.
  utmParams.clear();
  deeplinkType.clear();
  deeplinkTopSrcId.clear();
  deeplinkTopSrcType.clear();
  deeplinkTopSrc.clear();
  deeplinkTopSource = Value::object();
  deeplinkHandler = std::move(handler);

  link_ = readDeepLink(url);
  if (!link_.valid) {
    platform::logDebug(kDeepLinkManagerLogDomain, "a deep link that is no URL was refused");
    return false;
  }
  if (link_.absolute.find(kOpenMarker) != std::string::npos ||
      link_.absolute.find(kCloseMarker) != std::string::npos) {
    return true;  // enhanced links are taken and go no further
  }
  deeplinkType = link_.action;
  // deeplinkType is already set here, so a link that is too short answers false with that field
  // filled.
  if (link_.components.size() < 3) return false;

  const std::string word = entityWordOf(link_);
  // None opens nothing and the answer is still true: true means the link was accepted, not that a
  // page was shown.
  switch (entityFor(word)) {
    case DeeplinkEntity::Show: handleShowDeeplinkUrl(link_); break;
    case DeeplinkEntity::Channel: handleChannelDeeplinkUrl(link_); break;
    case DeeplinkEntity::Song: handleSongDeeplinkUrl(link_); break;
    case DeeplinkEntity::Video: handleVideoDeeplinkUrl(link_); break;
    case DeeplinkEntity::Playlist:
    case DeeplinkEntity::Mix: handlePlaylistDeeplinkUrl(link_); break;
    case DeeplinkEntity::Album: handleAlbumDeeplinkUrl(link_); break;
    case DeeplinkEntity::User: handleUserProfileDeeplinkUrl(link_); break;
    case DeeplinkEntity::Artist: handleArtistDeepLinks(link_); break;
    case DeeplinkEntity::Radio: handleRadioDeepLinks(link_); break;
    case DeeplinkEntity::Search: handleSearchDeeplinkString(componentAt(link_, 2)); break;
    case DeeplinkEntity::None: break;
  }
  return true;
}

Value DeeplinkManager::getDeepLinkTopSource() const {
  if (deeplinkTopSource.is_object() && !deeplinkTopSource.empty()) return Value{{"top_src", deeplinkTopSource}};
  return Value::object();
}

void DeeplinkManager::loadViewVia(const platform::ViewControllerPtr& via, const platform::ViewControllerPtr& vc) {
  if (!via || !vc) return;
  if (auto parent = via->parent()) {
    if (auto nc = parent->navigationController()) {
      nc->push(vc, true);
      return;
    }
  }
  if (auto nc = via->navigationController()) {
    nc->setNavigationBarHidden(false);
    nc->push(vc, true);
  }
}

// ---- the token request

void DeeplinkManager::sendTokenRequest(const DeepLinkParts& link,
                                       std::function<void(DeeplinkManager&, const Value&)> onReply, bool toast) {
  auto params = tokenRequestParams(link);
  // A link without parameters ends before the toast, so no wait toast goes up without a request to
  // follow it.
  if (!params) return;
  if (toast) showWaitToast();
  sendRequest(Util::constructApiRequest(kDecodeTokenMethod, *params), std::move(onReply));
}

void DeeplinkManager::sendRequest(const std::string& url, std::function<void(DeeplinkManager&, const Value&)> onReply) {
  // Needs a manager owned by a shared_ptr, as create() makes it; one built on the stack would
  // throw here.
  auto self = shared_from_this();
  API::GETURL(
      url, nullptr, true, false,
      [self, onReply = std::move(onReply)](const Value& reply) {
        // The wait is over: its toast goes before the reply opens a page or shows its own toast.
        if (self->waitToastShown_) {
          self->waitToastShown_ = false;
          radio_ports::dismissAlert();
        }
        onReply(*self, reply);
      },
      [](const OptionalError&) {
        platform::logDebug(kDeepLinkManagerLogDomain, "a deep-link request failed; nothing follows");
      });
}

void DeeplinkManager::sendTokenRequest(const DeepLinkParts& link, ReplyStep step) {
  sendTokenRequest(link, [step](DeeplinkManager& manager, const Value& reply) { (manager.*step)(reply); });
}

// ---- the open step

void DeeplinkManager::miniPlayerWasHidden() {
  // The cast gives null both when there is no mini player and when the registered view is no
  // MiniPlayerBar; neither is told anything.
  if (auto* bar = dynamic_cast<MiniPlayerBar*>(linkApp().getMiniPlayer().get())) bar->playerWasHidden();
}

bool DeeplinkManager::openPageWith(std::function<bool(bool afterDismissal)> push) {
  auto& delegate = linkApp();
  if (auto player = delegate.getPlayerVC(); delegate.playerOpen && player) {
    // The push runs only in the completion block, so its answer comes too late to return: true
    // goes back at once, even if no page is made later.
    player->dismiss(true, [push = std::move(push)] {
      miniPlayerWasHidden();
      linkApp().setCurrentTab(RootTabHome);
      push(true);
    });
    return true;
  }
  if (Util_n::currentVC() != delegate.getHomeViewController()) delegate.setCurrentTab(RootTabHome);
  return push(false);
}

bool DeeplinkManager::openPage(std::function<platform::ViewControllerPtr()> build) {
  return openPageWith([build = std::move(build)](bool) {
    // The page is built inside the open step, so with the player open it is not made until the
    // dismissal is over. A null page is ignored by loadViewVia and gives false.
    auto page = build();
    loadViewVia(linkApp().getRootVC(RootTabHome), page);
    return page != nullptr;
  });
}

// ---- helpers

void DeeplinkManager::showToast(const std::string& text, int type, double seconds) {
  if (seconds > 0) {
    radio_ports::timedToast(text, type, seconds);
  } else {
    app_ports::simpleAlert(text, type);
  }
}

void DeeplinkManager::showWaitToast() {
  showToast(kOneMomentToast, AppAlertConfirmation, kOneMomentSeconds);
  // Cleared by the reply in sendRequest, so a reply dismisses an alert only when this manager
  // raised a wait toast.
  waitToastShown_ = true;
}

void DeeplinkManager::showErrorToast() { showToast(kErrorToast, AppAlertError); }

Value DeeplinkManager::withTracking(const Value& record) const {
  const Value topSource = getDeepLinkTopSource();
  return Util_n::appendTrackingKeysToOject(&record, &topSource);
}

Value DeeplinkManager::prepared(const Value& songs) const {
  const Value topSource = getDeepLinkTopSource();
  return Util_n::prepareSongs(&songs, &topSource);
}

platform::ViewControllerPtr DeeplinkManager::mediaPage(int mediaType, const Value& data, bool follow) const {
  auto* pages = platform::findPort<PageFactoryPort>("shell");
  if (pages == nullptr) return nullptr;
  auto page = pages->makeMediaPage({mediaType, data, follow});
  // Only a page built on MelvoVC_n can carry the top source; another kind is returned without it.
  if (auto* screen = dynamic_cast<MelvoVC_n*>(page.get())) screen->topSrcData = getDeepLinkTopSource();
  return page;
}

// ---- held links

DeepLinkInbox& DeepLinkInbox::current() { return platform::World::current().service<DeepLinkInbox>(); }

void DeepLinkInbox::receive(std::string url) {
  if (!linkApp().started()) {
    held_.push_back(std::move(url));
    return;
  }
  DeeplinkManager::create()->handleDeepLinkUrl(url);
}

void DeepLinkInbox::startupFinished() {
  // The list is moved out before the loop, so a link held while these run cannot change the vector
  // being walked.
  auto held = std::move(held_);
  held_.clear();
  for (const auto& url : held) DeeplinkManager::create()->handleDeepLinkUrl(url);
}

}  // namespace melvo
