#pragma once
// A table row's view. The cell holds a contentView (where subclasses put their views), the
// built-in textLabel, detailTextLabel and imageView of the four platform styles, an accessory
// (a view or a standard type) and the selected background. layoutSubviews places them by the
// platform's cell layout, described with figures in README.md ("Table cell layout"). A new
// text, font or image in those three lays the cell out again, as a reused cell's new content
// must not keep the frames measured for the old one.
//
// A cell knows the table that shows it (weakly). Its touchesEnded selects its row through the
// table, as a tap on a row does.
#include <memory>
#include <string>

#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace melvo::platform {

class TableView;

enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };
enum class TableViewCellAccessoryType {
  None = 0,
  DisclosureIndicator = 1,
  DetailDisclosureButton = 2,
  Checkmark = 3,
  DetailButton = 4,
};
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };

// The standard editing controls of a cell: the edit control on the left (a delete or insert
// badge) and the reorder control on the right (a grip), each showing its picture in an image
// view whose tint the screens set and read.
class TableViewCellEditingControl : public View {
 public:
  TableViewCellEditingControl(const char* className, const Rect& frame);
  const char* className() const override { return className_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
  void layoutSubviews() override;

 private:
  const char* className_;
  std::shared_ptr<ImageView> imageView_;
};

// The reorder control: a finger on it that moves lifts its row (the table's reorder recogniser
// is attached to it). It keeps the touches it is given: a press on the grip selects no row.
class TableViewCellReorderControl final : public TableViewCellEditingControl {
 public:
  explicit TableViewCellReorderControl(const Rect& frame);
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesMoved(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;
};

class TableViewCell : public View {
 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                         const std::string& reuseIdentifier = "");
  ~TableViewCell() override;
  static std::shared_ptr<TableViewCell> create(TableViewCellStyle style = TableViewCellStyle::Default,
                                               const std::string& reuseIdentifier = "") {
    return View::make<TableViewCell>(style, reuseIdentifier);
  }
  const char* className() const override { return "TableViewCell"; }

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  // Set by the table when a registered nib or factory made the cell with another id.
  void setReuseIdentifier(const std::string& id) { reuseIdentifier_ = id; }

  // --- content ---
  const ViewPtr& contentView() const { return contentView_; }
  // Made on first use (every style has one).
  std::shared_ptr<Label> textLabel();
  // nullptr for the default style; made on first use otherwise.
  std::shared_ptr<Label> detailTextLabel();
  // Makes the labels not made yet in the fonts given (nullptr: the style's) instead of looking
  // the style's up first: for a cell that sets fonts of its own on both at once. The rest of
  // the style's dress is as textLabel() and detailTextLabel() give it.
  void makeTextLabels(const FontPtr& textFont, const FontPtr& detailFont);
  // Made on first use; laid out only while it has an image. A subclass dresses it in
  // didMakeImageView, so a row that never shows a picture never makes the view.
  std::shared_ptr<ImageView> imageView();
  // The built-in views as they stand, without making them.
  const std::shared_ptr<Label>& existingTextLabel() const { return textLabel_; }
  const std::shared_ptr<Label>& existingDetailTextLabel() const { return detailTextLabel_; }
  const std::shared_ptr<ImageView>& existingImageView() const { return imageView_; }

  const ViewPtr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(ViewPtr view);
  const ViewPtr& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(ViewPtr view);
  const ViewPtr& multipleSelectionBackgroundView() const { return multipleSelectionBackgroundView_; }
  void setMultipleSelectionBackgroundView(ViewPtr view);

  // --- accessory ---
  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType type);
  // A custom accessory view wins over the type.
  const ViewPtr& accessoryView() const { return accessoryView_; }
  void setAccessoryView(ViewPtr view);
  TableViewCellAccessoryType editingAccessoryType() const { return editingAccessoryType_; }
  void setEditingAccessoryType(TableViewCellAccessoryType type);
  const ViewPtr& editingAccessoryView() const { return editingAccessoryView_; }
  void setEditingAccessoryView(ViewPtr view);
  // The accessory on show (custom view or the standard one made for the type), or nullptr.
  ViewPtr currentAccessoryView() const { return shownAccessory_; }
  // The size of a standard accessory of the type (zero for None).
  static Size standardAccessorySize(TableViewCellAccessoryType type);

