#include "demo_steps.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analytics/event_entry.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "feed_layout/layout.h"
#include "feed_layout/module_adapter.h"
#include "foundation/ciphers.h"
#include "foundation/disk_cache.h"
#include "foundation/value_guards.h"
#include "platform/av/decoding_backend.h"
#include "platform/net/http_client.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view.h"
#include "playback/melvo_player.h"
#include "playback/player_logic.h"
#include "sdk/melvo_sdk_doorway.h"
#include "service/api_url.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/data_manager.h"
#include "service/search_socket.h"
#include "service/user_data.h"
#include "service/vek_user_manager.h"

namespace melvo::demo {

std::optional<Value> fetchJson(platform::World& world, const std::string& url) {
  // Shared with the request: a wait a stop signal ends leaves it in flight.
  struct Outcome {
    std::optional<Value> result;
    bool done = false;
  };
  auto outcome = std::make_shared<Outcome>();
  platform::HttpRequest request;
  request.url = url;
  request.timeoutSeconds = 30;
  platform::HttpClient::shared().start(std::move(request), [outcome](platform::HttpResponse response) {
    outcome->done = true;
    if (!response.ok() || !response.isSuccessStatus()) return;
    auto parsed = Value::parse(response.body, nullptr, false);
    if (!parsed.is_discarded()) outcome->result = std::move(parsed);
  });
  waitFor(world, "the reply of " + url, [&] { return outcome->done; });
  return std::move(outcome->result);
}

namespace {

// The theme the SDK starts in (--dark).
bool& darkThemeChosen() {
  static bool dark = false;
  return dark;
}

using platform::World;

// The deciphered stream URL of the sample album's first song, and its title.
std::optional<std::string> firstSongUrl(World& world, const std::string& apiHost, std::string* title) {
  auto reply = fetchJson(world, apiHost + "/api.php?__call=content.getAlbumDetails&albumid=2260001&_format=json");
  const Value* songs = reply ? Util::get(*reply, "list") : nullptr;
  const Value* first = Util::isNonEmptyArray(songs) ? &(*songs)[0] : nullptr;
  const Value* info = first ? Util::get(*first, "more_info") : nullptr;
  const Value* enc = info ? Util::get(*info, "encrypted_media_url") : nullptr;
  if (!Util::isNonEmptyString(enc)) return std::nullopt;
  if (title) *title = Util::get(*first, "title") ? Util::get(*first, "title")->get<std::string>() : "?";
  return Util::decryptMediaUrl(enc);
}

bool streamUrlStep(World& world, const std::string& apiHost) {
  std::string title;
  auto url = firstSongUrl(world, apiHost, &title);
  std::printf("stream URL: \"%s\" deciphers to %s\n", title.c_str(), url ? url->c_str() : "(nothing)");
  return url.has_value() && Util::isValidMediaUrl(url);
}

// Collects the one reply (or failure) of the search socket.
struct AutocompletePrinter : WebSocketMelvoDelegate {
  std::optional<search_socket::AutocompleteReply> reply;
  bool failed = false;
  bool handleResponse(Value& response) override {
    if (auto read = search_socket::readAutocompleteReply(response)) reply = std::move(read);
    return true;
  }
  void handleFailure(const OptionalError&) override { failed = true; }
};

bool autocompleteStep(World& world, const std::string& socketHost, const std::string& query) {
  ApiHosts::setSocketServerHostName(socketHost);
  auto printer = std::make_shared<AutocompletePrinter>();
  auto& socket = WebSocketMelvo::sharedManager();
  socket.openConnection();
  socket.startRequest(search_socket::autocompleteRequest(query, world.clock().now()).toBytes(), printer);
  waitFor(world, "the search socket's answer", [&] { return printer->reply.has_value() || printer->failed; });
  socket.closeSocket();
  if (!printer->reply) {
    std::printf("autocomplete: no answer for \"%s\" from %s\n", query.c_str(), socketHost.c_str());
    return false;
  }
  const Value& answer = printer->reply->answer;
  std::printf("autocomplete: \"%s\" over %s\n", printer->reply->query.c_str(), socketHost.c_str());
  const Value* modules = Util::get(answer, "modules");
  int groups = 0;
  if (Util::isNonEmptyArray(modules)) {
    for (const Value& module : *modules) {
      const Value* items = Util::get(answer, Util::checkAndReturnString(Util::get(module, "source")));
      if (!Util::isNonEmptyArray(items)) continue;
      ++groups;
      std::printf("  %s:", Util::checkAndReturnString(Util::get(module, "title")).c_str());
      const char* separator = " ";
      for (const Value& item : *items) {
        std::printf("%s%s", separator, Util::checkAndReturnString(Util::get(item, "title")).c_str());
        separator = ", ";
      }
      std::printf("\n");
    }
  }
  if (groups == 0) std::printf("  (nothing matched)\n");
  return groups > 0;
}

// Runs `start`, then waits for the first post with an outcome (a "fetching" post is passed
// over) of any of `names`, watched from before `start` so that a post made within it counts.
// Returns the name and "status" of that post (both empty when none came in time).
std::pair<std::string, std::string> waitForFirstStatus(World& world, const std::vector<const char*>& names,
                                                       const std::function<void()>& start,
                                                       std::chrono::milliseconds limit = kWaitLimit) {
  std::pair<std::string, std::string> outcome;
  bool posted = false;
  std::vector<platform::NotificationCenter::Token> tokens;
  for (const char* name : names) {
    tokens.push_back(world.notifications().addObserver(name, nullptr, [&, name](const platform::Notification& n) {
      std::string s = Util::checkAndReturnString(Util::get(n.userInfo, "status"));
      if (s == "fetching" || posted) return;
      posted = true;
      outcome = {name, std::move(s)};
    }));
  }
  if (start) start();
  std::string what;
  for (const char* name : names) what += (what.empty() ? "a post of " : " or ") + std::string(name);
  waitFor(
      world, what, [&] { return posted; }, limit);
  return outcome;
}

std::string waitForStatus(World& world, const char* name, std::chrono::milliseconds limit = kWaitLimit) {
  return waitForFirstStatus(world, {name}, nullptr, limit).second;
}

std::string joined(const Value& list) {
  std::string out;
  if (!list.is_array()) return out;
  for (const Value& v : list) {
    if (!v.is_string()) continue;
    if (!out.empty()) out += ", ";
    out += v.get<std::string>();
  }
  return out;
}

// Home's sections as the module screen lays them out: one row a section with its code, its
// tracking name, its header and row heights (from the feed geometry) and its first items.
struct HomeSections : platform::TableViewDataSource {
  std::vector<std::pair<std::string, std::string>> rows;
  long numberOfRows(platform::TableView&, long) override { return static_cast<long>(rows.size()); }
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& path) override {
    auto cell = table.dequeueReusableCell("section");
    if (!cell) cell = platform::TableViewCell::create(platform::TableViewCellStyle::Subtitle, "section");
    const auto& [title, detail] = rows[static_cast<size_t>(path.row())];
    cell->textLabel()->setText(title);
    cell->detailTextLabel()->setText(detail);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
  }
};

// What a person would see of the home screen's sections: the table laid out on the device's
// screen, written out as a view tree (visible rows only).
void renderHome(const std::vector<std::pair<std::string, std::string>>& rows) {
  auto source = std::make_shared<HomeSections>();
  source->rows = rows;
  auto table = platform::TableView::create(platform::Screen::main().bounds());
  table->setRowHeight(64);
  table->setDataSource(source);
  table->layoutIfNeeded();
  std::printf("  home screen as rendered:\n");
  printViewTree(table);
}

std::string heightText(double height) {
  if (height == platform::kTableViewAutomaticDimension) return "self-sizing";
  char text[32];
  std::snprintf(text, sizeof text, "%g", height);
  return text;
}

// The home modules turned into sections (show-more rows included) in screen order, with the
// heights the screen reserves for them at the screen's width, rendered.
void printHome(DataManager& data) {
  Value home = data.getHomeData();
  if (!Util::isNonEmptyDictionary(Util::get(home, "modules"))) {
    std::printf("  home: no modules\n");
    return;
  }
  // Items of modules fed by their own source call sit beside the launch data.
  const Value sources = DataManager::getSavedHomeSourceApiData().value_or(Value::object());
  if (sources.is_object()) {
    for (const auto& [key, items] : sources.items()) {
      if (!home.contains(key)) home[key] = items;
    }
  }
  const Value sections = DataUtil::sortModuleDataBasedOnPosition(ModuleAdapter::getModuleData(home));
  auto scroller = std::make_shared<platform::ScrollView>(platform::Screen::main().bounds());
  std::vector<double> headers, heights;
  Layout::cacheHeights(sections, nullptr, scroller.get(), headers, heights);
  std::vector<std::pair<std::string, std::string>> rows;
  for (size_t i = 0; i < sections.size(); ++i) {
    const Value& section = sections[i];
    const SectionType code = Layout::typeFor(section);
    std::string title = Util::checkAndReturnString(Util::get(section, "title"));
    if (title.empty()) title = Util::checkAndReturnString(Util::get(section, "sec_id"));
    std::string items;
    int shown = 0;
    if (const Value* contents = Util::get(section, "contents"); Util::isNonEmptyArray(contents)) {
      for (const Value& item : *contents) {
        if (++shown > 3) break;
        items += (items.empty() ? "" : ", ") + Util::checkAndReturnString(Util::get(item, "title"));
      }
    }
    const std::string name = DataUtil::getSectionTypeStringFromEnum(code);
    std::printf("  section %zu: \"%s\" code %ld (%s), header %s, row %s\n", i, title.c_str(), static_cast<long>(code),
                name.empty() ? "-" : name.c_str(), heightText(headers[i]).c_str(), heightText(heights[i]).c_str());
    rows.emplace_back(title, std::to_string(code) + " " + name + " | header " + heightText(headers[i]) + " | row " +
                                 heightText(heights[i]) + (items.empty() ? "" : " | " + items));
  }
  renderHome(rows);
}

// The screens a host asks the doorway for, as view trees.
void printScreens() {
  MelvoSDKDoorway& doorway = MelvoSDKDoorway::doorway();
  const std::pair<const char*, platform::ViewControllerPtr> screens[] = {
      {"home (getHomeController)", doorway.getHomeController()},
      {"search (getVekMelvoViewController: 1)", doorway.getVekMelvoViewController(1)},
      {"channels (getVekMelvoViewController: 2)", doorway.getVekMelvoViewController(2)},
      {"library (getVekMelvoViewController: 3)", doorway.getVekMelvoViewController(3)},
  };
  for (const auto& [name, screen] : screens) {
    if (!screen) {
      std::printf("  screen %s: none\n", name);
      continue;
    }
    std::printf("  screen %s \"%s\":\n%s", name, screen->title().c_str(), platform::describeTree(*screen->view()).c_str());
    snapshotScreen(std::string(name).substr(0, std::string(name).find(' ')), screen);
  }
}

// The host's start-up: launch data applied in order, home and browse data held, then a carrier
// sign-on with demo credentials and the signed-in user the refreshed launch data shows.
// The service's hosts are the settings main() gave.
// A second run on a sandbox starts with the queue the last run left: it is printed with where
// its now-playing song streams from, and played, as a user pressing play would. A song whose
// address no longer answers (the service on another port, a signed address that expired) is
// asked for again and plays at its new address. The queue stays; the steps replace it as taps do.
bool playRestoredQueue(World& world, const std::string& apiHost) {
  PlayerLogic& queue = PlayerLogic::singleton();
  const Value playing = queue.getNowPlaying();
  if (MediaUtil_n::idFor(playing).empty()) return true;
  const auto source = [&apiHost](const Value& item) {
    const std::string url = Util::decryptMediaUrl(SongUtil::getEncryptedMediaUrlForSong(item)).value_or("");
    const bool here = !apiHost.empty() && url.rfind(apiHost, 0) == 0;
    return std::string(here ? "this service" : url.empty() ? "nowhere (a video or a download)" : "another address");
  };
  std::printf("start-up: the last run's queue is back (%zu), now playing \"%s\", streamed from %s\n",
              queue.originalQueue().size(), MediaUtil_n::titleFor(playing).c_str(), source(playing).c_str());
  queue.togglePlayPause();
  const bool plays = waitFor(world, "the last run's queue playing", [&] { return queue.isPlaying(); });
  std::printf("start-up: play %s \"%s\" from %s; the queue keeps %zu\n", plays ? "plays" : "does not play",
              MediaUtil_n::titleFor(queue.getNowPlaying()).c_str(), source(queue.getNowPlaying()).c_str(),
              queue.originalQueue().size());
  queue.pause();
  drivenLoop(world).runUntilIdle();
  return plays;
}

bool startUpStep(World& world, const std::string& apiHost) {
  MelvoSDKDoorway::doorway().initializeSDKWithTheme(darkThemeChosen());
  const std::string home = waitForStatus(world, "fetchHomePageStatus");
  std::printf("start-up: home page %s\n", home.empty() ? "did not arrive" : home.c_str());
  if (home != "success") return false;
  drivenLoop(world).runUntilIdle();

  AppData& app = AppData::getSingleton();
  DataManager& data = DataManager::sharedManager();
  std::printf("  flags: attribution %s, engagement %s, carrier tunes %s\n", app.isAppsflyerEnable() ? "on" : "off",
              app.isCleverTapEnabled() ? "on" : "off", app.isVekTuneEnabled() ? "on" : "off");
  std::printf("  languages: %s; radio: %s\n", joined(data.getSupportedLanguages()).c_str(),
              joined(data.getSupportedRadioLanguages()).c_str());
  // Modules whose items come from a source of their own are fetched, once each.
  const Value homeData = data.getHomeData();
  std::vector<std::string> ownSources;
  if (const Value* modules = Util::get(homeData, "modules"); Util::isNonEmptyDictionary(modules)) {
    for (const auto& [key, module] : modules->items()) {
      const std::string source = Util::checkAndReturnString(Util::get(module, "source"));
      if (!Util::isNonEmptyArray(Util::get(homeData, source))) {
        ownSources.push_back(source);
        data.fetchDataForSource(source);
      }
    }
  }
  waitFor(world, "the items of home's modules with a source of their own", [&] {
    const Value saved = DataManager::getSavedHomeSourceApiData().value_or(Value::object());
    return std::all_of(ownSources.begin(), ownSources.end(),
                       [&](const std::string& source) { return Util::get(saved, source) != nullptr; });
  });
  printHome(data);
  std::printf("  browse channels: %zu row(s), two to a row\n", data.getChannelData().size());
  printScreens();

  // A first sign-on ends with the user notification; on a sandbox where this user is already
  // signed in (a second run), the SDK's login status says so at once, and it reports failures.
  const auto [name, login] = waitForFirstStatus(
      world, {UserData::kUserNotification, kSDKUserLoginNotification}, [] {
        VekUserManager::sharedManager().requestVekLogin(
            Value{{"ssoToken", "demo-sso"}, {"lbCookie", "demo-lb"}, {"vToken", "demo-vtoken"},
                  {"subscriberId", "demo-subscriber"}, {"deviceInfo", {{"model", "demo"}}}},
            VekUserManager::kCarrierLogin);
      });
  if (login != "success") {
    std::printf("carrier sign-on: %s\n", login.empty() ? "no answer" : login.c_str());
    return false;
  }
  const bool firstSignOn = name == UserData::kUserNotification;
  if (firstSignOn) waitForStatus(world, "fetchHomePageStatus");
  drivenLoop(world).runUntilIdle();
  const bool carrierUser = VekUserManager::sharedManager().isVekLoggedIn();
  if (!playRestoredQueue(world, apiHost)) return false;
  if (!firstSignOn) {
    // The carrier session of an earlier run on this sandbox is kept; the content service's
    // user comes back with the launch data only while its login cookie lives.
    std::printf("carrier sign-on: already signed in on this sandbox, carrier user %s\n", carrierUser ? "yes" : "no");
    return carrierUser;
  }
  UserData& user = UserData::singleton();
  std::printf("carrier sign-on: signed in as \"%s\" (%s login), carrier user %s\n", user.displayName().c_str(),
              UserData::loginTypeText(user.loginType()).c_str(), carrierUser ? "yes" : "no");
  snapshotScreen("signed-in home", MelvoSDKDoorway::doorway().getHomeController());
  return user.loggedIn();
}

}  // namespace

