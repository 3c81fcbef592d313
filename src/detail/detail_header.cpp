#include "detail/detail_header.h"

#include <cmath>
#include <string>
#include <vector>

#include "content/album_artist_util.h"
#include "content/display_context.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "content/vek_tune.h"
#include "content/video_data.h"
#include "detail/detail_vc.h"
#include "feed_layout/layout.h"
#include "feed_layout/play_button.h"
#include "foundation/colors.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_loading.h"
#include "foundation_ui/image_processing.h"
#include "foundation_ui/inline_tags.h"
#include "foundation_ui/palette.h"
#include "foundation_ui/text_measure.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/picture_faults.h"
#include "platform/ui/screen.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "service/settings.h"
#include "service/vek_user_manager.h"
#include "shell/faux_nav.h"
#include "shell/nav_bar.h"

namespace melvo {

namespace {

// The view types of the header's page kinds.
bool headerIsArtistType(int code) { return code == 1400 || code == 14003; }
bool headerIsPersonType(int code) { return headerIsArtistType(code) || code == 1401; }
// The song page's view type: the one header whose entity can have a caller tune.
constexpr int kHeaderSongType = 5;
bool headerIsChannelType(int code) {
  return code == 12 || code == 1200 || code == 1201 || code == 1203 || code == 1204;
}

platform::ImagePtr headerTemplateImage(const char* name) {
  auto image = platform::ImageRegistry::shared().find(name);
  return image ? image->withRenderingMode(platform::RenderingMode::AlwaysTemplate) : nullptr;
}

platform::CGFloat headerFloat(double v) { return static_cast<platform::CGFloat>(v); }

}  // namespace

DetailHeader_n::DetailHeader_n() : View(platform::Rect::zero()) {}
DetailHeader_n::~DetailHeader_n() = default;

double DetailHeader_n::lineHeight(const platform::FontPtr& font) {
  if (!font || !platform::World::exists()) return std::ceil(static_cast<float>(Util::stringHeight("Gg", font))) + 1;
  // Every header measures the same few fonts: each is measured once per measurer. A font is
  // known by its face, name, size, weight and slant (fonts of a face are made anew on many
  // lookups); the measurer is held weakly, so one that is gone never answers for a new one.
  struct Kept {
    std::weak_ptr<platform::TextMeasurer> measurer;
    const void* face;
    std::string faceName;
    float pointSize;
    platform::FontWeight weight;
    bool italic;
    double height;
  };
  constexpr std::size_t kKept = 16;
  thread_local std::vector<Kept> kept;
  const std::shared_ptr<platform::TextMeasurer> measurer = platform::TextMeasurer::current();
  const auto same = [&](const Kept& k) {
    return k.face == font->face().get() && k.pointSize == font->pointSize() && k.weight == font->weight() &&
           k.italic == font->italic() && k.faceName == font->faceName() && k.measurer.lock() == measurer;
  };
  for (const Kept& k : kept) {
    if (same(k)) return k.height;
  }
  const double height = std::ceil(static_cast<float>(Util::stringHeight("Gg", font))) + 1;
  std::erase_if(kept, [](const Kept& k) { return k.measurer.expired(); });
  if (kept.size() >= kKept) kept.erase(kept.begin());
  kept.push_back({measurer, font->face().get(), font->faceName(), font->pointSize(), font->weight(), font->italic(), height});
  return height;
}

std::shared_ptr<DetailHeader_n> DetailHeader_n::initForView(const std::shared_ptr<platform::ScrollView>& parentView,
                                                            const std::shared_ptr<DetailVC>& page) {
  auto header = std::make_shared<DetailHeader_n>();
  if (!parentView || !page) return header;
  header->parentView_ = parentView;
  header->page_ = page;
  const int code = page->viewType();
  header->isPerson_ = headerIsPersonType(code);
  header->isArtist_ = headerIsArtistType(code);
  header->isChannel_ = headerIsChannelType(code);
  header->isShow_ = code == 10;
  header->isSong_ = code == kHeaderSongType;
  header->isOffline_ = display_context::isInOfflineMode();
  header->setFrame({0, 0, parentView->bounds().width(), 0});
  if (header->isArtistLayout()) {
    header->initArtistUI();
  } else {
    header->initStandardUI();
  }
  return header;
}

void DetailHeader_n::wirePlayButton(const std::shared_ptr<MelvoPlayButton>& button) {
  auto self = std::static_pointer_cast<DetailHeader_n>(shared());
  button->button()->addTarget(self, &DetailHeader_n::handlePlayTap, platform::kControlEventTouchUpInside);
  // The bar's play button, when it was made before this header (else its maker wires it).
  auto page = page_.lock();
  if (page && page->fauxNav) {
    if (auto barButton = std::dynamic_pointer_cast<MelvoPlayButton>(page->fauxNav->playBtn)) {
      wireBarPlayButton(barButton);
    }
  }
}

void DetailHeader_n::wireBarPlayButton(const std::shared_ptr<MelvoPlayButton>& button) {
  if (!button) return;
  auto self = std::static_pointer_cast<DetailHeader_n>(shared());
  button->button()->addTarget(self, &DetailHeader_n::handlePlayTap, platform::kControlEventTouchUpInside);
}

// The meta line under the title, the same in both layouts.
void DetailHeader_n::makeMetaLabel(double x, double y, double height) {
  metaLabel_ = platform::Label::create({headerFloat(x), headerFloat(y), titleLabel_->frame().width(), headerFloat(height)});
  metaLabel_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  metaLabel_->setTextAlignment(platform::TextAlignment::Left);
  metaLabel_->setLineBreakMode(platform::LineBreakMode::ByTruncatingTail);
  metaLabel_->setNumberOfLines(0);
  metaLabel_->setFont(Font_n::detailHeaderMeta());
  metaLabel_->setTextColor(Styles_n::itemMetaColor());
}

void DetailHeader_n::initStandardUI() {
  color.reset();
  setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  auto page = page_.lock();
  auto parent = parentView_.lock();
  const double W = bounds().width();
  margin_ = 2 * parent->layoutMargins().left;
  const double N = page->navBarHeight();
  artTop_ = MelvoNavBar::getDefaultStatusBarHeight() + N + std::floor(N * 0.5);
  // The parts are made here at no size; placeStandard gives each its frame for the width.
  bgFill_ = platform::View::create(platform::Rect::zero());
  bgFill_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);

