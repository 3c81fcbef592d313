#pragma once
// `ArtistVC`, the page of one artist: "artist.getArtistPageDetails" fetched, its top songs and
// top albums made sections (the other modules laid out by the template), the header's play
// (a random top song, then up to 50 more of the artist's songs; artist radio without top songs),
// the song list and album grid behind the view-more rows, and the bar tinted white while the
// header art is behind it. Its library variant shows the artist's saved songs grouped by album
// and a row to the online page.
//
// It tops the play queue up for the playback engine (`fetchLongerSongList`); a top-up reply is
// dropped when the queue it was asked for is no longer the one playing. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "detail/detail_vc.h"

namespace melvo {

class ArtistVC : public DetailVC {
 public:
  static constexpr const char* kDetailsMethod = "artist.getArtistPageDetails";
  static constexpr const char* kProfileLinkTitle = "View Full Artist Profile";
  static constexpr const char* kProfileLinkReuseId = "ViewProfileCell";
  static constexpr const char* kLibraryViewEvent = "iphone:my_music:artist_detail:ui:view;";
  static constexpr const char* kHeaderPlayId = "header_play";
  static constexpr double kTintThreshold = kArtTintThreshold;
  static constexpr std::size_t kTopUpSongs = 50;

  ArtistVC();
  static std::shared_ptr<ArtistVC> create();
  const char* className() const override { return "ArtistVC"; }
  ScreenKind screenKind() const override { return ScreenKind::Artist; }

  void viewDidLoad() override;
  void fetchData();
  void parseProfileData(const Value& reply);
  void initLibraryData();
  void initModules() override;
  void initData();
  void initHeaderActions();
  Value getClientModule(const std::string& key, const Value& module) override;
  void addViewProfileRow();

  platform::TableViewCellPtr cellForRow(platform::TableView&, const platform::IndexPath&) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath&) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long section) override;
  void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
  void libraryUpdate(const platform::Notification& notification) override;
  // Follow changes do not touch this page.
  void followUpdate(const platform::Notification&) override {}
  void updateOfflineMode() override;

  void moreSongs();
  void moreAlbums();
  void loadFullProfile();

  // ---- the play context
  bool isArtistPage() const override { return true; }
  // Appends up to 50 of the artist's songs (none of `songs`) to the queue, shuffled when asked.
  void fetchLongerSongList(const Value& songs, bool shuffle) override;
  Value librarySongs() const override { return librarySongs_; }
  std::string pageEntityId() const override { return artistID; }

  // ---- properties
  std::string artistID;
  std::string artistName;
  // The artist's songs saved in the library (the library variant, `viewType` 14003).
  void setLibrarySongs(Value songs) { librarySongs_ = songs.is_array() ? std::move(songs) : Value::array(); }
  bool isTinted() const { return isArtTinted(); }

 protected:
  bool isArtistOrChannelPage() const override { return true; }
  std::string emptyStateWord() const override { return "artist"; }

 private:
  // The reply of a top-up: the songs not yet queued appended, when the queue is still the one
  // the request was made for (`queueEntry`).
  void addMoreSongsToQueue(const Value& reply, const Value& currentSongs, bool shuffle, const std::string& queueEntry);
  void headerPlay(const Value& tracking);

  Value librarySongs_ = Value::array();
};

using ArtistVCPtr = std::shared_ptr<ArtistVC>;

}  // namespace melvo
