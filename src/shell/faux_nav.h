#pragma once
// `FauxNav`, the custom bar screens place at the top of their own view instead of the system
// navigation bar (detail pages, the player, the caller-tune menu): a title button (one line, a
// title with a meta line, or an icon), rows of buttons on each side that the screen supplies
// (with factories for back, close, delete and options buttons), a fill and a bottom hairline
// whose opacity the screen drives from its scroll offset, and a custom tint for dark headers.
// The bar observes only the mode switch; it holds its screen weakly.
//
// A bar made for media (`initInView(screen, true)`, the detail pages) hides its title and has
// pinned extras instead: a small art (`imageView` in its holder) in the middle of the bar and
// a play button at its right, which `fadeTitle` fades and slides in as the page's header
// collapses and pins with a spring once the header has pinned. The play button is the round
// one of the feed geometry, handed in by the page (`setPinnedPlayButton`).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation_ui/text_styles.h"
#include "platform/runtime/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"

namespace melvo {

class MelvoVC_n;

class FauxNav : public platform::View {
 public:
  static constexpr const char* kIconMarker = "<Icon>";
  static constexpr const char* kIconWord = "Icon";
  static constexpr const char* kBackImage = "Icon Back Button";
  static constexpr const char* kCloseImage = "Icon Close";
  static constexpr const char* kDeleteImage = "Icon Delete";
  static constexpr const char* kOptionsImage = "Icon Options";
  static constexpr const char* kCancelTitle = "Cancel";
  static constexpr double kMultilineAdjust = 1.5;
  static constexpr platform::CGFloat kSideInset = 20;
  static constexpr platform::CGFloat kTextButtonGap = 15;

  FauxNav();
  const char* className() const override { return "FauxNav"; }
  // The pinned row hangs below the bar's bounds: its buttons take touches there too.
  bool pointInside(const platform::Point& point, const platform::Event* event = nullptr) const override;

  // The bar for the screen (nothing without one); the caller adds it to its view.
  static std::shared_ptr<FauxNav> initInView(const std::shared_ptr<MelvoVC_n>& screen);
  static std::shared_ptr<FauxNav> initInView(const std::shared_ptr<MelvoVC_n>& screen, bool forMedia);

  void initUI();
  static constexpr double kExtrasSpringDuration = 0.39;
  static constexpr double kExtrasPinDamping = 0.39;
  static constexpr double kExtrasUnpinDamping = 0.34;
  static constexpr double kExtrasTouchFrom = 0.5;
  static constexpr float kCircleArtShadowOpacity = 0.21f;

  // Raises the pinned extras over the bar's other views, and the bar over its screen's view.
  void bringExtrasToFront();
  // Rounds the pinned art (holder and image view) and gives the holder a soft shadow.
  void useCircleArt();
  // Places the page's play button among the pinned extras (bars made for media only).
  void setPinnedPlayButton(const platform::ViewPtr& button);
  // Gives the maker of that button instead: it is made when the extras first show (they stay
  // hidden until the page's header pins, which many openings never reach) or when asked for.
  void setPinnedPlayButtonMaker(std::function<platform::ViewPtr()> make);
  // The pinned play button, made now when only its maker was given (nullptr without either).
  const platform::ViewPtr& pinnedPlayButton();
  // The title's and meta line's styles of a two-line title follow the alignment and the mode:
  // read again when a two-line title is next set (a page that shows only plain titles never
  // reads them).
  void setLabelStyles();
  void refreshButtons();
  void updateUIMode();
  void iPadRefreshLayout() {}
  void setTitle(const std::string& text);
  // The title shared with the page's other views showing it (no copy of a long title).
  void setTitle(platform::SharedText text);
  void setTitleAndMeta(const std::string& title, const std::string& meta);
  void setTitleAndMeta(const std::string& title, const std::string& meta, bool metaOnTop);
  // The text for the title line: "" when the title is an icon marker (the icon is shown).
  std::string checkForIconReplacement(const std::string& title, const std::string& meta);
  using View::setTintColor;
  void setTintColor(const std::optional<platform::Color>& color, bool asCustom);
  void setBarButtonBgOpacity(double opacity);
  void resetCustomTint();
  void fadeTitle(double fraction);
  void fadeFillAndBevel(double alpha);
  void fadeOnlyFill(double alpha);
  void fadeOnlyBevel(double alpha);
  void alignLeft();
  void alignCenter();
  void showPinnedItems(bool shows) { showsPinnedItems_ = shows; }
  double alignedButtonWidth() const { return navBarH_ + 14; }

