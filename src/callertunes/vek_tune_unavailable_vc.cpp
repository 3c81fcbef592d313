#include "callertunes/vek_tune_unavailable_vc.h"

#include "analytics/event_entry.h"
#include "content/song_util.h"
#include "foundation/colors.h"
#include "foundation_ui/image_loading.h"
#include "platform/ui/layer.h"

namespace melvo {

namespace {
namespace pf = platform;
constexpr pf::CGFloat kRowTop = 16;
constexpr pf::CGFloat kRowHeight = 44;
}  // namespace

std::shared_ptr<VekTuneUnavailableVC> VekTuneUnavailableVC::create(const Value& media, const Value* sectionData,
                                                                   pf::ImagePtr preloadedImage, ModalViewType type,
                                                                   const pf::ViewControllerPtr& parentVC) {
  auto sheet = std::make_shared<VekTuneUnavailableVC>(media, sectionData, std::move(preloadedImage), type, parentVC);
  sheet->transitioningDelegate = std::static_pointer_cast<pf::TransitioningDelegate>(sheet);
  return sheet;
}

void VekTuneUnavailableVC::buildBody() {
  // The hairline and the lower button scroll with the header.
  scrollView->addSubview(seperator);
  scrollView->addSubview(moreVekTuneButton);
  auto self = std::static_pointer_cast<VekTuneUnavailableVC>(selfSheet());
  cancelButton->addTarget(self, &VekTuneUnavailableVC::cancel, pf::kControlEventTouchUpInside);
}

std::pair<pf::CGFloat, pf::CGFloat> VekTuneUnavailableVC::layoutBody(pf::CGFloat top, pf::CGFloat width) {
  seperator->setFrame({0, top, width, 1});
  moreVekTuneButton->setFrame({0, top + kRowTop, width, kRowHeight});
  placeDisclosure();
  return {top + kBelowHeaderHeight, 0};
}

void VekTuneUnavailableVC::viewDidLoad() {
  VekTuneSheet::viewDidLoad();
  // The header shows the song's art, as the set-tune sheet's does; without it the top of the
  // card is an empty band fading into the card. A picture handed in by the opener stays.
  if (!vekTuneSetModal.image) Util_n::loadImage(vekTuneSetModal.imageLink, headerImageView);
}

void VekTuneUnavailableVC::updateUIMode() {
  VekTuneSheet::updateUIMode();
  if (!cancelButton) return;
  cancelButton->setTitleColor(pf::Color::whiteColor());
  cancelButton->setBackgroundColor(Styles_n::highlightColor());
  cancelButton->layer().setShadowOpacity(shadowOpacity());
}

void VekTuneUnavailableVC::viewWillLayoutSubviews() {
  VekTuneSheet::viewWillLayoutSubviews();
  scrollViewHeight.constant = (headerView ? headerView->frame().height() : 0) + kBelowHeaderHeight;
}

void VekTuneUnavailableVC::viewDidAppear(bool animated) {
  VekTuneSheet::viewDidAppear(animated);
  // Showing the sheet is the request for the song's caller tune.
  Util::trackPageView(kRequestEvent,
                      std::string(kRequestDetailPrefix) + SongUtil::getIdForSong(vekTuneSetModal.originalJSON));
  if (!takeHint(kDisplayCountKey)) return;
  const pf::CGFloat x = scrollView->frame().origin.x;
  const pf::CGFloat y =
      scrollView->contentSize().height - scrollView->bounds().height() + scrollView->contentInset().bottom;
  std::weak_ptr<pf::ScrollView> weak = scrollView;
  pf::View::animate(kHintDuration, [weak, x, y] {
    if (auto scroller = weak.lock()) scroller->setContentOffset({x, y});
  });
}

void VekTuneUnavailableVC::cancel() { dismissVC(); }

}  // namespace melvo
