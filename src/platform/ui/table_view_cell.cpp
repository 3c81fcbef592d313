/*
 * Builds one row of a table: a content view with lazily made labels and image, the backgrounds
 * that show selection, an accessory at the right, and the controls shown while editing. Setters
 * change state and then call an update method, which adds or removes subviews and marks the cell
 * for layout. Frames are given out later in layoutSubviews, which places the outer parts first and
 * then the style's labels and image inside the content view. Changes made directly on those labels
 * come back through the content view, which compares them with the last placed snapshot. Touches
 * set the highlight and report to the table and its delegate. sizeThatFits repeats the layout's
 * width arithmetic to find a height, so a change to one usually needs the same change in the
 * other.
 */
#include "platform/ui/table_view_cell.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/interface_style.h"
#include "platform/ui/table_view.h"

namespace melvo::platform {

namespace {

// The name is also the identity of a standard accessory: updateAccessory compares it with the
// shown image's name to decide whether that view can stay. Two types sharing a name would
// therefore keep the wrong picture.
const char* accessoryImageName(TableViewCellAccessoryType type) {
  switch (type) {
    case TableViewCellAccessoryType::DisclosureIndicator:
      return "accessory.disclosure";
    case TableViewCellAccessoryType::DetailDisclosureButton:
      return "accessory.detail-disclosure";
    case TableViewCellAccessoryType::Checkmark:
      return "accessory.checkmark";
    case TableViewCellAccessoryType::DetailButton:
      return "accessory.detail";
    case TableViewCellAccessoryType::None:
      break;
  }
  return "";
}


// A missing, hidden or empty label counts as height 0, so it takes no room in a stacked or centred
// block. The result is rounded up so that a fractional text height does not clip the last line.
CGFloat measureHeight(const std::shared_ptr<Label>& label, CGFloat width) {
  if (!label || label->isHidden() || label->text().empty()) return 0;
  return std::ceil(label->sizeThatFits({std::max(0.0f, width), 0}).height);
}

// Passes zero for both sides to ask for the text's natural width, with no limit taken from the
// row. Rounding up keeps the label from being a fraction narrower than its text.
CGFloat measureWidth(const std::shared_ptr<Label>& label) {
  if (!label || label->isHidden() || label->text().empty()) return 0;
  return std::ceil(label->sizeThatFits({0, 0}).width);
}

// The picture of an editing control (a named placeholder of the control's size).
ImagePtr controlImage(const char* name, Size size) {
  return Image::blank(static_cast<int>(size.width), static_cast<int>(size.height))
      ->withName(name)
      ->withRenderingMode(RenderingMode::AlwaysTemplate);
}

constexpr Size kEditBadgeSize{22, 22};
constexpr Size kReorderGripSize{15, 10};

// The grip: three bars of two points across its width, four points apart (a template: the
// screens' tint paints it).
ImagePtr gripImage() {
  // Every byte starts at 0, so the image is fully transparent until the loops raise the alpha of
  // the bar pixels.
  Image::Pixels pixels;
  pixels.width = static_cast<int>(kReorderGripSize.width);
  pixels.height = static_cast<int>(kReorderGripSize.height);
  pixels.rgba.assign(static_cast<size_t>(pixels.width * pixels.height * 4), 0);
  for (int y = 0; y < pixels.height; ++y) {
    // With a height of 10, rows 0, 1, 4, 5, 8 and 9 are painted and rows 2, 3, 6 and 7 are
    // skipped, which gives the three bars.
    if (y % 4 >= 2) continue;
    // Four bytes per pixel, and only the fourth, the alpha, is set: a template image is drawn from
    // its alpha, so the colour bytes can stay 0. For x = 2 in row 1 the index is (15 + 2) * 4 + 3
    // = 71.
    for (int x = 0; x < pixels.width; ++x) pixels.rgba[static_cast<size_t>((y * pixels.width + x) * 4 + 3)] = 255;
  }
  return Image::make(std::move(pixels))
      ->withName(TableViewCell::kReorderControlImageName)
      ->withRenderingMode(RenderingMode::AlwaysTemplate);
}

}  // namespace

// The image view starts without a picture; the cell sets one after making the control, and until
// then layoutSubviews gives it a zero size.
TableViewCellEditingControl::TableViewCellEditingControl(const char* className, const Rect& frame)
    : View(frame), className_(className), imageView_(ImageView::create()) {
  addSubview(imageView_);
}

// Centres the picture at its own size without scaling. The offsets are rounded down to whole
// points: a picture 10 high in a control 43 high sits at y = 16, not 16.5.
void TableViewCellEditingControl::layoutSubviews() {
  Rect b = bounds();
  Size s = imageView_->image() ? imageView_->image()->size() : Size{0, 0};
  imageView_->setFrame({std::floor((b.width() - s.width) / 2), std::floor((b.height() - s.height) / 2), s.width,
                        s.height});
}

TableViewCellReorderControl::TableViewCellReorderControl(const Rect& frame)
    : TableViewCellEditingControl(TableViewCell::kReorderControlClassName, frame) {}

// The four empty overrides do nothing with a touch on the grip, so it neither highlights nor taps
// the row from here. Dragging is handled by the recognizer that updateEditControls attaches to
// this control.
void TableViewCellReorderControl::touchesBegan(const TouchSet&, const Event*) {}
void TableViewCellReorderControl::touchesMoved(const TouchSet&, const Event*) {}
void TableViewCellReorderControl::touchesEnded(const TouchSet&, const Event*) {}
void TableViewCellReorderControl::touchesCancelled(const TouchSet&, const Event*) {}

// The cell's contentView. A new text or font of a label in it, or a new image, marks it for
// layout; the labels and image of the cell's style are placed by the cell, so it passes that on.
class TableViewCellContentView final : public View {
 public:
  TableViewCellContentView(const Rect& frame, TableViewCell* cell) : View(frame), cell_(cell) {}
  void layoutSubviews() override {
    if (cell_) cell_->contentViewNeedsLayout();
  }
  // The content view is held by shared pointer and can outlive its cell, so the cell's destructor
  // calls this. A later layout then finds null and does nothing.
  void forgetCell() { cell_ = nullptr; }

