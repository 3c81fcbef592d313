#pragma once
// Small stand-ins for the screens that later layers build: each answers the tracking hook the
// way the real screen will.
#include <string>

#include "analytics/screen_names.h"

namespace melvo::test {

struct StandInScreen : TrackedScreen {
  ScreenKind kind = ScreenKind::Other;
  std::string title;
  bool detail = false;
  Value details = Value::object();
  int playlist = 0, modal = 0, view = 0, source = 0, entity = 0;
  std::string ownName;

  StandInScreen() = default;
  explicit StandInScreen(ScreenKind k, std::string t = {}) : kind(k), title(std::move(t)) {
    // Album, playlist, show, episode, song, artist and channel pages are detail pages.
    switch (k) {
      case ScreenKind::Album:
      case ScreenKind::Playlist:
      case ScreenKind::Show:
      case ScreenKind::Episode:
      case ScreenKind::Song:
      case ScreenKind::Artist:
      case ScreenKind::Channel:
        detail = true;
        break;
      default:
        break;
    }
  }
  ScreenKind screenKind() const override { return kind; }
  std::string screenTitle() const override { return title; }
  bool isDetailPage() const override { return detail; }
  const Value& mediaDetails() const override { return details; }
  int playlistType() const override { return playlist; }
  int modalType() const override { return modal; }
  int viewType() const override { return view; }
  int sourceType() const override { return source; }
  int entityType() const override { return entity; }
  std::string getScreenName() const override { return ownName; }
};

}  // namespace melvo::test
