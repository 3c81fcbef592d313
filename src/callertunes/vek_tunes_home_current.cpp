// The caller-tune tab's current tune: the host's pushes, the "My VekTunes" module, the removal
// through the host and its answer.
#include "analytics/tracking_dict.h"
#include "callertunes/vek_tune_module_table.h"
#include "callertunes/vek_tunes_home_vc.h"
#include "content/typed_json.h"
#include "foundation/value_guards.h"
#include "foundation_ui/layout_constants.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/table_view.h"
#include "shell/host_protocols.h"

namespace melvo {

namespace {

namespace pf = platform;

// The keys from here to kCurrentServiceIdKey are read from the tune data the host pushes; the two
// deactivate keys belong to its answer to a removal.
constexpr const char* kCurrentTitleKey = "title";
constexpr const char* kCurrentSubtitleKey = "subtitle";
constexpr const char* kCurrentImageKey = "imageUrl";
constexpr const char* kCurrentVcodeKey = "vcode";
constexpr const char* kCurrentServiceIdKey = "digitalServiceId";
constexpr const char* kDeactivateSuccessKey = "success";
constexpr const char* kDeactivateErrorKey = "error";
constexpr const char* kCurrentModuleSecId = "vek_tune";
constexpr int kCurrentModuleType = 100;
constexpr int kCurrentItemCtr = 100;

// The text under the key when it is a string.
std::optional<std::string> currentTuneText(const Value& data, const char* key) {
  const Value* value = Util::get(data, key);
  // A number or null under the key counts as missing, so each caller picks its own fallback.
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The host's answer: "success" true, or the number 1 (the doorway sends the Boolean as a number).
bool deactivateSucceeded(const Value& info) {
  const Value* success = Util::get(info, kDeactivateSuccessKey);
  // A missing flag counts as failure, as do a text such as "true" and numbers other than 1.
  if (success == nullptr) return false;
  if (success->is_boolean()) return success->get<bool>();
  if (success->is_number_integer() || success->is_number_unsigned()) return success->get<std::int64_t>() == 1;
  if (success->is_number_float()) return success->get<double>() == 1.0;
  return false;
}

}  // namespace

void VekTunesHomeVC::currentVekTuneUpdated(const pf::Notification& notification) {
  // A push without a dictionary keeps the last known tune. Otherwise the new data replaces the old
  // as a whole, and the table stays as it is until addCurrentVekTuneCell runs.
  if (!notification.userInfo.is_object()) return;
  currentVekTuneData = notification.userInfo;
}

// Puts a module made from the host's data at the top, in place of the server's own tune module if
// that one leads the feed. modules and contentOffsets run in parallel, so each insert or erase at
// the front is done in both; otherwise the rows below would take over a neighbour's scroll
// position. The feed must be set.
void VekTunesHomeVC::addCurrentVekTuneCell() {
  if (!feed->modules.empty() && feed->modules.front()->name == kServerTuneModuleName) {
    feed->modules.erase(feed->modules.begin());
    if (!contentOffsets.empty()) contentOffsets.erase(contentOffsets.begin());
  }
  std::string title = currentTuneText(currentVekTuneData, kCurrentTitleKey).value_or("");
  // An empty title falls back like a missing one, whereas for the subtitle an empty text is kept
  // and just a missing one becomes a space.
  if (title.empty()) title = kCurrentTitleFallback;
  const std::string subtitle = currentTuneText(currentVekTuneData, kCurrentSubtitleKey).value_or(" ");
  const std::string image = currentTuneText(currentVekTuneData, kCurrentImageKey).value_or("");
  const std::string vcode = currentTuneText(currentVekTuneData, kCurrentVcodeKey).value_or("");

  // The tune is shaped like a song item from the server, with the vcode nested under "more_info",
  // so it can pass through the same module code as the feed's items.
  const Value item = {{"id", kCurrentItemId},
                      {"title", title},
                      {"subtitle", subtitle},
                      {"type", "song"},
                      {"subtype", "SONGTUNE"},
                      {"image", image},
                      {"perma_url", image},
                      {"explicit_content", "0"},
                      {"mini_obj", true},
                      {"isCurrentVekTune", true},
                      {"more_info", {{"album", ""}, {"ctr", kCurrentItemCtr}, {"vcode", vcode}}}};
  const Value list = Value::array({item});
  const Value moduleData = {{"title", kCurrentModuleTitle}, {"subtitle", ""},        {"position", 0},
                            {"source", list},               {"scroll_type", kCurrentLayout},
                            {"contents", list},             {"sec_id", kCurrentModuleSecId},
                            {"type", kCurrentModuleType}};
  auto module = std::make_shared<VekTuneModule>(kCurrentModuleName, moduleData);
  module->setCellsData(list);
  // The row starts scrolled one side margin to the left of its content, which sets its first cell
  // in from the edge.
  contentOffsets.insert(contentOffsets.begin(), pf::Point{-LayoutConstants::sideMargin, 0});
  feed->modules.insert(feed->modules.begin(), std::move(module));
  // The table may not exist yet; it then reads the changed feed when it first loads.
  if (tableView) tableView->reloadData();
}

void VekTunesHomeVC::removeCurrentVekTuneClicked(const void* sender) {
  // One host request per tap: the request screen leaves it to the tab, a copy of the tab (the
  // one pushed from home or browse beside the tab itself) leaves a tap in the other's table to
  // that one, and a tap while the host has not answered the last one asks nothing more.
  if (isRequestVekTuneVC || removalPending_) return;
  if (!vek_tune_module_table::isOwnRemoveTap(sender, tableView.get())) return;
  if (currentVekTuneData.empty()) return;
  auto host = HostDelegates::current().delegate();
  // Leaves before the pending flag is set, so a later tap can still succeed once there is a host.
  if (!host) return;
  const std::string vcode = currentTuneText(currentVekTuneData, kCurrentVcodeKey).value_or("");
  const std::string serviceId = currentTuneText(currentVekTuneData, kCurrentServiceIdKey).value_or("");
  if (loader) loader->startAnimating();
  // Set before the host is called: if the answer came during the call, handleDeactiveResponse
  // would clear the flag first, and setting it afterwards would block further taps.
  removalPending_ = true;
  host->deactivateVekTune(vcode, serviceId);
}

void VekTunesHomeVC::handleDeactiveResponse(const pf::Notification& notification) {
  if (isRequestVekTuneVC) return;
  // Cleared before the answer is examined, so that a malformed or failed one also stops the
  // spinner and allows another try.
  removalPending_ = false;
  if (loader) loader->stopAnimating();
  const Value& info = notification.userInfo;
  if (!info.is_object()) return;
  if (!deactivateSucceeded(info)) {
    // On failure the tune data and its module stay, so the user can tap again.
    sendFailureEvent(currentTuneText(info, kDeactivateErrorKey));
    return;
  }
  // Must come before the data is cleared: sendSuccessEvent reads the vcode from it and would
  // otherwise send nothing.
  sendSuccessEvent();
  currentVekTuneData = Value::object();
  // The module is looked for at the front alone, where addCurrentVekTuneCell inserts it; its
  // offset goes with it to keep the two lists aligned.
  if (!feed->modules.empty() && feed->modules.front()->name == kCurrentModuleName) {
    feed->modules.erase(feed->modules.begin());
    if (!contentOffsets.empty()) contentOffsets.erase(contentOffsets.begin());
    if (tableView) tableView->reloadData();
  }
}

void VekTunesHomeVC::sendSuccessEvent() {
  const auto vcode = currentTuneText(currentVekTuneData, kCurrentVcodeKey);
  // Without a vcode text there is no event. An empty vcode is still a text, so it is sent.
  if (!vcode) return;
  const Value tracking = {{tracking_keys::kBotSrc, {{"context", kRemoveContext}, {"contextId", *vcode}}},
                          {"vcode", *vcode},
                          {tracking_keys::kVekEvent, true}};
  Util_n::trackPageView(kSuccessEvent, tracking);
}

// Called while currentVekTuneData still holds the tune, from which it takes the vcode. A missing
// error text is sent as "", so "error_msg" is present in each failure event.
void VekTunesHomeVC::sendFailureEvent(const std::optional<std::string>& errorMsg) {
  const auto vcode = currentTuneText(currentVekTuneData, kCurrentVcodeKey);
  if (!vcode) return;
  const Value tracking = {
      {tracking_keys::kBotSrc, {{"context", kRemoveContext}, {"contextId", *vcode}, {"error_msg", errorMsg.value_or("")}}},
      {"vcode", *vcode},
      {tracking_keys::kVekEvent, true}};
  Util_n::trackPageView(kFailureEvent, tracking);
}

}  // namespace melvo
