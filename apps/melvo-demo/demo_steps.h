#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "demo_waits.h"
#include "platform/runtime/value.h"

namespace melvo::platform {
class World;
class ViewController;
class View;
}

namespace melvo::localservice {
class LocalService;
}

namespace melvo::demo {

// The local service the demo started in-process (none with --api-host): a step that pictures a
// screen while its reply is on the way holds that reply back through it.
void setLocalService(localservice::LocalService* service);
localservice::LocalService* localService();

// Saves a value in the encrypted disk cache, reads the file back and prints whether it holds
// the value. False when the save did not reach the file (a folder that cannot be written, a
// full disk): the value read back from the cache's memory alone does not count.
bool diskCacheStep(platform::World& world);

// Runs every demo step against the service at apiHost (and its search socket at socketHost,
// when given) on the given (real-mode) World and prints what each did. False when a step failed.
bool runAll(platform::World& world, const std::string& apiHost, const std::string& socketHost);

// The step after which runAll stops ("now-playing": start-up, home and a song played there, what
// the memory benchmark measures); empty runs them all. False for a name it does not know.
bool setLastStep(const std::string& name);

// Starts the SDK in the dark theme (initializeSDKWithTheme) instead of the light one.
void setDarkTheme(bool dark);

// Plays the home screen's first song (autoplay continuing it) to the output the settings choose
// until SIGINT or SIGTERM; says how to reach it on the desktop's media controls and prints each
// song's start and each silence between songs.
bool keepPlaying(platform::World& world);

// Queues the first song the home screen shows and plays a few seconds of it into the null sink;
// prints the now-playing info and the media events. False when it did not play.
bool nowPlayingStep(platform::World& world);

// Queues two of the home screen's songs; prints the mini player and the full player (opened by
// a tap on the bar) and pictures the player; taps next and prints and pictures both again.
// False when the player did not open or next did not move to the second song.
bool playerStep(platform::World& world);

// Queues the weekly chart playlist, opens the player and prints its queue rows (picture
// "player-queue"), swipes the art to the next song, clears the queue and prints the empty
// player's quick-play menu (picture "player-empty"). False when a stage did not happen.
bool queueStep(platform::World& world);

// Plays the song with a video mapping, opens the player on its "VIDEO AVAILABLE" card (picture
// "player-callout"), switches to the video, turns the injected gravity to landscape and prints
// the player's side and full-screen state (picture "player-landscape"). False when the player
// did not turn to landscape full screen.
bool videoStep(platform::World& world);

// Waits until the item `id` plays (its stream started, not only chosen) and pauses it, so that it
// stays the item on show however long the step's pictures take: the sample items are clips of a
// few seconds, and autoplay would follow one that ended with something else. False (the wait
// that ran out named with `what`) when it did not play or its pause did not hold.
bool holdItem(platform::World& world, const std::string& id, const std::string& what);

// The first record of the tree that is a song with a stream address (home's first song), or
// nullptr.
const Value* findSong(const Value& node);

// Opens the options sheet of home's first song through ModalUtil (over the screen on top),
// prints and pictures its rows, chooses "Add to Queue" and prints the queue. False when the
// sheet did not show or the song was not queued.
bool optionsSheetStep(platform::World& world);

// Prints the view's tree, one line a view, indented by four spaces.
void printViewTree(const std::shared_ptr<platform::View>& view);

// The home page through the doorway: refreshed, scrolled to load its second page, and its
// first "Songs to Unwind" song tapped, printed and pictured. False when that song did not play.
bool homeStep(platform::World& world);

// Shows home's "Songs to Unwind" rows as list rows for each second-button preference, printed
// and (with --snapshot) pictured. False when home has no such rows.
bool listRowsStep(platform::World& world);

// Shows one row of each scroller style of home's catalogue (widescreen, basic, condensed,
// video) with its tiles, feature header and more footer, printed and (with --snapshot)
// pictured. False when home lacks one of them.
bool scrollersStep(platform::World& world);

// The Browse tab's page printed (channel rows and "More Channels"), a channel tile tapped
// through the page factory, then "Top Playlists" opened and scrolled to its end (pictured with
// --snapshot). False when the playlists did not show or did not reach their end.
bool browseStep(platform::World& world);

// Creates a playlist through the library's action and its name dialog; prints the dialog and
// the "Playlist Created" toast as view trees. False when either did not appear.
bool dialogsStep(platform::World& world);

// Asks for the first page of the search tab's explore feed and prints its rows. False when it
// failed or was empty.
bool exploreStep(platform::World& world);

// Opens the browse modules' "New Music" menu item through the item tap router (a general
// grid), pages once, switches to its second tag and searches "light"; prints the grid and its
// view tree at each stage (pictured with --snapshot). False when a stage did not answer.
bool generalGridStep(platform::World& world);

// Loads the caller-tune home page and prints its modules' titles and item counts; with a socket
// host, also one search over the home feed's websocket. False when either failed or was empty.
bool callerTuneFeedsStep(platform::World& world, const std::string& socketHost);

// Draws the caller-tune home page's modules as rows, one per layout (the standard lines with their
// view-all tile, the carousel, the artists, the current tune), and prints each as a view tree.
// False when the page did not load or a row did not show its items.
bool callerTuneRowsStep(platform::World& world);

// The caller-tune tab of screen code 4 with a demo host delegate that answers the current tune
// and its removal: prints the tab ("My VekTunes" first) and its tree, pictures it ("vektunes"),
// searches it (with a socket host), removes the tune through the host and counts the hideTab
// posts. False when a stage did not happen.
bool vekTunesTabStep(platform::World& world, const std::string& socketHost);

// The caller-tune menus and lists: an artist's menu page, the trending list and the older
// caller-tune page a host pushes, each printed and pictured ("vektune-menu", "vektune-trending",
// "vektune-page"). Skipped without a socket host; false when one of them did not load.
bool vekTuneMenusStep(platform::World& world, const std::string& socketHost);

// The Search tab: types "light", prints the answer's sections and the results table (pictured
// with --snapshot), taps the first song, prints the queue and the recent searches, and runs
// ">> server". Skipped without a socket host; false when no answer came or the song did not play.
bool searchStep(platform::World& world, const std::string& socketHost);

// Plays the song with lyrics (paused once it plays, and left queued: the run's last play),
// opens the full player from the bar and the lyrics sheet from its snippet strip, prints the
// line highlighted at 13, 26 and 31 s of playback and pictures the sheet. False when the strip,
// the lyrics or the last line's highlight did not show.
bool lyricsStep(platform::World& world);

// The library tab after the plays of the earlier steps: its sections and table printed (pictured
// with --snapshot), the recent-history sheet, then the history screen it opens on both tabs.
// False when a stage did not show or the service recorded no track.
bool libraryStep(platform::World& world);

// Pushes the library list of songs on the library tab with its ViewType (no control opens it):
// prints its sections or its empty state, filters it by the first song's first letters, then the
// artists list with the top artists its empty state suggests (pictured with --snapshot). False
// when the artists list showed neither artists nor suggestions.
bool libraryListStep(platform::World& world);

// Opens the sample album by its deep link through the doorway; prints the page before and
// after its details arrive (and pictures both with --snapshot). False when it did not load.
bool detailStep(platform::World& world);
// Opens a playlist by its link, waits for all its pages and prints its songs and footer.
bool playlistStep(platform::World& world);
// Opens a song, taps its lyrics row and prints the row; opens a show at season 2 and prints it.
bool songAndShowStep(platform::World& world);
// Opens the artist "Tavi Ormond" by its link, prints (and pictures) its sections, plays from
// the header and prints the queue. False when the page did not load or nothing was queued.
bool artistStep(platform::World& world);

// Prints the caller-tune cache's size after the sign-on's refresh, then sets one tune for the
// carrier number and prints the toast of the answer. False when no toast came.
bool callerTunesStep(platform::World& world);

// Prompts a song with caller tunes and one without as a user would, prints both sheets' trees
// (and pictures them with --snapshot), previews the first tune for 2 s into the null sink and
// sets it. False when a sheet did not show, the preview did not sound or no toast came.
bool callerTunePreviewStep(platform::World& world, const std::string& apiHost);

// Pushes the settings root onto the home tab, prints and pictures it signed in, signs out
// through the doorway and prints and pictures it again. False when it did not rebuild for
// the signed-out user.
bool settingsStep(platform::World& world);

// A GET on the real HTTP client, waited for on the main loop; the parsed reply, or nothing.
std::optional<Value> fetchJson(platform::World& world, const std::string& url);

// Plays the first song of the sample album through the player object (equaliser tap included)
// into a WAV file. False when it did not play to its end.
bool playToWav(platform::World& world, const std::string& apiHost, const std::filesystem::path& file);
// The line playToWav prints when a stop signal ends the song: the file is named as holding what
// played only when some sound reached it (more than the header the output writes first).
std::string stoppedWavReport(const std::string& title, double seconds, const std::filesystem::path& file);

// `--snapshot DIR`: pictures of the window go to DIR (created when missing); false when it
// cannot be used.
bool setSnapshotDir(const std::filesystem::path& dir);
// The file in the snapshot folder that holds the picture checks' lines and nothing else, each
// picture's whole: "snapshot: FILE" for each picture written (or "... not written: why"), its
// check ("check: NAME overlaps 0, ...") with its faults indented under it, and the totals
// ("picture check: ...") last. The printed copy of those lines may be cut by log lines.
inline constexpr const char* kPictureChecksFile = "checks.txt";
// Called by each step that shows a screen, once the screen is on show: with the screen, puts
// it (with the container it sits in) at the root of the window first; then writes the
// window's picture as DIR/NN-name.png and prints the file's name. Nothing without
// --snapshot; false when the picture was not written.
bool snapshotScreen(const std::string& name, const std::shared_ptr<platform::ViewController>& screen = nullptr);
// Each picture written is checked for what a person would see wrong in it (a label or image
// drawn over a label, a placeholder image, a character no face draws) and its faults printed;
// this prints the totals and answers whether there were none.
bool reportPictureChecks();
// Puts the screen (with the container it sits in) at the root of the window and makes the
// window key: what is presented over the screen afterwards shows in the window.
void showInWindow(const std::shared_ptr<platform::ViewController>& screen);
// Runs the loop until the screens have settled: every view animation begun so far has ended (a
// push, a sheet's entrance, a dialog's exit, a button's spring) and no artwork is being fetched.
// The cap only ends a wait that would never end; false when it did.
bool waitUntilSettled(platform::World& world, std::chrono::milliseconds cap = std::chrono::seconds(30));

}  // namespace melvo::demo
