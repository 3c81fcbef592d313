#include "desktop_script.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "desktop_walk.h"
#include "desktop_window.h"
#include "melvo/localservice/local_service.h"
#include "melvo/melvo.h"
#include "platform/graphics/drawing_context.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_renderer.h"

namespace melvo::desktop {

namespace pf = platform;

namespace {

using ScriptClock = std::chrono::steady_clock;

// How long a press lasts in a click.
constexpr double kScriptClickSeconds = 0.06;
// The least time between two pointer events of a script: a frame of the display.
constexpr std::uint32_t kScriptPointerGapMs = 16;
// How often a check that is waited for is asked again.
constexpr double kScriptPollSeconds = 0.05;
constexpr double kScriptUntilDefaultSeconds = 20;
// The longest wait or time limit a script may ask for: a day. Beyond it a wait's milliseconds
// would wrap the pointer's 32-bit event stamps (at 49 days) and its nanoseconds the clock.
constexpr double kScriptLongestSeconds = 24 * 60 * 60;

// The words of a line: plain words, and quoted texts (kept with their quotes, so a text that
// reads like a number stays a text).
std::optional<std::vector<std::string>> scriptWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
    } else if (line[i] == '#') {
      break;
    } else if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string::npos) return std::nullopt;
      words.push_back(line.substr(i, end - i + 1));
      i = end + 1;
    } else {
      std::size_t end = i;
      while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
      words.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

bool isQuoted(const std::string& word) { return word.size() >= 2 && word.front() == '"'; }
std::string unquoted(const std::string& word) { return word.substr(1, word.size() - 2); }

bool readNumber(const std::string& word, double* out) {
  if (word.empty() || isQuoted(word)) return false;
  char* end = nullptr;
  *out = std::strtod(word.c_str(), &end);
  return end != nullptr && *end == '\0' && std::isfinite(*out);
}

// What a label shows: its plain text, or the text of its attributed text.
std::string shownLabelText(const pf::Label& label) {
  const std::string& plain = label.text();
  return plain.empty() ? label.attributedText().string() : plain;
}

}  // namespace

void forEachShownLabel(const pf::View& view, const pf::Window& window,
                       const std::function<void(const std::string& text, const pf::Rect& shown)>& visit) {
  if (view.isHidden() || !(view.alpha() > 0)) return;
  if (const auto* label = dynamic_cast<const pf::Label*>(&view)) {
    const std::string& text = shownLabelText(*label);
    const pf::Rect inside = view.convertRectTo(view.bounds(), &window).intersection(window.bounds());
    if (!text.empty() && !inside.isEmpty()) visit(text, inside);
  }
  for (const auto& sub : view.subviews()) forEachShownLabel(*sub, window, visit);
}

