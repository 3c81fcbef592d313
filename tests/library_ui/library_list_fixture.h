#pragma once
// The library list screen through the production composition: pushed with its `ViewType` (no
// control of the system opens it) in its own navigation controller, 375 points wide, shown in
// the window; the library store filled as the user's actions fill it.
#include <memory>
#include <string>
#include <vector>

#include "dialogs/app_alert.h"
#include "library_ui/library_empty_state.h"
#include "library_ui/my_library_list_vc.h"
#include "library_ui_fixture.h"
#include "platform/ui/table_view.h"
#include "service/app_data_state.h"

namespace melvo::test {

// An album record as the library and the service hold it.
inline Value albumItem(const std::string& id, const std::string& title) {
  return Value{{"id", id},
               {"title", title},
               {"type", "album"},
               {"image", "http://127.0.0.1:1/art/" + id + ".jpg"},
               {"more_info", {{"song_count", "2"}}}};
}

class LibraryListTest : public LibraryUiTest {
 protected:
  void openList(int viewType) {
    list = MyLibraryListVC::create(viewType);
    listNc = MelvoNC::create(list);
    listNc->view()->setFrame({0, 0, 375, 667});
    app->nc = listNc;
    window->setRootViewController(listNc);
    world().runUntilIdle();
    list->beginAppearanceTransition(true, false);
    list->endAppearanceTransition();
    listNc->view()->setFrame({0, 0, 375, 667});
    listNc->view()->layoutIfNeeded();
    world().runUntilIdle();
    layOut();
  }
  void layOut() {
    if (list && list->mainTable) {
      list->mainTable->setNeedsLayout();
      list->mainTable->layoutIfNeeded();
    }
  }

  // Songs with these titles in the library, one second apart (so "Newest" has an order).
  void addSongs(const std::vector<std::string>& titles, const std::string& prefix = "s") {
    Value songs = Value::array();
    for (std::size_t i = 0; i < titles.size(); ++i) {
      MyLibraryManager::sharedManager().addSongsToLibrary(
          Value::array({songRecord(prefix + std::to_string(i), titles[i])}), false);
      world().advance(1.0);
    }
    MyLibraryManager::sharedManager().flush();
    world().runUntilIdle();
  }

  // The titles of each section of the screen's table ("-" for the empty placeholder row).
  std::vector<std::vector<std::string>> sectionRows() {
    std::vector<std::vector<std::string>> out;
    auto& table = *list->mainTable;
    for (long s = 0; s < list->numberOfSections(table); ++s) {
      std::vector<std::string> rows;
      for (long r = 0; r < list->numberOfRows(table, s); ++r) {
        const Value record = list->recordAt(platform::IndexPath::forRow(r, s));
        rows.push_back(record.empty() ? "-" : record.value("title", "?"));
      }
      out.push_back(rows);
    }
    return out;
  }

  // Offline as the user's switch makes it, once the start-up's launch fetch has answered.
  bool goOffline() {
    settle();
    AppDataState::getSingleton().setHardOffline();
    world().runUntilIdle();
    return AppDataState::getSingleton().isInOfflineMode();
  }

  // The toast on show, "" for none.
  static std::string toastText() {
    auto& alerts = AppAlert::getSingleton();
    return alerts.simpleAlertShowing && alerts.simpleAlertLabel ? alerts.simpleAlertLabel->text() : "";
  }

  std::shared_ptr<MyLibraryListVC> list;
  std::shared_ptr<MelvoNC> listNc;
};

}  // namespace melvo::test
