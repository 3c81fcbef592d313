// The demo's caller-tune steps: the availability cache as the sign-on's refresh left it, then
// one tune set for the signed-in carrier number, with the toast the service's answer gives;
// then the prompt of a song with tunes (its sheet printed and pictured, its first tune
// previewed for 2 s into the null sink and set) and of a song without (the unavailable sheet).
#include <chrono>
#include <cstdio>
#include <string>

#include "callertunes/vek_tune_available_cell.h"
#include "callertunes/vek_tune_available_vc.h"
#include "callertunes/vek_tune_player.h"
#include "callertunes/vek_tune_setter.h"
#include "callertunes/vek_tune_unavailable_vc.h"
#include "callertunes/vektune_manager.h"
#include "demo_steps.h"
#include "dialogs/app_alert.h"
#include "dialogs/modal_presenter.h"
#include "dialogs/modal_util.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "platform/av/decoding_backend.h"
#include "platform/ui/index_path.h"
#include "platform/net/http_client.h"
#include "platform/runtime/world.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {
// A catalogue song whose tunes include this code.
constexpr const char* kDemoTuneSong = "Qk7Lm2Zx";
constexpr const char* kDemoTuneCode = "7301002";
// A catalogue song without tunes.
constexpr const char* kDemoNoTuneSong = "Pm9Ds3Ku";
// Measured on the preview's own play position, not on the clock: a stream that stalls at 1.9 s has
// not sounded.
constexpr double kPreviewSeconds = 2.0;

// The record of the id in the reply, or nullptr.
const Value* findRecord(const Value& node, const std::string& id) {
  // Searches depth first and answers the first match, so the reply's outer shape does not matter:
  // in {"songs": [{"id": ..., "more_info": ...}]} it goes through the object and the array to the
  // record. An object with the right id but no "more_info" is not taken, though its children are
  // still searched. The pointer leads into `node` and holds only while that value lives unchanged.
  if (node.is_object()) {
    if (Util::checkAndReturnString(Util::get(node, "id")) == id && Util::get(node, "more_info") != nullptr) return &node;
    for (const auto& [key, child] : node.items()) {
      if (const Value* found = findRecord(child, id)) return found;
    }
  } else if (node.is_array()) {
    for (const auto& child : node) {
      if (const Value* found = findRecord(child, id)) return found;
    }
  }
  return nullptr;
}

// Prompts the song over the screen on top; the sheet once it has risen, or nullptr.
std::shared_ptr<VekTuneSheet> promptFor(platform::World& world, const Value& song,
                                        const platform::ViewControllerPtr& screen) {
  ModalUtil::showVekTunesPrompt(song, Value(), nullptr);
  std::shared_ptr<VekTuneSheet> sheet;
  // Being presented is not enough: the wait goes on while the sheet is still rising, so that
  // pictures and taps meet it in place.
  waitFor(world, "the caller-tune sheet over the screen", [&] {
    sheet = std::dynamic_pointer_cast<VekTuneSheet>(screen->presentedViewController());
    return sheet && !sheet->isBeingPresented();
  });
  // Laid out at once, because the caller goes on to print the view tree and ask the table for its
  // first row.
  if (sheet) sheet->view()->layoutIfNeeded();
  return sheet;
}

// Answers whether the screen came to present nothing. The next prompt depends on it, since
// promptFor looks for its sheet in the same place.
bool closed(platform::World& world, const platform::ViewControllerPtr& screen) {
  return waitFor(world, "the caller-tune sheet closed", [&] { return screen->presentedViewController() == nullptr; });
}
}  // namespace

bool callerTunesStep(platform::World& world) {
  VektuneManager& cache = VektuneManager::sharedManager();
  waitFor(world, "the caller-tune cache's refresh", [&] {
    // The flush is part of the check and runs each time the condition is tested, before the
    // progress is read.
    cache.flush();
    return !cache.isProgress();
  });
  std::printf("caller tunes: cache of %zu song(s) after sign-on, catalogue stamp %llu\n", cache.cacheSize(),
              static_cast<unsigned long long>(cache.lastCheck()));

  auto& app = MelvoSDKDelegate::doorway();
  if (app.window) app.window->makeKeyAndVisible();
  AppAlert& alerts = AppAlert::getSingleton();
  // A toast left from earlier must be gone before the tune is set; otherwise the wait below could
  // end on it and print its text as the service's answer.
  alerts.dismissAlert();
  waitFor(world, "the toast in front to go",
          [&] { return !alerts.simpleAlertShowing && !alerts.simpleAlertAnimating; });
  VekTuneSetter::singleton().setVekTune(Value{{"id", kDemoTuneSong}, {"type", "song"}}, false, kDemoTuneCode,
                                        Value::object());
  // Waits for a toast that has finished its animation and has a label, because the label is read
  // right after.
  const bool shown = waitFor(world, "the toast of the tune set", [&] {
    return alerts.simpleAlertShowing && !alerts.simpleAlertAnimating && alerts.simpleAlertLabel;
  });
  if (!shown) {
    std::printf("caller tunes: setting tune %s gave no toast\n", kDemoTuneCode);
    return false;
  }
  std::printf("caller tunes: set tune %s of %s: toast \"%s\"\n", kDemoTuneCode, kDemoTuneSong,
              alerts.simpleAlertLabel->attributedText().string().c_str());
  // Any toast counts as success: its wording is printed but not judged, so a refusal from the
  // service passes as well.
  return true;
}