namespace {

// Of the labels under `view` whose text is `text`, else of those whose text holds it (a tile's
// label holds its title and its meta line), where the window shows them (not hidden, not
// transparent, inside the window), the one the window shows most of; its shown part in window
// points. A label of the text itself comes first: an artist's row "Selka Rhee" before a song's
// meta line "Selka Rhee - Glass Meridian" that shows more.
std::optional<pf::Rect> findShownText(const pf::View& view, const pf::Window& window, const std::string& text) {
  std::optional<pf::Rect> best;
  bool bestExact = false;
  const auto area = [](const pf::Rect& r) { return r.width() * r.height(); };
  forEachShownLabel(view, window, [&](const std::string& shown, const pf::Rect& inside) {
    if (shown.find(text) == std::string::npos) return;
    const bool exact = shown == text;
    if (!best || (exact && !bestExact) || (exact == bestExact && area(inside) > area(*best))) {
      best = inside;
      bestExact = exact;
    }
  });
  return best;
}

// A screen presented over the tabs and come to rest: a click made while it still slides in
// lands where its buttons are not yet.
bool presentsAny(const pf::ViewControllerPtr& vc) {
  if (!vc) return false;
  if (const auto& shown = vc->presentedViewController()) return !shown->isBeingPresented();
  for (const auto& child : vc->children()) {
    if (presentsAny(child)) return true;
  }
  return false;
}

void pushScriptEvent(SDL_Event event) {
  event.common.timestamp = SDL_GetTicks();
  SDL_PushEvent(&event);
}

// An event queued with the stamp given (SDL_PushEvent would stamp it now).
void queueScriptEventAt(SDL_Event event, Uint32 stamp) {
  event.common.timestamp = stamp;
  SDL_PeepEvents(&event, 1, SDL_ADDEVENT, 0, 0);
}

// --- scrolling and typing checks ---

// Whether a scroll view shown in the window glides (decelerates after a release) or is dragged.
bool anyScrollMoving(const pf::View& view, bool* gliding) {
  if (view.isHidden()) return false;
  if (const auto* scroll = dynamic_cast<const pf::ScrollView*>(&view)) {
    if (scroll->isDecelerating()) *gliding = true;
    if (scroll->isDecelerating() || scroll->isDragging()) return true;
  }
  bool moving = false;
  for (const auto& sub : view.subviews()) moving = anyScrollMoving(*sub, gliding) || moving;
  return moving;
}

// The text field that takes typing now (a search bar's field while the bar edits).
std::shared_ptr<pf::TextField> typingField() {
  const auto responder = pf::Responder::currentFirstResponder();
  if (auto bar = std::dynamic_pointer_cast<pf::SearchBar>(responder)) return bar->searchTextField();
  return std::dynamic_pointer_cast<pf::TextField>(responder);
}

}  // namespace

