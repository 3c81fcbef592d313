#pragma once
// The grid pages that fill their one section from the service page by page: `AlbumGridVC`
// (albums, basic tiles), `ShowGridVC` (shows, widescreen tiles), `PlaylistGridVC` (playlists
// and charts, basic tiles, its own follow handling and page-view events) and `NewReleasesVC`
// (new-release albums, condensed tiles). Each picks its service method from `sourceType`,
// appends every reply to its section and stops at a page shorter than the page size. Opened
// with make_shared and configured through the `GridVC` properties before they are pushed. Main
// thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "feeds/grid_vc.h"

namespace melvo {

// What the pages share: the request of a page and the bookkeeping of its reply.
class ServiceGridVC : public GridVC {
 public:
  static constexpr const char* kSearchMoreMethod = "search.getMoreResults";
  static constexpr const char* kAlbumsMethod = "content.getAlbums";
  static constexpr const char* kChartsMethod = "content.getCharts";
  static constexpr const char* kChannelMethod = "channel.getDetails";
  static constexpr const char* kFeaturedPlaylistsMethod = "playlist.getFeaturedPlaylists";
  // `sourceType` codes.
  static constexpr std::int32_t kSourceSearch = 100;
  static constexpr std::int32_t kSourceAlbums = 11;
  static constexpr std::int32_t kSourceChannel = 50;
  static constexpr std::int32_t kSourceFeaturedPlaylists = 20;
  static constexpr std::int32_t kSourceCharts = 21;
  // A search "more" grid's page size.
  static constexpr std::uint64_t kSearchPageSize = 20;

  // The title of a search "more" grid: the query in double quotation marks (its first 9
  // characters and three full stops when it has 10 or more; never a split character), a blank
  // and the type's display word with an s ("\"harbour\" Albums").
  static std::string searchMoreTitle(const std::string& query, int mediaType);

  const char* className() const override { return "ServiceGridVC"; }
  // The section, the grid, the page size, the loader and the first request.
  void viewDidLoad() override;
  // Nothing while a page is in flight; else the page's request (or the empty state when the
  // source has no method).
  void fetchDataForPage(std::uint64_t pageNumber) override;
  // The reply's items appended to the section, the paging state and the redraw.
  virtual void parseResults(const Value& reply);

 protected:
  // The section the page shows (empty contents) and its grid type.
  virtual Value initialSection() const = 0;
  // The method for `sourceType` ("" when there is none) and its parameters besides "p" and "n".
  virtual std::string methodForSource() const = 0;
  virtual Value sourceParams(std::uint64_t pageNumber) const;
  // The result items of a reply (an empty array when it has none).
  virtual Value resultItems(const Value& reply) const = 0;
  // How far `page` moves after a full page.
  virtual std::uint64_t pageStep() const { return 1; }
  // The page number and size once the grid is set up.
  virtual void adjustPaging() {}

 private:
  // A failed request: the flags cleared; the empty state when nothing is shown yet, else the
  // next scroll to the end asks for the page again.
  void pageFailed();
  // Nothing is shown yet (the page asked for is the first one).
  bool showsNothing() const;
};

class AlbumGridVC : public ServiceGridVC {
 public:
  const char* className() const override { return "AlbumGridVC"; }

 protected:
  void adjustPaging() override;
  Value initialSection() const override;
  std::string methodForSource() const override;
  Value resultItems(const Value& reply) const override;
};

class ShowGridVC : public AlbumGridVC {
 public:
  const char* className() const override { return "ShowGridVC"; }

 protected:
  Value initialSection() const override;
};

class PlaylistGridVC : public ServiceGridVC {
 public:
  const char* className() const override { return "PlaylistGridVC"; }
  void viewDidLoad() override;
  // Replaces the grid's handling: "personType" is not read; a follow adds the playlist with its
  // songs to the library, anything else removes it.
  void followUpdate(const platform::Notification& notification) override;

 protected:
  void adjustPaging() override;
  Value initialSection() const override;
  std::string methodForSource() const override;
  Value sourceParams(std::uint64_t pageNumber) const override;
  Value resultItems(const Value& reply) const override;
  std::uint64_t pageStep() const override;
};

class NewReleasesVC : public ServiceGridVC {
 public:
  static constexpr const char* kTitle = "New Releases";
  static constexpr const char* kTapEvent = "iphone:new_releases_home:album::click;";

  const char* className() const override { return "NewReleasesVC"; }
  void viewDidLoad() override;
  void didSelectItem(platform::CollectionView& collectionView, const platform::IndexPath& indexPath) override;

 protected:
  Value initialSection() const override;
  std::string methodForSource() const override { return kAlbumsMethod; }
  Value resultItems(const Value& reply) const override;
};

}  // namespace melvo
