#pragma once
// `AlbumVC`, the album page: fetches the album with "content.getAlbumDetails", lets the
// reply's modules describe its sections (the track list, API-sourced sections such as the
// album recommendations), and has a library variant that shows a saved album from local data
// with "+ Add Entire Album" and full-album rows and refetches after the whole album was added.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "detail/detail_vc.h"

namespace melvo {

class AlbumVC : public DetailVC {
 public:
  static constexpr int kAlbumViewType = 6;
  static constexpr const char* kDetailsMethod = "content.getAlbumDetails";
  static constexpr const char* kRecoMethod = "reco.getAlbumReco";
  static constexpr const char* kPageViewEvent = "iphone:album:ui::view;";
  static constexpr const char* kRecoViewEvent = "iphone:album_detail:horizontallist:recommendation:ui:view;";
  static constexpr const char* kAddFullAlbumEvent = "iphone:my_music:album:add_full_album:click;";
  static constexpr const char* kShowFullAlbumEvent = "iphone:my_music:album:show_full_album:click;";
  static constexpr const char* kAddEntireAlbumTitle = "+ Add Entire Album";
  static constexpr const char* kAddMoreReuseId = "AddMoreCell";
  static constexpr double kDimmedAlpha = 0.34;
  static constexpr double kRestoreDuration = 0.26;

  AlbumVC();
  static std::shared_ptr<AlbumVC> create();
  // The library variants (no screen of this system makes them yet).
  static std::shared_ptr<AlbumVC> initWithLibraryAlbum(const Value& album);
  static std::shared_ptr<AlbumVC> initWithLibraryAlbum(const Value& album, const Value& songs);
  static std::shared_ptr<AlbumVC> initWithOfflineAlbum(const Value& song);
  const char* className() const override { return "AlbumVC"; }
  ScreenKind screenKind() const override { return ScreenKind::Album; }

  void viewDidLoad() override;
  void fetchAlbumData();
  // Takes a reply (or a ready record): the page's content, or its empty state. Before the page
  // has loaded it only keeps the record, which the header then shows at once.
  void parseAlbumData(const Value& reply);
  // The same for a reply handed over: it is moved into place, not copied.
  void parseAlbumData(Value&& reply);
  // The page's own fetch's reply: one holding a list of packed_list::kPackFrom items or more is
  // packed on a worker first (packQueue), its footer's text read there, and shown when it comes
  // back, unless another record or fetch came since.
  void takeReply(Value reply);
  // The queue on which a long reply is packed (melvo.detail.pack).
  static platform::DispatchQueue& packQueue();
  void initModules() override;
  void initData();
  void initHeaderActions();
  void handleRemoteAPI(const std::string& method, const Value& items) override;
  void libraryUpdate(const platform::Notification& notification) override;
  void updateOfflineMode() override;
  void updateLibraryAlbum();
  void showEmptyState() override;
  void showFetchFailure(const OptionalError& error, std::function<void()> again) override;
  void addCompleteAlbumRow();

  Value getAlbumData() const override { return recordForOthers(); }
  Value getAlbumWithOutModules() const;
  bool isUnavailable() const;
  std::string pageEntityId() const override { return albumId; }

 private:
  // The table a library album's refetch dimmed, brought back when the refetch fails.
  void restoreAfterRefetch();

 protected:
  // The empty state names the album even when a failure reply replaced the record.
  std::string emptyStateWord() const override { return "album"; }

 public:

  platform::TableViewCellPtr cellForRow(platform::TableView&, const platform::IndexPath&) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath&) override;
  void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

  bool isOpenedFromDownloadsSection = false;
  std::string albumId;
  std::string albumName;
  std::string imageUrl;

  bool shouldFetchData() const { return shouldFetchData_; }
  bool updatingLibraryAlbum() const { return updatingLibraryAlbum_; }
  bool libraryUpdateCompleted() const { return libraryUpdateCompleted_; }

 private:
  static std::shared_ptr<AlbumVC> libraryPage(Value album, const Value* songs);
  // The record in `mediaDetails_` shown: the page's content, or its empty state.
  void showAlbumRecord();
  // `reply` becomes the record (with the footer's text read before it was packed) and is shown.
  void showRecord(Value&& reply, std::string packedFooterText);
  // The module assembly with the record's packed lists standing aside (see album_vc.cpp).
  void assembleModules();
  // Counts records set and fetches begun: a packed reply finding another number is dropped.
  std::uint64_t packSerial_ = 0;
  bool shouldFetchData_ = true;
  bool isOffline_ = false;
  bool updatingLibraryAlbum_ = false;
  bool libraryUpdateCompleted_ = false;
};

}  // namespace melvo
