// The demo's options-sheet step: the options sheet of the first song the home screen shows is
// opened through ModalUtil without a view (over the screen on top), its rows are printed and
// pictured, "Add to Queue" is chosen as a finger would, and the play queue is printed. The home
// step before has played that song's album: the song is in the queue already, so the duplicate
// question comes up and is answered "Add Again".
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "demo_steps.h"
#include "dialogs/action_sheet_contents.h"
#include "dialogs/modal_util.h"
#include "dialogs/modal_vc.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "platform/runtime/world.h"
#include "platform/ui/index_path.h"
#include "platform/ui/table_view.h"
#include "playback/player_logic.h"
#include "service/data_manager.h"

namespace melvo::demo {

namespace {

constexpr const char* kSheetChoice = "Add to Queue";
constexpr const char* kDuplicateAnswer = "Add Again";

void printQueue(const char* when) {
  const auto& queue = PlayerLogic::singleton().originalQueue();
  std::printf("options sheet: the queue %s (%zu):\n", when, queue.size());
  for (const auto& entry : queue) {
    std::printf("  %s \"%s\"\n", Util::checkAndReturnString(Util::get(*entry, "id")).c_str(),
                Util::checkAndReturnString(Util::get(*entry, "title")).c_str());
  }
}

bool inQueue(const std::string& id) {
  for (const auto& entry : PlayerLogic::singleton().originalQueue()) {
    if (Util::checkAndReturnString(Util::get(*entry, "id")) == id) return true;
  }
  return false;
}

// The duplicate question over the screen, once it has come up; nullptr while it has not.
std::shared_ptr<ModalVC> shownQuestion(const platform::ViewControllerPtr& screen) {
  auto question = std::dynamic_pointer_cast<ModalVC>(screen->presentedViewController());
  return question && question->isIntroDone() ? question : nullptr;
}

// Prints the duplicate question and taps kDuplicateAnswer; true once the question has gone.
bool answerDuplicate(platform::World& world, const platform::ViewControllerPtr& screen,
                     const std::shared_ptr<ModalVC>& question) {
  std::printf("options sheet: \"%s\" asked; \"%s\" chosen\n", question->dialogTitle().c_str(), kDuplicateAnswer);
  bool tapped = false;
  for (const auto& button : question->getDialogButtons()) {
    if (!tapped && button->currentTitle().value_or("") == kDuplicateAnswer) tapped = button->tap();
  }
  if (!tapped) {
    std::printf("options sheet: the question has no \"%s\"\n", kDuplicateAnswer);
    return false;
  }
  return waitFor(world, "the duplicate question answered and gone",
                 [&] { return screen->presentedViewController() == nullptr; });
}

}  // namespace

bool optionsSheetStep(platform::World& world) {
  const Value home = DataManager::sharedManager().getHomeData();
  const Value* song = findSong(home);
  auto screen = Util_n::currentVC();
  if (song == nullptr || !screen) {
    std::printf("options sheet: %s\n", song == nullptr ? "the home screen shows no song" : "no screen on top");
    return false;
  }
  const std::string id = Util::checkAndReturnString(Util::get(*song, "id"));
  // The home step's play of the song's album queues it once its reply is in: the step waits for
  // that, not for a time (a loaded machine may take longer than any chosen time).
  waitFor(world, "the song in the queue the home step played", [&] { return inQueue(id); });
  printQueue("before");
  const std::size_t queuedBefore = PlayerLogic::singleton().originalQueue().size();
  // The sheet rises over the screen on top as the window shows it.
  showInWindow(screen);
  ModalUtil::showOptionsForView(nullptr, std::nullopt, *song, Value::object(), nullptr);
  std::shared_ptr<ModalVC> sheet;
  waitFor(world, "the options sheet over the screen", [&] {
    sheet = std::dynamic_pointer_cast<ModalVC>(screen->presentedViewController());
    return sheet && sheet->isIntroDone();
  });
  if (!sheet || !sheet->getSheetContents()) {
    std::printf("options sheet: the sheet of \"%s\" did not appear\n",
                Util::checkAndReturnString(Util::get(*song, "title")).c_str());
    return false;
  }
  std::printf("options sheet of \"%s\" over %s:\n", Util::checkAndReturnString(Util::get(*song, "title")).c_str(),
              screen->className());
  std::optional<platform::IndexPath> choice;
  const auto& sections = sheet->getSheetContents()->sections();
  for (std::size_t s = 0; s < sections.size(); ++s) {
    if (s > 0) std::printf("  ----\n");
    for (std::size_t r = 0; r < sections[s].size(); ++r) {
      std::printf("  %s\n", sections[s][r].label.c_str());
      if (sections[s][r].label == kSheetChoice) {
        choice = platform::IndexPath::forRow(static_cast<long>(r), static_cast<long>(s));
      }
    }
  }
  std::printf("  [Cancel]\n");
  snapshotScreen("options-sheet");
  if (!choice) {
    std::printf("options sheet: no \"%s\" row\n", kSheetChoice);
    return false;
  }
  std::printf("options sheet: \"%s\" chosen\n", kSheetChoice);
  auto table = sheet->getTable();
  table->delegate()->didSelectRow(*table, *choice);
  bool closed = waitFor(world, "the options sheet gone after the tap",
                        [&] { return screen->presentedViewController() != sheet; });
  // The song joins the queue once the sheet has gone, or, when it was queued already, once the
  // duplicate question is answered: whichever of the two comes is waited for.
  const auto queued = [&] { return inQueue(id) && PlayerLogic::singleton().originalQueue().size() == queuedBefore + 1; };
  std::shared_ptr<ModalVC> question;
  if (closed) {
    waitFor(world, "the duplicate question or the song queued",
            [&] { return queued() || (question = shownQuestion(screen)) != nullptr; });
  }
  if (closed && question) closed = answerDuplicate(world, screen, question);
  if (closed) waitFor(world, "the song queued once more", queued);
  waitUntilSettled(world);
  printQueue("after");
  // Nothing may stay up over the screen: the next step presents its own dialog there.
  if (auto left = std::dynamic_pointer_cast<ModalVC>(screen->presentedViewController())) {
    std::printf("options sheet: \"%s\" is still up\n", left->dialogTitle().c_str());
    closed = false;
  }
  return closed && queued();
}

}  // namespace melvo::demo