  const double A = Layout::heightFor(LayoutSize::DetailArtwork);
  imageView = platform::ImageView::create({0, 0, headerFloat(A), headerFloat(A)});
  imageView->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin | platform::kAutoresizingFlexibleRightMargin);
  imageView->layer().setCornerRadius(headerFloat(kArtRadius));
  imageView->setClipsToBounds(true);
  imageView->setBackgroundColor(Styles_n::bgColor());
  imageView->setUserInteractionEnabled(true);
  imageBtn_ = platform::Button::create(imageView->bounds());
  imageBtn_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  auto self = std::static_pointer_cast<DetailHeader_n>(shared());
  imageBtn_->addTarget(self, &DetailHeader_n::handleImageTap, platform::kControlEventTouchUpInside);
  imageView->addSubview(imageBtn_);
  auto bevel = Layout::createOverlay(imageView->bounds(), static_cast<float>(kArtRadius));
  bevel->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  bevel->layer().setBorderColor(platform::Color::blackColor().withAlpha(0.04f));
  bevel->setUserInteractionEnabled(false);
  imageView->addSubview(bevel);

  playBtn_ = MelvoPlayButton::createFlat();
  // Under the art's centre at every width the page takes.
  playBtn_->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin | platform::kAutoresizingFlexibleRightMargin);
  wirePlayButton(playBtn_);

  const double titleWidth = W - 54;
  titleLabel_ = platform::Label::create(
      {headerFloat(margin_), 0, headerFloat(titleWidth), headerFloat(lineHeight(Font_n::detailHeaderTitle()))});
  titleLabel_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  titleLabel_->setTextAlignment(platform::TextAlignment::Left);
  // A long title wraps (an episode's name is often longer than a line) and the header grows
  // for its lines.
  titleLabel_->setNumberOfLines(kTitleLines);
  titleLabel_->setLineBreakMode(platform::LineBreakMode::ByTruncatingTail);
  titleLabel_->setFont(Font_n::detailHeaderTitle());
  titleLabel_->setTextColor(Styles_n::itemTitleColor());

  if (!isOffline_) {
    makeMetaLabel(margin_, 0, lineHeight(Font_n::detailHeaderMeta()));
    if (isShow_) {
      metaLabel_->setUserInteractionEnabled(true);
      std::weak_ptr<DetailHeader_n> weak = self;
      platform::addGestureRecognizer(metaLabel_, std::make_shared<platform::TapGestureRecognizer>(
                                                     [weak](platform::GestureRecognizer&) {
                                                       if (auto h = weak.lock()) h->handleMetaLabelTap();
                                                     }));
    }
  }
  // Only a song's header can offer its caller tune (afterArtLoaded): the other pages make no
  // button that would stay hidden.
  if (isSong_ && !isPerson_ && !isOffline_) {
    setVekTune_ = platform::Button::create({headerFloat(margin_), 0, 110, 28});
    setVekTune_->layer().setCornerRadius(14);
    setVekTune_->setClipsToBounds(true);
    setVekTune_->setBackgroundColor(Styles_n::highlightColor());
    setVekTune_->setTitle(kSetVekTuneTitle, platform::kControlStateNormal);
    setVekTune_->setTitleColor(platform::Color::whiteColor(), platform::kControlStateNormal);
    setVekTune_->titleLabel()->setFont(Font_n::size(13));
    setVekTune_->addTarget(self, &DetailHeader_n::handleSetVekTuneTap, platform::kControlEventTouchUpInside);
    setVekTune_->setHidden(true);
  }
  labelContainer = platform::View::create(bounds());
  labelContainer->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  btnContainer_ = platform::View::create(bounds());
  btnContainer_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);

  addSubview(bgFill_);
  makeUnderBarsCut();
  underBarsCut_->addSubview(imageView);
  if (setVekTune_) labelContainer->addSubview(setVekTune_);
  if (metaLabel_ && !isPerson_ && !isChannel_) labelContainer->addSubview(metaLabel_);
  labelContainer->addSubview(titleLabel_);
  underBarsCut_->addSubview(labelContainer);
  btnContainer_->addSubview(playBtn_);
  underBarsCut_->addSubview(btnContainer_);
  placeStandard(W);
}