void printViewTree(const platform::ViewPtr& view) {
  const std::string tree = platform::describeTree(view);
  size_t start = 0;
  while (start < tree.size()) {
    size_t end = tree.find('\n', start);
    if (end == std::string::npos) end = tree.size();
    std::printf("    %s\n", tree.substr(start, end - start).c_str());
    start = end + 1;
  }
}

namespace {
std::string& lastStep() {
  static std::string name;
  return name;
}

// A step that fails says so by name, so "demo failed" at the end points somewhere.
bool reported(const char* step, bool passed) {
  if (!passed) std::printf("demo: %s failed\n", step);
  return passed;
}
}  // namespace

void setDarkTheme(bool dark) { darkThemeChosen() = dark; }

namespace {
localservice::LocalService*& inProcessService() {
  static localservice::LocalService* service = nullptr;
  return service;
}
}  // namespace

void setLocalService(localservice::LocalService* service) { inProcessService() = service; }

localservice::LocalService* localService() { return inProcessService(); }

bool setLastStep(const std::string& name) {
  if (name != "now-playing") return false;
  lastStep() = name;
  return true;
}

bool runAll(World& world, const std::string& apiHost, const std::string& socketHost) {
  std::printf("world: real mode, sandbox %s\n", world.options().sandboxRoot.c_str());
  const std::pair<const char*, std::function<bool()>> steps[] = {
      {"diskCacheStep", [&] { return diskCacheStep(world); }},
      {"streamUrlStep", [&] { return streamUrlStep(world, apiHost); }},
      {"startUpStep", [&] { return startUpStep(world, apiHost); }},
      {"homeStep", [&] { return homeStep(world); }},
      {"scrollersStep", [&] { return scrollersStep(world); }},
      {"optionsSheetStep", [&] { return optionsSheetStep(world); }},
      {"nowPlayingStep", [&] { return nowPlayingStep(world); }},
      {"playerStep", [&] { return playerStep(world); }},
      {"queueStep", [&] { return queueStep(world); }},
      {"videoStep", [&] { return videoStep(world); }},
      {"dialogsStep", [&] { return dialogsStep(world); }},
      {"exploreStep", [&] { return exploreStep(world); }},
      {"detailStep", [&] { return detailStep(world); }},
      {"playlistStep", [&] { return playlistStep(world); }},
      {"songAndShowStep", [&] { return songAndShowStep(world); }},
      {"artistStep", [&] { return artistStep(world); }},
      {"browseStep", [&] { return browseStep(world); }},
      {"generalGridStep", [&] { return generalGridStep(world); }},
      {"callerTunesStep", [&] { return callerTunesStep(world); }},
      {"callerTunePreviewStep", [&] { return callerTunePreviewStep(world, apiHost); }},
      {"autocompleteStep", [&] { return socketHost.empty() || autocompleteStep(world, socketHost, "harbour"); }},
      {"searchStep", [&] { return searchStep(world, socketHost); }},
      {"lyricsStep", [&] { return lyricsStep(world); }},
      {"libraryStep", [&] { return libraryStep(world); }},
      {"libraryListStep", [&] { return libraryListStep(world); }},
      {"callerTuneFeedsStep", [&] { return callerTuneFeedsStep(world, socketHost); }},
      {"callerTuneRowsStep", [&] { return callerTuneRowsStep(world); }},
      {"vekTunesTabStep", [&] { return vekTunesTabStep(world, socketHost); }},
      {"vekTuneMenusStep", [&] { return vekTuneMenusStep(world, socketHost); }},
      // Last: it signs the user out.
      {"settingsStep", [&] { return settingsStep(world); }},
  };
  bool ok = true;
  for (const auto& [name, step] : steps) {
    const bool ran = !stopRequested();
    const bool passed = ran && step();
    if (stopRequested()) {
      // Its waits ended at the signal: what it did not finish is no failure.
      std::printf("demo: stopped by %s %s %s; the steps after it do not run\n",
                  stopSignal() == SIGINT ? "SIGINT" : "SIGTERM", ran ? "during" : "before", name);
      return ok;
    }
    ok = reported(name, passed) && ok;
    if (lastStep() == "now-playing" && std::string_view(name) == "nowPlayingStep") break;
  }
  return ok;
}

