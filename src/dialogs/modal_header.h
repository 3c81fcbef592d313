#pragma once
// `ModalHeader`, the header of an action sheet: the artwork of the item the sheet is about,
// overhanging the sheet's top edge, a blurred glow of it behind, and a centred text block with
// the title, the meta line (with its inline tag) and, when the item has one, its description.
// A sheet with only a title and message shows them without art, over a short divider line.
// The header sizes itself when it is given its record (setData). The caller-tune preview
// header derives from it and overrides setData and flushPlayerData.
//
// Made with make(frame, type); main thread only.
#include <functional>
#include <memory>

#include "platform/graphics/image.h"
#include "platform/runtime/value.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "dialogs/modal_sheet_header_view.h"
#include "platform/ui/view.h"

namespace melvo {

class ModalHeader : public platform::View, public ModalSheetHeaderView {
 public:
  static constexpr platform::CGFloat kArtSide = 150;
  static constexpr platform::CGFloat kBlurGrowth = 1.42;
  static constexpr float kBlurRadius = 84;
  static constexpr platform::CGFloat kWideArtRatio = 0.5625;
  static constexpr platform::CGFloat kWideArtTrim = 30;
  static constexpr double kBlurFadeDuration = 0.26;
  static constexpr std::size_t kDescriptionLimit = 220;
  static constexpr platform::CGFloat kDividerWidth = 120;
  static constexpr const char* kBlurFadeImage = "Blur Fade";
  static constexpr const char* kBlurFadeCircleImage = "Blur Fade Circle";
  // The sheet type whose header shows no description (ModalType 11).
  static constexpr int kNoDescriptionType = 11;

  ModalHeader(const platform::Rect& frame, int type);
  // initWithFrame:ofType:
  static std::shared_ptr<ModalHeader> make(const platform::Rect& frame, int type);
  const char* className() const override { return "ModalHeader"; }

  // The record (a content item, or {"title", "description"} of a titled sheet) and the art
  // already on screen (or nullptr): fills art and text and sets the header's height.
  virtual void setData(const Value& record, const platform::ImagePtr& preloadedImage);
  // The frame of the blurred art: 1.42 times the art's size around its centre.
  platform::Rect getBackgroundBlurSize() const;
  // Nothing here; the caller-tune header stops its preview.
  void flushPlayerData() override {}
  // The artwork, which zooms in as the sheet rises.
  platform::ViewPtr headerImageView() const override { return imageView_; }

  int type() const { return type_; }
  const std::shared_ptr<platform::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<platform::ImageView>& blurArt() const { return blurArt_; }
  const std::shared_ptr<platform::ImageView>& bgArtFade() const { return bgArtFade_; }
  const std::shared_ptr<platform::Label>& label() const { return label_; }
  bool hasImage() const { return hasImage_; }
  // Stored for subclasses; the base never runs it.
  std::function<void()> completion;

  void didCreate() override;

 protected:
  virtual void initUI();

 private:
  void setArtBlur(const platform::ImagePtr& image);
  void useWideArt(bool fill);
  void useCircularArt();
  void layoutText(const Value& record);

  int type_;
  bool hasImage_ = false;
  std::shared_ptr<platform::ImageView> imageView_;
  std::shared_ptr<platform::ImageView> blurArt_;
  std::shared_ptr<platform::ImageView> bgArtFade_;
  std::shared_ptr<platform::Label> label_;
};

}  // namespace melvo
