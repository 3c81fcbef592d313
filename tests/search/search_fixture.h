#pragma once
// The search tab through the production composition against the local service and its search
// socket: the screen from the root-tab factory in its own navigation controller, shown in the
// window, typed into as a person types; time on the virtual clock, socket and HTTP replies
// waited for in real time.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/modal_probe.h"
#include "dialogs/modal_vc.h"
#include "feeds/feeds_fixture.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "search/search_vc.h"
#include "service/api_url.h"
#include "shell/melvo_nc.h"
#include "shell/root_screens.h"
#include "shell/search_field.h"

namespace melvo::test {

class SearchTest : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    ApiHosts::setSocketServerHostName(service.socketUrl());
    goOnline();
    openSearch();
  }

  void openSearch() {
    search = std::dynamic_pointer_cast<SearchVC>(RootScreens::current().makeScreen(RootTabSearch));
    ASSERT_TRUE(search);
    nc = MelvoNC::create(search);
    nc->view()->setFrame({0, 0, 375, 667});
    app->nc = nc;
    window->setRootViewController(nc);
    world().runUntilIdle();
    search->beginAppearanceTransition(true, false);
    search->endAppearanceTransition();
    settle();
  }

  platform::SearchBar& bar() { return *search->searchBar; }
  // Types as a person does, then lets the main loop run (no time passes).
  void type(const std::string& text) {
    bar().typeText(text);
    world().runUntilIdle();
  }
  void advance(double seconds) {
    world().advance(seconds);
    world().runUntilIdle();
  }
  std::size_t socketMessages() { return service.webSocket().messageCount(); }
  // The main loop goes on meanwhile: the socket's connection and the send can wait on work
  // posted to it (on a busy machine the connection is not yet open when the text is typed).
  bool waitForSocketMessages(std::size_t count) {
    return world().runUntil([&] { return socketMessages() >= count; }, std::chrono::seconds(10));
  }
  // Waits until the screen shows results, or the overlay shows a text.
  bool waitForAnswer() {
    return waitFor([&] {
      return (search->searchTableShowing() && !search->sections().empty() && search->overlayView->isHidden()) ||
             !search->errorLabel->isHidden();
    });
  }
  std::string overlayText() const {
    return search->overlayView->isHidden() || search->errorLabel->isHidden() ? std::string()
                                                                              : search->errorLabel->text();
  }
  bool retryShown() const { return search->errorRetry && !search->errorRetry->isHidden(); }
  std::vector<std::string> sectionTitles() const {
    std::vector<std::string> out;
    for (const auto& s : search->sections()) out.push_back(Util::checkAndReturnString(Util::get(s, "title")));
    return out;
  }
  // The title and message of the dialog on top ("title|message"), "" when none.
  std::string shownDialog() { return describeDialog(shownModal()); }
  // Taps the button of the dialog on top with the title once its entrance is over, then lets the
  // dismissal finish.
  bool tapDialogButton(const std::string& label) {
    advance(1);
    if (!test::tapDialogButton(shownModal(), label)) return false;
    advance(1);
    return true;
  }
  // Closes the dialog on top with its one button.
  void dismissDialog() { tapDialogButton("Okay"); }

  std::shared_ptr<SearchVC> search;
  std::shared_ptr<MelvoNC> nc;
};

// A reply of the search socket for `answer`, its token for the time and query.
inline Value socketReply(double time, const std::string& query, const Value& answer) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%f", time);
  return Value{{"action", "search"}, {"resp", answer.dump()}, {"token", std::string(stamp) + ":" + query}};
}

// An answer with one list module of songs (ids given) under `source`.
inline Value songsAnswer(const std::vector<std::string>& ids, const std::string& source = "songs") {
  Value items = Value::array();
  for (const auto& id : ids) items.push_back(songRecord(id, "Song " + id));
  return Value{{"modules", Value::array({Value{{"source", source},
                                               {"position", 1},
                                               {"scroll_type", "cells_standard"},
                                               {"title", "Songs"},
                                               {"subtitle", ""}}})},
               {source, items}};
}

}  // namespace melvo::test
