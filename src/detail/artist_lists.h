#pragma once
// The artist's full lists behind the view-more rows of the artist page: all songs
// (`ArtistProfileTableVC`, a single-source list) and all albums (`ArtistProfileGridVC`, a grid).
// Both sort by the tabs "Popular", "Date" and "Name", ask the artist service for pages counted
// from 0 ("artist.getArtistMoreSong" / "artist.getArtistMoreAlbum") and stop at the page the
// reply calls the last. A sort change starts a new generation of requests: a reply of the old
// order is dropped. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "detail/list_table_vc.h"
#include "feeds/grid_vc.h"

namespace melvo {

class ArtistVC;

// What the two lists share: their sort options and the reading of a reply.
namespace artist_lists {
inline constexpr const char* kMoreSongsMethod = "artist.getArtistMoreSong";
inline constexpr const char* kMoreAlbumsMethod = "artist.getArtistMoreAlbum";
// The categories of the tabs "Popular", "Date" and "Name", in that order.
inline constexpr std::array<const char*, 3> kSortOptions = {"popularity", "latest", "alphabetical"};
}  // namespace artist_lists

class ArtistProfileTableVC : public ListTableVC {
 public:
  static constexpr const char* kPageViewEvent = "iphone:artist_detail:songs:ui::view;";

  static std::shared_ptr<ArtistProfileTableVC> create();
  const char* className() const override { return "ArtistProfileTableVC"; }

  void viewDidLoad() override;
  void initSortTabs() override;
  void fetchDataForPage(std::uint64_t pageNumber) override;
  void parseResults(const Value& reply) override;
  void sortBy(const std::string& order) override;

  // The artist page that opened the list (it tops up a short queue played from here).
  PlayParentScreenPtr parentVC() const override;
  void setParentVC(std::shared_ptr<ArtistVC> page);

 protected:
  std::uint64_t firstPage() const override { return 0; }

 private:
  std::shared_ptr<ArtistVC> parent_;
};

class ArtistProfileGridVC : public GridVC {
 public:
  const char* className() const override { return "ArtistProfileGridVC"; }

  void viewDidLoad() override;
  void initSortTabs();
  void fetchDataForPage(std::uint64_t pageNumber) override;
  void parseResults(const Value& reply);
  void sortBy(const std::string& order);

 private:
  void pageFailed(std::uint64_t pageNumber);
  std::uint64_t generation_ = 0;
};

}  // namespace melvo
