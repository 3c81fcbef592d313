/*
 * Lets a test play the part of a parent screen without building a real one. The test fills the
 * public fields and hands the object over; the getters return whatever a field holds at that
 * moment, so a change made midway shows in the next answer. Actions go the other way: they are
 * appended to one list in the order they arrive, and their arguments are kept beside it. Nothing
 * resets the records, so a test that needs a clean start clears them or makes a new screen.
 */
#pragma once
// A stand-in for the screens a tap comes from: it answers what the play roads read of a parent
// screen from plain fields and records what they ask it to do ("setCurrentPage",
// "songPlayTapped", "playTapped", "addTapped:<through>", "fetchLonger:<count>:<shuffle>").
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/screen_names.h"
#include "platform/ui/view_controller.h"
#include "playback/play_parent_screen.h"

namespace melvo::test {

struct FakePlayScreen : platform::ViewController, PlayParentScreen, TrackedScreen {
  explicit FakePlayScreen(int code = 0) : code(code) {}
  static std::shared_ptr<FakePlayScreen> make(int code) { return std::make_shared<FakePlayScreen>(code); }

  int code = 0;
  Value topSrc = Value::object();
  // Left unset, this answers that there are no facts at all, which differs from facts with empty
  // members.
  std::optional<ParentScreenFacts> facts;
  Value details = Value::object();
  Value album;
  Value show;
  bool playlistPage = false;
  bool artistPage = false;
  bool listTable = false;
  std::string listId;
  std::optional<std::string> language;
  Value visible = Value::array();
  Value entities = Value::array();
  Value entity = Value::object();
  Value allSongs = Value::array();
  Value channel = Value::object();
  Value groups = Value::array();
  // Holds a strong reference: two screens that name each other as opener would never be freed.
  std::shared_ptr<FakePlayScreen> opener;
  Value libSongs = Value::array();

  std::vector<std::string> calls;
  // Shared by the song, play and add taps, so it keeps only the latest tracking; the end of the
  // call list tells which tap it came from.
  Value lastTracking;
  Value longerList;

  int viewType() const override { return code; }
  Value topSrcData() const override { return topSrc; }
  std::optional<ParentScreenFacts> parentScreenFacts() const override { return facts; }
  // Hands out the field itself, so the reference follows later changes and must not outlive the
  // screen.
  const Value& mediaDetails() const override { return details; }
  Value getAlbumData() const override { return album; }
  Value getShowData() const override { return show; }
  bool isPlaylistPage() const override { return playlistPage; }
  void setCurrentPage() override { calls.push_back("setCurrentPage"); }
  void songPlayTappedWithTracking(const Value& tracking) override {
    calls.push_back("songPlayTapped");
    lastTracking = tracking;
  }
  void playTappedWithTracking(const Value& tracking) override {
    calls.push_back("playTapped");
    lastTracking = tracking;
  }
  void addTappedWithTracking(const Value& tracking, unsigned through) override {
    calls.push_back("addTapped:" + std::to_string(through));
    lastTracking = tracking;
  }
  std::string playlistId() const override { return listId; }
  std::optional<std::string> currentLanguage() const override { return language; }
  bool isArtistPage() const override { return artistPage; }
  void fetchLongerSongList(const Value& songs, bool shuffle) override {
    // The count is of the songs passed in, as nothing is fetched: two songs with shuffle on give
    // "fetchLonger:2:YES".
    calls.push_back("fetchLonger:" + std::to_string(songs.size()) + ":" + (shuffle ? "YES" : "NO"));
    longerList = songs;
  }
  Value getVisibleSongs() const override { return visible; }
  bool isListTable() const override { return listTable; }
  Value getEntities() const override { return entities; }
  Value entityData() const override { return entity; }
  Value getAllSongs() const override { return allSongs; }
  Value getChannelData() const override { return channel; }
  Value groupData() const override { return groups; }
  PlayParentScreenPtr parentVC() const override { return opener; }
  Value librarySongs() const override { return libSongs; }
};

}  // namespace melvo::test
