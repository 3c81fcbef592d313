// The demo's search step: the Search tab typed into as a person types ("light"), its grouped
// answer printed (and pictured with --snapshot), the first song of the answer tapped, the play
// queue and the recent searches printed, then the console command ">> server" run and its
// dialog printed.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "content/media_util.h"
#include "content/module_sections.h"
#include "demo_steps.h"
#include "dialogs/modal_vc.h"
#include "foundation/value_guards.h"
#include "platform/runtime/world.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "playback/player_logic.h"
#include "search/search_vc.h"
#include "service/api_url.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/search_field.h"

namespace melvo::demo {

namespace {

constexpr const char* kDemoQuery = "light";
constexpr const char* kDemoCommand = ">> server";
constexpr const char* kDuplicateAnswer = "Add Again";

std::string searchTitleOf(const Value& record) { return Util::checkAndReturnString(Util::get(record, "title")); }

void printSearchSections(const SearchVC& search) {
  for (const auto& section : search.sections()) {
    const Value contents = MediaUtil_n::getContentsFrom(section);
    const Value* type = Util::get(section, "type");
    std::printf("  [%s] type %d:", searchTitleOf(section).c_str(), type && type->is_number() ? type->get<int>() : 0);
    const char* separator = " ";
    for (const auto& item : contents) {
      std::printf("%s%s", separator, searchTitleOf(item).c_str());
      separator = ", ";
    }
    std::printf("\n");
  }
}

// The first song row of the answer, or nothing.
std::optional<platform::IndexPath> firstSongRow(const SearchVC& search) {
  const Value& sections = search.sections();
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const Value contents = MediaUtil_n::getContentsFrom(sections[s]);
    for (std::size_t r = 0; r < contents.size(); ++r) {
      if (MediaUtil_n::mediaType(contents[r]) == MediaTypes::Song) {
        return platform::IndexPath::forRow(static_cast<long>(r), static_cast<long>(s));
      }
    }
  }
  return std::nullopt;
}

}  // namespace

bool searchStep(platform::World& world, const std::string& socketHost) {
  if (socketHost.empty()) {
    std::printf("search: no search socket, skipped\n");
    return true;
  }
  ApiHosts::setSocketServerHostName(socketHost);
  auto& app = MelvoSDKDelegate::doorway();
  auto search = std::dynamic_pointer_cast<SearchVC>(app.getSearchViewController());
  auto nc = app.getSearchNavigationController();
  if (!search || !nc) {
    std::printf("search: the application has no search screen\n");
    return false;
  }
  showInWindow(nc);
  drivenLoop(world).runUntilIdle();
  app.setCurrentTab(RootTabSearch);
  app.setCurrentNC(nc);
  search->view()->layoutIfNeeded();

  search->searchBar->typeText(kDemoQuery);
  waitFor(world, "the answer to the typed query", [&] {
    return search->searchTableShowing() && !search->sections().empty() && search->overlayView->isHidden();
  });
  drivenLoop(world).runUntilIdle();
  if (search->sections().empty() || !search->searchTableShowing()) {
    std::printf("search: no answer for \"%s\" (%s)\n", kDemoQuery, search->errorLabel->text().c_str());
    return false;
  }
  std::printf("search: \"%s\" answered with %zu section(s)\n", kDemoQuery, search->sections().size());
  printSearchSections(*search);
  search->searchTable->layoutIfNeeded();
  std::printf("search: the results table\n");
  printViewTree(search->searchTable);
  snapshotScreen("search", nc);

  const auto row = firstSongRow(*search);
  if (!row) {
    std::printf("search: the answer has no song\n");
    return false;
  }
  const Value song = MediaUtil_n::getItem(*row, search->sections());
  const std::string songId = MediaUtil_n::idFor(song);
  search->didSelectRow(*search->searchTable, *row);
  // The song lasts seconds: left playing, it could end while the waits below run long on a busy
  // machine and the next item would take over. Paused once it plays, it stays the one playing.
  const bool played = holdItem(world, songId, "the tapped song");
  // The tap keeps the search among the recent ones.
  const bool kept =
      waitFor(world, "the search kept among the recent ones", [&] { return !search->recentSearchesData.empty(); });
  drivenLoop(world).runUntilIdle();
  // The recommendations follow the song; when they hold a song already queued, playback asks
  // whether to add it again (answered as the options-sheet step does).
  waitFor(world, "the recommendations queued or their question", [&] {
    return PlayerLogic::singleton().originalQueue().size() > 1 ||
           std::dynamic_pointer_cast<ModalVC>(search->presentedViewController()) != nullptr;
  });
  // A question comes up with its entrance: it is answered once it stands.
  waitFor(world, "the question standing", [&] {
    auto question = std::dynamic_pointer_cast<ModalVC>(search->presentedViewController());
    return !question || question->isIntroDone();
  });
  if (auto question = std::dynamic_pointer_cast<ModalVC>(search->presentedViewController())) {
    std::printf("search: the recommendations ask \"%s\"\n", question->dialogTitle().c_str());
    for (const auto& button : question->getDialogButtons()) {
      if (button->currentTitle().value_or("") == kDuplicateAnswer) button->tap();
    }
    waitFor(world, "the question answered and gone", [&] { return search->presentedViewController() == nullptr; });
    drivenLoop(world).runUntilIdle();
  }
  const auto& queue = PlayerLogic::singleton().originalQueue();
  std::printf("search: tapped \"%s\"; the queue (%zu):\n", searchTitleOf(song).c_str(), queue.size());
  for (const auto& entry : queue) std::printf("  %s \"%s\"\n", MediaUtil_n::idFor(*entry).c_str(), searchTitleOf(*entry).c_str());
  std::printf("search: recent searches:");
  for (const auto& entry : search->recentSearchesData) std::printf(" \"%s\"", searchTitleOf(entry).c_str());
  std::printf("\n");
  std::printf("search: now playing \"%s\"\n", searchTitleOf(PlayerLogic::singleton().getNowPlaying()).c_str());

  std::printf("search: the navigation bar %s, the field %s its title view\n",
              nc->isNavigationBarHidden() ? "hidden" : "shown",
              search->navigationItem().titleView() == search->searchBar->getWrapper() ? "is" : "is not");
  search->searchBar->setText(kDemoCommand);
  search->searchBar->tapSearchButton();
  drivenLoop(world).runUntilIdle();
  waitFor(world, "the dialog of the command",
          [&] { return std::dynamic_pointer_cast<ModalVC>(search->presentedViewController()) != nullptr; });
  auto dialog = std::dynamic_pointer_cast<ModalVC>(search->presentedViewController());
  if (!dialog) {
    std::printf("search: \"%s\" showed no dialog\n", kDemoCommand);
    return false;
  }
  std::printf("search: \"%s\" -> %s: %s\n", kDemoCommand, dialog->dialogTitle().c_str(), dialog->dialogMessage().c_str());
  dialog->dismiss(false);
  drivenLoop(world).runUntilIdle();
  search->hideSearchTable();
  const bool ok = played && kept;
  if (!ok) std::printf("search: the tapped song did not play or was not kept as a recent search\n");
  return ok;
}

}  // namespace melvo::demo
