#pragma once
// Fetch-then-act (`RemoteFetcher`): fetches one item's full record by its id and then plays it,
// queues it, plays it next, offers it to a playlist, likes it, starts a station from it or
// shares it. Callers hold only an id or a partial record: the player's contextual play and
// item dispatch (through playback's RemoteFetchPort), the options sheet. A wait toast shows
// while the request runs; a not-found toast replaces it when the reply is unusable or the
// request fails.
//
// No instances, no stored state beyond each request's own: several fetches may run at once and
// each acts on its own reply. A play whose reply comes after the user started another play
// (any newer play request of the queue) leaves the newer queue alone. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

class RemoteFetcher {
 public:
  // The wait and not-found texts are the play queue's (PlayerLogic::kOneMomentToast,
  // kFetchFailureToast), shared with its fetch and play.
  static constexpr double kWaitSeconds = 10.0;
  static constexpr double kNoRequestSeconds = 1.0;
  static constexpr double kNotFoundSeconds = 2.0;

  // `entityId` must be non-empty text (anything else: the not-found toast, no request); `contentType` a
  // `FetchContentType`, `action` a `FetchAction`; `fromEntity` is carried along unread and
  // `extras` becomes the action's tracking; `completion` goes with a queue action on the whole
  // record (it runs when the queue action runs it). Returns at once.
  static void fetchEntity(const Value& entityId, int contentType, int action, const Value* fromEntity,
                          const Value* extras, const std::function<void()>& completion = {});
  // The reply handler. `playRequest`: the queue's play request taken when a play was asked for.
  static void handleSuccess(const std::string& entityId, int contentType, int action, const Value* fromEntity,
                            const Value& reply, const Value* extras, std::uint64_t playRequest = 0,
                            const std::function<void()>& completion = {});
  // The not-found toast for the content type (the action is not used).
  static void handleError(int contentType, int action);

  // The request of a content type: API method and id parameter; false outside 0 to 9.
  static bool requestFor(int contentType, std::string& method, std::string& idParam);
  // The word the not-found toast names the content type by.
  static std::string notFoundWord(int contentType);
};

}  // namespace melvo
