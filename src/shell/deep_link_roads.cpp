// The play roads the deep links take: a list that replaces the queue with its history entry,
// the contextual play of one item, the item dispatch's play, play-next and add-to-queue, and
// stations.
#include "playback/history_object.h"
#include "playback/player_logic.h"
#include "platform/runtime/log.h"
#include "service/app_data_ports.h"
#include "shell/deep_link_manager.h"

namespace melvo {

namespace {
constexpr const char* kDeepLinkRoadsLogDomain = "shell.deep_link_roads";
}  // namespace

void DeeplinkManager::playList(const Value& songs, const Value& historyRecord, int historyType) {
  PlayerLogic::singleton().replaceQueue(songs);
  HistoryObject::getPlayerHistoryObject()->setHistoryObject(&historyRecord, historyType);
}

void DeeplinkManager::contextualPlay(const Value&, std::int64_t, const platform::ViewControllerPtr&) {
  platform::logWarning(kDeepLinkRoadsLogDomain, "contextual play is not available");
}

void DeeplinkManager::queueItem(const Value&, int, bool playNext, bool withToast) {
  platform::logWarning(kDeepLinkRoadsLogDomain, "the item dispatch is not available");
  if (withToast) showToast(playNext ? kPlayNextToast : kAddToQueueToast, AppAlertConfirmation, kQueueToastSeconds);
}

void DeeplinkManager::playItem(const Value&, int, const platform::ViewControllerPtr&) {
  platform::logWarning(kDeepLinkRoadsLogDomain, "the item dispatch is not available");
}

void DeeplinkManager::startRadio(int, const Value&) {
  platform::logWarning(kDeepLinkRoadsLogDomain, "stations are not available");
}

}  // namespace melvo
