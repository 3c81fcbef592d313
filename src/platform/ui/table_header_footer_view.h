#pragma once
// A section header or footer view of a table, reusable by id like cells. It has a contentView,
// a textLabel (the section title of the default headers) and an optional detailTextLabel.
#include <memory>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace melvo::platform {

class TableViewHeaderFooterView : public View {
 public:
  explicit TableViewHeaderFooterView(const std::string& reuseIdentifier = "");
  static std::shared_ptr<TableViewHeaderFooterView> create(const std::string& reuseIdentifier = "") {
    return View::make<TableViewHeaderFooterView>(reuseIdentifier);
  }
  const char* className() const override { return "TableViewHeaderFooterView"; }

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(const std::string& id) { reuseIdentifier_ = id; }
  const ViewPtr& contentView() const { return contentView_; }
  std::shared_ptr<Label> textLabel();
  std::shared_ptr<Label> detailTextLabel();
  const std::shared_ptr<Label>& existingTextLabel() const { return textLabel_; }
  const ViewPtr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(ViewPtr view);

  // Called when the table hands the view out again from its reuse pool.
  virtual void prepareForReuse() {}
  // The height a titled header needs: the label's height plus 2 x kVerticalPadding.
  Size sizeThatFits(const Size& size) const override;
  virtual Size systemLayoutSizeFitting(const Size& targetSize) const { return sizeThatFits(targetSize); }
  void layoutSubviews() override;

  static constexpr CGFloat kHorizontalMargin = 16;
  static constexpr CGFloat kVerticalPadding = 6;

 private:
  std::string reuseIdentifier_;
  ViewPtr contentView_;
  ViewPtr backgroundView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
};

using TableViewHeaderFooterViewPtr = std::shared_ptr<TableViewHeaderFooterView>;

}  // namespace melvo::platform