double DetailHeader_n::titleHeight(double width) const {
  const double line = lineHeight(Font_n::detailHeaderTitle());
  if (!titleLabel_ || titleLabel_->text().empty()) return line;
  const double fitted = titleLabel_->sizeThatFits({headerFloat(width), 0}).height;
  return std::max(line, fitted);
}

void DetailHeader_n::placeStandard(double W) {
  const double A = Layout::heightFor(LayoutSize::DetailArtwork);
  const double top = artTop_;
  const double F = std::ceil(A + top);
  fillHeight_ = F;
  const double metaLine = lineHeight(Font_n::detailHeaderMeta());
  const double y0 = std::ceil(top + A + 17);
  const double titleY = y0 + 66;
  const double titleWidth = W - 54;
  const double titleH = titleHeight(titleWidth);
  double y = titleY + titleH + 14;
  const double metaY = y;
  const double metaH = resizedheadermeta_ ? 2 * metaLine : metaLine;
  if (metaLabel_) y += metaH + 11;
  const double tuneY = y;
  // Room for the caller-tune button only in a header that holds one (a song's, where it shows
  // once the art has loaded): elsewhere it stood as an empty band under the meta line.
  double H = y + (setVekTune_ ? setVekTune_->bounds().height() : 0) + 10;
  fillDelta = H - F - metaLine;
  // While the playlist is edited the text block is hidden and the header ends where the meta
  // line begins (where it would be, in a header made offline).
  if (labelContainer && labelContainer->isHidden()) {
    fillDelta -= H - metaY;
    H = metaY;
  }
  // The holders first: their children are placed in them after (a holder's new size would
  // otherwise stretch what was placed).
  takeHeight(W, H);
  bgFill_->setUntransformedFrame({0, 0, headerFloat(W), headerFloat(F)});
  btnContainer_->setUntransformedFrame({0, 0, headerFloat(W), headerFloat(F + 17 + 49 + 24)});
  if (bgFillGradient_) bgFillGradient_->setUntransformedFrame({0, 0, headerFloat(W), headerFloat(F)});
  if (gradient_ && bgFillGradient_) gradient_->setFrame(bgFillGradient_->bounds());
  if (navborder_) navborder_->setUntransformedFrame({0, headerFloat(F - 1), headerFloat(W), 1});
  // The inline search slides the art down while it shows.
  const double slide = showingSearch_ ? kSearchSlide : 0;
  imageView->setUntransformedFrame({headerFloat(std::ceil((W - A) * 0.5)), headerFloat(top + slide), headerFloat(A), headerFloat(A)});
  if (circleArt_) imageView->layer().setCornerRadius(headerFloat(A * 0.5));
  const auto pb = playBtn_->bounds();
  playBtn_->setUntransformedFrame({headerFloat(W * 0.5 - pb.width() * 0.5), headerFloat(y0), pb.width(), pb.height()});
  titleLabel_->setUntransformedFrame({headerFloat(margin_), headerFloat(titleY), headerFloat(titleWidth), headerFloat(titleH)});
  if (metaLabel_) metaLabel_->setUntransformedFrame({headerFloat(margin_), headerFloat(metaY), headerFloat(titleWidth), headerFloat(metaH)});
  if (setVekTune_) setVekTune_->setUntransformedFrame({headerFloat(margin_), headerFloat(tuneY), 110, 28});
}