std::optional<DesktopScript> DesktopScript::load(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    *error = "cannot read " + file.string();
    return std::nullopt;
  }
  DesktopScript script;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const auto words = scriptWords(line);
    const auto fault = [&](const std::string& why) {
      *error = file.string() + ":" + std::to_string(number) + ": " + why + ": " + line;
      return std::nullopt;
    };
    if (!words) return fault("a quote is not closed");
    if (words->empty()) continue;
    const std::string& command = (*words)[0];
    const std::size_t count = words->size();
    Step step;
    step.line = number;
    step.command = command;
    double a = 0, b = 0, c = 0;
    if (command == "wait" && count == 2) {
      if (!readNumber((*words)[1], &a) || a < 0) return fault("a bad time");
      if (a > kScriptLongestSeconds) return fault("a wait longer than a day");
      step.amount = a;
      script.steps_.push_back(step);
    } else if (command == "click" && count == 2 && isQuoted((*words)[1])) {
      step.command = "down";
      step.atText = true;
      step.text = unquoted((*words)[1]);
      script.steps_.push_back(step);
      script.steps_.push_back({number, "wait", "", "", 0, 0, kScriptClickSeconds, false});
      script.steps_.push_back({number, "up", "", "", 0, 0, 0, true});
    } else if (command == "click" && count == 3 && readNumber((*words)[1], &a) && readNumber((*words)[2], &b)) {
      script.steps_.push_back({number, "down", "", "", a, b, 0, false});
      script.steps_.push_back({number, "wait", "", "", 0, 0, kScriptClickSeconds, false});
      script.steps_.push_back({number, "up", "", "", a, b, 0, false});
    } else if ((command == "down" || command == "move" || command == "up") && count == 3 &&
               readNumber((*words)[1], &a) && readNumber((*words)[2], &b)) {
      step.x = a;
      step.y = b;
      script.steps_.push_back(step);
    } else if (command == "wheel" && count == 4 && readNumber((*words)[1], &a) && readNumber((*words)[2], &b) &&
               readNumber((*words)[3], &c)) {
      step.x = a;
      step.y = b;
      step.amount = c;
      script.steps_.push_back(step);
    } else if (command == "key" && count == 2 &&
               ((*words)[1] == "return" || (*words)[1] == "backspace" || (*words)[1] == "escape" ||
                (*words)[1] == "ctrl+v" || (*words)[1] == "shift+insert")) {
      step.text = (*words)[1];
      script.steps_.push_back(step);
    } else if (command == "resize" && count == 3 && readNumber((*words)[1], &a) && readNumber((*words)[2], &b) &&
               a > 0 && b > 0) {
      step.x = a;
      step.y = b;
      script.steps_.push_back(step);
    } else if ((command == "expect" || command == "until") && count == 4 && (*words)[1] == "window" &&
               readNumber((*words)[2], &a) && readNumber((*words)[3], &b)) {
      step.check = "window";
      step.amount = kScriptUntilDefaultSeconds;
      step.x = a;
      step.y = b;
      script.steps_.push_back(step);
    } else if (command == "service" && count == 2 &&
               ((*words)[1] == "stop" || (*words)[1] == "start" || (*words)[1] == "release")) {
      step.text = (*words)[1];
      script.steps_.push_back(step);
    } else if (command == "service" && count == 3 && (*words)[1] == "hold" && isQuoted((*words)[2])) {
      step.text = (*words)[1];
      step.check = unquoted((*words)[2]);
      script.steps_.push_back(step);
    } else if (command == "walk" && count == 3 && readNumber((*words)[1], &a) && readNumber((*words)[2], &b) &&
               a >= 0 && a == std::floor(a) && b >= 1 && b == std::floor(b)) {
      step.seed = static_cast<std::uint64_t>(a);
      step.amount = b;
      script.steps_.push_back(step);
    } else if (command == "text" && count == 2 && isQuoted((*words)[1])) {
      step.text = unquoted((*words)[1]);
      script.steps_.push_back(step);
    } else if ((command == "clipboard" || command == "text-repeat") && count >= 2 && isQuoted((*words)[1])) {
      step.text = unquoted((*words)[1]);
      step.amount = 1;
      if (command == "text-repeat" && !(count == 3 && readNumber((*words)[2], &step.amount) && step.amount >= 1)) {
        return fault("text-repeat takes a text and a count");
      }
      if (command == "clipboard" && count != 2) return fault("clipboard takes a text");
      script.steps_.push_back(step);
    } else if (command == "expect" || command == "until") {
      std::size_t end = count;
      step.amount = kScriptUntilDefaultSeconds;
      if (command == "until" && count >= 4 && (*words)[count - 2] == "within") {
        if (!readNumber((*words)[count - 1], &step.amount) || step.amount <= 0 ||
            step.amount > kScriptLongestSeconds) {
          return fault("a bad time (more than 0, at most a day)");
        }
        end = count - 2;
      }
      if (end < 2) return fault("no check");
      step.check = (*words)[1];
      const bool textual = step.check == "now-playing" || step.check == "album" || step.check == "shows" ||
                           step.check == "hides" || step.check == "mini-player" || step.check == "field-end" ||
                           step.check == "field";
      const bool styled = step.check == "status-bar" && end == 3 && ((*words)[2] == "light" || (*words)[2] == "dark");
      const bool plain = step.check == "playing" || step.check == "paused" || step.check == "presented" ||
                         step.check == "frame" || step.check == "gliding" || step.check == "still" ||
                         step.check == "moving";
      // moving X Y WIDTH HEIGHT: within that rectangle of the window.
      double w = 0, h = 0;
      const bool movingIn = step.check == "moving" && end == 6 && readNumber((*words)[2], &a) &&
                            readNumber((*words)[3], &b) && readNumber((*words)[4], &w) &&
                            readNumber((*words)[5], &h) && w > 0 && h > 0;
      if ((textual && end == 3 && isQuoted((*words)[2])) || styled) {
        step.text = styled ? (*words)[2] : unquoted((*words)[2]);
      } else if (movingIn) {
        step.x = a;
        step.y = b;
        step.width = w;
        step.height = h;
      } else if (!(plain && end == 2)) {
        return fault("not a check");
      }
      script.steps_.push_back(step);
    } else {
      return fault("not a command");
    }
  }
  return script;
}

