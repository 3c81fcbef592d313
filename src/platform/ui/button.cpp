/*
 * Turns per-state values and the control's state into what the title label and image view show,
 * and where they sit. The per-state setters and the enabled, selected and highlighted setters end
 * in refresh, which looks up the values for the current state, hands them to the two views and
 * asks for layout and display. layoutSubviews then takes both frames from placement, which
 * measures image and title and sets them side by side. The label may not exist yet, so code that
 * must not create it tests titleLabel_ instead of calling titleLabel().
 */
#include "platform/ui/button.h"

#include <cmath>

namespace melvo::platform {

namespace {
// Used for the label of a button of any type, not only System.
constexpr float kSystemButtonFontSize = 15.0f;
}

Button::Button(const Rect& frame, ButtonType type)
    : Control(frame), type_(type), imageView_(std::make_shared<ImageView>()) {
  if (type_ == ButtonType::System) {
    titleColors_[kControlStateNormal] = defaultTintColor();
    titleColors_[kControlStateDisabled] = Color::grey(0.5f, 0.5f);
  } else {
    titleColors_[kControlStateNormal] = Color::whiteColor();
  }
  // The image view must be a subview before any title is set, because titleLabel() inserts the
  // label just above it. The refresh that follows finds no titles and so makes no label.
  addSubview(imageView_);
  refresh();
}

const std::shared_ptr<Label>& Button::titleLabel() const {
  if (titleLabel_) return titleLabel_;
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::systemFont(kSystemButtonFontSize));
  titleLabel_->setLineBreakMode(LineBreakMode::ByTruncatingMiddle);
  // Where it stood when every button made it: just above the image view, under any view added
  // to the button since.
  auto& self = const_cast<Button&>(*this);
  self.insertSubviewAbove(titleLabel_, imageView_);
  // The text goes in before the frame is worked out, because titleRect measures the label and
  // titleSize answers zero while its text is empty.
  refreshTitleLabel();
  titleLabel_->setFrame(titleRect());
  return titleLabel_;
}

// Gives a pointer into the map, good only until that entry is removed, or null when neither the
// state nor normal has a value. With values for normal and selected, selected plus highlighted
// finds the selected one, while disabled plus highlighted goes straight to normal.
template <class V>
const V* Button::lookup(const std::map<unsigned, V>& values, unsigned state) {
  auto it = values.find(state);
  if (it != values.end()) return &it->second;
  // Selected and highlighted together fall back to selected before normal.
  if ((state & kControlStateSelected) && (state & kControlStateHighlighted)) {
    it = values.find(kControlStateSelected);
    if (it != values.end()) return &it->second;
  }
  it = values.find(kControlStateNormal);
  return it == values.end() ? nullptr : &it->second;
}

// Null removes the state's entry, so the state shows the normal title again. An empty string is a
// value of its own: it is stored, and stops that fallback.
void Button::setTitle(const std::optional<std::string>& title, unsigned state) {
  if (!title) {
    titles_.erase(state);
    refresh();
    return;
  }
  // The same title again keeps what is held (no copy).
  if (auto it = titles_.find(state); it != titles_.end() && it->second == *title) {
    refresh();
    return;
  }
  setTitle(SharedText(*title), state);
}

void Button::setTitle(SharedText title, unsigned state) {
  titles_[state] = std::move(title);
  refresh();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
  if (auto v = lookup(titles_, state)) return v->str();
  return std::nullopt;
}

void Button::setAttributedTitle(const std::optional<AttributedString>& title, unsigned state) {
  if (title) {
    attributedTitles_[state] = *title;
  } else {
    attributedTitles_.erase(state);
  }
  refresh();
}

std::optional<AttributedString> Button::attributedTitleForState(unsigned state) const {
  if (auto v = lookup(attributedTitles_, state)) return *v;
  return std::nullopt;
}

void Button::setTitleColor(const std::optional<Color>& color, unsigned state) {
  if (color) {
    titleColors_[state] = *color;
  } else {
    titleColors_.erase(state);
  }
  refresh();
}

std::optional<Color> Button::titleColorForState(unsigned state) const {
  if (auto v = lookup(titleColors_, state)) return *v;
  return std::nullopt;
}

void Button::setTitleShadowColor(const std::optional<Color>& color, unsigned state) {
  if (color) {
    titleShadowColors_[state] = *color;
  } else {
    titleShadowColors_.erase(state);
  }
  refresh();
}

std::optional<Color> Button::titleShadowColorForState(unsigned state) const {
  if (auto v = lookup(titleShadowColors_, state)) return *v;
  return std::nullopt;
}

