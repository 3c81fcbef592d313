#include "modules/base_module_cell.h"

#include "platform/runtime/dispatch.h"

namespace melvo {

void BaseModuleCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  setupUI();
}

void BaseModuleCell::setupUI() {
  updateUIMode();
  setupFonts();
  std::shared_ptr<BaseModuleCell> self = std::static_pointer_cast<BaseModuleCell>(shared());
  if (!self) return;  // not owned by a shared pointer: nothing can keep it alive until then
  platform::DispatchQueue::main().async([self] { self->setupLayers(); });
}

void BaseModuleCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  data.reset();
  refreshView();
}

}  // namespace melvo