 private:
  TableViewCell* cell_;  // the cell holds this view and clears the pointer when it goes
};

// Compares just the properties that can move or resize the style's views. Colour and alignment are
// left out, so changing them does not cause another layout of the cell. A new property that
// affects the frames must be added here and in currentContent.
bool TableViewCell::PlacedContent::operator==(const PlacedContent& other) const {
  return text == other.text && detail == other.detail && sameFont(textFont, other.textFont) &&
         sameFont(detailFont, other.detailFont) && textLines == other.textLines && detailLines == other.detailLines &&
         image == other.image && textHidden == other.textHidden && detailHidden == other.detailHidden &&
         imageHidden == other.imageHidden;
}

TableViewCell::TableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : View(Rect(0, 0, 320, kDefaultRowHeight)), style_(style), reuseIdentifier_(reuseIdentifier) {
  // The content view gets a raw pointer back to the cell, valid until the destructor clears it. It
  // is made first because the labels, the image and the selection backgrounds are all inserted
  // into it or relative to it.
  contentView_ = std::make_shared<TableViewCellContentView>(bounds(), this);
  contentView_->setAutoresizingMask(kAutoresizingFlexibleSize);
  addSubview(contentView_);
  setBackgroundColor(kitColors().background);
  preservesSuperviewLayoutMargins = true;
}

EdgeInsets TableViewCell::defaultLayoutMargins() const { return fullWidthLayoutMargins(); }

TableViewCell::~TableViewCell() {
  if (auto content = std::dynamic_pointer_cast<TableViewCellContentView>(contentView_)) content->forgetCell();
}

// Reads the members directly instead of calling textLabel() or imageView(), which would create the
// views just by looking. A view not yet made leaves its fields at their defaults.
TableViewCell::PlacedContent TableViewCell::currentContent() const {
  PlacedContent now;
  if (textLabel_) {
    now.text = textLabel_->sharedText();
    now.textFont = textLabel_->font();
    now.textLines = textLabel_->numberOfLines();
    now.textHidden = textLabel_->isHidden();
  }
  if (detailTextLabel_) {
    now.detail = detailTextLabel_->sharedText();
    now.detailFont = detailTextLabel_->font();
    now.detailLines = detailTextLabel_->numberOfLines();
    now.detailHidden = detailTextLabel_->isHidden();
  }
  if (imageView_) {
    now.image = imageView_->image();
    now.imageHidden = imageView_->isHidden();
  }
  return now;
}

void TableViewCell::contentViewNeedsLayout() {
  // The contentView also lays out after the cell resized it; only new content in the style views
  // asks for the cell's layout again (once: a subclass that sets them while laying out stops here).
  if (relayingContent_ || currentContent() == placed_) return;
  // The flag stays up through layoutIfNeeded, because laying out the cell can lay out the content
  // view and lead back here. Without it, a subclass that changes a label in its layout could
  // recurse without end.
  relayingContent_ = true;
  setNeedsLayout();
  bool ancestorPending = false;
  // The walk starts at the superview, so the mark just put on the cell itself does not count as a
  // pending ancestor.
  for (View* v = superviewPtr(); v; v = v->superviewPtr()) ancestorPending = ancestorPending || v->needsLayout();
  // An ancestor still to be laid out reaches the cell in its own pass.
  if (!ancestorPending) layoutIfNeeded();
  relayingContent_ = false;
}

// Reading the label creates it, adds it to the content view and marks the cell for layout. The
// null font asks makeTextLabel for the style's own font.
std::shared_ptr<Label> TableViewCell::textLabel() {
  if (!textLabel_) makeTextLabel(nullptr);
  return textLabel_;
}

// Returns null for the Default style, which has no detail line, so callers must check the result
// before using it.
std::shared_ptr<Label> TableViewCell::detailTextLabel() {
  if (style_ == TableViewCellStyle::Default) return nullptr;
  if (!detailTextLabel_) makeDetailTextLabel(nullptr);
  return detailTextLabel_;
}

// Makes the labels with the given fonts from the start, so the style's font is not set first and
// then replaced. A label that already exists keeps its font, and a null font falls back to the
// style's.
void TableViewCell::makeTextLabels(const FontPtr& textFont, const FontPtr& detailFont) {
  if (!textLabel_) makeTextLabel(textFont);
  if (style_ != TableViewCellStyle::Default && !detailTextLabel_) makeDetailTextLabel(detailFont);
}

void TableViewCell::makeTextLabel(const FontPtr& font) {
  textLabel_ = Label::create();
  switch (style_) {
    case TableViewCellStyle::Value2:
      textLabel_->setFont(font ? font : Font::systemFont(15, FontWeight::Semibold));
      textLabel_->setTextColor(View::defaultTintColor());
      textLabel_->setTextAlignment(TextAlignment::Right);
      break;
    default:
      textLabel_->setFont(font ? font : Font::systemFont(17));
      break;
  }
  contentView_->addSubview(textLabel_);
  setNeedsLayout();
}

void TableViewCell::makeDetailTextLabel(const FontPtr& font) {
  detailTextLabel_ = Label::create();
  switch (style_) {
    case TableViewCellStyle::Value1:
      detailTextLabel_->setFont(font ? font : Font::systemFont(17));
      detailTextLabel_->setTextColor(kitColors().secondaryLabel);
      detailTextLabel_->setTextAlignment(TextAlignment::Right);
      break;
    case TableViewCellStyle::Value2:
      detailTextLabel_->setFont(font ? font : Font::systemFont(15));
      break;
    // Both callers turn the Default style away before coming here, so this branch serves Subtitle.
    default:
      detailTextLabel_->setFont(font ? font : Font::systemFont(12));
      break;
  }
  contentView_->addSubview(detailTextLabel_);
  setNeedsLayout();
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = ImageView::create();
    // Index 0 puts the image behind the labels, whichever of them was made first.
    contentView_->insertSubview(imageView_, 0);
    setNeedsLayout();
    // Called last, when the member is set and the view is in the tree, so an override that calls
    // imageView() gets this same view and does not start making another.
    didMakeImageView(imageView_);
  }
  return imageView_;
}

