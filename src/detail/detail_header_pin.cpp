// The header's collapse and pin: one step per scroll of the page's table, from the fraction the
// page reports (0 at the top, 1 where the header pins, below 0 while pulled down).
#include <algorithm>
#include <cmath>
#include <vector>

#include "detail/detail_header.h"
#include "detail/detail_vc.h"
#include "feed_layout/layout.h"
#include "feed_layout/play_button.h"
#include "foundation/colors.h"
#include "platform/ui/picture_faults.h"
#include "service/settings.h"
#include "shell/faux_nav.h"

namespace melvo {

namespace {

constexpr double kPinStretch = 0.57;
constexpr double kPinTintFrom = 0.62;
constexpr double kPinTitleSpan = 0.38;

platform::CGFloat pinFloat(double v) { return static_cast<platform::CGFloat>(v); }
platform::CGFloat pinAlpha(double v) { return pinFloat(std::clamp(v, 0.0, 1.0)); }
platform::AffineTransform pinMove(double dy) { return platform::AffineTransform::translation(0, pinFloat(dy)); }

}  // namespace

void DetailHeader_n::setPinPercent(double p) {
  if (isEmptyState_) return;
  // Whatever the header's state, nothing of it scrolls into the bars.
  cutUnderBars();
  if (!buttonsReady_) return;
  headerScrollPct_ = std::clamp(p, 0.0, 1.0);
  pinFraction_ = p;
  pinStep(p);
  // After the step: the ink is read against the fill where this step has put it.
  inkBarOverTop(p);
}

void DetailHeader_n::cutUnderBars() {
  auto page = page_.lock();
  if (!underBarsCut_ || !page || !page->isViewLoaded()) return;
  // The bars lie over the top of the page's view; the header moves with the table (or stands
  // in the page's view, pulled or pinned, moved by its transform).
  const platform::Point barsEnd = convertPointFrom({0, pinFloat(page->barsHeight())}, page->view().get());
  const platform::CGFloat top = std::clamp<platform::CGFloat>(barsEnd.y, 0, bounds().height());
  auto b = underBarsCut_->bounds();
  if (b.origin.y == top) return;
  b.origin.y = top;
  underBarsCut_->setBounds(b);
  auto f = underBarsCut_->frame();
  f.origin.y = top;
  underBarsCut_->setFrame(f);
}

void DetailHeader_n::pinStep(double p) {
  auto page = page_.lock();
  auto bar = page ? page->fauxNav : nullptr;
  const bool standard = !isArtistLayout();
  const double FD = fillDelta;
  double o = 0;
  if (auto parent = parentView_.lock()) o = parent->contentOffset().y;
  const bool dark = Settings::singleton().isDarkMode();
  auto tint = [&](const platform::Color& c, bool tinted) {
    navTinted_ = tinted;
    if (bar) bar->setTintColor(c, true);
    if (page) page->setNeedsStatusBarAppearanceUpdate();
  };

  if (p >= 1) {
    if (isPinned_) {
      if (playBtn_) playBtn_->setAlpha(1);
      if (bar) bar->fadeTitle(1);
      return;
    }
    isPinned_ = true;
    bgFill_->setTransform(pinMove(FD));
    bgFill_->setAlpha(1);
    imageView->setTransform(pinMove(-FD / 1.2));
    if (!standard) imageView->setAlpha(0);
    labelContainer->setAlpha(0);
    btnContainer_->setTransform(pinMove(-FD / 1.2));
    if (!standard) btnContainer_->setAlpha(0);
    if (playBtn_) playBtn_->setAlpha(1);
    if (navborder_) navborder_->setHidden(false);
    if (bar) {
      bar->setBarButtonBgOpacity(0);
      bar->fadeTitle(1);
    }
    if (!navTinted_ && !dark) tint(platform::Color::blackColor(), true);
    return;
  }

  isPinned_ = false;
  if (navborder_) navborder_->setHidden(true);
  if (p <= 0) {
    const double s = 1 + kPinStretch * std::fabs(p);
    if (standard) {
      bgFill_->setTransform(platform::AffineTransform::identity());
      // Restored here: a fast scroll back to the top can skip the small fractions that would
      // have brought the art and the fill back to full alpha.
      bgFill_->setAlpha(1);
      Layout::setAnchorPoint({0.5f, 0}, imageView.get());
      imageView->setTransform(platform::AffineTransform::scale(pinFloat(s), pinFloat(s)));
      imageView->setAlpha(1);
      labelContainer->setAlpha(1);
    } else {
      bgFill_->setTransform(platform::AffineTransform::scale(pinFloat(s), pinFloat(s)));
      imageView->setTransform(platform::AffineTransform::identity());
      imageView->setAlpha(1);
      labelContainer->setAlpha(pinAlpha(1 - std::fabs(0.021 * o)));
    }
    labelContainer->setTransform(pinMove(std::fabs(o)));
    btnContainer_->setTransform(pinMove(std::fabs(0.69 * o)));
    btnContainer_->setAlpha(pinAlpha(1 - std::fabs(2.1 * p)));
    if (bar) {
      bar->setBarButtonBgOpacity(0.2);
      bar->fadeTitle(0);
    }
    if (navTinted_) tint(platform::Color::whiteColor(), false);
    return;
  }

  // Collapsing.
  if (standard) {
    bgFill_->setTransform(pinMove(1.2 * FD * p));
    bgFill_->setAlpha(pinAlpha(1 - 0.62 * p));
    imageView->setTransform(pinMove(FD * p / 3));
  } else {
    bgFill_->setTransform(pinMove(FD * p));
    imageView->setTransform(pinMove(FD * p));
    btnContainer_->setAlpha(pinAlpha(1 - 1.69 * p));
  }
  imageView->setAlpha(pinAlpha(1 - p));
  labelContainer->setAlpha(pinAlpha(1 - 1.43 * p));
  labelContainer->setTransform(platform::AffineTransform::identity());
  btnContainer_->setTransform(pinMove(-FD * p / 1.2));
  if (playBtn_) playBtn_->setAlpha(1);
  if (bar) {
    bar->setBarButtonBgOpacity(0.1 * (1 - p));
    bar->fadeTitle(p < kPinTintFrom ? 0 : (p - kPinTintFrom) / kPinTitleSpan);
  }
  if (p >= kPinTintFrom && !navTinted_ && !dark) tint(platform::Color::blackColor(), true);
}

void DetailHeader_n::inkBarOverTop(double /*p*/) {
  // The bar draws no background: in the dark mode its ink is chosen on every step against what
  // lies under it then, the header's fill (the art's colour fading down into the page's) seen at
  // the fill's alpha over the page's background, or the page's background once the fill has gone
  // from under it. White stays unless it reads under kLeastBarInkContrast there and black reads
  // better. The light mode keeps its ink.
  auto page = page_.lock();
  if (!page) return;
  bool darkInk = false;
  if (Settings::singleton().isDarkMode() && page->isViewLoaded()) {
    const auto under = coloursUnderBar(*page);
    float white = 21, black = 21;
    for (const platform::Color& c : under) {
      white = std::min(white, platform::contrastRatio(platform::Color::whiteColor(), c));
      black = std::min(black, platform::contrastRatio(platform::Color::blackColor(), c));
    }
    darkInk = !under.empty() && white < kLeastBarInkContrast && black > white;
  }
  if (darkInk == barInkedDark_) return;
  barInkedDark_ = darkInk;
  page->inkBar(darkInk ? std::optional<platform::Color>(platform::Color::blackColor()) : std::nullopt);
}

std::vector<platform::Color> DetailHeader_n::coloursUnderBar(DetailVC& page) const {
  const platform::Color pageColour = Styles_n::bgColor();
  if (!bgFill_ || !gradient_ || bgFill_->isHidden()) return {pageColour};
  const auto view = page.view();
  const double status = page.barsHeight() - page.navBarHeight();
  std::vector<platform::Color> out;
  // Where the clock and the back button stand: the middles of the status bar and of the bar.
  for (const double y : {status / 2, status + page.navBarHeight() / 2}) {
    const platform::Point at = bgFill_->convertPointFrom({0, pinFloat(y)}, view.get());
    const platform::CGFloat height = bgFill_->bounds().height();
    platform::Color c = pageColour;
    if (height > 0 && at.y >= 0 && at.y <= height) {
      if (auto fill = gradient_->colorAt(static_cast<float>(at.y / height))) {
        c = pageColour.blend(fill->withAlpha(1), std::clamp(bgFill_->alpha() * fill->alpha(), 0.0f, 1.0f));
      }
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace melvo
