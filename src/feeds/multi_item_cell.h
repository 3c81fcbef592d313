#pragma once
// `MultiItemCell`, the small list-like tile of the multiple-items scroller: square artwork on
// the left and the item's title and meta in one label of up to two lines beside it, inside a
// container that leaves a margin on the right and bottom. A tap belongs to the collection
// view's owner; a long or firm press opens the item's options sheet. Main thread only.
#include <memory>
#include <string>

#include "feeds/tile_press.h"
#include "foundation_ui/mode_aware.h"
#include "platform/runtime/value.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/collection_view_cell.h"

namespace melvo::platform {
class ImageView;
class Label;
}  // namespace melvo::platform

namespace melvo {

class MultiItemCell : public PressableTile<platform::CollectionViewCell>, public DarkModeProtocol {
 public:
  explicit MultiItemCell(const platform::Rect& frame = platform::Rect::zero());
  ~MultiItemCell() override;
  const char* className() const override { return "MultiItemCell"; }
  static std::string reuseId() { return "MultiItemCell"; }

  // Builds the views once; later calls do nothing.
  void setUpCell();
  void updateUIMode() override;
  void setLabelStyles();
  void setData(const Value& mediaObject);
  void setTitle(const std::string& title, const std::string& meta, int tag);  // setTitle:andMeta:withTag:
  void enableTouchGestures() override;
  void prepareForReuse() override;

  const std::shared_ptr<platform::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<platform::Label>& label() const { return label_; }
  const platform::ViewPtr& marginContainer() const { return marginContainer_; }
  const platform::ViewPtr& bevel() const { return bevel_; }
  const Value& cellData() const { return cellData_; }
  bool cellSetUp() const { return cellSetUp_; }

 private:
  bool cellSetUp_ = false;
  Value cellData_ = Value::object();
  platform::TextAttributes titleAttributes_, metaAttributes_;
  platform::ViewPtr marginContainer_;
  platform::ViewPtr bevel_;
  std::shared_ptr<platform::ImageView> imageView_;
  std::shared_ptr<platform::Label> label_;
};

}  // namespace melvo