// Goes through both sheets on one screen. A missing song, screen, sheet or tune row ends it at
// once, while a preview that does not sound, a sheet that stays or an answer that does not come is
// noted and only counted in the final result.
bool callerTunePreviewStep(platform::World& world, const std::string& apiHost) {
  // One request brings both songs. The two record pointers below lead into `reply`, which
  // therefore has to stay alive until the second prompt.
  const auto reply = fetchJson(world, apiHost + "/api.php?__call=song.getDetails&pids=" + kDemoTuneSong + "," +
                                          kDemoNoTuneSong + "&_format=json");
  const Value* withTunes = reply ? findRecord(*reply, kDemoTuneSong) : nullptr;
  const Value* without = reply ? findRecord(*reply, kDemoNoTuneSong) : nullptr;
  auto screen = Util_n::currentVC();
  if (withTunes == nullptr || without == nullptr || !screen) {
    std::printf("caller-tune preview: %s\n", screen ? "the songs did not arrive" : "no screen on top");
    return false;
  }
  platform::DecodingBackendOptions options;
  options.output = platform::AudioOutput::Null;
  // Put in place before the play button is tapped, so the preview is decoded but goes to the null
  // output. The step does not put an earlier backend back.
  platform::setService<platform::MediaBackend>(world,
                                                   std::make_shared<platform::DecodingMediaBackend>(world, options));
  showInWindow(screen);

  // The prompt can bring either kind of sheet; the cast accepts only the one that offers tunes, so
  // a song shown as unavailable fails here.
  auto set = std::dynamic_pointer_cast<VekTuneAvailableVC>(promptFor(world, *withTunes, screen));
  if (!set) {
    std::printf("caller-tune preview: the set-tune sheet of %s did not show over %s (presenting %s, %zu waiting)\n",
                kDemoTuneSong, screen->className(),
                screen->presentedViewController() ? screen->presentedViewController()->className() : "nothing",
                ModalPresenter::waitingCount());
    return false;
  }
  std::printf("caller-tune preview: the set-tune sheet of \"%s\" (%zu tune(s)):\n", set->vekTuneSetModal.title.c_str(),
              set->vekTuneSetModal.vekTunesArray.size());
  printViewTree(set->view());
  snapshotScreen("vektune-set-sheet");
  auto row = std::dynamic_pointer_cast<VekTuneAvailableTVCell>(set->tableView->cellForRow(platform::IndexPath::forRow(0, 0)));
  if (!row) return false;
  row->playButton->tap();
  VekTunePlayer& player = VekTunePlayer::shared();
  const bool sounded =
      waitFor(world, "the preview sounding", [&] {
        // The streamer is tested before its time is read, as there may be none yet. Both the
        // playing state and a position of at least 2.0 s are required.
        return player.playerState == VTPlayerState::playerPlaying && player.vekTuneStreamer &&
               player.vekTuneStreamer->playerItemCurrentTime().seconds >= kPreviewSeconds;
      });
  std::printf("caller-tune preview: \"%s\" %s (%.1f s)\n", row->entityNameLabel->text().c_str(),
              sounded ? "previewed" : "did not sound",
              player.vekTuneStreamer ? player.vekTuneStreamer->playerItemCurrentTime().seconds : 0.0);
  if (sounded) snapshotScreen("vektune-previewing");
  AppAlert& alerts = AppAlert::getSingleton();
  set->customActionButton->tap();
  // Read straight after the tap, without running the loop in between, to catch the toast the tap
  // itself puts up.
  std::printf("caller-tune preview: set tapped, toast \"%s\"\n", alerts.titleStr.string().c_str());
  const bool setClosed = closed(world, screen);
  const bool answered =
      waitFor(world, "the service's answer to the tune set", [&] {
        // The toast of the tap uses the same label, so the service's answer is known by its text:
        // the first one that differs from kSettingToast.
        return alerts.simpleAlertShowing && alerts.simpleAlertLabel &&
               alerts.simpleAlertLabel->attributedText().string() != VekTuneAvailableVC::kSettingToast;
      });
  std::printf("caller-tune preview: the sheet %s; the service's answer: \"%s\"\n", setClosed ? "closed" : "stayed",
              answered ? alerts.simpleAlertLabel->attributedText().string().c_str() : "(none)");

  // This relies on the first sheet having closed. Were it still up, promptFor would find that one
  // again and the cast would give nullptr.
  auto unavailable = std::dynamic_pointer_cast<VekTuneUnavailableVC>(promptFor(world, *without, screen));
  if (!unavailable) {
    std::printf("caller-tune preview: the unavailable sheet of %s did not show\n", kDemoNoTuneSong);
    return false;
  }
  std::printf("caller-tune preview: the unavailable sheet of \"%s\":\n", unavailable->vekTuneSetModal.title.c_str());
  printViewTree(unavailable->view());
  snapshotScreen("vektune-unavailable-sheet");
  unavailable->cancelButton->tap();
  // The closing of the second sheet is waited for only when the three earlier results hold; the
  // cancel button is tapped either way.
  return sounded && setClosed && answered && closed(world, screen);
}

}  // namespace melvo::demo
