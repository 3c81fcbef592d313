#pragma once
// The two plain caller-tune list pages and their row:
// - `VekTuneTrendingViewController`: songs with caller tunes, the trending ones or more results
//   for a search text, paged over its own caller-tune websocket client;
// - `RequestedVekTunesListVC`: the tunes the user asked for, paged over HTTP
//   ("vektune.vekTuneRequestStatus": "p" the page, "n" "5"), each row a `MediaCellVektune` whose
//   meta line ends in the "Now Live" or "Requested" badge.
// Both are `ListVC` screens of one section of standard song rows in `groupData`, with the
// caller-tune screen code 120; their data only grows.
//
// Beside the plain design (see the folder's README): an empty page ends paging (`endReached`);
// a failed or unreadable page clears `isFetching` (the requested list also shows the generic
// error toast), so the next scroll to the end asks for the same page again; the trending page
// asks for its first page once (the request handed to a connection still opening goes out when
// it opens; the connected event does not ask again). Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "callertunes/vektune_web_socket.h"
#include "feeds/media_cell.h"
#include "feeds/paginated_list.h"
#include "platform/runtime/value.h"

namespace melvo::platform {
class ActivityIndicator;
}

namespace melvo {

// The kind of the trending page.
enum class MoreVekTuneVCType : int { moreTrendingVekTunes = 0, moreSearchVekTunes = 1 };

namespace vek_tune_lists {
inline constexpr const char* kTrendingTitle = "Trending VekTunes";
inline constexpr const char* kRequestedTitle = "Requested VekTunes";
inline constexpr const char* kRequestedMethod = "vektune.vekTuneRequestStatus";
inline constexpr const char* kRequestedPageSize = "5";
inline constexpr const char* kMoreSongsMethod = "vektunepage.getMoreSongs";
inline constexpr const char* kMoreTrendingMethod = "vektunepage.getMoreTrendingSongs";
inline constexpr const char* kSongsSuffix = " Songs";
inline constexpr const char* kRequestSongsSuffix = " songs";

// The section both list pages start with: no header, standard rows (100), no records.
Value emptyListSection();
// A title text: 10 characters or more become their first 9 followed by " ..." (characters as
// the platform counts them; a character is never split); a shorter text stays as it is.
std::string shortenedTitle(const std::string& text);
}  // namespace vek_tune_lists

// A requested tune's row: the base row, then its meta line with the status badge.
class MediaCellVektune : public MediaCell {
 public:
  using MediaCell::MediaCell;
  static std::shared_ptr<MediaCellVektune> create(const std::string& reuseIdentifier);
  // The row for a record from the table (made when it has none, aligned to the standard margin
  // on a wide-margin screen), its touch gestures off; the caller fills it.
  static std::shared_ptr<MediaCellVektune> dequeue(platform::TableView& table, const Value& item, bool wideMargin);
  const char* className() const override { return "MediaCellVektune"; }
  void setData(const Value& mediaObject) override;
  // 5 ("Now Live") when more_info "vcode" is a non-empty code whose integer value is not 0;
  // 4 ("Requested") otherwise.
  static int statusTag(const Value& record);
};

class VekTuneTrendingViewController : public ListVC, public CallerTuneSocketDelegate {
 public:
  static constexpr const char* kScreenName = "trending_vektune_page_screen";

  static std::shared_ptr<VekTuneTrendingViewController> create();
  const char* className() const override { return "VekTuneTrendingViewController"; }
  std::string getScreenName() const override { return kScreenName; }

  void viewDidLoad() override;
  // The next page (the argument is not used); nothing while one is out.
  void fetchDataForPage(std::uint64_t) override;

  // CallerTuneSocketDelegate
  void webSocketDidConnect(CallerTuneConnection& socket) override;
  void webSocketDidDisconnect(CallerTuneConnection& socket, const OptionalError& error) override;
  void webSocketDidReceiveMessage(CallerTuneConnection& socket, const std::string& text) override;
  void webSocketDidReceiveData(CallerTuneConnection&, const std::string&) override {}

  Value dataArray = Value::array();
  std::shared_ptr<platform::ActivityIndicator> actInd;
  std::unique_ptr<VekTuneWebSocket> defaultSocket = std::make_unique<VekTuneWebSocket>();
  MoreVekTuneVCType type = MoreVekTuneVCType::moreTrendingVekTunes;
  std::string query;

  // The page asked for and not answered yet.
  bool requestOut() const { return requestOut_; }

 private:
  void requestPage(int pageNumber);
  bool isCurrent(const CallerTuneConnection& socket) const { return defaultSocket && defaultSocket->socket().get() == &socket; }

  int lastLoadedPage_ = 0;
  bool requestOut_ = false;
};

class RequestedVekTunesListVC : public ListVC {
 public:
  static constexpr const char* kScreenName = "requested_vektune_page_screen";

  static std::shared_ptr<RequestedVekTunesListVC> create();
  const char* className() const override { return "RequestedVekTunesListVC"; }
  std::string getScreenName() const override { return kScreenName; }

  void viewDidLoad() override;
  // The next page (the argument is not used); nothing while one is out.
  void fetchDataForPage(std::uint64_t) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

  std::optional<std::string> source;
  Value dataArray = Value::array();

 private:
  void fetch();
  void pageArrived(const Value& reply, std::uint64_t pageNumber);
  void pageFailed();

  std::uint64_t lastLoadedPage_ = 0;
};

}  // namespace melvo