// Receives the player's reports for playToWav.
struct WavPlayback : MelvoPlayerDelegate {
  bool ended = false;
  std::optional<platform::MediaError> error;
  void playerItemDidReachEnd(const platform::Notification&, MelvoPlayer&) override { ended = true; }
  void playerDidErrorOccured(const platform::MediaError& e, MelvoPlayer&) override { error = e; }
};

bool playToWav(World& world, const std::string& apiHost, const std::filesystem::path& file) {
  std::string title;
  auto url = firstSongUrl(world, apiHost, &title);
  if (!url) {
    std::printf("audio: no stream URL to play\n");
    return false;
  }
  // A file an earlier run left there is not this run's sound: it is written afresh or not at all.
  std::error_code gone;
  std::filesystem::remove(file, gone);
  platform::DecodingBackendOptions options;
  options.output = platform::AudioOutput::WavFile;
  options.wavPath = file;
  platform::setService<platform::MediaBackend>(world,
                                                   std::make_shared<platform::DecodingMediaBackend>(world, options));
  auto delegate = std::make_shared<WavPlayback>();
  auto player = MelvoPlayer::create();
  player->delegate = delegate;
  player->needEqualiserSupport = true;
  player->adsPlaying = true;  // no alert: report failures straight back
  player->fetchAssetsWithUrl(*url, PlayerMediaTypeAudio);
  player->play();
  waitFor(world, "the song's end in the WAV file", [&] { return delegate->ended || delegate->error.has_value(); });
  double seconds = player->playerItemCurrentTime().seconds;
  player->replaceCurrentItem(nullptr);  // closes the file
  if (!delegate->ended && stopRequested()) {
    std::printf("%s\n", stoppedWavReport(title, seconds, file).c_str());
    return false;
  }
  if (!delegate->ended) {
    std::printf("audio: \"%s\" did not play: %s\n", title.c_str(),
                delegate->error ? delegate->error->fullDescription().c_str() : "no end");
    return false;
  }
  std::printf("audio: \"%s\" played to its end (%.2f s) into %s\n", title.c_str(), seconds, file.c_str());
  return true;
}

}  // namespace melvo::demo