void DetailHeader_n::takeHeight(double W, double H) {
  // The header lies at the left edge of the table or of the page's view (pulled or pinned),
  // where its own transform moves it.
  const auto f = untransformedFrame();
  setUntransformedFrame({0, f.minY(), headerFloat(W), headerFloat(H)});
  if (labelContainer) labelContainer->setUntransformedFrame({0, 0, headerFloat(W), headerFloat(H)});
  if (underBarsCut_) {
    // As tall again as the header: see makeUnderBarsCut. Its bounds keep the cut's top.
    auto b = underBarsCut_->bounds();
    underBarsCut_->setUntransformedFrame({0, b.minY(), headerFloat(W), headerFloat(2 * H)});
  }
}

void DetailHeader_n::layoutForWidth(double width) {
  if (!bgFill_ || !titleLabel_ || !(width > 0)) return;
  const double before = bounds().height();
  const auto place = [&] {
    if (isArtistLayout()) {
      placeArtist(width);
    } else {
      placeStandard(width);
    }
  };
  place();
  if (!resizedheadermeta_ && metaLabel_) {
    growMetaOnce(metaText_);
    if (resizedheadermeta_) place();
  }
  // The collapse step's moves are fractions of fillDelta: applied again for the new one (a
  // pinned header too, which a further pinned step would leave as it is).
  if (buttonsReady_ && !isEmptyState_) {
    isPinned_ = false;
    pinStep(pinFraction_);
    inkBarOverTop(pinFraction_);
  }
  cutUnderBars();
  if (before != bounds().height()) {
    if (auto page = page_.lock()) page->headerHeightChanged();
  }
}

void DetailHeader_n::makeUnderBarsCut() {
  // As tall again as the header below it: a pull moves the text block down past the header's
  // bottom, and only the top is cut. Its children keep the header's coordinates (its bounds
  // start where its frame does).
  const auto b = bounds();
  underBarsCut_ = platform::View::create({0, 0, b.width(), 2 * b.height()});
  underBarsCut_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  underBarsCut_->setClipsToBounds(true);
  addSubview(underBarsCut_);
}

void DetailHeader_n::initArtistUI() {
  color.reset();
  setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  auto parent = parentView_.lock();
  const double W = bounds().width();
  margin_ = 2 * parent->layoutMargins().left;

  bgFill_ = platform::View::create(platform::Rect::zero());
  bgFill_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  bgFill_->setBackgroundColor(Styles_n::subtleColor());

  imageView = platform::ImageView::create({0, 0, headerFloat(W), headerFloat(W)});
  imageView->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  imageView->setClipsToBounds(true);
  imageView->setContentMode(platform::ContentMode::ScaleAspectFill);
  imageView->setUserInteractionEnabled(true);
  auto self = std::static_pointer_cast<DetailHeader_n>(shared());
  imageBtn_ = platform::Button::create(imageView->bounds());
  imageBtn_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  imageBtn_->addTarget(self, &DetailHeader_n::handleImageTap, platform::kControlEventTouchUpInside);
  imageView->addSubview(imageBtn_);
  artistGradient_ = platform::ImageView::create(platform::Rect::zero());
  artistGradient_->setImage(headerTemplateImage(kStraightGradientImage));
  artistGradient_->setTintColor(platform::Color::blackColor());
  artistGradient_->setAlpha(0.93f);
  artistGradient_->setUserInteractionEnabled(false);
  imageView->addSubview(artistGradient_);

  const auto titleFont = Font_n::size(32, 3);
  titleLabel_ = platform::Label::create({0, 0, headerFloat(W - 2 * margin_), headerFloat(lineHeight(titleFont))});
  titleLabel_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  titleLabel_->setNumberOfLines(1);
  titleLabel_->setFont(titleFont);
  titleLabel_->setTextColor(platform::Color::whiteColor());
  titleLabel_->adjustsFontSizeToFitWidth = true;
  titleLabel_->minimumScaleFactor = 0.75f;

  playBtn_ = MelvoPlayButton::createFlat();
  playBtn_->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin);
  wirePlayButton(playBtn_);

  if (isChannel_ && !isOffline_) makeMetaLabel(margin_, 0, lineHeight(Font_n::detailHeaderMeta()));

  addSubview(bgFill_);
  makeUnderBarsCut();
  labelContainer = platform::View::create(bounds());
  labelContainer->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  if (metaLabel_) labelContainer->addSubview(metaLabel_);
  labelContainer->addSubview(titleLabel_);
  underBarsCut_->addSubview(labelContainer);
  btnContainer_ = platform::View::create(platform::Rect::zero());
  btnContainer_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  btnContainer_->addSubview(playBtn_);
  underBarsCut_->addSubview(btnContainer_);
  placeArtist(W);
}

