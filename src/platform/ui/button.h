#pragma once
// A button: per-state titles, attributed titles, title colours, images and background images,
// with the platform's fallback to the normal state's value; a title label and an image view
// laid out inside the content insets.
#include <map>
#include <optional>
#include <string>

#include "platform/graphics/image.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace melvo::platform {

enum class ButtonType { Custom, System, DetailDisclosure, InfoLight, InfoDark, ContactAdd, Close };

class Button : public Control {
 public:
  explicit Button(const Rect& frame = Rect::zero(), ButtonType type = ButtonType::Custom);
  static std::shared_ptr<Button> create(const Rect& frame = Rect::zero(), ButtonType type = ButtonType::Custom) {
    return std::make_shared<Button>(frame, type);
  }
  // buttonWithType:
  static std::shared_ptr<Button> withType(ButtonType type) { return std::make_shared<Button>(Rect::zero(), type); }
  const char* className() const override { return "Button"; }
  ButtonType buttonType() const { return type_; }

  // --- per-state values (ControlState bits; a missing value falls back to the normal state's)
  void setTitle(const std::optional<std::string>& title, unsigned state = kControlStateNormal);
  // The title shared with whoever else shows it (the title label shows it without a copy).
  void setTitle(SharedText title, unsigned state = kControlStateNormal);
  std::optional<std::string> titleForState(unsigned state) const;
  void setAttributedTitle(const std::optional<AttributedString>& title, unsigned state = kControlStateNormal);
  std::optional<AttributedString> attributedTitleForState(unsigned state) const;
  void setTitleColor(const std::optional<Color>& color, unsigned state = kControlStateNormal);
  std::optional<Color> titleColorForState(unsigned state) const;
  void setTitleShadowColor(const std::optional<Color>& color, unsigned state = kControlStateNormal);
  std::optional<Color> titleShadowColorForState(unsigned state) const;
  void setImage(ImagePtr image, unsigned state = kControlStateNormal);
  ImagePtr imageForState(unsigned state) const;
  void setBackgroundImage(ImagePtr image, unsigned state = kControlStateNormal);
  ImagePtr backgroundImageForState(unsigned state) const;

  // The values of the current state.
  std::optional<std::string> currentTitle() const;
  std::optional<AttributedString> currentAttributedTitle() const;
  Color currentTitleColor() const;
  ImagePtr currentImage() const;
  ImagePtr currentBackgroundImage() const;

  // The title label (made when first asked for, or when a title is first set: a button of an
  // image alone never makes one) and the image view; they show the current values.
  const std::shared_ptr<Label>& titleLabel() const;
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  // Where the content, the title and the image sit (see titleRect, imageRect); a change lays the
  // title and image out again and marks the button.
  const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets) { setInsets(contentInsets_, insets); }
  const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& insets) { setInsets(titleInsets_, insets); }
  const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& insets) { setInsets(imageInsets_, insets); }
  bool adjustsImageWhenHighlighted = true;
  bool adjustsImageWhenDisabled = true;
  bool showsTouchWhenHighlighted = false;

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;

  // Where the background image, the image and the title go in the bounds.
  Rect backgroundRect() const;
  Rect imageRect() const;
  Rect titleRect() const;

  // Image plus title side by side plus the content insets, rounded up.
  Size sizeThatFits(const Size& size) const override;
  Size intrinsicContentSize() const override;
  void layoutSubviews() override;
  std::string descriptionDetails() const override;
  // The title label and image view are described with the button itself.
  std::vector<ViewPtr> subviewsForDescription() const override;

 private:
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  void setInsets(EdgeInsets& field, const EdgeInsets& insets);
  template <class V>
  static const V* lookup(const std::map<unsigned, V>& values, unsigned state);
  void refresh();
  // The label's look, given the current title, colours and state.
  void refreshTitleLabel() const;
  // The title's size, measured within `room` (0 or less: its whole size).
  Size titleSize(CGFloat room) const;
  struct Placement {
    Rect image;
    Rect title;
  };
  Placement placement() const;
  Size imageSize() const;
  Rect contentRect() const;

  ButtonType type_;
  std::map<unsigned, SharedText> titles_;
  std::map<unsigned, AttributedString> attributedTitles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, Color> titleShadowColors_;
  std::map<unsigned, ImagePtr> images_;
  std::map<unsigned, ImagePtr> backgroundImages_;
  // Made on demand (titleLabel() is const, as it was when the label came with the button).
  mutable std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
};

}  // namespace melvo::platform
