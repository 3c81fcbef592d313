#pragma once
// `MediaCell`, the list row of the whole application: every table that lists content items
// shows each one as a MediaCell of the subtitle style (artwork, title, meta line, accessory).
// The owning screen dequeues it by a reuse id made from the item's MediaType and the list's
// context (the flags are read from that id once, at construction), sets the context properties
// and calls setData; the row decides everything else.
//
// media_cell.cpp: identity, construction, filling, texts, colours, layout and reuse;
// media_cell_accessories.cpp: accessories, button actions, press gestures, selection and
// editing. The class name is "MediaCell" exactly (subclasses answer their own), so the base
// screen's now-playing and download redraw finds plain list rows through shell's MediaRow.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation_ui/accessibility.h"
#include "foundation_ui/mode_aware.h"
#include "platform/runtime/value.h"
#include "platform/ui/index_path.h"
#include "platform/ui/label_shown.h"
#include "platform/ui/table_view_cell.h"
#include "shell/row_kinds.h"

namespace melvo::platform {
class Button;
class GestureRecognizer;
class LongPressGestureRecognizer;
}  // namespace melvo::platform

namespace melvo {

class ForceTouch;
class VekTuneButton;

// What the search screen answers: the cross of a recent-search row removes that entry. A row
// reaches it only when the screen in front implements it.
class RecentSearchesEditor {
 public:
  virtual ~RecentSearchesEditor() = default;
  virtual void deleteRecentSearches(const Value& mediaObject) = 0;
};

class MediaCell : public platform::TableViewCell, public MediaRow, public DarkModeProtocol, public AccessibleCell {
 public:
  // A list row to accessibility (its subclasses too), read out by its title.
  AccessCellKind accessCellKind() const override { return AccessCellKind::ListRow; }
  // The title is read out to at most kAccessTitleBytes (some 300 words, minutes of speech, more
  // than a person listens to): a title of a megabyte is not copied for each row that shows.
  static constexpr size_t kAccessTitleBytes = 2048;
  std::string accessTitle() const override {
    const auto& title = existingTextLabel();
    return title ? std::string(platform::shownBeginning(title->text(), kAccessTitleBytes)) : std::string();
  }

  // ---- reuse ids
  static std::string reuseIdFor(int mediaType);
  static std::string reuseIdForLibraryView(int mediaType);
  static std::string reuseIdForDownloadsView(int mediaType);
  static std::string reuseIdForSearchView(int mediaType);
  static std::string reuseIdForRecentSearchView(int mediaType);
  static std::string reuseIdForVideo(int mediaType);
  // "-ReqVekTune" for the requested-tunes list, "-VekTune" otherwise.
  static std::string reuseIdForVekTuneView(int mediaType, bool requested);
  static std::string paddedReuseId(const std::string& reuseId);
  // Predicates on an id with "-Library", "-Downloads", "-SearchRecent", "-Search" and "-Padded"
  // removed; false for an empty id.
  static bool isPerson(const std::string& reuseId);
  static bool isStation(const std::string& reuseId);
  // Whether the preference's second button may sit beside the options button.
  bool showsSecondOption(const std::string& reuseId) const;

  // The subtitle style is what screens use (style code 3).
  explicit MediaCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
  ~MediaCell() override;
  static std::shared_ptr<MediaCell> create(const std::string& reuseIdentifier,
                                           platform::TableViewCellStyle style = platform::TableViewCellStyle::Subtitle);
  const char* className() const override { return "MediaCell"; }
  void didCreate() override;

  // ---- filling
  virtual void setData(const Value& mediaObject);
  // A tag code other than 0 puts its badge at the start of the meta line.
  // The texts are moved into the labels (a long title is not copied again).
  void setTitleAndMeta(std::string title, std::string meta, int tag);
  void setNowPlaying();
  void hideImageBevel();
  void hidePlayState() {}
  void setPlayState(long) {}
  void updateLikeButton() {}
  void updateUIMode() override;

  // ---- MediaRow
  std::string getMediaId() const override;
  bool getNowPlaying() const override { return isNowPlaying_; }
  const Value& getMediaData() const { return cellData_; }
  bool hasTag() const { return hasTag_; }

