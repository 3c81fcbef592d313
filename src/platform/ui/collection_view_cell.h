#pragma once
// Reusable views of a collection view: CollectionReusableView (supplementary views such as
// section headers and footers) and CollectionViewCell (items, with a contentView, background
// views and the selected and highlighted states). The collection view gives each one its
// layout attributes (frame first) before the data source configures it.
#include <memory>
#include <string>

#include "platform/ui/collection_view_layout.h"
#include "platform/ui/view.h"

namespace melvo::platform {

class CollectionView;

class CollectionReusableView : public View {
 public:
  explicit CollectionReusableView(const Rect& frame = Rect::zero());
  ~CollectionReusableView() override;
  const char* className() const override { return "CollectionReusableView"; }

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(const std::string& id) { reuseIdentifier_ = id; }
  // Called when the collection view hands the view out again from its reuse pool.
  virtual void prepareForReuse() {}
  // Frame (with alpha, hidden, transform and zIndex) from the layout; subclasses may read more.
  virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes);
  // The collection view that shows (or last showed) the view, or nullptr.
  std::shared_ptr<CollectionView> collectionView() const { return collectionView_.lock(); }

 private:
  friend class CollectionView;
  std::string reuseIdentifier_;
  std::weak_ptr<CollectionView> collectionView_;
};

class CollectionViewCell : public CollectionReusableView {
 public:
  explicit CollectionViewCell(const Rect& frame = Rect::zero());
  static std::shared_ptr<CollectionViewCell> create(const Rect& frame = Rect::zero()) {
    return View::make<CollectionViewCell>(frame);
  }
  const char* className() const override { return "CollectionViewCell"; }

  const ViewPtr& contentView() const { return contentView_; }
  const ViewPtr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(ViewPtr view);
  const ViewPtr& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(ViewPtr view);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);

  // The base resets selected and highlighted.
  void prepareForReuse() override;
  void layoutSubviews() override;
  // Highlight on touch down; touchesEnded selects the item through the collection view
  // (CollectionView::cellWasTapped); a cancelled touch only un-highlights.
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;

 private:
  void updateBackgrounds();
  ViewPtr contentView_;
  ViewPtr backgroundView_;
  ViewPtr selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

using CollectionReusableViewPtr = std::shared_ptr<CollectionReusableView>;
using CollectionViewCellPtr = std::shared_ptr<CollectionViewCell>;

}  // namespace melvo::platform