// Null removes the entry, as in the other per-state setters. Removing the normal image leaves
// states without one of their own with no image.
void Button::setImage(ImagePtr image, unsigned state) {
  if (image) {
    images_[state] = std::move(image);
  } else {
    images_.erase(state);
  }
  refresh();
}

ImagePtr Button::imageForState(unsigned state) const {
  if (auto v = lookup(images_, state)) return *v;
  return nullptr;
}

void Button::setBackgroundImage(ImagePtr image, unsigned state) {
  if (image) {
    backgroundImages_[state] = std::move(image);
  } else {
    backgroundImages_.erase(state);
  }
  refresh();
}

ImagePtr Button::backgroundImageForState(unsigned state) const {
  if (auto v = lookup(backgroundImages_, state)) return *v;
  return nullptr;
}

std::optional<std::string> Button::currentTitle() const {
  if (auto attributed = currentAttributedTitle()) return attributed->string();
  return titleForState(state());
}
std::optional<AttributedString> Button::currentAttributedTitle() const { return attributedTitleForState(state()); }
// White is the last resort, for when even the normal colour has been removed.
Color Button::currentTitleColor() const { return titleColorForState(state()).value_or(Color::whiteColor()); }
ImagePtr Button::currentImage() const { return imageForState(state()); }
ImagePtr Button::currentBackgroundImage() const { return backgroundImageForState(state()); }

// Must run after any change to the per-state maps or the control's state, since the two views hold
// their own copy of what they show. A label once made is kept when the titles go; it is only
// hidden.
void Button::refresh() {
  if (titleLabel_) {
    refreshTitleLabel();
  } else if (!titles_.empty() || !attributedTitles_.empty()) {
    titleLabel();  // made with the current values
  }
  imageView_->setImage(currentImage());
  imageView_->setHidden(currentImage() == nullptr);
  setNeedsLayout();
  setNeedsDisplay();
}

// Needs titleLabel_ to exist already; both callers see to that.
void Button::refreshTitleLabel() const {
  // The attributed lookup, fallback included, comes before the plain one. An attributed title set
  // only for normal therefore wins over a plain title set for highlighted, and currentTitle
  // follows the same order.
  if (const AttributedString* attributed = lookup(attributedTitles_, state())) {
    titleLabel_->setAttributedText(*attributed);
  } else {
    // The label shares the title (and keeps what it shows when the title is the same).
    const SharedText* title = lookup(titles_, state());
    titleLabel_->setText(title ? *title : SharedText());
  }
  titleLabel_->setTextColor(currentTitleColor());
  titleLabel_->setShadowColor(titleShadowColorForState(state()));
  titleLabel_->setHidden(titleLabel_->text().empty());
}

// The base class goes first here and in the next two setters, because refresh looks values up by
// state(), which has to hold the new flag by then.
void Button::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  refresh();
}

void Button::setSelected(bool selected) {
  Control::setSelected(selected);
  refresh();
}

void Button::setHighlighted(bool highlighted) {
  Control::setHighlighted(highlighted);
  refresh();
}

Size Button::titleSize(CGFloat room) const {
  if (!titleLabel_ || titleLabel_->text().empty()) return {0, 0};
  // A one-line title is measured as far as the room it has (a title of many lines keeps its
  // paragraphs' lines whatever the room, as before).
  return titleLabel_->sizeThatFits({titleLabel_->numberOfLines() == 1 ? room : 0, 0});
}

Size Button::imageSize() const {
  auto image = currentImage();
  return image ? image->size() : Size{0, 0};
}

Rect Button::contentRect() const { return bounds().inset(contentInsets_); }

// Insets move the title and image without changing which values they show, so layout is asked for
// and refresh is not needed.
void Button::setInsets(EdgeInsets& field, const EdgeInsets& insets) {
  if (field == insets) return;
  field = insets;
  setNeedsLayout();
  pictureChanged();
}

Rect Button::backgroundRect() const { return bounds(); }

