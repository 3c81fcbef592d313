// The paginated list screen: page bookkeeping, the next-page trigger and the scope switch.
#include "feeds/paginated_list.h"

#include "feeds/page_states.h"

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

void PagedScreen::resetPaging(std::weak_ptr<PaginationDelegate> self, double viewHeight) {
  pagination = std::move(self);
  isFetching = false;
  endReached = false;
  page = 1;
  itemsPerFetch = static_cast<std::uint64_t>(Util_n::getItemsPerFetchForGrid());
  paginationOffset = std::ceil(static_cast<float>(viewHeight) / 2.0f);
}

void ListVC::initPagination() {
  resetPaging(std::static_pointer_cast<ListVC>(shared()), view()->bounds().size.height);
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
  page_states::fadeForScope(mainTable, changing);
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
