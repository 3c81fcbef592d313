// The play roads the deep links take: a list that replaces the queue with its history entry,
// the contextual play of one item, the item dispatch's play, play-next and add-to-queue, and
// stations. Every item carries the link's top source; none is played from a parent screen's
// list except where a screen is given.
#include <memory>

#include "playback/history_object.h"
#include "playback/item_play_dispatch.h"
#include "playback/play_parent_screen.h"
#include "playback/player_logic.h"
#include "service/app_data_ports.h"
#include "shell/deep_link_manager.h"

namespace melvo {

namespace {
std::shared_ptr<PlayParentScreen> parentScreenOf(const platform::ViewControllerPtr& screen) {
  return std::dynamic_pointer_cast<PlayParentScreen>(screen);
}
}  // namespace

void DeeplinkManager::playList(const Value& songs, const Value& historyRecord, int historyType) {
  PlayerLogic::singleton().replaceQueue(songs);
  HistoryObject::getPlayerHistoryObject()->setHistoryObject(&historyRecord, historyType);
}

void DeeplinkManager::contextualPlay(const Value& item, std::int64_t position, const platform::ViewControllerPtr& parent) {
  PlayerLogic::singleton().contextualPlay(item, position, parentScreenOf(parent), nullptr);
}

void DeeplinkManager::queueItem(const Value& item, int mediaType, bool playNext, bool withToast) {
  const Value tracking = getDeepLinkTopSource();
  if (playNext) {
    MediaUtil_n::playNext(item, mediaType, &tracking, nullptr);
  } else {
    MediaUtil_n::addToQueue(item, mediaType, &tracking, nullptr);
  }
  if (withToast) showToast(playNext ? kPlayNextToast : kAddToQueueToast, AppAlertConfirmation, kQueueToastSeconds);
}

void DeeplinkManager::playItem(const Value& item, int mediaType, const platform::ViewControllerPtr& parent) {
  MediaUtil_n::play(item, mediaType, nullptr, parentScreenOf(parent));
}

void DeeplinkManager::startRadio(int radioMode, const Value& seed) {
  PlayerLogic::singleton().startRadio(radioMode, &seed, nullptr, nullptr);
}

}  // namespace melvo
