#pragma once
// `DetailHeader_n`: the view at the top of every detail page: the entity's art, its title and
// one meta line, the round play button and, on song pages, the "Set VekTune" button. As the
// page's table scrolls the page reports a fraction (`setPinPercent`), which collapses the
// header in steps, hands title and art over to the page's `FauxNav` and finally pins; pulled
// down past the top it stretches the art (detail_header_pin.cpp). Its controls and the inline
// "Find in Playlist" search are in detail_header_actions.cpp.
//
// Two layouts, fixed at creation by the page's view type: the standard one (a square art
// centred under the bar, the text block below) and the artist one (artist and channel pages:
// a full-width art in a fill with a slanted edge, a large white title over it).
//
// The header holds its page and the page's table weakly. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/value.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/view.h"

namespace melvo {

class DetailVC;
class MelvoPlayButton;

class DetailHeader_n : public platform::View {
 public:
  static constexpr const char* kSetVekTuneTitle = "Set VekTune";
  static constexpr const char* kFindPlaceholder = "Find in Playlist";
  static constexpr const char* kEmptyTitle = "\xC2\xB7\xC2\xB7\xC2\xB7";  // three middle dots
  static constexpr const char* kVerifiedImage = "Tag Verified";
  static constexpr const char* kSmallCheckImage = "Icon Small Check";
  static constexpr const char* kVideoTagImage = "Tag Video";
  static constexpr const char* kStraightGradientImage = "Straight Gradient";
  static constexpr const char* kEdgeFadeImage = "Header Edge Fade";
  static constexpr double kArtRadius = 8;
  static constexpr double kSpringDuration = 0.39;
  static constexpr double kSpringDamping = 0.39;
  static constexpr double kSearchSlide = 50;
  static constexpr double kSearchAnimation = 0.21;
  static constexpr double kTitleNarrowing = 23;
  static constexpr double kBadgeSide = 17;
  // The standard layout's title wraps to this many lines at most (the last one cut with "..."),
  // and the header grows for its lines.
  static constexpr int kTitleLines = 3;

  DetailHeader_n();
  ~DetailHeader_n() override;
  const char* className() const override { return "DetailHeader_n"; }

  // The header of the page over its table; a plain, empty zero-size view without either.
  static std::shared_ptr<DetailHeader_n> initForView(const std::shared_ptr<platform::ScrollView>& parentView,
                                                     const std::shared_ptr<DetailVC>& page);

  // ---- filling (detail_header.cpp)
  void setData(const Value& entity, const platform::ImagePtr& preloadedImage);
  // The page's record (with the opener's picture) shown when the header is next laid out or
  // filled, not now: a page opened with a record whose reply comes before its first frame fills
  // the header once, with the reply (and the picture, until the reply's art comes). A setData
  // before then takes its place.
  void setPageDataOnLayout(const platform::ImagePtr& preloadedImage);
  // The fill setPageDataOnLayout asked for, done now if it is still to come; whether it was.
  bool fillIfPending();
  bool fillPending() const { return fillPending_; }
  // How often the header was filled (setData): tests read it.
  int fills() const { return fills_; }
  void showLoading();
  void hideLoading();
  void showEmptyState();
  void updateUIMode();
  void layoutSubviews() override;
  // Lays the whole header out again for the width (the page's table's, after a width change):
  // the art, the fill and its mask, the title's lines, the meta line and the buttons, the
  // header's height and `fillDelta`; the page is told when the height changed.
  void layoutForWidth(double width);
  void showVideoIcon();
  void hideLikeLoading() {}
  void setLikeButton(bool) {}
  void iPadRefreshLayout() {}

  // ---- collapse and pin (detail_header_pin.cpp)
  void setPinPercent(double p);
  double scrollPct() const { return headerScrollPct_; }

  // ---- actions and inline search (detail_header_actions.cpp)
  void handlePlayTap();
  void handleSetVekTuneTap();
  void handleMetaLabelTap();
  void handleImageTap() {}
  void enableSearchField();
  void disableSearchField();
  void showInlineSearch(bool show);
  bool searchEnabled() const { return searchEnabled_; }
  const std::shared_ptr<platform::SearchBar>& getSearchField() const { return searchField_; }
  void updateSearchFieldStyles();
  void hidelabelContainer(bool hide);

  // ---- properties
  double fillDelta = 0;
  std::optional<platform::Color> color;
  std::shared_ptr<platform::ImageView> imageView;
  platform::ViewPtr labelContainer;

  // ---- state and parts (the page and tests read them)
  bool isArtistLayout() const { return isArtist_ || isChannel_; }
  bool buttonsReady() const { return buttonsReady_; }
  bool isEmptyState() const { return isEmptyState_; }
  bool isPinned() const { return isPinned_; }
  bool navTinted() const { return navTinted_; }
  // Over a top colour white reads on at under kLeastBarInkContrast (a bright art's), the dark
  // mode's bar items and status bar take a dark ink while that top lies under the bar.
  static constexpr float kLeastBarInkContrast = 3.0f;
  bool barInkedDark() const { return barInkedDark_; }
  bool isOffline() const { return isOffline_; }
  bool showingSearch() const { return showingSearch_; }
  const platform::ImagePtr& headerPreloadedImage() const { return headerPreloadedImage_; }
  const platform::ViewPtr& bgFill() const { return bgFill_; }
  const platform::ViewPtr& btnContainer() const { return btnContainer_; }
  const platform::ViewPtr& navborder() const { return navborder_; }
  const std::shared_ptr<MelvoPlayButton>& playBtn() const { return playBtn_; }
  const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::Label>& metaLabel() const { return metaLabel_; }
  const std::shared_ptr<platform::Button>& setVekTuneButton() const { return setVekTune_; }
  const platform::ViewPtr& verifiedBadge() const { return badge_; }
  const std::shared_ptr<platform::ImageView>& videoIcon() const { return videoIcon_; }
  const platform::ViewPtr& bgFillGradient() const { return bgFillGradient_; }
  // What scrolls up to the bars over the page (the standard layout's art, the text block, the
  // play button's holder) lies in this view, which cuts it where the bars begin: the bars draw
  // no background over a detail page, so they hide it this way. The fill (and the artist
  // layout's art in it) is the bars' backdrop and is not cut.
  const platform::ViewPtr& underBarsCut() const { return underBarsCut_; }