  // ---- identity flags read from the reuse id
  bool isUnavailableReuseId() const;
  bool isEpisodeCell() const;
  bool isVideoCell() const;
  bool inLibraryView() const { return inLibraryView_; }
  bool inDownloadsView() const { return inDownloadsView_; }
  bool inSearchView() const { return inSearchView_; }
  bool inRecentSearchView() const { return inRecentSearchView_; }
  bool isPadded() const { return isPadded_; }
  bool isVekTuneRow() const { return isVekTune_; }

  // ---- accessories, buttons and gestures (media_cell_accessories.cpp)
  void setAccessories();
  void updateCacheButton();
  void updateVekTuneButton();
  void setAsSelectable(bool selectable);
  void optionsTap();
  void downloadTap() {}
  void likeTap();
  void vekTuneTap();
  void currentVekTuneRemoveTap();
  void removeTap();
  void enableTouchGestures();
  void removeTouchGestures();
  void disableTouchGestures(bool disabled);
  void handleLongPress(platform::GestureRecognizer& recognizer);
  void setEditingTextColors(bool);

  void touchesBegan(const platform::TouchSet& touches, const platform::Event* event) override;
  void touchesMoved(const platform::TouchSet& touches, const platform::Event* event) override;
  void touchesEnded(const platform::TouchSet& touches, const platform::Event* event) override;
  void touchesCancelled(const platform::TouchSet& touches, const platform::Event* event) override;
  void setSelected(bool selected, bool animated) override;
  void setHighlighted(bool highlighted, bool animated) override;
  void setEditing(bool editing, bool animated) override;
  void layoutSubviews() override;
  void prepareForReuse() override;

  // ---- the context a screen sets before setData
  bool isTransparent = false;
  bool isUnavailable = false;
  bool standardAccessory = false;
  bool hideImage = false;
  bool customLayout = false;
  bool shouldRoundImage = false;
  bool ignoreMetaExtras = false;
  bool inAlbumView = false;
  bool showIndexes = false;
  bool inArtistView = false;
  bool hasTableIndex = false;
  bool isAvailableInLibrary = false;
  bool inPlayerView = false;
  bool inPlayerQueue = false;
  bool isBulkEditing = false;
  bool isSearchView = false;
  bool isSearchTrendingView = false;
  bool isVekTuneAvailable = false;
  bool isCurrentVekTune = false;
  // The code of the screen on top, when the screen filling the row read it already (once for
  // all the rows it fills together): the meta line takes it instead of asking again. Reuse
  // drops it.
  std::optional<int> viewTypeOnTop;
  double accessoryOffset = 0;
  double topOffset = 0;
  std::optional<platform::IndexPath> indexPath;
  Value trackingDict = Value::object();
  // A screen whose rows carry much tracking may give the row what builds it instead of building
  // it for every row a scroll shows: the maker is handed the row's item when something reads
  // the tracking (rowTracking). Setting one empties trackingDict; reuse drops it.
  using TrackingMaker = std::function<Value(const Value& item)>;
  void setTrackingMaker(TrackingMaker maker);
  // The row's tracking: trackingDict, or, while that is empty and the screen gave a maker, what
  // the maker builds from the item the row shows.
  Value rowTracking() const;

  // ---- parts (for the screens and tests)
  // The artwork's outline: made with the artwork, which this makes when the row has none yet.
  const platform::ViewPtr& imgBevel();
  // The track number, the download state and the video badge: made (hidden) when first asked for.
  const std::shared_ptr<platform::Label>& index();
  const std::shared_ptr<platform::Label>& initialsLabel() const { return initialsLabel_; }
  const std::shared_ptr<platform::Label>& unavailableLabel() const { return unavailableLabel_; }
  const std::shared_ptr<platform::ImageView>& cacheStatusDisplay();
  const std::shared_ptr<platform::ImageView>& videoIcon();
  const std::shared_ptr<platform::ImageView>& selectedMarker() const { return selectedMarker_; }
  const std::shared_ptr<platform::Button>& optionsButton() const { return options_; }
  const std::shared_ptr<platform::Button>& downloadButton() const { return download_; }
  const std::shared_ptr<platform::Button>& removeButton() const { return remove_; }
  const std::shared_ptr<platform::Button>& currentVekTuneButton() const { return currentVekTune_; }
  const std::shared_ptr<VekTuneButton>& vekTuneButton() const { return vekTune_; }
  const std::shared_ptr<ForceTouch>& forceTouch() const { return forceTouch_; }
  const std::shared_ptr<platform::LongPressGestureRecognizer>& longPress() const { return longPress_; }
  int secondOption() const { return secondOption_; }
  bool hasVideo() const { return hasVideo_; }
  bool isCacheable() const { return isCacheable_; }
  std::int32_t localCacheStatus() const { return localCacheStatus_; }
  bool isCustomSelectable() const { return isCustomSelectable_; }

