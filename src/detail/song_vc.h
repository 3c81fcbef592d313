#pragma once
// `SongVC2`, the page of one song: fetches it with "song.getDetails" and lets the reply's modules
// describe its sections. The page makes two of them itself: "artists" (each artist once with
// all their roles, primary artists first) and "lyrics" (one row with the lyrics snippet whose
// "more" asks for the whole lyrics with a signed "lyrics.getLyrics"). Recommendation sections
// ("reco.getreco", "reco.getMelvoSuggest") keep this song's entry of a keyed reply and get a
// "Play All" header action.
//
// Lyrics row: "more" -> tap -> "fetching lyrics..." (taps ignored) -> a failure: "Please try
// after sometime." (tappable again); a success: the row shows the lyrics text read from the
// reply's "lyrics_cdn_uri" (its first lines, as the row's text) with "more" again, so the row
// can be tapped again; a text that cannot be read counts as a failure. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "detail/detail_vc.h"

namespace melvo {

class SongVC2 : public DetailVC {
 public:
  static constexpr int kSongViewType = 5;
  static constexpr const char* kDetailsMethod = "song.getDetails";
  static constexpr const char* kLyricsMethod = "lyrics.getLyrics";
  static constexpr const char* kPageViewEvent = "iphone:song_detail:ui::view;";
  static constexpr const char* kBackEvent = "iphone:song_detail:back::click;";
  static constexpr const char* kMoreText = "more";
  static constexpr const char* kFetchingText = "fetching lyrics...";
  static constexpr const char* kFailedText = "Please try after sometime.";
  static constexpr int kLyricsRowType = 2000;
  static constexpr const char* kLyricsCellReuseId = "LyricsCell";

  static std::shared_ptr<SongVC2> create();
  const char* className() const override { return "SongVC2"; }
  ScreenKind screenKind() const override { return ScreenKind::Song; }
  std::string pageEntityId() const override { return songId; }

  void viewDidLoad() override;
  void fetchData();
  void parseData(const Value& reply);
  void initModules() override;
  void initData();
  void initHeaderActions();
  Value getClientModule(const std::string& key, const Value& module) override;
  Value getContentFromRemoteAPI(const std::string& method, const Value& reply) override;
  Value getHeaderActionForRemoteAPI(const std::string& method, const Value& items) override;
  void playAllRecos(const Value& recos);
  void libraryUpdate(const platform::Notification& notification) override;
  void followUpdate(const platform::Notification& notification) override;
  platform::TableViewCellPtr cellForRow(platform::TableView&, const platform::IndexPath&) override;
  void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
  void loadFullLyricsView(const Value& section);
  void parseLyricsResults(const Value& reply);
  void reloadLyricsCellIfFailed();
  void setTrackingIdPrefix();
  void dismissView() override;

  // Each artist once, roles joined by ", ", the song's primary artists first.
  static Value combineArtists(const Value& artists, const Value& primaryArtists);

  std::string songId;
  std::string songName;
  std::string songImage;
  std::weak_ptr<platform::ViewController> parentVC;
  std::string parentIdStr;
  std::string referralType;
  std::string referralName;

  const std::string& trackingIdStr() const { return trackingIdStr_; }
  bool isFetchingLyrics() const { return isFetchingLyrics_; }
  const Value& lyricsReply() const { return lyricsReply_; }

 protected:
  std::string emptyStateWord() const override { return "song"; }

 private:
  Value lyricsRow(const std::string& moreText) const;
  // The lyrics section's contents become the row with that link text (and the text shown).
  void setLyricsRow(const std::string& moreText, const std::string& lyrics = {});
  void showFetchedLyrics(const std::string& url);
  std::string trackingIdStr_;
  bool isFetchingLyrics_ = false;
  long lyricsSectionIndex_ = -1;
  Value lyricsReply_ = Value::object();
};

}  // namespace melvo