namespace {
// Image and title side by side, the pair placed in the content rectangle by the alignments.
struct PlacedContent {
  Rect image;
  Rect title;
};

// With content from 0 to 100, an image 20 wide and a title 30 wide, the pair takes 50: it starts
// at 0 for left, 50 for right and 25 for centre, where the title then starts at 45.
PlacedContent contentPlacement(const Rect& content, Size image, Size title, const EdgeInsets& imageInsets,
                const EdgeInsets& titleInsets, ControlContentHorizontalAlignment h,
                ControlContentVerticalAlignment v) {
  float total = image.width + title.width;
  float x = content.origin.x;
  switch (h) {
    case ControlContentHorizontalAlignment::Left:
    case ControlContentHorizontalAlignment::Leading:
      break;
    case ControlContentHorizontalAlignment::Right:
    case ControlContentHorizontalAlignment::Trailing:
      x = content.maxX() - total;
      break;
    default:
      x = content.origin.x + (content.size.width - total) / 2;
      break;
  }
  auto yFor = [&](float height) {
    switch (v) {
      case ControlContentVerticalAlignment::Top: return content.origin.y;
      case ControlContentVerticalAlignment::Bottom: return content.maxY() - height;
      default: return content.origin.y + (content.size.height - height) / 2;
    }
  };
  Rect imageRect{x, yFor(image.height), image.width, image.height};
  Rect titleRect{x + image.width, yFor(title.height), title.width, title.height};
  // Fill centres the pair first, then stretches only the title to the right edge: in the example
  // above it runs from 45 to 100.
  if (h == ControlContentHorizontalAlignment::Fill) titleRect.size.width = content.maxX() - titleRect.origin.x;
  // Vertically too only the title is stretched; the image keeps its own height and stays centred.
  if (v == ControlContentVerticalAlignment::Fill) {
    titleRect.origin.y = content.origin.y;
    titleRect.size.height = content.size.height;
  }
  // The insets come last, so those of the title never move the image, nor the other way round. A
  // left inset of 5 with a right one of -5 slides a rectangle 5 to the right at the same width.
  return {imageRect.inset(imageInsets), titleRect.inset(titleInsets)};
}
}  // namespace

Rect Button::imageRect() const { return placement().image; }

Rect Button::titleRect() const { return placement().title; }

Button::Placement Button::placement() const {
  const Rect content = contentRect();
  const Size image = imageSize();
  // A title wider than the room left beside the image is narrowed (and truncated when drawn);
  // the image keeps its place beside it, in the content rectangle.
  const CGFloat room = std::max(0.0f, content.size.width - image.width);
  // A room of 0 would ask for the title's whole size, so at least 1 is passed and the next line
  // cuts the width back to the real room. With content 100 wide and an image of 30, a title of 90
  // ends up 70 wide; with an image of 100 it ends up 0 wide.
  Size title = titleSize(std::max<CGFloat>(room, 1));
  title.width = std::min(title.width, room);
  const auto placed = contentPlacement(content, image, title, imageInsets_, titleInsets_,
                                       contentHorizontalAlignment, contentVerticalAlignment);
  return {placed.image, placed.title};
}

// The offered size is ignored and the title is measured without a limit. Rounding up keeps a
// button of this size from cutting its title: 20 for the image, 33.4 for the title and 10 of
// insets give 64. Title and image insets do not count.
Size Button::sizeThatFits(const Size&) const {
  Size image = imageSize(), title = titleSize(0);
  float w = image.width + title.width + contentInsets_.horizontal();
  float h = std::max(image.height, title.height) + contentInsets_.vertical();
  return {std::ceil(w), std::ceil(h)};
}

Size Button::intrinsicContentSize() const { return sizeThatFits({0, 0}); }

void Button::layoutSubviews() {
  imageView_->setFrame(imageRect());
  // Tested directly, since calling titleLabel() here would give a label to a button that shows an
  // image alone.
  if (titleLabel_) titleLabel_->setFrame(titleRect());
}

std::vector<ViewPtr> Button::subviewsForDescription() const {
  std::vector<ViewPtr> out;
  for (auto& sub : subviews()) {
    // While there is no label titleLabel_ is null and matches no subview, so that case needs no
    // test of its own.
    if (sub != titleLabel_ && sub != imageView_) out.push_back(sub);
  }
  return out;
}

// Describes what the current state shows, fallbacks included, with a space only between parts. A
// disabled button titled Save with a nameless image gives "Save" image=(unnamed) disabled.
std::string Button::descriptionDetails() const {
  std::string out;
  if (auto title = currentTitle(); title && !title->empty()) out += "\"" + *title + "\"";
  auto addImage = [&](const char* label, const ImagePtr& image) {
    if (!image) return;
    if (!out.empty()) out += " ";
    out += std::string(label) + "=" + (image->name().empty() ? std::string("(unnamed)") : image->name());
  };
  addImage("image", currentImage());
  addImage("background", currentBackgroundImage());
  if (!isEnabled()) out += out.empty() ? "disabled" : " disabled";
  if (isSelected()) out += out.empty() ? "selected" : " selected";
  return out;
}

}  // namespace melvo::platform