  // The title button; a media bar, whose title stays hidden, makes it only when first needed.
  const std::shared_ptr<platform::Button>& getTitleButton();
  std::shared_ptr<platform::Button> getBackButton() const;
  std::shared_ptr<platform::Button> getBackButtonWithLabel(const std::string& text) const;
  std::shared_ptr<platform::Button> getCloseButton() const;
  std::shared_ptr<platform::Button> getDeleteButton() const;
  std::shared_ptr<platform::Button> getOptionsButton(bool withBacking) const;

  void setLeftBarButtonItems(std::vector<platform::ViewPtr> items);
  void setRightBarButtonItems(std::vector<platform::ViewPtr> items);
  const std::vector<platform::ViewPtr>& leftBarButtonItems() const { return left_; }
  const std::vector<platform::ViewPtr>& rightBarButtonItems() const { return right_; }

  bool hasViewTabs = false;
  // The screen that owns the bar now, held weakly: the screen holds the bar.
  std::weak_ptr<MelvoVC_n> currentOwner;
  std::shared_ptr<platform::ImageView> imageView;
  platform::ViewPtr playBtn;

  const platform::ViewPtr& extrasWrap() const { return extrasWrap_; }
  const platform::ViewPtr& imageViewWrap() const { return imageViewWrap_; }
  bool extrasPinned() const { return extrasPinned_; }
  // The fill and the bottom hairline, made when first asked for (a fade above zero asks).
  const platform::ViewPtr& fill();
  const platform::ViewPtr& bevel();
  const std::shared_ptr<platform::ImageView>& icon() const { return icon_; }
  // The holders of the side buttons: none until buttons are first given.
  const platform::ViewPtr& leftButtonView() const { return leftButtonView_; }
  const platform::ViewPtr& rightButtonView() const { return rightButtonView_; }
  double statusBarH() const { return statusBarH_; }
  double navBarH() const { return navBarH_; }
  double currentPct() const { return currentPct_; }
  bool showsPinnedItems() const { return showsPinnedItems_; }
  bool usingCustomTitle() const { return usingCustomTitle_; }
  const std::optional<platform::Color>& customTintColor() const { return customTintColor_; }

 private:
  // A button of alignedButtonWidth x navBarH.
  std::shared_ptr<platform::Button> iconButton() const;
  // The circular backing and the inner image button of the circular forms.
  void addBacking(platform::Button& button, const char* image, const platform::EdgeInsets& imageInsets) const;
  void initPinnedExtras();
  // The extras' slide for a fraction: down by (1 - fraction) of half the bar's height.
  platform::AffineTransform extrasSlide(double fraction) const;

  std::weak_ptr<MelvoVC_n> parentVC_;
  platform::ViewPtr fill_;
  platform::ViewPtr shadow_;
  platform::ViewPtr bevel_;
  // Their opacity, kept while they are not made.
  platform::CGFloat fillAlpha_ = 0;
  platform::CGFloat bevelAlpha_ = 0;
  // How many of the fill and the hairline's strip the bar holds now (they lie under the rest).
  std::size_t backdropCount() const;
  std::shared_ptr<platform::Button> title_;
  // What a title made late must take on: the last title tint and fade, and whether the side
  // buttons have placed it yet.
  std::optional<platform::Color> titleTint_;
  std::optional<platform::CGFloat> titleAlpha_;
  bool titlePlaced_ = false;
  bool placedCentred_ = true;
  void makeTitle();
  void placeTitle();
  std::shared_ptr<platform::ImageView> icon_;
  double statusBarH_ = 0;
  double navBarH_ = 0;
  LabelStyles titleAttributes_;
  LabelStyles metaAttributes_;
  LabelStyles metaTapAttributes_;
  bool labelStylesStale_ = true;
  std::function<platform::ViewPtr()> makePinnedPlayButton_;
  // The styles above, read now when setLabelStyles marked them stale.
  void readLabelStyles();
  double navTitleMultilineAdjust_ = 0;
  bool showsPinnedItems_ = false;
  bool usingCustomTitle_ = false;
  bool isCentered_ = true;
  std::optional<platform::Color> customTintColor_;
  platform::ViewPtr leftButtonView_;
  platform::ViewPtr rightButtonView_;
  double currentPct_ = 0;
  std::vector<platform::ViewPtr> left_;
  std::vector<platform::ViewPtr> right_;
  platform::NotificationCenter::Token modeObserver_;
  platform::ViewPtr extrasWrap_;
  platform::ViewPtr imageViewWrap_;
  bool extrasPinned_ = false;
};

}  // namespace melvo