void TableViewCell::setBackgroundView(ViewPtr view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  // Index 0 keeps this view behind everything else in the cell. Selection backgrounds go directly
  // below the content view, so they cover it while shown. Its frame is set by the next layout.
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(ViewPtr view) {
  // The old view has to leave here: once the member is replaced, updateSelectionBackground no
  // longer knows the old view and could not remove it.
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  updateSelectionBackground();
}

void TableViewCell::setMultipleSelectionBackgroundView(ViewPtr view) {
  if (multipleSelectionBackgroundView_) multipleSelectionBackgroundView_->removeFromSuperview();
  multipleSelectionBackgroundView_ = std::move(view);
  updateSelectionBackground();
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  accessoryType_ = type;
  updateAccessory();
}

void TableViewCell::setAccessoryView(ViewPtr view) {
  // The old view is not removed here. It is still held in shownAccessory_ if it was on screen, and
  // updateAccessory takes it out when it sees that another view is wanted.
  accessoryView_ = std::move(view);
  updateAccessory();
}

void TableViewCell::setEditingAccessoryType(TableViewCellAccessoryType type) {
  editingAccessoryType_ = type;
  updateAccessory();
}

void TableViewCell::setEditingAccessoryView(ViewPtr view) {
  editingAccessoryView_ = std::move(view);
  updateAccessory();
}

// Gives both the blank image and the view's frame their size. contentFrame and sizeThatFits then
// read the width back from that frame, so a wider accessory narrows the text.
Size TableViewCell::standardAccessorySize(TableViewCellAccessoryType type) {
  switch (type) {
    case TableViewCellAccessoryType::DisclosureIndicator:
      return {8, 13};
    case TableViewCellAccessoryType::DetailDisclosureButton:
      return {45, 22};
    case TableViewCellAccessoryType::Checkmark:
      return {14, 11};
    case TableViewCellAccessoryType::DetailButton:
      return {22, 22};
    case TableViewCellAccessoryType::None:
      break;
  }
  return {0, 0};
}

// Picks what the right side should show: a custom view wins over a type, and while editing only
// the editing pair is consulted, with no fallback to the normal accessory. The subviews change
// only when the wanted view differs from the shown one.
void TableViewCell::updateAccessory() {
  ViewPtr wanted;
  ViewPtr custom = editing_ ? editingAccessoryView_ : accessoryView_;
  TableViewCellAccessoryType type = editing_ ? editingAccessoryType_ : accessoryType_;
  if (custom) {
    wanted = custom;
  } else if (type != TableViewCellAccessoryType::None) {
    auto existing = std::dynamic_pointer_cast<ImageView>(shownAccessory_);
    std::string name = accessoryImageName(type);
    // A standard view already showing this picture is kept. The two comparisons with the custom
    // views stop a caller's own image view from being taken for a standard one because its image
    // has the same name.
    if (existing && existing->image() && existing->image()->name() == name && shownAccessory_ != accessoryView_ &&
        shownAccessory_ != editingAccessoryView_) {
      wanted = existing;
    } else {
      Size size = standardAccessorySize(type);
      auto image = Image::blank(static_cast<int>(size.width), static_cast<int>(size.height))->withName(name);
      auto imageView = ImageView::create(Rect({0, 0}, size));
      imageView->setImage(image);
      wanted = imageView;
    }
  }
  if (wanted != shownAccessory_) {
    // A custom view belongs to the caller and may have been moved to another parent since; the
    // check avoids pulling it out of there.
    if (shownAccessory_ && shownAccessory_->superviewPtr() == this) shownAccessory_->removeFromSuperview();
    shownAccessory_ = wanted;
    if (shownAccessory_) addSubview(shownAccessory_);
  }
  setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool animated) {
  (void)animated;
  selected_ = selected;
  updateSelectionBackground();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
  (void)animated;
  highlighted_ = highlighted;
  updateSelectionBackground();
}

void TableViewCell::updateSelectionBackground() {
  bool show = (selected_ || highlighted_) && selectionStyle != TableViewCellSelectionStyle::None;
  // The multiple-selection background is used only while the table is editing and allows several
  // rows to be selected. If none was set, the ordinary selected background stands in.
  bool multiple = false;
  if (auto table = tableView()) multiple = table->isEditing() && table->allowsMultipleSelectionDuringEditing;
  ViewPtr chosen = multiple && multipleSelectionBackgroundView_ ? multipleSelectionBackgroundView_ : selectedBackgroundView_;
  // The platform's grey is made the first time a selection shows it.
  if (!chosen && selectionStyle != TableViewCellSelectionStyle::None && (show || defaultSelectedBackground_)) {
    if (!defaultSelectedBackground_) {
      defaultSelectedBackground_ = View::create(bounds());
      defaultSelectedBackground_->setBackgroundColor(kitColors().selectedCell);
    }
    chosen = defaultSelectedBackground_;
  }
  // Takes out a background that was showing but is no longer the chosen one, for example when the
  // table enters editing between two calls, so two are not stacked.
  for (const ViewPtr& v : {selectedBackgroundView_, multipleSelectionBackgroundView_, defaultSelectedBackground_}) {
    if (v && v != chosen && v->superviewPtr() == this) v->removeFromSuperview();
  }
  if (chosen) {
    if (show && chosen->superviewPtr() != this) {
      chosen->setFrame(bounds());
      chosen->setAutoresizingMask(kAutoresizingFlexibleSize);
      // Directly below the content view, the background covers the cell's own background view but
      // not the text and image.
      insertSubviewBelow(chosen, contentView_);
    } else if (!show && chosen->superviewPtr() == this) {
      chosen->removeFromSuperview();
    }
  }
  bool lit = show;
  // The labels and image follow the same flag as the background, so a selection style of None
  // leaves them unlit even when the cell is selected.
  if (textLabel_) textLabel_->setHighlighted(lit);
  if (detailTextLabel_) detailTextLabel_->setHighlighted(lit);
  if (imageView_) imageView_->setHighlighted(lit);
}

void TableViewCell::setEditing(bool editing, bool animated) {
  (void)animated;
  if (editing_ == editing) return;
  // The new state must be stored before the two updates, since both read it to decide which
  // controls and which accessory to show.
  editing_ = editing;
  updateEditControls();
  updateAccessory();
}

// Brings the editing controls in line with the current state and can be called repeatedly. A
// control exists only while it is wanted: contentFrame, sizeThatFits and layoutSubviews take a
// non-null pointer to mean that it needs room, so removal must also reset the pointer.
void TableViewCell::updateEditControls() {
  bool wantsEdit = editing_ && editingStyle_ != TableViewCellEditingStyle::None;
  if (wantsEdit && !editControl_) {
    editControl_ = std::make_shared<TableViewCellEditingControl>(kEditControlClassName,
                                                                 Rect(0, 0, kEditControlWidth, bounds().height()));
    addSubview(editControl_);
  } else if (!wantsEdit && editControl_) {
    editControl_->removeFromSuperview();
    editControl_.reset();
  }
  if (editControl_) {
    // Any style other than Insert that reaches this point shows the delete picture; None has
    // already removed the control.
    const char* name = editingStyle_ == TableViewCellEditingStyle::Insert ? kInsertControlImageName
                                                                            : kDeleteControlImageName;
    auto current = editControl_->imageView()->image();
    if (!current || current->name() != name) editControl_->imageView()->setImage(controlImage(name, kEditBadgeSize));
    editControl_->setNeedsLayout();
  }
  bool wantsReorder = editing_ && showsReorderControl && movesFromTable_;
  if (wantsReorder && !reorderControl_) {
    reorderControl_ = std::make_shared<TableViewCellReorderControl>(Rect(0, 0, kReorderControlWidth, bounds().height()));
    reorderControl_->imageView()->setImage(gripImage());
    // The recognizer sits on the grip and not on the cell, so a drag elsewhere in the row does not
    // go to it.
    addGestureRecognizer(reorderControl_, TableView::makeReorderRecognizer());
    addSubview(reorderControl_);
  } else if (!wantsReorder && reorderControl_) {
    reorderControl_->removeFromSuperview();
    reorderControl_.reset();
  }
  setNeedsLayout();
}

// An inset set by the caller wins. Otherwise, once the cell's margins have changed, the left inset
// follows the left margin so the line starts under the text: a left margin of 20 gives a left
// inset of 20, with the other sides as stored.
EdgeInsets TableViewCell::separatorInset() const {
  if (customSeparatorInset_ || !ownLayoutMargins_) return separatorInset_;
  EdgeInsets insets = separatorInset_;
  insets.left = layoutMargins().left;
  return insets;
}

void TableViewCell::layoutMarginsDidChange() { ownLayoutMargins_ = true; }

void TableViewCell::setSeparatorInset(const EdgeInsets& insets) {
  separatorInset_ = insets;
  customSeparatorInset_ = true;
}

// Clears the fields directly so the background is refreshed once for both. Text, images,
// accessories and editing state stay as they were, so whoever fills the cell again must set them.
void TableViewCell::prepareForReuse() {
  selected_ = false;
  highlighted_ = false;
  updateSelectionBackground();
}

// The table is held weakly, so this gives null when the cell has no table or the table is gone;
// callers check for that.
std::shared_ptr<TableView> TableViewCell::tableView() const { return table_.lock(); }

// Works out what the controls and accessory leave for the content view. In a cell 320 wide with a
// right margin of 16 and an accessory 8 wide, the content ends at 296 less kAccessoryGap. The edit
// control takes room only if the cell indents while editing. The width stops at 0 when the parts
// do not fit.
Rect TableViewCell::contentFrame(const EdgeInsets& margins) const {
  Rect b = bounds();
  CGFloat left = 0;
  if (editControl_ && indentsWhileEditing()) left = kEditControlWidth;
  CGFloat right = b.width();
  if (reorderControl_) right -= kReorderControlWidth;
  if (shownAccessory_) {
    Size a = shownAccessory_->frame().size;
    right = right - margins.right - a.width - kAccessoryGap;
  }
  return {left, 0, std::max(0.0f, right - left), b.height()};
}

void TableViewCell::layoutSubviews() {
  Rect b = bounds();
  // Read once for the whole pass: a cell's margins walk its superviews and the safe area up to
  // the window, and placing its own subviews changes none of what they are made from.
  const EdgeInsets margins = layoutMargins();
  if (backgroundView_) backgroundView_->setFrame(b);
  for (const ViewPtr& v : {selectedBackgroundView_, multipleSelectionBackgroundView_, defaultSelectedBackground_}) {
    if (v && v->superviewPtr() == this) v->setFrame(b);
  }
  if (editControl_) editControl_->setFrame({0, 0, kEditControlWidth, b.height()});
  // Works inwards from the right edge: the reorder grip takes the edge and the accessory goes to
  // its left. contentFrame subtracts in the same way, so the two must stay in step.
  CGFloat right = b.width();
  if (reorderControl_) {
    right -= kReorderControlWidth;
    reorderControl_->setFrame({right, 0, kReorderControlWidth, b.height()});
  }
  if (shownAccessory_) {
    Size a = shownAccessory_->frame().size;
    // Only the position changes; the accessory keeps the size it came with. One 13 high in a row
    // of 44 gets y = floor(31 / 2) = 15.
    shownAccessory_->setFrame(
        {right - margins.right - a.width, std::floor((b.height() - a.height) / 2), a.width, a.height});
  }
  Rect content = contentFrame(margins);
  // The frame must be set before the next call, which takes its width and height from the content
  // view's bounds.
  contentView_->setFrame(content);
  layoutStyleViews(contentView_->bounds(), margins);
}

void TableViewCell::layoutStyleViews(const Rect& content, const EdgeInsets& margins) {
  // Recorded before any frame is set, so when the content view lays out afterwards
  // contentViewNeedsLayout finds nothing new and stops.
  placed_ = currentContent();
  CGFloat h = content.height();
  CGFloat leading = margins.left + static_cast<CGFloat>(indentationLevel) * indentationWidth;
  CGFloat textX = leading;
  if (imageView_) {
    ImagePtr image = imageView_->image();
    if (image && !imageView_->isHidden()) {
      Size s = image->size();
      // An image taller than the row shrinks to its height and keeps its proportions; smaller ones
      // are not enlarged. At a row height of 44, an 88 by 66 image becomes 58 by 44.
      if (s.height > h && s.height > 0) s = {std::floor(s.width * h / s.height), h};
      imageView_->setFrame({leading, std::floor((h - s.height) / 2), s.width, s.height});
      textX = leading + s.width + kImageTextGap;
    } else {
      imageView_->setFrame({leading, 0, 0, 0});
    }
  }
  // With an accessory, contentFrame has already taken off the right margin, so subtracting it
  // again would leave a double gap.
  CGFloat trailing = content.width() - (shownAccessory_ ? 0 : margins.right);
  CGFloat avail = std::max(0.0f, trailing - textX);
  switch (style_) {
    case TableViewCellStyle::Default:
      if (textLabel_) {
        CGFloat th = measureHeight(textLabel_, avail);
        textLabel_->setFrame({textX, std::floor((h - th) / 2), avail, th});
      }
      break;
    case TableViewCellStyle::Subtitle: {
      CGFloat th = measureHeight(textLabel_, avail);
      CGFloat dh = measureHeight(detailTextLabel_, avail);
      // The two lines are centred as one block: heights of 21 and 15 in a row of 44 give top = 4
      // and put the detail at 25. If either is missing its height is 0 and the other is centred
      // alone.
      CGFloat top = std::floor((h - th - dh) / 2);
      if (textLabel_) textLabel_->setFrame({textX, top, avail, th});
      if (detailTextLabel_) detailTextLabel_->setFrame({textX, top + th, avail, dh});
      break;
    }
    case TableViewCellStyle::Value1: {
      CGFloat tw = measureWidth(textLabel_);
      CGFloat dw = measureWidth(detailTextLabel_);
      // The detail text is served first and the main text gives way. With 300 available, a text of
      // 200 and a detail of 150, the text gets 150 less the gap and the detail keeps its full 150.
      // When the detail alone is too wide, the text drops to 0 and the detail is cut to what
      // remains after the gap.
      CGFloat textWidth = std::min(tw, std::max(0.0f, avail - dw - kValue1Gap));
      CGFloat detailWidth = std::min(dw, std::max(0.0f, avail - textWidth - kValue1Gap));
      if (textLabel_) {
        CGFloat th = measureHeight(textLabel_, textWidth);
        textLabel_->setFrame({textX, std::floor((h - th) / 2), textWidth, th});
      }
      if (detailTextLabel_) {
        CGFloat dh = measureHeight(detailTextLabel_, detailWidth);
        detailTextLabel_->setFrame({trailing - detailWidth, std::floor((h - dh) / 2), detailWidth, dh});
      }
      break;
    }
    case TableViewCellStyle::Value2: {
      // The first column has a fixed width whatever its text, so details line up from row to row;
      // it narrows only when less room than that is available.
      CGFloat column = std::min(kValue2TextColumnWidth, avail);
      CGFloat detailX = textX + column + kValue2Gap;
      CGFloat detailWidth = std::max(0.0f, trailing - detailX);
      if (textLabel_) {
        CGFloat th = measureHeight(textLabel_, column);
        textLabel_->setFrame({textX, std::floor((h - th) / 2), column, th});
      }
      if (detailTextLabel_) {
        CGFloat dh = measureHeight(detailTextLabel_, detailWidth);
        detailTextLabel_->setFrame({detailX, std::floor((h - dh) / 2), detailWidth, dh});
      }
      break;
    }
  }
}

// Finds the height for a given width without moving anything. A width of zero or less means the
// current one, and the requested height is ignored. The accessory must already have its frame
// size, because its width is read from there.
Size TableViewCell::sizeThatFits(const Size& size) const {
  CGFloat width = size.width > 0 ? size.width : bounds().width();
  // The content width at that cell width (same rule as the layout).
  CGFloat contentWidth = width;
  if (editControl_ && indentsWhileEditing()) contentWidth -= kEditControlWidth;
  if (reorderControl_) contentWidth -= kReorderControlWidth;
  EdgeInsets margins = layoutMargins();
  if (shownAccessory_) contentWidth -= margins.right + shownAccessory_->frame().width() + kAccessoryGap;
  CGFloat textX = margins.left + static_cast<CGFloat>(indentationLevel) * indentationWidth;
  CGFloat imageHeight = 0;
  if (imageView_ && imageView_->image() && !imageView_->isHidden()) {
    textX += imageView_->image()->size().width + kImageTextGap;
    imageHeight = imageView_->image()->size().height;
  }
  CGFloat avail = std::max(0.0f, contentWidth - (shownAccessory_ ? 0 : margins.right) - textX);
  CGFloat block = 0;
  switch (style_) {
    case TableViewCellStyle::Subtitle:
      block = measureHeight(textLabel_, avail) + measureHeight(detailTextLabel_, avail);
      break;
    case TableViewCellStyle::Value2:
      // The detail's width can go negative in a narrow cell; measureHeight raises it to 0.
      block = std::max(measureHeight(textLabel_, std::min(kValue2TextColumnWidth, avail)),
                       measureHeight(detailTextLabel_, avail - kValue2TextColumnWidth - kValue2Gap));
      break;
    default:
      block = std::max(measureHeight(textLabel_, avail), measureHeight(detailTextLabel_, avail));
      break;
  }
  CGFloat height = kDefaultRowHeight;
  // Padding is added around text only; an image may fill the row from edge to edge. Either one can
  // raise the height above kDefaultRowHeight but not lower it.
  if (block > 0) height = std::max(height, block + 2 * kVerticalPadding);
  if (imageHeight > 0) height = std::max(height, imageHeight);
  // Views of the cell's own in the content view: their bottom edge.
  for (const ViewPtr& sub : contentView_->subviews()) {
    // The style's own views are skipped because their frames come from the last layout at the old
    // height and would hold the row there. Other views count with the frames they have now, so
    // they must be placed before measuring.
    if (sub == textLabel_ || sub == detailTextLabel_ || sub == imageView_ || sub->isHidden()) continue;
    height = std::max(height, sub->frame().maxY());
  }
  return {width, std::ceil(height)};
}

void TableViewCell::touchesBegan(const TouchSet& touches, const Event* event) {
  (void)touches;
  (void)event;
  auto table = tableView();
  if (table) {
    auto path = table->indexPathForCell(*this);
    auto d = table->delegate();
    // The delegate is asked before anything changes, so a refusal leaves no highlight to undo. A
    // cell without an index path skips the delegate and is simply highlighted.
    if (path && d && !d->shouldHighlightRow(*table, *path)) return;
    if (path && !(table->allowsSelection)) return;
    setHighlighted(true, false);
    if (path && d) d->didHighlightRow(*table, *path);
    return;
  }
  setHighlighted(true, false);
}

void TableViewCell::touchesEnded(const TouchSet& touches, const Event* event) {
  (void)event;
  // The delegate and table calls below may drop the cell from the table; this reference keeps it
  // alive until the method returns.
  auto keep = shared();
  // Saved before the highlight is cleared, so the delegate hears of an unhighlight only if there
  // was a highlight to end.
  bool wasHighlighted = highlighted_;
  setHighlighted(false, false);
  auto table = tableView();
  if (!table) return;
  auto path = table->indexPathForCell(*this);
  if (wasHighlighted && path) {
    if (auto d = table->delegate()) d->didUnhighlightRow(*table, *path);
  }
  // The touch must end inside the cell to count as a tap.
  if (!touches.empty() && touches.front()) {
    // The point is taken in the cell's own coordinates, as pointInside expects. With no touch to
    // examine, the test is skipped and the touch counts as a tap.
    Point p = touches.front()->locationIn(this);
    if (!pointInside(p, event)) return;
  }
  table->cellWasTapped(*this);
}

void TableViewCell::touchesCancelled(const TouchSet& touches, const Event* event) {
  (void)touches;
  (void)event;
  setHighlighted(false, false);
}

// Gives "selected editing" when both apply, with no stray space when only one does, and an empty
// string when neither does.
std::string TableViewCell::descriptionDetails() const {
  std::string out;
  if (selected_) out += "selected";
  if (editing_) out += std::string(out.empty() ? "" : " ") + "editing";
  return out;
}

}  // namespace melvo::platform