void DetailHeader_n::placeArtist(double W) {
  const double B = std::ceil(W * 0.77);
  const bool resized = !(bgFill_->bounds().size == platform::Size(headerFloat(W), headerFloat(B)));
  fillHeight_ = B;
  const double th = lineHeight(titleLabel_->font());
  const double ty = B - 34 - lineHeight(Font_n::size(14, 1)) - (th + 4);
  const double textWidth = W - 2 * margin_;
  double y = B - 47 + 63;
  const double metaY = y;
  const double metaLine = lineHeight(Font_n::detailHeaderMeta());
  const double metaH = resizedheadermeta_ ? 2 * metaLine : metaLine;
  if (metaLabel_) y += metaH + 12;
  double H = y + 28 + 10;
  fillDelta = H - B;
  if (labelContainer && labelContainer->isHidden()) {
    const double top = metaLabel_ ? metaY : ty + th + 14;
    fillDelta -= H - top;
    H = top;
  }
  takeHeight(W, H);
  bgFill_->setUntransformedFrame({0, 0, headerFloat(W), headerFloat(B)});
  btnContainer_->setUntransformedFrame({0, 0, headerFloat(W), headerFloat(B)});
  // A square as wide as the header, raised by a tenth of the fill, with its darkening inside.
  imageView->setUntransformedFrame({0, headerFloat(-0.1 * B), headerFloat(W), headerFloat(W)});
  if (artistGradient_) artistGradient_->setUntransformedFrame({0, 0, headerFloat(W), headerFloat(B * 1.1)});
  if (resized) {
    // The gradient, its edge fade and the slanted mask are drawn for the fill's size.
    setArtistGradient();
    Layout::setFlippedAngleMaskOn(bgFill_.get());
  }
  titleWidthBeforeBadge_ = textWidth;
  titleLabel_->setUntransformedFrame({headerFloat(margin_), headerFloat(ty), headerFloat(textWidth), headerFloat(th)});
  if (verified_) placeBadge();
  const auto pb = playBtn_->bounds();
  playBtn_->setUntransformedFrame({headerFloat(W - 49 - margin_), headerFloat(B + 17.5 - 57 - 7.5), pb.width(), pb.height()});
  if (metaLabel_) metaLabel_->setUntransformedFrame({headerFloat(margin_), headerFloat(metaY), headerFloat(textWidth), headerFloat(metaH)});
}

void DetailHeader_n::setGradient() {
  if (!bgFill_) return;
  if (bgFillGradient_) bgFillGradient_->removeFromSuperview();
  auto topColor = Styles_n::bgColor();
  auto bottomColor = Styles_n::bgColor();
  if (imageView && imageView->image()) {
    const auto colors = Styles_n::dominantColors(*imageView->image(), Styles_n::kPrimaryColorCount);
    if (!colors.empty()) topColor = colors.front().withAlpha(1);
  }
  brightTop_ = platform::contrastRatio(platform::Color::whiteColor(), topColor) < kLeastBarInkContrast;
  const auto b = bgFill_->bounds();
  bgFillGradient_ = platform::View::create(b);
  bgFillGradient_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  gradient_ = platform::GradientLayer::create();
  gradient_->setFrame({0, 0, b.width(), b.height()});
  gradient_->setColors({topColor, bottomColor});
  gradient_->setLocations({0, 1});
  bgFillGradient_->layer().insertSublayer(gradient_, 0);
  bgFill_->addSubview(bgFillGradient_);
  inkBarOverTop(isPinned_ ? 1 : headerScrollPct_);  // against the new fill
  if (navborder_) navborder_->removeFromSuperview();
  navborder_ = platform::View::create({0, headerFloat(fillHeight_ - 1), bounds().width(), 1});
  navborder_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  navborder_->setBackgroundColor(Styles_n::subtleColor());
  navborder_->setHidden(true);
  bgFill_->addSubview(navborder_);
}