pf::Duration DesktopScript::secondsUntilDue() const {
  const double left = std::chrono::duration<double>(due_ - ScriptClock::now()).count();
  if (untilStarted_) return pf::Duration::seconds(std::clamp(left, 0.0, kScriptPollSeconds));
  return pf::Duration::seconds(std::max(0.0, left));
}

DesktopScript::Status DesktopScript::run(DesktopWindow& window, pf::WindowHost& host) {
  for (;;) {
    // A wait runs out before the next step, or before the end when it is the last.
    const auto now = ScriptClock::now();
    if (now < due_) return Status::Running;
    if (next_ >= steps_.size()) return Status::Passed;
    if (steps_[next_].command == "walk") {
      const Step& step = steps_[next_];
      if (!walk_) walk_ = std::make_shared<DesktopWalk>(step.seed, static_cast<int>(step.amount));
      if (!walk_->done()) {
        expandWalk(host);
        continue;
      }
      const bool all = walk_->reachedAll();
      std::printf("%s: walk %llu: %d steps, %s%s\n", where(step).c_str(), static_cast<unsigned long long>(step.seed),
                  walk_->step(), walk_->summary().c_str(), all ? "" : ": FAILED");
      walk_.reset();
      if (!all) return Status::Failed;
      ++next_;
      continue;
    }
    const Step& step = steps_[next_];
    const auto at = [&](double x, double y) {
      const SDL_Point units = window.toUnits({static_cast<pf::CGFloat>(x), static_cast<pf::CGFloat>(y)});
      return std::pair<int, int>{units.x, units.y};
    };
    // Any step but the pointer's and waits ends the pointer's run of steps: the next press is
    // stamped when it is replayed (a check took as long as it took).
    const bool pointerStep = step.command == "down" || step.command == "move" || step.command == "up";
    if (!pointerStep && step.command != "wait") pointerTime_.reset();
    if (step.command == "wait") {
      std::printf("%s: wait %.2f s\n", where(step).c_str(), step.amount);
      if (pointerTime_) {
        const auto ms = static_cast<std::uint32_t>(std::lround(step.amount * 1000));
        *pointerTime_ += ms;
        waitedSincePointer_ += ms;
      }
      due_ = now + std::chrono::duration_cast<ScriptClock::duration>(std::chrono::duration<double>(step.amount));
      ++next_;
      return Status::Running;
    }
    // Two pointer events with no wait between are a frame apart, as a person's moves reach the
    // window, never at one instant (a drag of no duration has no speed): the rest of the frame is
    // waited for like a script's wait before the next one is replayed, so its stamp is a true one.
    // Not before a release already queued with its press (a click).
    if (pointerStep && pointerTime_ && waitedSincePointer_ < kScriptPointerGapMs && !(step.command == "up" && upQueued_)) {
      const std::uint32_t rest = kScriptPointerGapMs - waitedSincePointer_;
      *pointerTime_ += rest;
      waitedSincePointer_ += rest;
      due_ = now + std::chrono::milliseconds(rest);
      return Status::Running;
    }
    if (pointerStep) {
      double x = step.x, y = step.y;
      if (step.atText && step.command == "down") {
        const auto rect = findShownText(*host.window(), *host.window(), step.text);
        if (!rect) {
          std::printf("%s: FAILED: no \"%s\" shown to click\n", where(step).c_str(), step.text.c_str());
          return Status::Failed;
        }
        x = rect->midX();
        y = rect->midY();
        std::printf("%s: click \"%s\" at %.0f, %.0f\n", where(step).c_str(), step.text.c_str(), x, y);
      } else if (step.atText) {
        x = lastPress_.x;
        y = lastPress_.y;
      } else {
        std::printf("%s: %s %.0f, %.0f\n", where(step).c_str(), step.command.c_str(), x, y);
      }
      if (step.command == "down") lastPress_ = {static_cast<pf::CGFloat>(x), static_cast<pf::CGFloat>(y)};
      SDL_Event event{};
      const auto [ux, uy] = at(x, y);
      if (step.command == "move") {
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = window.windowId();
        event.motion.state = SDL_BUTTON_LMASK;
        event.motion.x = ux;
        event.motion.y = uy;
      } else {
        event.type = step.command == "down" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = window.windowId();
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = step.command == "down" ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = ux;
        event.button.y = uy;
      }
      // A click (down, its wait, up on the same line): the release is queued with the press.
      const bool click = step.command == "down" && next_ + 2 < steps_.size() && steps_[next_ + 1].command == "wait" &&
                         steps_[next_ + 2].command == "up" && steps_[next_ + 2].line == step.line;
      // Stamped on the script's own time: the first of a run of pointer steps and waits at its
      // replay, each after it as many milliseconds later as the script's waits say, however late a
      // loaded machine replays it (a flick's moves pushed 60 ms apart instead of 20 were a slower
      // flick, and a release pushed over 0.1 s after the last move one with no speed at all).
      // Never later than now.
      const Uint32 ticks = SDL_GetTicks();
      if (!pointerTime_ || static_cast<std::int32_t>(ticks - *pointerTime_) < 0) pointerTime_ = ticks;
      waitedSincePointer_ = 0;
      const Uint32 stamp = *pointerTime_;
      if (step.command == "up" && upQueued_) {
        upQueued_ = false;
      } else {
        queueScriptEventAt(event, stamp);
      }
      if (click) {
        // The release goes in with its press, so that what the click is follows its stamps
        // even where a wait on the press comes due before the loop replays the release.
        event.type = SDL_MOUSEBUTTONUP;
        event.button.state = SDL_RELEASED;
        queueScriptEventAt(event, stamp + static_cast<Uint32>(std::lround(steps_[next_ + 1].amount * 1000)));
        upQueued_ = true;
      }
    } else if (step.command == "wheel") {
      std::printf("%s: wheel %.1f at %.0f, %.0f\n", where(step).c_str(), step.amount, step.x, step.y);
      SDL_Event event{};
      const auto [ux, uy] = at(step.x, step.y);
      event.type = SDL_MOUSEWHEEL;
      event.wheel.windowID = window.windowId();
      event.wheel.y = static_cast<Sint32>(step.amount);
      event.wheel.preciseY = static_cast<float>(step.amount);
      event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
      event.wheel.mouseX = ux;
      event.wheel.mouseY = uy;
      pushScriptEvent(event);
    } else if (step.command == "key") {
      std::printf("%s: key %s\n", where(step).c_str(), step.text.c_str());
      SDL_Event event{};
      event.type = SDL_KEYDOWN;
      event.key.windowID = window.windowId();
      event.key.state = SDL_PRESSED;
      event.key.keysym.sym = step.text == "return"         ? SDLK_RETURN
                             : step.text == "backspace"    ? SDLK_BACKSPACE
                             : step.text == "ctrl+v"       ? SDLK_v
                             : step.text == "shift+insert" ? SDLK_INSERT
                                                           : SDLK_ESCAPE;
      event.key.keysym.mod = step.text == "ctrl+v"         ? KMOD_LCTRL
                             : step.text == "shift+insert" ? KMOD_LSHIFT
                                                           : KMOD_NONE;
      event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
      pushScriptEvent(event);
      event.type = SDL_KEYUP;
      event.key.state = SDL_RELEASED;
      pushScriptEvent(event);
    } else if (step.command == "clipboard") {
      std::printf("%s: clipboard \"%s\"\n", where(step).c_str(), step.text.c_str());
      SDL_SetClipboardText(step.text.c_str());
      ++next_;
      continue;
    } else if (step.command == "text" || step.command == "text-repeat") {
      std::printf("%s: text \"%s\"%s\n", where(step).c_str(), step.text.c_str(),
                  step.command == "text" ? "" : (" x " + std::to_string(std::lround(step.amount))).c_str());
      // As the desktop sends typing: a character an event.
      std::string typed;
      for (long n = 0; n < std::lround(step.amount); ++n) typed += step.text;
      if (step.command == "text") typed = step.text;
      std::size_t i = 0;
      while (i < typed.size()) {
        std::size_t length = 1;
        while (i + length < typed.size() && (static_cast<unsigned char>(typed[i + length]) & 0xC0) == 0x80) {
          ++length;
        }
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = window.windowId();
        std::memcpy(event.text.text, typed.data() + i, std::min(length, sizeof event.text.text - 1));
        pushScriptEvent(event);
        i += length;
      }
    } else if (step.command == "resize") {
      std::printf("%s: resize %.0f x %.0f\n", where(step).c_str(), step.x, step.y);
      const float units = window.unitsPerPoint();
      SDL_SetWindowSize(SDL_GetWindowFromID(window.windowId()), static_cast<int>(std::lround(step.x * units)),
                        static_cast<int>(std::lround(step.y * units)));
    } else if (step.command == "service") {
      std::string detail;
      const bool done = serviceStep(step, &detail);
      std::printf("%s: service %s: %s%s%s\n", where(step).c_str(), step.text.c_str(), done ? "ok" : "FAILED",
                  detail.empty() ? "" : ", ", detail.c_str());
      if (!done) return Status::Failed;
      ++next_;
      continue;
    } else {
      // expect, until: a check that is not yet decided is asked again until its time is up
      // (an expect waits only for the window to come to rest).
      std::string detail;
      Verdict verdict = check(step, window, host, &detail);
      const bool waits =
          verdict == Verdict::NotYet || (verdict == Verdict::Fails && step.command == "until" && step.check != "frame");
      if (waits) {
        if (!untilStarted_) {
          untilStarted_ = true;
          deadline_ =
              now + std::chrono::duration_cast<ScriptClock::duration>(std::chrono::duration<double>(step.amount));
        }
        if (now < deadline_) {
          due_ = now +
                 std::chrono::duration_cast<ScriptClock::duration>(std::chrono::duration<double>(kScriptPollSeconds));
          return Status::Running;
        }
        verdict = Verdict::Fails;
      }
      untilStarted_ = false;
      const bool holds = verdict == Verdict::Holds;
      std::printf("%s: %s %s%s%s: %s%s%s\n", where(step).c_str(), step.command.c_str(), step.check.c_str(),
                  step.text.empty() ? "" : " \"", step.text.empty() ? "" : (step.text + "\"").c_str(),
                  holds ? "ok" : "FAILED", detail.empty() ? "" : ", ", detail.c_str());
      if (!holds) return Status::Failed;
      ++next_;
      continue;
    }
    // The loop delivers the event before the next step.
    ++next_;
    return Status::Running;
  }
}

