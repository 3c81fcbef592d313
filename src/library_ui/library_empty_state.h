#pragma once
// `LibraryEmptyState`, the view the library list screen lays over its list when a category has
// no items or its filter finds nothing: a short message with inline icons and, under it, things
// the user could add (new albums and top playlists, top shows, or the user's top artists from
// "social.getTopArtists"), each a `BrowseCard` row that opens its page. Offline it shows a
// message with "Go Online"; the downloads variant shows a message only; the filter variant
// "No results found". Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "foundation_ui/mode_aware_cells.h"
#include "platform/runtime/value.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view.h"

namespace melvo {

class MelvoVC_n;

// One suggestion row: a card with the artwork at its left and two lines of text.
class BrowseCard : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseId = "EmptyStateCell";
  BrowseCard(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
  const char* className() const override { return "BrowseCard"; }
  void didCreate() override;
  void initCell();
  void layoutSubviews() override;
  void prepareForReuse() override;
  static double getBottomMargin() { return 12; }

  std::shared_ptr<platform::ImageView> albumArt;
  std::shared_ptr<platform::ImageView> artistImage;
  platform::ViewPtr bg;
  platform::ViewPtr bgShadow;
  double metaStrH = 0;
};

class LibraryEmptyState : public platform::View,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate {
 public:
  static constexpr const char* kTopArtistsMethod = "social.getTopArtists";
  static constexpr const char* kGoOnlineTitle = "Go Online";
  static constexpr const char* kNoResults = "No results found.";
  static constexpr const char* kSeparator = "  \u2022  ";
  static constexpr double kRowHeight = 132;
  static constexpr std::size_t kSuggestionCap = 10;

  enum class Variant { Default, Artists, Shows, Downloads, Search };

  explicit LibraryEmptyState(const platform::Rect& frame = platform::Rect::zero());
  const char* className() const override { return "LibraryEmptyState"; }

  // The variants (the frame and the list screen that owns the view).
  static std::shared_ptr<LibraryEmptyState> initWithFrame(const platform::Rect& frame,
                                                          const std::shared_ptr<MelvoVC_n>& parent);
  static std::shared_ptr<LibraryEmptyState> initForArtistsWithFrame(const platform::Rect& frame,
                                                                    const std::shared_ptr<MelvoVC_n>& parent);
  static std::shared_ptr<LibraryEmptyState> initForShowsWithFrame(const platform::Rect& frame,
                                                                  const std::shared_ptr<MelvoVC_n>& parent);
  static std::shared_ptr<LibraryEmptyState> initForDownloadsWithFrame(const platform::Rect& frame,
                                                                      const std::shared_ptr<MelvoVC_n>& parent);
  static std::shared_ptr<LibraryEmptyState> initForSearchFilter(const platform::Rect& frame,
                                                                const std::shared_ptr<MelvoVC_n>& parent);

  // Redraws for the offline state when it changed since the view was last drawn.
  void reloadViewData();
  void initData();
  void initTitleStrings();
  static std::string getBestMeta(const Value& album);
  void fetchArtistData();
  void parseTopArtists(const Value& reply);
  void showArtistsFallback();
  void initForDownloads();
  void initForOffline();
  void initTableView();
  platform::ViewPtr buildLibraryHeader();
  struct Icon {
    std::string imageName;
    std::string tag;
  };
  void buildBasicMessage(const std::string& title, const std::string& copy, const std::vector<Icon>& icons,
                         const std::string& buttonTitle, std::function<void()> action);
  void handleAction();
  void initForSearch();
  void scrollToTop(bool animated);
  void setAsOffline();
  void setAsOnline();
  void updateSearchMessage(const std::string& text);
  void loadContent(const Value& item);

  // ---- table
  long numberOfSections(platform::TableView&) override { return 1; }
  long numberOfRows(platform::TableView&, long) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long) override { return 0.01f; }
  std::optional<platform::CGFloat> heightForFooter(platform::TableView&, long) override { return 0.01f; }
  platform::ViewPtr viewForHeader(platform::TableView&, long) override { return nullptr; }
  platform::ViewPtr viewForFooter(platform::TableView&, long) override { return nullptr; }
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

  Variant variant() const { return variant_; }
  Value data;  // null before the first build
  Value artistData = Value::array();
  bool forOfflineMode = false;
  bool triedArtistFetch = false;
  std::shared_ptr<platform::TableView> table;
  platform::ViewPtr basicMessage;
  std::shared_ptr<platform::Label> searchMessage;
  std::shared_ptr<platform::ActivityIndicator> spinner;
  std::shared_ptr<platform::Button> actionButton;
  std::function<void()> actionTap;
  std::weak_ptr<MelvoVC_n> parentVC;

 private:
  static std::shared_ptr<LibraryEmptyState> make(const platform::Rect& frame, const std::shared_ptr<MelvoVC_n>& parent,
                                                 Variant variant);
  void setUp();
  std::shared_ptr<LibraryEmptyState> self();
  Variant variant_ = Variant::Default;
};

}  // namespace melvo