void DetailHeader_n::layoutSubviews() {
  View::layoutSubviews();
  // The standard layout's gradient (a layer, which no mask resizes) spans the fill at every width
  // the page takes.
  if (gradient_ && bgFillGradient_ && !isArtistLayout()) gradient_->setFrame(bgFillGradient_->bounds());
}

void DetailHeader_n::setArtistGradient() {
  if (!bgFill_) return;
  if (bgFillGradient_) bgFillGradient_->removeFromSuperview();
  if (imageView) imageView->removeFromSuperview();
  const auto c1 = Styles_n::bgColor().withAlpha(1);
  const auto c2 = Styles_n::bgColor().withAlpha(0.48f);
  const auto b = bgFill_->bounds();
  const float w = b.width();
  const float h = b.height();
  bgFillGradient_ = platform::View::create(b);
  gradient_ = platform::GradientLayer::create();
  gradient_->setFrame({(w - 1.5f * w) * 0.5f, (h - 1.5f * h) * 0.5f, 1.5f * w, 1.5f * h});
  gradient_->setColors({c1, c1, c2, c2});
  gradient_->setLocations({0, 0.34f, 0.84f, 1});
  bgFillGradient_->layer().insertSublayer(gradient_, 0);
  auto fade = platform::ImageView::create({(w - 1.2f * w) * 0.5f, (h - 1.2f * h) * 0.5f, 1.2f * w, 1.2f * h});
  fade->setImage(headerTemplateImage(kEdgeFadeImage));
  fade->setContentMode(platform::ContentMode::ScaleToFill);
  fade->setTintColor(c1);
  bgFillGradient_->addSubview(fade);
  bgFill_->addSubview(bgFillGradient_);
  if (imageView) bgFill_->addSubview(imageView);
}

void DetailHeader_n::setPageDataOnLayout(const platform::ImagePtr& preloadedImage) {
  fillPending_ = true;
  pendingPreloaded_ = preloadedImage;
}

bool DetailHeader_n::fillIfPending() {
  if (!fillPending_) return false;
  auto page = page_.lock();
  if (!page) {
    fillPending_ = false;
    pendingPreloaded_.reset();
    return false;
  }
  const platform::ImagePtr preloaded = pendingPreloaded_;
  setData(page->mediaDetails(), preloaded);
  return true;
}

void DetailHeader_n::setData(const Value& entity, const platform::ImagePtr& preloadedArg) {
  // A fill still to come is this one: its picture shows until this entity's art comes, as it
  // would have had the first fill been made.
  const platform::ImagePtr preloadedImage = preloadedArg ? preloadedArg : pendingPreloaded_;
  fillPending_ = false;
  pendingPreloaded_.reset();
  ++fills_;
  if (!Util::isNonEmptyDictionary(entity)) {
    if (titleLabel_) titleLabel_->setText(kEmptyTitle);
    layoutForWidth(bounds().width());
    return;
  }
  auto page = page_.lock();
  auto bar = page ? page->fauxNav : nullptr;
  // One copy of the title, shared by the header's label and the bar's title: the page's own when
  // the header shows the page's record (its rows' tracking holds the same).
  const platform::SharedText title = page && &entity == &page->mediaDetails()
                                         ? page->pageTitle()
                                         : platform::SharedText(MediaUtil_n::titleFor(entity));
  const int type = MediaUtil_n::mediaType(entity);
  const bool video = MediaUtil_n::isVideoAvailable(entity);
  if ((MediaUtil_n::isPersonType(type) || type == 60) && bar) bar->useCircleArt();
  if (imageView && (isChannel_ || video)) imageView->setContentMode(platform::ContentMode::ScaleAspectFill);

  std::string url = MediaUtil_n::imageURLFor(entity);
  if (!url.empty() && imageView) {
    if (isShow_) {
      const std::string square = ShowUtil::getImageForShow(entity, true);
      if (!square.empty()) url = square;
    }
    if (preloadedImage) {
      platform::ImagePtr shown = preloadedImage;
      if (preloadedImage->size().width < 2 * imageView->bounds().width()) {
        shown = Util_n::pixellateImage(preloadedImage, preloadedImage->scale());
      }
      imageView->setImage(shown);
      headerPreloadedImage_ = shown;
    }
    std::weak_ptr<DetailHeader_n> weak = std::static_pointer_cast<DetailHeader_n>(shared());
    // The facts, not the entity: a copy of an album's record would copy its whole track list.
    const ArtLoadedFacts facts{type == 10 && SongUtil::isVekTuneAvailable(entity),
                               type == 20 && PlaylistUtil::isHistoryMix(entity)};
    Util_n::loadImage(url, imageView, [weak, facts] {
      if (auto self = weak.lock()) self->afterArtLoaded(facts);
    });
  }
  if (imageView && ((isPerson_ && !isArtist_) || type == 60)) {
    circleArt_ = true;
    imageView->layer().setCornerRadius(imageView->bounds().height() * 0.5f);
  }
  if (titleLabel_ && title.empty()) {
    titleLabel_->setText(kEmptyTitle);
  } else if (titleLabel_) {
    titleLabel_->setText(title);
  }
  // A media bar hides its title for good (its pinned art and play button show instead): it is
  // given none.
  if (bar && !bar->showsPinnedItems()) bar->setTitle(title);
  if (isArtistLayout() && ArtistUtil::isArtistVerified(entity)) verified_ = true;

  std::string meta = MediaUtil_n::metaFor(entity, MetaStyle::Header);
  if (isPerson_ || (isShow_ && meta == "Show") || (isChannel_ && meta == "Channel")) meta.clear();
  if (metaLabel_) {
    if (const int tag = MediaUtil_n::tagType(entity); tag != 0) {
      platform::TextAttributes attrs;
      attrs.font = Font_n::detailHeaderMeta();
      attrs.foregroundColor = Styles_n::itemMetaColor();
      platform::AttributedString text(meta, attrs);
      Tags::showTag(text, tag, Font_n::detailHeaderMeta());
      metaLabel_->setAttributedText(text);
    } else {
      metaLabel_->setText(meta);
    }
  }
  metaText_ = std::move(meta);
  // The title's lines, the meta line's growth and the badge after the title.
  layoutForWidth(bounds().width());
}