void DesktopScript::expandWalk(pf::WindowHost& host) {
  const pf::Window& shown = *host.window();
  std::vector<Step> input = walk_->next(shown, presentsAny(host.window()->rootViewController()), steps_[next_].line);
  steps_.insert(steps_.begin() + static_cast<std::ptrdiff_t>(next_), input.begin(), input.end());
}

std::string DesktopScript::where(const Step& step) {
  return "script " + std::to_string(step.line) + (step.walk.empty() ? "" : ", " + step.walk);
}

bool DesktopScript::serviceStep(const Step& step, std::string* detail) {
  if (service_ == nullptr || !service_->local) {
    *detail = "the host was given a service (--api-host) that the script cannot stop or start";
    return false;
  }
  auto& local = service_->local;
  if (step.text == "hold" || step.text == "release") {
    // Replies held under one name: a slow service, a request that stays in flight.
    constexpr const char* kHeld = "script";
    if (step.text == "hold") {
      localservice::ScriptedReply held;
      local->script(step.check, held.holdUntil(kHeld).always());
      *detail = "the replies to " + step.check + " are held";
    } else {
      local->release(kHeld);
      local->clearScripts();
      *detail = "the held replies go";
    }
    return true;
  }
  if (step.text == "stop") {
    if (!local->running()) {
      *detail = "the service is not running";
      return false;
    }
    stoppedPort_ = local->port();
    stoppedSocketPort_ = local->options().webSocketEndpoint ? local->webSocket().port() : 0;
    local->stop();
    *detail = "port " + std::to_string(stoppedPort_) + " closed";
    return true;
  }
  if (local->running()) {
    *detail = "the service is running";
    return false;
  }
  // Started anew on the ports it had: the SDK's settings and the stream addresses it keeps
  // name them.
  localservice::LocalServiceOptions options = local->options();
  options.port = stoppedPort_;
  options.webSocketPort = stoppedSocketPort_;
  std::unique_ptr<localservice::LocalService, apphost::LocalServiceEnd> again(new localservice::LocalService(options));
  if (!again->start()) {
    *detail = again->lastError();
    return false;
  }
  local = std::move(again);
  *detail = "serving at " + local->baseUrl();
  return true;
}

