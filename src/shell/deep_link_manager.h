#pragma once
// `DeeplinkManager`: one object per deep link. The dispatcher reads the link (deep_link_grammar.h)
// and calls the handler of its entity; most handlers resolve the token at the service with
// "content.decodeTokenAndFetchResults" and then open, play, queue or follow the entity
// (deep_link_handlers.cpp); radio and search links need no request. Link tiles of the module
// feeds come in through handleProDeeplinkModule (link_tile.cpp): in-app links go on to the
// dispatcher, web links to the system opener.
//
// A manager lives as long as the request it sent: the reply block holds it. There is no
// cancellation; a reply is acted on whenever it arrives.
//
// `DeepLinkInbox` takes the host's links: before the application object has started they are
// held, and each runs once when start-up has finished.
//
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"
#include "platform/ui/view_controller.h"
#include "shell/deep_link_grammar.h"

namespace melvo {

namespace platform {
class World;
}

class DeeplinkManager : public std::enable_shared_from_this<DeeplinkManager> {
 public:
  // Toasts.
  static constexpr const char* kOneMomentToast = "One Moment...";
  static constexpr double kOneMomentSeconds = 5.0;
  static constexpr const char* kErrorToast = "Oops! Something went wrong. Please check the link again.";
  static constexpr const char* kNoArtistToast = "Sorry, we can't find that artist!";
  static constexpr const char* kPlayNextToast = "Added to Play Next!";
  static constexpr const char* kAddToQueueToast = "Added to Queue!";
  static constexpr double kQueueToastSeconds = 2.0;
  static constexpr const char* kVekLoginToast = "Please log in via Vek 4G to access this page";
  // Texts whose presence in a link swallows it.
  static constexpr const char* kOpenMarker = "/open/";
  static constexpr const char* kCloseMarker = "/close/";
  // The referral type of a channel page opened from a link without referrer.
  static constexpr const char* kDeeplinkReferral = "deeplink";
  // The history record of an album played from a link.
  static constexpr const char* kAlbumSourceView = "ad:spotlight";
  // The in-app schemes of link tiles (prefix test, case as written).
  static constexpr const char* kInAppSchemes[] = {"melvo://", "vekmelvo://", "vekmelvosdk://"};

  using Handler = std::function<void()>;

  DeeplinkManager();
  static std::shared_ptr<DeeplinkManager> create() { return std::make_shared<DeeplinkManager>(); }

  // Dispatches one link; false when it has fewer than three path components (or is no URL).
  bool handleDeepLinkUrl(std::string_view url, Handler handler = nullptr);
  // The link-tile entry: an item whose "deeplink" is an in-app link is dispatched; an http or
  // https link the system can open goes to the system opener; anything else does nothing.
  void handleProDeeplinkModule(const Value* item);

  // {"top_src": deeplinkTopSource} when that is a non-empty dictionary, else {}.
  Value getDeepLinkTopSource() const;
  // Pushes `vc` animated on the navigation controller of `via`'s parent, else on `via`'s own
  // (whose bar is shown first); else nothing.
  static void loadViewVia(const platform::ViewControllerPtr& via, const platform::ViewControllerPtr& vc);

  // ---- the handlers the dispatcher calls
  void handleShowDeeplinkUrl(const DeepLinkParts& link);
  void handleChannelDeeplinkUrl(const DeepLinkParts& link);
  void handleSongDeeplinkUrl(const DeepLinkParts& link);
  void handleVideoDeeplinkUrl(const DeepLinkParts& link);
  void handlePlaylistDeeplinkUrl(const DeepLinkParts& link);
  void handleAlbumDeeplinkUrl(const DeepLinkParts& link);
  void handleUserProfileDeeplinkUrl(const DeepLinkParts&) {}
  void handleArtistDeepLinks(const DeepLinkParts& link);
  void handleRadioDeepLinks(const DeepLinkParts& link);
  void handleSearchDeeplinkString(const std::string& query);
  void showSearchForQuery(const std::string&) {}

  // ---- reply handlers (the reply of the token request)
  void songTokenParseSuccess(const Value& reply);
  void videoTokenParseSuccess(const Value& reply);
  void playlistTokenParseSuccess(const Value& reply);
  void albumTokenParseSuccess(const Value& reply);
  void channelTokenParseSuccess(const Value& reply);
  void artistTokenParseSuccess(const Value& reply);
  void showTokenParseSuccess(const Value& reply, bool isEpisode);
  void showWithoutTokenParseSuccess(const Value& reply);