  // --- states ---
  TableViewCellSelectionStyle selectionStyle = TableViewCellSelectionStyle::Default;
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated);
  void setSelected(bool selected) { setSelected(selected, false); }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated);
  void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated);
  void setEditing(bool editing) { setEditing(editing, false); }
  // The editing style the table gave the row (Delete shows the edit control while editing).
  TableViewCellEditingStyle editingStyle() const { return editingStyle_; }
  bool showsReorderControl = false;
  // The content moves right past the edit control while editing only when this and the
  // table delegate's shouldIndentWhileEditingRow agree.
  bool shouldIndentWhileEditing = true;
  // The standard controls while editing (nothing otherwise).
  std::shared_ptr<TableViewCellEditingControl> editControl() const { return editControl_; }
  std::shared_ptr<TableViewCellEditingControl> reorderControl() const { return reorderControl_; }
  static constexpr const char* kDeleteControlImageName = "editing.delete";
  static constexpr const char* kInsertControlImageName = "editing.insert";
  static constexpr const char* kReorderControlImageName = "editing.reorder";
  long indentationLevel = 0;
  CGFloat indentationWidth = 10;
  // The separator's insets (only left and right are used): the cell's own when it set one,
  // else the table's, whose left edge moves to the cell's left layout margin once the cell was
  // given margins of its own (setLayoutMargins), so the separator starts where its texts do.
  EdgeInsets separatorInset() const;
  void setSeparatorInset(const EdgeInsets& insets);
  bool hasCustomSeparatorInset() const { return customSeparatorInset_; }
  bool userInteractionEnabledWhileDragging = false;

  // --- reuse ---
  // Called when the table hands the cell out again from its reuse pool. The base resets the
  // states (selected, highlighted, editing) and leaves the content alone, as the platform does.
  virtual void prepareForReuse();
  // The table that shows (or last showed) the cell, or nullptr.
  std::shared_ptr<TableView> tableView() const;

  // --- sizing (the table's automatic dimension) ---
  // The height the built-in labels need (see README), at least kDefaultRowHeight; a cell with
  // its own views in the contentView also covers their bottom edge.
  Size sizeThatFits(const Size& size) const override;
  // The system side margin left and right (and 8 at the top and bottom); a cell keeps at
  // least its table's margins (it preserves its superview's), so its labels start at the
  // table's left layout margin.
  EdgeInsets defaultLayoutMargins() const override;
  // What the table asks for automatic row heights (width = the table's). Defaults to
  // sizeThatFits with the target size; cells that size themselves override either.
  virtual Size systemLayoutSizeFitting(const Size& targetSize) const { return sizeThatFits(targetSize); }

  void layoutSubviews() override;
  // Subclasses that override it call this one.
  void layoutMarginsDidChange() override;
  // Highlight on touch down; touchesEnded un-highlights and selects the row through the table
  // (TableView::cellWasTapped); a cancelled touch only un-highlights.
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;
  std::string descriptionDetails() const override;

 protected:
  // Called once, right after imageView() made the view and put it at the back of the
  // contentView.
  virtual void didMakeImageView(const std::shared_ptr<ImageView>& imageView) { (void)imageView; }

 public:
  static constexpr CGFloat kDefaultRowHeight = 44;
  static constexpr CGFloat kHorizontalMargin = 16;
  static constexpr CGFloat kAccessoryGap = 10;
  static constexpr CGFloat kImageTextGap = 16;
  static constexpr CGFloat kVerticalPadding = 11;
  static constexpr CGFloat kValue1Gap = 8;
  static constexpr CGFloat kValue2TextColumnWidth = 91;
  static constexpr CGFloat kValue2Gap = 6;
  static constexpr CGFloat kEditControlWidth = 38;
  static constexpr CGFloat kReorderControlWidth = 42;
  // Class names of the standard controls made while editing (screens look for them).
  static constexpr const char* kEditControlClassName = "TableViewCellEditControl";
  static constexpr const char* kReorderControlClassName = "TableViewCellReorderControl";

 private:
  friend class TableView;
  void setTableView(const std::shared_ptr<TableView>& table) { table_ = table; }
  void setEditingStyleFromTable(TableViewCellEditingStyle style) { editingStyle_ = style; }
  // The label made in the font given, else in the style's.
  void makeTextLabel(const FontPtr& font);
  void makeDetailTextLabel(const FontPtr& font);
  void updateAccessory();
  void updateEditControls();
  void updateSelectionBackground();
  // The contentView's frame and the style views' places, for the cell's layout margins as read
  // once by the layout pass.
  Rect contentFrame(const EdgeInsets& margins) const;
  void layoutStyleViews(const Rect& content, const EdgeInsets& margins);
  // What the style views showed when they were last placed, to tell a change of their content
  // (which marks the contentView for layout) from any other layout of the contentView. The
  // texts are the labels' own, shared: a long title is not copied on each layout pass.
  struct PlacedContent {
    SharedText text, detail;
    FontPtr textFont, detailFont;
    int textLines = 0, detailLines = 0;
    ImagePtr image;
    bool textHidden = false, detailHidden = false, imageHidden = false;
    bool operator==(const PlacedContent& other) const;
  };
  PlacedContent currentContent() const;
  friend class TableViewCellContentView;
  void contentViewNeedsLayout();

  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::weak_ptr<TableView> table_;
  ViewPtr contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  ViewPtr backgroundView_;
  ViewPtr selectedBackgroundView_;
  ViewPtr multipleSelectionBackgroundView_;
  ViewPtr accessoryView_;
  ViewPtr editingAccessoryView_;
  ViewPtr shownAccessory_;
  ViewPtr defaultSelectedBackground_;  // the platform's grey, when no selected background is set
  std::shared_ptr<TableViewCellEditingControl> editControl_;
  std::shared_ptr<TableViewCellEditingControl> reorderControl_;
  bool indentsFromTable_ = true;  // the table delegate's shouldIndentWhileEditingRow
  bool movesFromTable_ = true;    // the data source's canMoveRow: the grip shows only then
  bool indentsWhileEditing() const { return shouldIndentWhileEditing && indentsFromTable_; }
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  TableViewCellAccessoryType editingAccessoryType_ = TableViewCellAccessoryType::None;
  TableViewCellEditingStyle editingStyle_ = TableViewCellEditingStyle::None;
  EdgeInsets separatorInset_{0, kHorizontalMargin, 0, 0};
  bool customSeparatorInset_ = false;
  bool ownLayoutMargins_ = false;  // setLayoutMargins was called
  bool selected_ = false;
  bool highlighted_ = false;
  bool editing_ = false;
  PlacedContent placed_;
  bool relayingContent_ = false;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

}  // namespace melvo::platform