  static constexpr const char* kVideoTagImage = "Tag Video";
  static constexpr const char* kDownloadProgressImage = "Icon Download Progress Inline";
  static constexpr const char* kDownloadCompleteImage = "Icon Download Complete Inline";
  static constexpr const char* kSmallCheckImage = "Icon Small Check";
  static constexpr const char* kSpinKey = "Spin";
  static constexpr const char* kRemoveCurrentVekTuneNotification = "com.melvoSDK.remoteCurrentVekTuneTap";
  static constexpr double kCurrentVekTuneRadius = 6.857142925262451;

 protected:
  void initCell();
  void handleCustomImageLayouts();
  void didMakeImageView(const std::shared_ptr<platform::ImageView>& artwork) override;
  // The picture the row's artwork shows, without making the artwork.
  platform::ImagePtr shownArtwork() const {
    const auto& artwork = existingImageView();
    return artwork ? artwork->image() : nullptr;
  }
  void showSelectionBackground();
  // The selection's fill, and the alpha of its copy in the content (made once it shows).
  void fillSelection(const platform::Color& fill, platform::CGFloat contentAlpha);
  // The table showing the row is in editing mode.
  bool tableIsEditing() const;
  // Records the click of a row button as the entity {"entity_type": "button", ...}.
  static void recordButtonClick(Value entity);
  void applyTitleColor();
  // Where the separator and the text start: the custom separator inset, else after the artwork
  // when it shows (the platform's automatic inset), else the cell's inset.
  platform::CGFloat separatorLeft() const;

  Value cellData_ = Value::object();
  // The most bytes of a text the title or the meta label can show (platform::kWholeText: all).
  size_t shownTextBytes();
  TrackingMaker trackingMaker_;
  bool hasTag_ = false;
  bool inLibraryView_ = false;
  bool inDownloadsView_ = false;
  bool touchGesturesDisabled_ = false;
  bool isNowPlaying_ = false;
  bool inSearchView_ = false;
  bool inRecentSearchView_ = false;
  bool isPadded_ = false;
  bool isCustomSelectable_ = false;
  bool isVekTune_ = false;
  bool playerEditControlsSet_ = false;
  bool hasVideo_ = false;
  bool isVideoCell_ = false;
  int secondOption_ = 0;
  platform::ViewPtr selectedBG_;
  platform::ViewPtr selectedBGForContentView_;
  platform::Color selectionFill_;
  std::shared_ptr<platform::Label> initialsLabel_;
  std::shared_ptr<platform::Button> options_, download_, like_, remove_, currentVekTune_;
  std::shared_ptr<VekTuneButton> vekTune_;
  std::shared_ptr<platform::Label> unavailableLabel_;
  std::shared_ptr<platform::ImageView> selectedMarker_;
  std::shared_ptr<ForceTouch> forceTouch_;
  std::shared_ptr<platform::LongPressGestureRecognizer> longPress_;
  bool isCacheable_ = false;
  std::int32_t localCacheStatus_ = 0;
  std::shared_ptr<platform::ImageView> cacheStatusDisplay_;
  std::shared_ptr<platform::ImageView> videoIcon_;
  std::optional<platform::Color> videoIconTint_;  // the title's colour once a fill chose it
  platform::ViewPtr imgBevel_;
  bool bevelHidden_ = false;  // hideImageBevel, kept for an outline made later
  std::shared_ptr<platform::Label> index_;
};

}  // namespace melvo