  // ---- handlers no code of the system calls (deep_link_idle_handlers.cpp)
  // Asks the service to match a link of its web pages ("matching.match"); always true.
  bool convertPermaUrlToDeepLink(const std::string& permaUrl);
  // Dispatches the in-app link of the match, its HTML tags removed.
  void getDeepLinkSuccess(const Value& reply);
  void getDeepLinkFailed() {}
  // Resolves a show or channel link of the web pages with the token request.
  bool handlePermaUrl(std::string_view url);
  // Keeps the referrer text in utmParams and the user defaults; the link without it.
  std::string extractUTMInfo(std::string_view url);
  // Fills deeplinkTopSource from the referrer; the link without its tracking keys.
  std::string extractTopSrcInfo(std::string_view url);
  // Records "iphone:link_trigger;" with the referrer's tracking keys.
  void parseTriggerEvent(std::string_view url);
  // Copies the ad's fields into the tracking dictionary's bot_src and records "iphone:click;".
  void sendAdInformation(const Value& ad, Value& tracking);
  // The query's keys and values; an empty dictionary when a pair has no "=".
  static Value queryURL(std::string_view url);
  // Asks the service for an updated link ("user.getUpdatedlink") and ignores it.
  void parseLogBrowserDeeplink(const std::string& text);
  // Browser ("openBrowser/") and advertising ("resolve/in-app/") links are read and discarded:
  // nothing opens them.
  void parseBrowserDeeplink(const std::string&) {}
  void parseAdsDeeplink(std::string_view) {}
  // "create" + "playlist" opens the new-playlist dialog.
  void parseCreateDeeplink(std::string_view url);
  // Reports the link to the service and shows the message it answers.
  void handleUnsupportedDeeplink(std::string_view url);
  void handleSponsoredDealLinks(std::string_view) {}

  // The service's web domain that perma URLs are on.
  static constexpr const char* kServiceWebDomain = "melvo.com";
  static constexpr const char* kMatchMethod = "matching.match";
  static constexpr const char* kUpdatedLinkMethod = "user.getUpdatedlink";
  static constexpr const char* kUnsupportedMethod = "content.handleUnsupportedDeeplink";
  static constexpr const char* kReferrerMarker = "referrer=";
  static constexpr const char* kReferrerDefault = "referrer";
  static constexpr const char* kLinkTriggerEvent = "iphone:link_trigger;";
  static constexpr const char* kClickEvent = "iphone:click;";

  // ---- fields
  std::string deeplinkType;
  std::string utmParams;
  std::string deeplinkTopSrc;
  std::string deeplinkTopSrcId;
  std::string deeplinkTopSrcType;
  std::vector<std::string> trackingKeys;
  Value deeplinkTopSource = Value::object();
  Handler deeplinkHandler;
  Handler dismissPlayerHandler;

 private:
  using ReplyStep = void (DeeplinkManager::*)(const Value&);
  // Sends the token request of the link ("One Moment..." first unless `toast` is false).
  void sendTokenRequest(const DeepLinkParts& link, std::function<void(DeeplinkManager&, const Value&)> onReply,
                        bool toast = true);
  void sendTokenRequest(const DeepLinkParts& link, ReplyStep step);
  // Sends a GET of the URL with the service cookies; the reply goes to `onReply` (the manager
  // lives until then); a failure is only logged.
  void sendRequest(const std::string& url, std::function<void(DeeplinkManager&, const Value&)> onReply);

  // The open step: with the full player open, the player is dismissed and, once it has gone,
  // the mini player is told, Home is recorded as the current tab and `push(true)` runs; else
  // Home is recorded unless the Home screen is in front and `push(false)` runs at once. Answers
  // what `push` answered, and true while a dismissal is under way.
  bool openPageWith(std::function<bool(bool afterDismissal)> push);
  // The open step with the page `build` makes, pushed from the Home root screen; false when the
  // player was closed and no page was made.
  bool openPage(std::function<platform::ViewControllerPtr()> build);
  static void miniPlayerWasHidden();
  static void showToast(const std::string& text, int type, double seconds = 0);
  static void showErrorToast();
  // "One Moment..." while the link is resolved; the reply of the next request ends it.
  void showWaitToast();
  Value withTracking(const Value& record) const;
  Value prepared(const Value& songs) const;
  platform::ViewControllerPtr mediaPage(int mediaType, const Value& data, bool follow) const;

  // The play roads.
  void playList(const Value& songs, const Value& historyRecord, int historyType);
  void contextualPlay(const Value& item, std::int64_t position, const platform::ViewControllerPtr& parent);
  void queueItem(const Value& item, int mediaType, bool playNext, bool withToast);
  void playItem(const Value& item, int mediaType, const platform::ViewControllerPtr& parent);
  void startRadio(int radioMode, const Value& seed);

  DeepLinkParts link_;
  // The wait toast is up for the request under way.
  bool waitToastShown_ = false;
};

// The host's links, held until start-up has finished. A World service.
class DeepLinkInbox {
 public:
  DeepLinkInbox() = default;
  explicit DeepLinkInbox(platform::World&) {}
  static DeepLinkInbox& current();

  // Dispatches the link with a new manager, or holds it while the application object has not
  // started.
  void receive(std::string url);
  // Runs every held link once, in arrival order.
  void startupFinished();
  std::size_t heldCount() const { return held_.size(); }

 private:
  std::vector<std::string> held_;
};

}  // namespace melvo
