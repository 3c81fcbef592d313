#pragma once
// --script FILE: input a person would give, replayed from a file, with checks of what the
// program then shows and plays. The events go into SDL's queue as the desktop would put them
// there, so they take the same road to the SDK as a person's.
//
// One command a line; "#" starts a comment; a text argument is in double quotes; points are the
// SDK window's (390 x 844 unless resized), times in seconds. The pointer's events of a run of
// down, move, up and wait lines are stamped with the script's times (the first when it is
// replayed, each next one the waits between them later; two with less than a frame between
// are replayed a frame apart), whatever the load of the machine:
//   wait SECONDS            let the program run this long (at most a day)
//   click X Y               the left button pressed and released at the point
//   click "TEXT"            the same at the centre of the label that shows the text (a label of
//                           the text itself first, else the largest shown that holds it)
//   down X Y, move X Y, up X Y
//                           the left button pressed, moved with it held, released
//   wheel X Y NOTCHES       wheel notches at the point (positive: away from the user, up)
//   key return|backspace|escape|ctrl+v|shift+insert
//   text "TEXT"             typed text
//   text-repeat "TEXT" N    the text typed N times over (a long text)
//   clipboard "TEXT"        the desktop's clipboard holds the text (for a paste)
//   resize W H              the window resized to W x H points, as a window manager does (the
//                           SDK window takes it within its least and most size)
//   service stop|start      stops the local service the host started (in-process), or starts it
//                           again on the ports it had, as a service that goes away and comes
//                           back (a host given --api-host has none the script can stop)
//   service hold "PATH"     the in-process service holds its replies to the path (an API
//                           method's name, or a route such as "/media/x.mp3") until
//   service release         lets the held replies go (and ends the holding)
//   walk SEED STEPS         a seeded random walk of STEPS steps of input, each checked with
//                           `expect frame` (desktop_walk.h); fails when a step fails, naming
//                           the seed and the step, or when the walk did not reach all its places
//   expect CHECK            the check holds now, else the script fails
//   until CHECK [within SECONDS]
//                           runs until the check holds; fails after SECONDS (default 20, at
//                           most a day)
// Checks:
//   playing, paused         whether the SDK plays (the doorway's isMelvoPlaying)
//   now-playing "TITLE"     the title of what plays (nowPlayingDetails)
//   album "TITLE"           the album of what plays
//   shows "TEXT"            a label shown in the window holds the text
//   hides "TEXT"            no label shown in the window holds it
//   mini-player "TEXT"      a label of the mini player holds the text
//   presented               a screen is presented over the tabs (the player, a sheet)
//   gliding                 a scroll view in the window glides on after a release
//   still                   no scroll view in the window glides or is dragged
//   field "TEXT"            the field that takes typing holds exactly the text
//   field-end "TEXT"        that field's text ends with the text, and the field draws it at
//                           its end (what was typed in view, not cut with "...")
//   window W H              the SDK window is W x H points (no `within`)
//   status-bar light|dark   the ink of the status bar the window draws (light on dark screens)
//   frame                   the frame the window shows equals the SDK window's own snapshot,
//                           compared once the window is at rest (no frame asked for, no
//                           animation running); `expect frame` waits for that too; when they
//                           differ, both pictures are kept beside the log
//   moving [X Y W H]        the picture moves by itself: the window asks for frames (an
//                           animation runs) and two frames drawn 0.2 s apart differ (within
//                           the rectangle of points, when one is given)
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_start.h"
#include "melvo/window_host.h"

namespace melvo::platform {
struct Rect;
class View;
class Window;
}  // namespace melvo::platform

namespace melvo::desktop {

class DesktopWindow;
class DesktopWalk;

// Each label under `view` with a text that the window shows (not hidden, not transparent, inside
// the window), with its shown part in window points, in the tree's order.
void forEachShownLabel(const platform::View& view, const platform::Window& window,
                       const std::function<void(const std::string& text, const platform::Rect& shown)>& visit);

class DesktopScript {
 public:
  enum class Status { Running, Passed, Failed };

  // The script's steps; nothing (with the line at fault) when a line does not read.
  static std::optional<DesktopScript> load(const std::filesystem::path& file, std::string* error);

  // Runs the steps that are due: events go into SDL's queue (the run stops after them, so the
  // loop delivers them before the next step), checks look at the window, its frames and the
  // player. Called by the host's loop after it drew the frame the window asked for.
  Status run(DesktopWindow& window, platform::WindowHost& host);
  // How long the host may sleep before the script has something to do (never more than a
  // check's polling interval while one is waited for).
  platform::Duration secondsUntilDue() const;
  // The host's service, which `service stop` and `service start` act on (held, not owned).
  void controlService(apphost::HostService* service) { service_ = service; }

  struct Step {
    int line = 0;
    std::string command;  // wait, down, move, up, wheel, key, text, text-repeat, clipboard, service,
                          // expect, until
    std::string check;    // for expect and until
    std::string text;     // the quoted argument, when there is one
    double x = 0, y = 0, amount = 0;
    bool atText = false;  // down/up at the text's centre instead of x, y
    std::string walk;        // the walk step it belongs to (its seed, number and input), when it does
    std::uint64_t seed = 0;  // of the walk
    int walkStep = 0;        // the walk step's number (from 1), when it belongs to one
    double width = 0, height = 0;  // `moving` within a rectangle at x, y
  };

 private:
  enum class Verdict { Holds, NotYet, Fails };
  // Whether the check holds now. Fails only where waiting cannot help (a frame that differs
  // from the snapshot while the window is at rest).
  Verdict check(const Step& step, DesktopWindow& window, platform::WindowHost& host, std::string* detail);
  // `service stop` / `service start`; false (the reason in `detail`) when it cannot be done.
  bool serviceStep(const Step& step, std::string* detail);

  // A `walk` step: its next step's input and check go in before it, until it has taken all.
  void expandWalk(platform::WindowHost& host);
  // Where a step stands in the script, for the log: its line, and its walk step.
  static std::string where(const Step& step);

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::shared_ptr<DesktopWalk> walk_;  // the walk under way
  // `moving`: the frame it began with and when.
  std::vector<std::uint8_t> movingFrom_;
  std::chrono::steady_clock::time_point movingSince_{};
  std::chrono::steady_clock::time_point due_{};
  std::chrono::steady_clock::time_point deadline_{};  // of the running until
  bool untilStarted_ = false;
  platform::Point lastPress_{};  // where the last press went down
  // The release of the click in progress went into SDL's queue with its press.
  bool upQueued_ = false;
  // The script's own time of its next pointer event (SDL's ticks) within a run of pointer steps
  // and waits; none between runs.
  std::optional<std::uint32_t> pointerTime_;
  std::uint32_t waitedSincePointer_ = 0;  // of the run's waits, since its last pointer event
  apphost::HostService* service_ = nullptr;
  // The ports of the stopped service, where `service start` starts it again.
  int stoppedPort_ = 0, stoppedSocketPort_ = 0;
};

}  // namespace melvo::desktop