DesktopScript::Verdict DesktopScript::check(const Step& step, DesktopWindow& window, pf::WindowHost& host,
                                            std::string* detail) {
  const auto verdict = [](bool holds) { return holds ? Verdict::Holds : Verdict::Fails; };
  auto& doorway = MelvoSDKDoorway::doorway();
  if (step.check == "playing") return verdict(doorway.isMelvoPlaying());
  if (step.check == "paused") return verdict(!doorway.isMelvoPlaying());
  if (step.check == "now-playing" || step.check == "album") {
    const auto now = nowPlayingDetails();
    *detail = now ? "\"" + now->title + "\" by " + now->artist + " from \"" + now->album + "\"" : "nothing";
    return verdict(now && (step.check == "album" ? now->album : now->title) == step.text);
  }
  if (step.check == "shows" || step.check == "hides") {
    const bool shown = findShownText(*host.window(), *host.window(), step.text).has_value();
    return verdict(shown == (step.check == "shows"));
  }
  if (step.check == "mini-player") {
    const auto bar = doorway.getPlayerView();
    return verdict(bar && bar->windowPtr() == host.window().get() && findShownText(*bar, *host.window(), step.text));
  }
  if (step.check == "presented") return verdict(presentsAny(host.window()->rootViewController()));
  if (step.check == "gliding" || step.check == "still") {
    bool gliding = false;
    const bool moving = anyScrollMoving(*host.window(), &gliding);
    return verdict(step.check == "gliding" ? gliding : !moving);
  }
  if (step.check == "field" || step.check == "field-end") {
    // field: the text of the field that takes typing; field-end: that text ends with the text
    // and the field draws it whole at its end (the caret and what was typed in view), not
    // cut with "...".
    const auto field = typingField();
    if (!field) {
      *detail = "no field takes typing";
      return Verdict::Fails;
    }
    const std::string& text = field->text();
    *detail = std::to_string(text.size()) + " bytes";
    if (step.check == "field") return verdict(text == step.text);
    if (text.size() < step.text.size() || text.compare(text.size() - step.text.size(), step.text.size(), step.text) != 0) {
      return Verdict::Fails;
    }
    pf::DrawingContext ctx(field->bounds().size, false, 1);
    pf::drawViewHierarchy(ctx, *field);
    for (const auto& draw : ctx.textDraws()) {
      const std::string& shown = draw.text;
      if (shown.size() >= step.text.size() &&
          shown.compare(shown.size() - step.text.size(), step.text.size(), step.text) == 0) {
        return Verdict::Holds;
      }
      *detail += ", it draws \"" + shown.substr(shown.size() > 60 ? shown.size() - 60 : 0) + "\"";
    }
    return Verdict::Fails;
  }
  if (step.check == "window") {
    const pf::Size size = host.window()->bounds().size;
    *detail = std::to_string(std::lround(size.width)) + " x " + std::to_string(std::lround(size.height)) + " points";
    return verdict(std::lround(size.width) == std::lround(step.x) && std::lround(size.height) == std::lround(step.y));
  }
  if (step.check == "status-bar") {
    const bool light = pf::Application::shared().statusBarStyle() == pf::StatusBarStyle::LightContent;
    return verdict(light == (step.text == "light"));
  }
  if (step.check == "moving") {
    // Two frames drawn apart while an animation asks for frames must differ.
    int width = 0, height = 0;
    const auto shown = window.shownPixels(&width, &height);
    if (host.secondsUntilNextFrame() != pf::Duration() || !shown) {
      movingFrom_.clear();
      *detail = "no animation asks for frames";
      return Verdict::NotYet;
    }
    // The pixels of the rectangle asked for (the whole window when none was).
    std::vector<std::uint8_t> part;
    const float scale = window.pixelScale();
    const auto toPixel = [scale](double v, int most) {
      return std::clamp(static_cast<int>(std::lround(v * scale)), 0, most);
    };
    const bool whole = !(step.width > 0);
    const int x0 = whole ? 0 : toPixel(step.x, width), y0 = whole ? 0 : toPixel(step.y, height);
    const int x1 = whole ? width : toPixel(step.x + step.width, width);
    const int y1 = whole ? height : toPixel(step.y + step.height, height);
    for (int y = y0; y < y1; ++y) {
      const auto row = shown->begin() + (static_cast<std::ptrdiff_t>(y) * width + x0) * 4;
      part.insert(part.end(), row, row + static_cast<std::ptrdiff_t>(x1 - x0) * 4);
    }
    const auto now = ScriptClock::now();
    if (movingFrom_.empty()) {
      movingFrom_ = std::move(part);
      movingSince_ = now;
      return Verdict::NotYet;
    }
    if (now - movingSince_ < std::chrono::milliseconds(200)) return Verdict::NotYet;
    const bool moved = movingFrom_ != part;
    movingFrom_.clear();
    *detail = moved ? "two frames 0.2 s apart differ" : "two frames 0.2 s apart are the same";
    return verdict(moved);
  }
  // frame: the loop has drawn every frame the window asked for up to now; at rest (nothing
  // asked for since, no animation moving the picture) what the window shows must be the SDK
  // window's own picture at this moment.
  if (host.needsFrame() || host.secondsUntilNextFrame()) {
    *detail = "the window did not come to rest";
    return Verdict::NotYet;
  }
  int width = 0, height = 0;
  const auto shown = window.shownPixels(&width, &height);
  const pf::ImagePtr own = host.window()->snapshot(window.pixelScale());
  if (!shown || !own) {
    *detail = !shown ? "the window's pixels cannot be read" : "the window has no snapshot";
    return Verdict::Fails;
  }
  if (own->pixelWidth() != width || own->pixelHeight() != height) {
    *detail = "the window shows " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels, the snapshot has " + std::to_string(own->pixelWidth()) + " x " +
              std::to_string(own->pixelHeight());
    return Verdict::Fails;
  }
  // A frame draws only what changed since the last one: a change whose mark was forgotten leaves
  // the last picture's pixels, and the frame must equal the snapshot exactly.
  const auto& expected = own->pixels().rgba;
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i + 3 < expected.size() && i + 3 < shown->size(); i += 4) {
    if (std::memcmp(expected.data() + i, shown->data() + i, 4) != 0) {
      if (differing++ == 0) first = i / 4;
    }
  }
  *detail = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (differing > 0) {
    *detail += ", " + std::to_string(differing) + " differ (the first at " + std::to_string(first % width) + ", " +
               std::to_string(first / width) + ")";
    // Both pictures beside the log, for the person who looks into it.
    const std::string name = step.walkStep > 0 ? "melvo-desktop-walk-" + std::to_string(step.seed) + "-step-" +
                                                     std::to_string(step.walkStep)
                                               : std::string("melvo-desktop-frame");
    const auto shownFile = std::filesystem::absolute(name + "-shown.png");
    const auto ownFile = std::filesystem::absolute(name + "-snapshot.png");
    const auto shownImage = pf::Image::make({width, height, *shown}, window.pixelScale());
    if (pf::writePNG(shownImage, shownFile.string()) && pf::writePNG(own, ownFile.string())) {
      *detail += "; shown: " + shownFile.string() + ", snapshot: " + ownFile.string();
    }
  }
  return verdict(differing == 0);
}

}  // namespace melvo::desktop
