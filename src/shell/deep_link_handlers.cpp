// The entity handlers of DeeplinkManager: the request each sends, what it reads of the reply,
// and for each action which page it opens, what it plays or queues and which toast it shows.
#include <algorithm>
#include <string>
#include <utility>

#include "content/album_artist_util.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "content/song_util.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "platform/runtime/port_lookup.h"
#include "platform/ui/navigation_controller.h"
#include "playback/history_object.h"
#include "playback/radio_ports.h"
#include "service/app_data_ports.h"
#include "service/vek_user_manager.h"
#include "shell/base_view_controller.h"
#include "shell/deep_link_manager.h"
#include "shell/page_factory.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"

namespace melvo {

namespace {

// The link of a user's station carries an id and no name, so the station gets a blank one.
constexpr const char* kUserStationName = " ";

MelvoSDKDelegate& app() { return MelvoSDKDelegate::doorway(); }

bool nonEmpty(const Value& v) { return Util::isNonEmptyDictionary(v); }

bool has(const Value& dict, const char* key) { return Util::get(dict, key) != nullptr; }

// The first element of the list under `key` when it is a non-empty dictionary, else {}.
Value firstOf(const Value& reply, const char* key) {
  const Value* list = Util::get(reply, key);
  if (!Util::isNonEmptyArray(list)) return Value::object();
  const Value* first = Util::at(list, 0);
  return Util::isNonEmptyDictionary(first) ? *first : Value::object();
}

std::string textOf(const Value& dict, const char* key) { return foundation_detail::idText(Util::get(dict, key)); }

// A missing key and a null both give the fallback; any other value passes unchanged, whatever its
// type.
Value valueOr(const Value& dict, const char* key, const Value& fallback) {
  const Value* v = Util::get(dict, key);
  return v != nullptr && !v->is_null() ? *v : fallback;
}

// The history record of an album played from a link, from its first song.
Value albumHistoryRecord(const Value& songs) {
  const Value* first = Util::at(songs, 0);
  const Value s1 = first != nullptr ? *first : Value::object();
  // The album's id, title and image come from its first song, not from the album reply. song_count
  // is text: 12 songs give "12".
  return Value{{"id", SongUtil::getAlbumIdForSong(s1)},
               {"title", SongUtil::getAlbumForSong(s1)},
               {"image", SongUtil::getImageStringForSong(s1)},
               {"more_info",
                {{"artistMap", SongUtil::getArtistMapForSong(s1)}, {"song_count", std::to_string(songs.size())}}},
               {"type", "album"},
               {"source_view", DeeplinkManager::kAlbumSourceView}};
}

// Looked up anew at each call and possibly null, so the callers test the result before they build
// a page.
PageFactoryPort* pages() { return platform::findPort<PageFactoryPort>("shell"); }

// The cast of a null page or of a page of another class gives null, so both are left as they are
// and callers need no check of their own.
void applyDeepLinkTopSource(const platform::ViewControllerPtr& page, const Value& topSource) {
  if (auto* screen = dynamic_cast<MelvoVC_n*>(page.get())) screen->topSrcDataDeepLink = topSource;
}

}  // namespace

// ---- song

void DeeplinkManager::handleSongDeeplinkUrl(const DeepLinkParts& link) {
  sendTokenRequest(link, &DeeplinkManager::songTokenParseSuccess);
}

// The action chosen by the link decides: play, queue, the Vek prompt, and for everything else the
// song's page. "follow" and unknown words therefore open the page too.
void DeeplinkManager::songTokenParseSuccess(const Value& reply) {
  // An own copy, so r keeps its content whatever the calls below do to the caller's value.
  const Value r = reply;
  if (!nonEmpty(r)) {
    showErrorToast();
    return;
  }
  // A reply without a song (the service's failure envelope) plays, queues and opens nothing.
  const Value first = firstOf(r, "songs");
  if (first.empty()) {
    showErrorToast();
    return;
  }
  const Value song = withTracking(first);
  // A reference to the member and not a copy: it is read again after the page is opened, so
  // nothing called in between may set deeplinkType for another link.
  const std::string& action = deeplinkType;
  if (isPlayAction(action)) {
    contextualPlay(song, 0, nullptr);
  } else if (action == DeeplinkAction::kPlayNext || action == DeeplinkAction::kAddToQueue) {
    queueItem(song, DeepLinkMediaType::Song, action == DeeplinkAction::kPlayNext, true);
  } else if (action == DeeplinkAction::kVekTune) {
    // The prompt needs a Vek user; without one the toast takes its place and the song is not used.
    if (VekUserManager::sharedManager().isVekUserAvailable()) {
      radio_ports::showVekTunesPrompt(song, nullptr);
    } else {
      showToast(kVekLoginToast, AppAlertError);
    }
  } else {
    Value details = r;
    // Erasing by key throws on anything but an object, which the nonEmpty check above has ruled
    // out; a reply without "modules" is left unchanged.
    details.erase("modules");
    const Value song2 = firstOf(details, "songs");
    if (song2.empty()) {
      showErrorToast();
      return;
    }
    // The closure holds the manager alive for as long as it is kept. shared_from_this needs the
    // manager to be owned by a shared_ptr already.
    auto self = shared_from_this();
    const bool pushed = openPage([self, song2] { return self->mediaPage(DeepLinkMediaType::Song, song2, false); });
    // Plays only when openPage reports success. The page was given the plain song; the tracking is
    // added for playback alone.
    if (pushed && isViewPlayAction(action)) contextualPlay(withTracking(song2), 0, nullptr);
  }
}

// ---- video

void DeeplinkManager::handleVideoDeeplinkUrl(const DeepLinkParts& link) {
  sendTokenRequest(link, &DeeplinkManager::videoTokenParseSuccess);
}

void DeeplinkManager::videoTokenParseSuccess(const Value& reply) {
  const Value r = reply;
  // The reply is the video itself: the service's failure envelope is no video.
  if (!nonEmpty(r) || has(r, "error")) {
    showErrorToast();
    return;
  }
  if (isPlayAction(deeplinkType) || deeplinkType == DeeplinkAction::kView) {
    playItem(withTracking(r), DeepLinkMediaType::Video, Util_n::currentVC());
  }
}

// ---- playlist and mix

void DeeplinkManager::handlePlaylistDeeplinkUrl(const DeepLinkParts& link) {
  sendTokenRequest(link, &DeeplinkManager::playlistTokenParseSuccess);
}

void DeeplinkManager::playlistTokenParseSuccess(const Value& reply) {
  const Value r = reply;
  // The page and the queue work on the reply as a whole, so the id is required here. A playlist
  // without songs is still accepted.
  if (!nonEmpty(r) || has(r, "error") || !has(r, "id")) {
    showErrorToast();
    return;
  }
  const Value tracked = withTracking(r);
  // Points into tracked, which must stay alive and unchanged as long as playTheList can be called.
  const Value* list = Util::get(tracked, "list");
  const bool hasSongs = Util::isNonEmptyArray(list);
  // Captures by reference, so it may be called only inside this method and must not be handed to a
  // closure that runs later. An empty playlist plays nothing and shows no toast.
  auto playTheList = [&] {
    if (!hasSongs) return;
    playList(prepared(*list), tracked, HistoryObject::getHistoryEntryForPlaylist(PlaylistUtil::getPlaylistType(tracked)));
  };
  const std::string& action = deeplinkType;
  if (isPlayAction(action)) {
    playTheList();
  } else if (action == DeeplinkAction::kPlayNext || action == DeeplinkAction::kAddToQueue) {
    if (hasSongs) queueItem(tracked, DeepLinkMediaType::Playlist, action == DeeplinkAction::kPlayNext, true);
  } else {
    auto self = shared_from_this();
    // "follow" opens the same page as a view; the flag passed to mediaPage is the one difference.
    const bool follow = action == DeeplinkAction::kFollow;
    // Copies what it needs, because openPage may run it after this method has returned. The page
    // gets r, the reply without tracking.
    openPage([self, r, follow] { return self->mediaPage(DeepLinkMediaType::Playlist, r, follow); });
    // Unlike the song, the list plays whether or not the page was opened, as the result of
    // openPage is not looked at.
    if (isViewPlayAction(action)) playTheList();
  }
}

// ---- album

void DeeplinkManager::handleAlbumDeeplinkUrl(const DeepLinkParts& link) {
  sendTokenRequest(link, &DeeplinkManager::albumTokenParseSuccess);
}

void DeeplinkManager::albumTokenParseSuccess(const Value& reply) {
  // An empty reply ends silently; a non-empty one without an id or songs reaches the error toast
  // below.
  if (!nonEmpty(reply)) return;
  const Value album = reply;
  const Value songs = AlbumUtil::getSongsForAlbum(album);
  // The id must be there and must also read as non-empty text.
  if (has(album, "error") || !has(album, "id") || AlbumUtil::getIdForAlbum(album).empty() ||
      !Util::isNonEmptyArray(songs)) {
    showErrorToast();
    return;
  }
  const std::string& action = deeplinkType;
  if (isPlayAction(action)) {
    // Playing alone passes a history record made from the first song; view-and-play at the end
    // passes the album reply itself.
    playList(prepared(songs), albumHistoryRecord(songs), HistoryEntryType::Album);
    return;
  }
  if (action == DeeplinkAction::kPlayNext || action == DeeplinkAction::kAddToQueue) {
    queueItem(album, DeepLinkMediaType::Album, action == DeeplinkAction::kPlayNext, true);
    return;
  }
  auto self = shared_from_this();
  // Places the page itself instead of leaving that to openPage, because the place depends on the
  // flag: without a dismissal it goes through the home tab's root screen, after one it is pushed
  // on the current screen's stack.
  openPageWith([self, album](bool afterDismissal) {
    auto page = self->mediaPage(DeepLinkMediaType::Album, album, false);
    if (!afterDismissal) {
      loadViewVia(app().getRootVC(RootTabHome), page);
    } else if (auto current = Util_n::currentVC()) {
      // The page goes onto the screen the user was on under the player.
      if (auto nc = current->navigationController(); nc && page) nc->push(page, true);
    }
    // Reports that a page was made, not that it was pushed: a current screen without a navigation
    // controller still gives true.
    return page != nullptr;
  });
  // Stands outside the closure, so it does not wait for the page: if openPageWith runs the closure
  // later, the songs start first.
  if (isViewPlayAction(action)) playList(prepared(songs), album, HistoryEntryType::Album);
}

// ---- channel

void DeeplinkManager::handleChannelDeeplinkUrl(const DeepLinkParts& link) {
  sendTokenRequest(link, &DeeplinkManager::channelTokenParseSuccess);
}

void DeeplinkManager::channelTokenParseSuccess(const Value& reply) {
  const Value r = reply;
  if (!nonEmpty(r) || has(r, "error") || !has(r, "id")) {
    showErrorToast();
    return;
  }
  const Value tracked = withTracking(r);
  const std::string& action = deeplinkType;
  if (isPlayAction(action)) {
    // A channel is played as a radio station, so both the play and the view-and-play actions end
    // in startRadio.
    startRadio(RadioMode::Channel, tracked);
  } else if (action == DeeplinkAction::kPlayNext || action == DeeplinkAction::kAddToQueue) {
    queueItem(tracked, DeepLinkMediaType::Channel, action == DeeplinkAction::kPlayNext, false);
  } else {
    DeepLinkChannelPage page;
    page.channelId = textOf(tracked, "id");
    page.channelName = Util::checkAndReturnString(Util::get(tracked, "title"));
    // The name is a second choice, read only when the title gives no text.
    if (page.channelName.empty()) page.channelName = Util::checkAndReturnString(Util::get(tracked, "name"));
    page.mediaDetails = tracked;
    // The campaign text that extractUTMInfo keeps in utmParams wins; a link without one is
    // reported under the fixed deep link referral.
    page.referralType = utmParams.empty() ? std::string(kDeeplinkReferral) : utmParams;
    page.follow = action == DeeplinkAction::kFollow;
    // Read now and copied into the closure, so a page built later still carries the source of this
    // link and not that of a newer one.
    const Value topSource = getDeepLinkTopSource();
    openPage([page, topSource] {
      auto* maker = pages();
      // Without a page factory the result is null, and openPage receives that null.
      auto vc = maker != nullptr ? maker->makeChannelPage(page) : nullptr;
      applyDeepLinkTopSource(vc, topSource);
      return vc;
    });
    if (isViewPlayAction(action)) startRadio(RadioMode::Channel, tracked);
  }
}

// ---- artist

void DeeplinkManager::handleArtistDeepLinks(const DeepLinkParts& link) {
  // The reply handler gets no link, only the reply, and reads the action from this member; it has
  // to be set before the request goes out.
  deeplinkType = link.action;
  sendTokenRequest(link, &DeeplinkManager::artistTokenParseSuccess);
}

void DeeplinkManager::artistTokenParseSuccess(const Value& reply) {
  const Value& r = reply;
  if (!nonEmpty(r)) return;
  // Also guards the dereference just below: artistId is read through a pointer that would be null
  // for a reply without the key.
  if (!has(r, "artistId")) {
    showToast(kNoArtistToast, AppAlertError);
    return;
  }
  const Value seed = withTracking(Value{{"artistName", valueOr(r, "name", "")},
                                        {"artistId", *Util::get(r, "artistId")},
                                        {"image", valueOr(r, "image", "")}});
  const std::string& action = deeplinkType;
  const bool view = action == DeeplinkAction::kView || action == DeeplinkAction::kFollow;
  // The station is the default here and the page the special case: "play" and "playnext" both end
  // in the artist's radio.
  if (!view && !isViewPlayAction(action)) {
    startRadio(RadioMode::Artist, seed);
    return;
  }
  // Filled by position: id, name, follow. The order must match the members of DeepLinkArtistPage.
  DeepLinkArtistPage request{textOf(r, "artistId"), Util::checkAndReturnString(Util::get(r, "name")),
                             action == DeeplinkAction::kFollow};
  const Value topSource = getDeepLinkTopSource();
  auto build = [request, topSource] {
    auto* maker = pages();
    auto vc = maker != nullptr ? maker->makeArtistPage(request) : nullptr;
    applyDeepLinkTopSource(vc, topSource);
    return vc;
  };
  // Worked out before the closure is made, since action refers to a member that another link may
  // have changed by the time the closure runs.
  const bool playAfter = isViewPlayAction(action);
  auto self = shared_from_this();
  openPageWith([self, build, playAfter, seed](bool afterDismissal) {
    auto home = app().getRootVC(RootTabHome);
    auto page = build();
    // View-and-play goes through loadViewVia even after a dismissal; a plain view or follow is
    // then pushed directly onto the home tab's stack.
    if (playAfter || !afterDismissal) {
      loadViewVia(home, page);
    } else if (auto nc = home ? home->navigationController() : nullptr; nc && page) {
      nc->push(page, true);
    }
    // Started inside the closure, so the station always follows the placing of the page, unlike
    // the album's songs.
    if (playAfter) self->startRadio(RadioMode::Artist, seed);
    return page != nullptr;
  });
}

// ---- show and episode

void DeeplinkManager::handleShowDeeplinkUrl(const DeepLinkParts& link) {
  showWaitToast();
  const auto count = link.components.size();
  // The same limits as in tokenRequestParams: 5 components ask for a show, 6 or more for an
  // episode. The two places must change together, or a reply would be read as the wrong kind.
  if (count >= 5) {
    // Captured by the closure, because the reply handler cannot see the link and so cannot count
    // its components.
    const bool isEpisode = count >= 6;
    sendTokenRequest(
        link, [isEpisode](DeeplinkManager& manager, const Value& reply) {
          manager.showTokenParseSuccess(reply, isEpisode);
        },
        false);
    return;
  }
  // Fewer than 5 components hold an id and no token. The request then names show_id and season
  // "1", and the reply goes to a handler of its own.
  if (isPlayAction(link.action)) {
    sendTokenRequest(
        link, [](DeeplinkManager& manager, const Value& reply) { manager.showWithoutTokenParseSuccess(reply); },
        false);
    return;
  }
  DeepLinkShowPage request;
  request.showId = componentAt(link, 2);
  if (count >= 4) request.seasonId = componentAt(link, 3);
  // Nothing is played from here; the wish travels to the page with the request.
  request.shouldPlay = isViewPlayAction(link.action);
  request.follow = link.action == DeeplinkAction::kFollow;
  const Value topSource = getDeepLinkTopSource();
  openPage([request, topSource] {
    auto* maker = pages();
    auto vc = maker != nullptr ? maker->makeShowPage(request) : nullptr;
    // Show pages take the source in topSrcData, while channel and artist pages take it in
    // topSrcDataDeepLink.
    if (auto* screen = dynamic_cast<MelvoVC_n*>(vc.get())) screen->topSrcData = topSource;
    return vc;
  });
}

void DeeplinkManager::showWithoutTokenParseSuccess(const Value& reply) {
  if (!nonEmpty(reply)) return;
  const Value episodes = prepared(ShowUtil::getEpisodesForShow(reply));
  if (!Util::isNonEmptyArray(episodes)) return;
  Value details = ShowUtil::getDetailsForShow(reply);
  // Counts the prepared episodes, so the number matches the list that is played; it is sent as
  // text.
  details["episode_count"] = std::to_string(episodes.size());
  playList(episodes, details, HistoryEntryType::Show);
}

// Serves deep links and, through handlePermaUrl, web links. The caller must say whether the reply
// is an episode, as nothing here derives it from the reply.
void DeeplinkManager::showTokenParseSuccess(const Value& reply, bool isEpisode) {
  if (!nonEmpty(reply) || has(reply, "error")) {
    showErrorToast();
    return;
  }
  const std::string& action = deeplinkType;
  const bool next = action == DeeplinkAction::kPlayNext;
  const bool queueAction = next || action == DeeplinkAction::kAddToQueue;
  auto self = shared_from_this();
  if (!isEpisode) {
    const Value details = ShowUtil::getDetailsForShow(reply);
    // Captures by reference and is called only before this method returns. The episodes are
    // prepared when they are played, so viewing or queueing does not pay for it.
    auto playTheShow = [&] {
      const Value episodes = prepared(ShowUtil::getEpisodesForShow(reply));
      if (Util::isNonEmptyArray(episodes)) playList(episodes, details, HistoryEntryType::Show);
    };
    if (isPlayAction(action)) {
      playTheShow();
    } else if (queueAction) {
      queueItem(withTracking(reply), DeepLinkMediaType::Show, next, true);
    } else {
      // Show pages open under the player, whether it is open or not.
      if (Util_n::currentVC() != app().getHomeViewController()) app().setCurrentTab(RootTabHome);
      // Goes straight to the home tab's root without openPage. The page gets the show's details
      // and not the whole reply.
      loadViewVia(app().getRootVC(RootTabHome),
                  mediaPage(DeepLinkMediaType::Show, details, action == DeeplinkAction::kFollow));
      if (isViewPlayAction(action)) playTheShow();
    }
    return;
  }
  // An episode reply is a list and its first entry is the one meant. Without one nothing happens,
  // not even a toast.
  const Value episode = firstOf(reply, "episodes");
  if (episode.empty()) return;
  auto playTheEpisode = [&] {
    contextualPlay(withTracking(episode), static_cast<std::int64_t>(EpisodeUtil::getNumberForEpisode(episode)),
                   app().getRootVC(RootTabHome));
  };
  if (isPlayAction(action)) {
    playTheEpisode();
  } else if (queueAction) {
    queueItem(withTracking(episode), DeepLinkMediaType::Episode, next, true);
  } else {
    // The closure copies the episode since it may outlive this call, while playTheEpisode may
    // refer to the local one because it runs at once.
    openPage([self, episode] { return self->mediaPage(DeepLinkMediaType::Episode, episode, false); });
    if (isViewPlayAction(action)) playTheEpisode();
  }
}

// ---- radio, search

void DeeplinkManager::handleRadioDeepLinks(const DeepLinkParts& link) {
  // Starts a station directly from the path, with no token request. The action word is not
  // consulted, and an unknown kind or too few components do nothing.
  const auto count = link.components.size();
  const std::string& kind = componentAt(link, 2);
  if (kind == "user" && count >= 4) {
    startRadio(RadioMode::User, withTracking(Value{{"name", kUserStationName}, {"stationid", componentAt(link, 3)}}));
  } else if (kind == "featured" && count >= 5) {
    std::string name = componentAt(link, 4);
    // Hyphens stand for spaces in a featured station's name: "late-night-jazz" becomes "late night
    // jazz". The component is const, hence the copy.
    std::replace(name.begin(), name.end(), '-', ' ');
    startRadio(RadioMode::Featured, withTracking(Value{{"name", name},
                                                  {"language", componentAt(link, 3)},
                                                  {"featured_station_type", "featured"}}));
  } else if (kind == "artist" && count >= 5) {
    // Component 4 serves as both name and query and keeps its hyphens, unlike a featured station's
    // name.
    startRadio(RadioMode::FeaturedArtist, withTracking(Value{{"name", componentAt(link, 4)},
                                                       {"language", componentAt(link, 3)},
                                                       {"query", componentAt(link, 4)},
                                                       {"featured_station_type", "artist"}}));
  }
}

void DeeplinkManager::handleSearchDeeplinkString(const std::string& query) {
  auto& delegate = app();
  // Looks the player up first; it is dismissed only when it exists and is also marked open.
  if (auto player = delegate.getPlayerVC(); delegate.playerOpen && player) {
    auto self = shared_from_this();
    // The search waits for the end of the dismissal. The closure owns the query and the manager,
    // because the caller's string may be gone by then.
    player->dismiss(true, [self, query] {
      miniPlayerWasHidden();
      self->showSearchForQuery(query);
    });
    return;
  }
  showSearchForQuery(query);
}

}  // namespace melvo
