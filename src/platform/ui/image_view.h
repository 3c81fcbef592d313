#pragma once
// An image view: shows an image (or the highlighted image while highlighted), sized by its
// content mode. Template images are painted in the view's tint colour.
#include <functional>

#include "platform/graphics/image.h"
#include "platform/ui/view.h"

namespace melvo::platform {

class ImageView : public View {
 public:
  explicit ImageView(const Rect& frame = Rect::zero());
  explicit ImageView(ImagePtr image);  // frame (0, 0, image size)
  static std::shared_ptr<ImageView> create(const Rect& frame = Rect::zero()) {
    return std::make_shared<ImageView>(frame);
  }
  const char* className() const override { return "ImageView"; }

  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image);
  // Has a picture about to be set (one come in late: the image loader's) scaled on the worker
  // to the pixels it will take in the view's window, as a picture on show is prepared, then runs
  // `ready` on the main loop: set then, the first frame that shows it copies it. `ready` runs at
  // once when nothing is to be scaled (no window, a small picture, kept already, the highlighted
  // picture on show); it runs even when the view is gone by then (nothing is kept for it).
  void scalePictureAhead(const ImagePtr& image, std::function<void()> ready) const;
  const ImagePtr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImagePtr image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  // The image on show: the highlighted one while highlighted (when there is one).
  ImagePtr displayedImage() const;
  // True when the image on show is drawn as a template (only its alpha, in the tint colour).
  bool rendersAsTemplate() const;
  // The colour a template image is painted in: the image's own tint, else the view's tint.
  Color templateColor() const;
  // Where the image is drawn in the bounds under the content mode.
  Rect imageRect() const;

  std::vector<ImagePtr> animationImages;
  double animationDuration = 0;
  bool isAnimating() const { return animating_; }
  void startAnimating() { animating_ = !animationImages.empty(); }
  void stopAnimating() { animating_ = false; }

  void layoutSubviews() override;
  void didMoveToWindow() override;

  Size sizeThatFits(const Size& size) const override;
  Size intrinsicContentSize() const override;
  std::string descriptionDetails() const override;

 private:
  // Has the picture on show scaled, on a worker, to the pixels it takes in its window now, unless
  // the frames keep it so already: the frame that first draws it then copies it instead of
  // scaling it (a new page's artwork sliding in). The result is kept from the main loop; a frame
  // drawn before it comes scales the picture itself, as it did, and never waits for it.
  // One picture at a time is scaled for a view: resized on every frame of a drag, it sends no
  // job per size; when a result comes back for a size the view has left, it is not kept (it
  // would push kept artwork out) and the view's size now is asked for instead.
  // A picture whose extent falls between whole pixels is scaled as well to the size it takes
  // once moved by a fraction of a pixel along one axis (home's banner sliding away under a
  // pushed page), in the same job: the first frame of a slide copies it too.
  void prepareScaledPicture() const;
  // The picture on show and the whole device pixels it takes in its window now; no picture when
  // none is worth scaling ahead. Where its extent on an axis falls between whole pixels, moving
  // it by a fraction of a pixel (a page's slide, a scroll) makes it a pixel wider or narrower on
  // that axis: `otherWidth` / `otherHeight` is that size (0 where its extent is whole pixels).
  struct WantedPicture {
    ImagePtr image;
    int width = 0, height = 0;
    int otherWidth = 0, otherHeight = 0;
  };
  WantedPicture wantedPicture() const;
  WantedPicture wantedPicture(ImagePtr image) const;  // had it `image` on show

  ImagePtr image_;
  ImagePtr highlightedImage_;
  bool highlighted_ = false;
  bool animating_ = false;
};

// The rectangle a picture of the size takes in the bounds under the content mode.
Rect contentModeRect(ContentMode mode, const Rect& bounds, const Size& content);

}  // namespace melvo::platform
