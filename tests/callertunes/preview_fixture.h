#pragma once
// The caller-tune sheets and the preview player through the production composition: the
// application object started against the local service with its home screen on top (the
// dialogs' fixture), the preview links of the catalogue's song with tunes described in the
// simulated media registry (time is virtual), a main playback to take over, and readers of the
// player's notifications and of the stored events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analytics/melvo_analytics.h"
#include "callertunes/vek_tune_available_cell.h"
#include "callertunes/vek_tune_available_vc.h"
#include "callertunes/vek_tune_player.h"
#include "callertunes/vek_tune_unavailable_vc.h"
#include "dialogs/dialogs_fixture.h"
#include "dialogs/modal_util.h"
#include "foundation/ciphers.h"
#include "foundation/value_guards.h"
#include "melvo/localservice/catalogue.h"
#include "platform/av/simulated_backend.h"
#include "playback/melvo_streamer.h"
#include "playback/streamer_audio_session.h"
#include "service/user_data.h"

namespace melvo::test {

class PreviewTest : public DialogsTest {
 protected:
  static constexpr const char* kSongWithTunes = "Qk7Lm2Zx";
  static constexpr const char* kSongWithoutTunes = "Pm9Ds3Ku";
  static constexpr double kClipSeconds = 30;

  void SetUp() override {
    DialogsTest::SetUp();
    if (HasFatalFailure()) return;
    // Events stay in the store for the tests to read.
    MelvoAnalytics::sharedAnalytics().setUploadTimerEnabled(false);
    // The host shows the home tab in its window, so that touches reach the sheets.
    app().window->setRootViewController(home()->navigationController());
    app().window->layoutIfNeeded();
    advance(1);
    platform::SimulatedMedia clip;
    clip.duration = kClipSeconds;
    clip.startDelay = 0.5;
    registry().add(firstLink(), clip);
    platform::SimulatedMedia missing;
    missing.openFailure = platform::MediaError::make(platform::MediaErrorCode::NotFound, "The file was not found.");
    registry().add(secondLink(), missing);
    for (const char* name : {VekTunePlayer::kVekTuneSet, VekTunePlayer::kVekTuneWillPlay, VekTunePlayer::kVekTunePaused}) {
      tokens.push_back(world().notifications().addObserver(name, nullptr, [this, name](const platform::Notification& n) {
        const Value* link = Util::get(n.userInfo, VekTunePlayer::kVlinkKey);
        if (link == nullptr) link = Util::get(n.userInfo, VekTunePlayer::kOldVlinkKey);
        notices.push_back(std::string(name) + " " + Util::checkAndReturnString(link));
      }));
    }
  }

  platform::SimulatedMediaRegistry& registry() { return world().service<platform::SimulatedMediaRegistry>(); }
  VekTunePlayer& player() { return VekTunePlayer::shared(); }
  MelvoStreamer& streamer() { return MelvoStreamer::getInstance(); }
  bool previewFlag() { return StreamerAudioSession::shared().vekTunePreviewPlaying; }

  Value song(const char* id) {
    const Value* record = service.catalogue().find(id);
    return record != nullptr ? *record : Value::object();
  }
  // The preview links of the song's two tunes: one that plays, one that fails.
  std::string firstLink() { return service.baseUrl() + "/media/vt-7301001.mp3"; }
  std::string secondLink() { return service.baseUrl() + "/media/vt-7301002.mp3"; }

  // A main playback of a song of its own, playing.
  void startMainPlayback() {
    const std::string url = service.baseUrl() + "/media/main-song.mp3";
    registry().add(url, platform::SimulatedMedia{});
    const Value main{{"id", "mainSong"},
                     {"type", "song"},
                     {"title", "Main"},
                     {"more_info", {{"encrypted_media_url", Util::encryptMediaUrl(url)}, {"multi_br", "true"}}}};
    streamer().setAudioQualityBitrate(UserData::getUserSelectedBitrate());
    streamer().loadSong(main);
    advance(1);
    ASSERT_TRUE(streamer().isPlaying());
  }

  // The prompt of the song over the home screen, entrance finished; the sheet shown.
  std::shared_ptr<VekTuneSheet> prompt(const char* id, const Value& section = Value()) {
    ModalUtil::showVekTunesPrompt(song(id), section, nullptr);
    advance(1);
    auto sheet = std::dynamic_pointer_cast<VekTuneSheet>(home()->presentedViewController());
    if (sheet) sheet->view()->layoutIfNeeded();
    return sheet;
  }
  std::shared_ptr<VekTuneAvailableVC> setSheet() {
    return std::dynamic_pointer_cast<VekTuneAvailableVC>(prompt(kSongWithTunes));
  }
  static std::shared_ptr<VekTuneAvailableTVCell> row(VekTuneAvailableVC& sheet, long index) {
    sheet.tableView->layoutIfNeeded();
    return std::dynamic_pointer_cast<VekTuneAvailableTVCell>(
        sheet.tableView->cellForRow(platform::IndexPath::forRow(index, 0)));
  }
  // Taps the row as a finger would (its selection step).
  static void select(VekTuneAvailableVC& sheet, long index) {
    sheet.tableView->tapRow(platform::IndexPath::forRow(index, 0));
  }

  // The stored events of the name, each "name|detail".
  std::vector<std::string> eventsNamed(const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : events()) {
      if (e == name || e.rfind(name + "|", 0) == 0) out.push_back(e);
    }
    return out;
  }
  // The stored tracking dictionary of each event of the name.
  std::vector<Value> trackingOf(const std::string& name) {
    std::vector<Value> out;
    for (const auto& e : eventsNamed(name)) {
      const auto bar = e.find('|');
      out.push_back(bar == std::string::npos ? Value() : Value::parse(e.substr(bar + 1), nullptr, false));
    }
    return out;
  }
  int countNotices(const std::string& entry) const {
    return static_cast<int>(std::count(notices.begin(), notices.end(), entry));
  }

  std::vector<std::string> notices;
  std::vector<platform::NotificationCenter::Token> tokens;
};

}  // namespace melvo::test