  // The bar's play button does what the header's does.
  void wireBarPlayButton(const std::shared_ptr<MelvoPlayButton>& button);

  // The worker the bar's small picture of the art is scaled on (one per World).
  static platform::DispatchQueue& barArtQueue();

  // The single-line height of "Gg" in the font, rounded up, plus one point.
  static double lineHeight(const platform::FontPtr& font);

 private:
  void initStandardUI();
  void initArtistUI();
  // Place every part for the header's width and texts (both layouts), then the header's height.
  void placeStandard(double width);
  void placeArtist(double width);
  void placeBadge();
  // The standard title's height at the width: its lines (at most kTitleLines), at least one line.
  double titleHeight(double width) const;
  // Gives the header the height (its origin kept, its transform too) and its holders the size;
  // tells the page when the height changed.
  void takeHeight(double width, double height);
  void setGradient();
  void setArtistGradient();
  // Decides the bar's ink over the header at the scroll fraction `p` (see kLeastBarInkContrast).
  void inkBarOverTop(double p);
  // The colours under the status bar's and the bar's middles at this step (the fill seen over
  // the page's background, or the page's background).
  std::vector<platform::Color> coloursUnderBar(DetailVC& page) const;
  void wirePlayButton(const std::shared_ptr<MelvoPlayButton>& button);
  // The meta line under the title at (x, y), `height` high (one line of its font).
  void makeMetaLabel(double x, double y, double height);
  // What the art's arrival changes, read from the entity when it was given: a song with a
  // caller tune, a history mix.
  struct ArtLoadedFacts {
    bool hasVekTune = false;
    bool isHistoryMix = false;
  };
  void afterArtLoaded(const ArtLoadedFacts& facts);
  // Shrinks the art to the bar's picture on barArtQueue() and sets it when it comes back, if
  // the header still shows that art for the same entity on the same page.
  void scaleBarArt();
  void growMetaOnce(const std::string& meta);
  bool isLibraryView() const;
  void pinStep(double p);
  // Moves the cut to where the bars end over the header as it lies now.
  void cutUnderBars();
  void makeUnderBarsCut();

  std::weak_ptr<platform::ScrollView> parentView_;
  std::weak_ptr<DetailVC> page_;
  bool isPerson_ = false;
  bool isArtist_ = false;
  bool isChannel_ = false;
  bool isShow_ = false;
  bool isSong_ = false;
  bool isOffline_ = false;

  platform::ViewPtr bgFill_;
  platform::ViewPtr bgFillGradient_;
  std::shared_ptr<platform::GradientLayer> gradient_;
  platform::ViewPtr navborder_;
  std::shared_ptr<platform::Button> imageBtn_;
  std::shared_ptr<platform::ImageView> artistGradient_;
  std::shared_ptr<platform::Label> titleLabel_;
  std::shared_ptr<platform::Label> metaLabel_;
  std::shared_ptr<platform::Button> setVekTune_;
  platform::ViewPtr btnContainer_;
  platform::ViewPtr underBarsCut_;
  std::shared_ptr<MelvoPlayButton> playBtn_;
  std::shared_ptr<platform::ImageView> videoIcon_;
  platform::ViewPtr badge_;
  double titleWidthBeforeBadge_ = -1;
  bool verified_ = false;
  bool circleArt_ = false;
  // What the layout reads at every width: twice the table's left margin, the top of the
  // standard art (under the status bar and the bar), the meta text shown.
  double margin_ = 0;
  double artTop_ = 0;
  std::string metaText_;

  platform::ImagePtr headerPreloadedImage_;
  // setPageDataOnLayout: the fill to come and its picture.
  bool fillPending_ = false;
  int fills_ = 0;
  std::uint64_t barArtAsks_ = 0;  // the bar's pictures asked of the worker
  platform::ImagePtr pendingPreloaded_;
  bool buttonsReady_ = false;
  bool isEmptyState_ = false;
  bool isPinned_ = false;
  bool navTinted_ = false;
  bool brightTop_ = false;
  bool barInkedDark_ = false;
  double headerScrollPct_ = 0;
  double pinFraction_ = 0;  // the last step's fraction, unclamped
  bool resizedheadermeta_ = false;
  double fillHeight_ = 0;

  bool searchEnabled_ = false;
  bool searchInitialized_ = false;
  bool showingSearch_ = false;
  platform::ViewPtr searchWrapper_;
  std::shared_ptr<platform::SearchBar> searchField_;
};

}  // namespace melvo