void DetailHeader_n::placeBadge() {
  // One badge per header, the title narrowed at most once: the page gives the header its
  // entity more than once (the tapped item, then the fetched one), and lays it out again at a
  // new width.
  if (badge_) badge_->removeFromSuperview();
  auto tf = titleLabel_->frame();
  if (titleWidthBeforeBadge_ < 0) titleWidthBeforeBadge_ = tf.width();
  tf.size.width = headerFloat(titleWidthBeforeBadge_);
  double x = tf.minX() + Util::stringWidth(titleLabel_->text(), titleLabel_->font()) + 3;
  if (x >= tf.width()) {
    tf.size.width = headerFloat(titleWidthBeforeBadge_ - kTitleNarrowing);
    x = tf.minX() + tf.width();
  }
  titleLabel_->setFrame(tf);
  badge_ = platform::View::create({headerFloat(x), tf.minY() + 2, headerFloat(kBadgeSide), headerFloat(kBadgeSide)});
  auto tag = platform::ImageView::create(badge_->bounds());
  tag->setImage(headerTemplateImage(kVerifiedImage));
  tag->setTintColor(Styles_n::highlightColor());
  badge_->addSubview(tag);
  auto check = platform::ImageView::create(badge_->bounds());
  check->setImage(headerTemplateImage(kSmallCheckImage));
  check->setTintColor(platform::Color::whiteColor());
  badge_->addSubview(check);
  if (labelContainer) labelContainer->addSubview(badge_);
}

void DetailHeader_n::growMetaOnce(const std::string& meta) {
  // The meta line grows by one line once (never back): on pages that are not a person's, when
  // its text is wider than the line.
  if (resizedheadermeta_ || !metaLabel_ || isPerson_) return;
  if (Util::stringWidth(meta, Font_n::detailHeaderMeta()) <= metaLabel_->frame().width()) return;
  resizedheadermeta_ = true;
}

bool DetailHeader_n::isLibraryView() const {
  auto page = page_.lock();
  return page && page->isLibraryView;
}

namespace {
// The worker the bar's small picture of the art is scaled on, one per World: shrinking the art
// took a frame's time of the main thread near the end of the page's push slide.
struct BarArtScaling {
  std::shared_ptr<platform::DispatchQueue> queue = platform::DispatchQueue::serial("melvo.detail.bar-art");
};
}  // namespace

platform::DispatchQueue& DetailHeader_n::barArtQueue() {
  return *platform::World::current().service<BarArtScaling>().queue;
}

