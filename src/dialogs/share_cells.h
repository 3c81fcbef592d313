#pragma once
// One share target (a messaging or social app, copy link, ...) in a share sheet:
// `TableShareCell` as a list row with an icon and a name, `CollectionShareCell` as a grid tile
// with a circular icon and the name under it. Both show a `ShareItem`. No screen makes them yet
// and no type conforms to `ShareItem`: they are ready for a share sheet.
//
// The cells' layouts are built in code in place of their interface-builder files: the icon and
// the title are made with the cell, and awakeFromNib runs the set-up (make them with make()).
// They follow the light and dark modes. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "foundation_ui/mode_aware_cells.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/runtime/value.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace melvo {

// What a share target hands to `share(data)`: the share sheet's data object.
struct ShareModal {
  Value data = Value::object();
};

// A share target and how to share to it. The sharing operations answer whether they shared
// (they fail instead of throwing).
class ShareItem {
 public:
  virtual ~ShareItem() = default;
  virtual std::string title() const = 0;
  virtual platform::ImagePtr image() const = 0;
  virtual std::optional<platform::Color> tintColor() const = 0;
  virtual platform::Color backgroundColor() const = 0;
  virtual bool isDeepLinkAvailable() const = 0;
  virtual std::optional<std::string> deeplinkURL() const = 0;
  virtual bool imageShareAvailable() const = 0;
  virtual bool share(const platform::ImagePtr& image, const std::optional<std::string>& url,
                     const std::string& referrer) = 0;
  virtual bool dataShareAvailable() const = 0;
  virtual bool share(const ShareModal& data) = 0;
};
using ShareItemPtr = std::shared_ptr<ShareItem>;

class TableShareCell : public platform::TableViewCell, public DarkModeProtocol {
 public:
  static constexpr const char* kReuseId = "TableShareCell";
  static constexpr double kIconCornerRadius = 20;

  explicit TableShareCell(const std::string& reuseIdentifier = kReuseId);
  // A cell built and awoken, as its nib would give it.
  static std::shared_ptr<TableShareCell> make(const std::string& reuseIdentifier = kReuseId);
  const char* className() const override { return "TableShareCell"; }

  const ShareItemPtr& item() const { return item_; }
  // Shows the new item at once.
  void setItem(ShareItemPtr item);
  const std::shared_ptr<platform::ImageView>& iconImageView() const { return iconImageView_; }
  const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }

  void awakeFromNib() override;
  void prepareForReuse() override;
  void updateUIMode() override;
  void layoutSubviews() override;

 private:
  void refreshView();
  ShareItemPtr item_;
  std::shared_ptr<platform::ImageView> iconImageView_;
  std::shared_ptr<platform::Label> titleLabel_;
};

class CollectionShareCell : public BaseCollectionViewCell {
 public:
  static constexpr const char* kReuseId = "CollectionShareCell";
  static constexpr float kUnavailableAlpha = 0.3f;

  explicit CollectionShareCell(const platform::Rect& frame = platform::Rect::zero());
  static std::shared_ptr<CollectionShareCell> make(const platform::Rect& frame = platform::Rect::zero());
  const char* className() const override { return "CollectionShareCell"; }

  const ShareItemPtr& item() const { return item_; }
  void setItem(ShareItemPtr item);
  const std::shared_ptr<platform::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }

  void awakeFromNib() override;
  void prepareForReuse() override;
  void updateUIMode() override;
  void layoutSubviews() override;

 private:
  void setupUI();
  void refreshView();
  ShareItemPtr item_;
  std::shared_ptr<platform::ImageView> imageView_;
  std::shared_ptr<platform::Label> titleLabel_;
};

}  // namespace melvo
