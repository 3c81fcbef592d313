// The paginated list screen: page bookkeeping, the next-page trigger and the scope switch.
#include "feeds/paginated_list.h"

#include <cmath>

#include "content/module_sections.h"
#include "feed_layout/layout.h"
#include "foundation/page_sizes.h"
#include "foundation/value_guards.h"
#include "foundation_ui/view_factory.h"
#include "platform/ui/table_view.h"

namespace melvo {

ListVC::ListVC() = default;
ListVC::~ListVC() = default;

void ListVC::viewDidLoad() {
  GroupVC::viewDidLoad();
  usesWideLayoutMargin = false;
  navScrolls = false;
  mainTable->showsVerticalScrollIndicator = true;
  initData();
  initPagination();
}

void ListVC::initPagination() {
  pagination = std::static_pointer_cast<ListVC>(shared());
  isFetching = false;
  endReached = false;
  page = 1;
  itemsPerFetch = static_cast<std::uint64_t>(Util_n::getItemsPerFetchForGrid());
  paginationOffset = std::ceil(static_cast<float>(view()->bounds().size.height) / 2.0f);
}

void ListVC::initData() {
  if (!Util::isNonEmptyArray(groupData_)) return;
  cacheAndReload();
}

void ListVC::changingScope(bool changing) {
  if (changing == scopeChanged) return;
  scopeChanged = changing;
  hideEmptyState();
  showLoading();
  stopPaginationSpinner();
  if (!mainTable) return;
  auto& table = *mainTable;
  if (numberOfSections(table) > 0 && numberOfRows(table, 0) > 0) {
    table.scrollToRow(platform::IndexPath::forRow(0, 0), platform::TableViewScrollPosition::Top, changing);
  }
  std::weak_ptr<platform::TableView> weak = mainTable;
  const double alpha = changing ? kScopeDimmedAlpha : 1.0;
  platform::View::animate(kScopeAnimation, [weak, alpha] {
    if (auto t = weak.lock()) t->setAlpha(static_cast<platform::CGFloat>(alpha));
  });
  // While a new scope loads the list takes no touches; once it has arrived it takes them again
  // (the success path's hideLoading turns them on as well).
  table.setUserInteractionEnabled(!changing);
}

void ListVC::scrollViewDidScroll(platform::ScrollView& scrollView) {
  const bool isTable = &scrollView == mainTable.get();
  if (isTable) handleScroll(&scrollView);
  // Only the table's end asks for a page: a sideways scroller's content is never taller than
  // itself, so it would always read as at its end.
  if (!isTable || isFetching || endReached || !Util_n::reachedBottom(&scrollView, paginationOffset)) return;
  if (auto delegate = pagination.lock()) delegate->fetchDataForPage(page);
}

}  // namespace melvo