void DetailHeader_n::scaleBarArt() {
  auto page = page_.lock();
  if (!page || !page->fauxNav || !page->fauxNav->imageView || !imageView) return;
  const platform::ImagePtr art = imageView->image();
  const platform::Size size = page->fauxNav->imageView->bounds().size;
  const float scale = platform::Screen::main().scale();
  const std::weak_ptr<DetailHeader_n> weak = std::static_pointer_cast<DetailHeader_n>(shared());
  const std::weak_ptr<DetailVC> weakPage = page;
  const std::uint64_t ask = ++barArtAsks_;
  const int fills = fills_;
  barArtQueue().async([weak, weakPage, art, size, scale, ask, fills] {
    platform::ImagePtr small = Util_n::resizeImage(art, size, scale);
    if (!platform::World::exists()) return;
    // Set only while the header still shows this art for the same entity on the same page.
    platform::DispatchQueue::main().async([weak, weakPage, art, small, ask, fills] {
      const auto self = weak.lock();
      const auto page = weakPage.lock();
      if (!self || !page || self->page_.lock() != page || self->barArtAsks_ != ask || self->fills_ != fills) return;
      if (!self->imageView || self->imageView->image() != art) return;
      if (page->fauxNav && page->fauxNav->imageView) page->fauxNav->imageView->setImage(small);
    });
  });
}

void DetailHeader_n::afterArtLoaded(const ArtLoadedFacts& facts) {
  scaleBarArt();
  if (facts.hasVekTune && setVekTune_ && VekUserManager::sharedManager().isVekUserAvailable()) {
    setVekTune_->setHidden(false);
  }
  if (facts.isHistoryMix && metaLabel_) metaLabel_->setHidden(true);
  if (!isArtistLayout()) setGradient();
}

void DetailHeader_n::showVideoIcon() {
  if (videoIcon_ || !imageView) return;
  videoIcon_ = platform::ImageView::create({12, imageView->bounds().height() - 24 - 9, 24, 24});
  videoIcon_->setImage(headerTemplateImage(kVideoTagImage));
  videoIcon_->setContentMode(platform::ContentMode::ScaleAspectFit);
  videoIcon_->setTintColor(platform::Color::whiteColor().withAlpha(0.75f));
  videoIcon_->layer().setShadowColor(platform::Color::blackColor());
  videoIcon_->layer().setShadowRadius(1.5f);
  videoIcon_->layer().setShadowOpacity(0.48f);
  videoIcon_->layer().setShadowOffset({0, 0});
  imageView->addSubview(videoIcon_);
}

void DetailHeader_n::showLoading() {
  if (!playBtn_) return;
  playBtn_->setHidden(true);
  playBtn_->setAlpha(0);
  playBtn_->setTransform(platform::AffineTransform::scale(0.12f, 0.12f));
}

void DetailHeader_n::hideLoading() {
  if (!playBtn_) return;
  playBtn_->setHidden(false);
  if (!windowPtr()) {
    // Loaded before the page shows (a reply handed with the opening): nobody sees the spring,
    // so the button takes its end state at once.
    playBtn_->setAlpha(1);
    playBtn_->setTransform(platform::AffineTransform::identity());
    buttonsReady_ = true;
    return;
  }
  std::weak_ptr<DetailHeader_n> weak = std::static_pointer_cast<DetailHeader_n>(shared());
  auto button = playBtn_;
  platform::View::animate(
      kSpringDuration, 0, kSpringDamping, 0, platform::kAnimationCurveLinear,
      [button] {
        button->setAlpha(1);
        button->setTransform(platform::AffineTransform::identity());
      },
      [weak](bool) {
        if (auto self = weak.lock()) self->buttonsReady_ = true;
      });
}

void DetailHeader_n::showEmptyState() {
  fillIfPending();
  isEmptyState_ = true;
  auto page = page_.lock();
  auto parent = std::dynamic_pointer_cast<platform::TableView>(parentView_.lock());
  if (parent && parent->tableHeaderView().get() == this) {
    removeFromSuperview();
    const auto barBounds = page && page->fauxNav ? page->fauxNav->bounds() : platform::Rect::zero();
    parent->setTableHeaderView(platform::View::create(barBounds));
  }
  setHidden(true);
  if (page && page->fauxNav) page->fauxNav->fadeFillAndBevel(1.0);
}

void DetailHeader_n::updateUIMode() {
  if (isArtistLayout()) {
    if (imageView) imageView->setBackgroundColor(Styles_n::bgColor());
    setArtistGradient();
  } else {
    setGradient();
  }
  if (titleLabel_) titleLabel_->setTextColor(Styles_n::itemTitleColor());
  if (metaLabel_) {
    metaLabel_->setTextColor(isLibraryView() && isArtistLayout() ? Styles_n::highlightColor()
                                                                 : Styles_n::itemMetaColor());
  }
  if (searchField_) updateSearchFieldStyles();
}


}  // namespace melvo
