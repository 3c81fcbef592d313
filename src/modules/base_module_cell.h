#pragma once
// `BaseModuleCell`, the base of every collection-view cell that draws one item of the newer
// module screens, and `EventHandler`, the object such a cell tells about taps and long presses.
//
// Life cycle: awakeFromNib runs setupUI(), which paints (updateUIMode) and sets the fonts at once
// and queues setupLayers() on the main queue (layer geometry read after the nib's first layout
// pass; the queued block keeps the cell alive until it has run). The host sets `data` and calls
// refreshView(); prepareForReuse empties `data` and calls refreshView(), so every refreshView()
// accepts an empty item. Main thread only.
#include <cstddef>
#include <memory>
#include <optional>

#include "foundation_ui/mode_aware_cells.h"
#include "modules/module_cell.h"
#include "platform/graphics/image.h"
#include "platform/ui/index_path.h"

namespace melvo {

class Module;
class ModuleHeader;

// Every operation is optional: the defaults do nothing, so a handler overrides only what it
// answers.
class EventHandler {
 public:
  virtual ~EventHandler() = default;
  virtual void didSelectRowAt(std::size_t /*item*/, const std::shared_ptr<Module>& /*in*/) {}
  virtual void clickedInsideCellAt(const platform::IndexPath& /*indexPath*/) {}
  virtual void longPressAt(std::size_t /*item*/, const std::shared_ptr<Module>& /*in*/) {}
  virtual void clickedWithHeader(const std::shared_ptr<ModuleHeader>& /*header*/) {}
  virtual void didTapOnShortVideoAt(std::size_t /*item*/, const std::shared_ptr<Module>& /*in*/) {}
};

class BaseModuleCell : public BaseCollectionViewCell {
 public:
  explicit BaseModuleCell(const platform::Rect& frame = platform::Rect::zero()) : BaseCollectionViewCell(frame) {}
  const char* className() const override { return "BaseModuleCell"; }

  ModuleCellPtr data;
  std::optional<platform::IndexPath> indexPath;
  // Held weakly: the row that hands itself to its cells owns them (a strong reference back
  // would keep row and cells alive for ever). The host keeps its handler.
  std::weak_ptr<EventHandler> eventHandler;
  // No host fills it; the tiles that read it find nothing.
  std::shared_ptr<Module> moduleSectionData;

  // The artwork handed on with an action taken on the item; nothing in the base.
  virtual platform::ImagePtr imageForCTA() const { return nullptr; }

  void awakeFromNib() override;
  // updateUIMode() and setupFonts() now, setupLayers() on a later turn of the main queue.
  // Subclasses that override it call this one first.
  virtual void setupUI();
  virtual void setupFonts() {}
  virtual void setupLayers() {}
  // Draws `data` (which may be empty).
  virtual void refreshView() {}
  // Empties `data` and redraws; position, handler and module stay.
  void prepareForReuse() override;
};

}  // namespace melvo
