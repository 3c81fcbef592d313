#pragma once
// Library play (player mode 1): the user's library as an endless rolling queue. It starts at a
// chosen song (or a random one), keeps about 50 songs queued, and draws more as songs are used
// up: in library order (wrapping round to the start, never past the playing song) or, with
// shuffle, at random without repeats from a pool of the ids not yet drawn. Limited to the
// downloaded songs it may also follow a sort status (0 by title, digits first, case and accents
// ignored; otherwise newest added first).
//
// The stores answer on their own queues; the ids are handed to the main thread before the pool
// or the play queue is touched, so everything here runs on the main thread.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo::platform {
class World;
}  // namespace melvo::platform

namespace melvo {

class LibraryPlay {
 public:
  static constexpr const char* kEmptyLibraryTitle = "Start Your Library";
  static constexpr const char* kEmptyLibrarySubtitle = "You haven't liked any songs yet. Tap the ❤️ to save music.";
  static constexpr int kLibraryPlayerMode = 1;
  // Songs drawn behind the playing song at a start or a restart.
  static constexpr std::size_t kStartBatch = 49;

  using IdsHandler = std::function<void(const std::vector<std::string>& ids, int mediaType)>;

  explicit LibraryPlay(platform::World& world);
  static LibraryPlay& shared();

  // Starts library play at `song` (a non-empty record), or at a random song of the library (or
  // of the downloads) when there is none; an empty library shows the "Start Your Library"
  // alert. With a sort status the downloaded songs are drawn in that order.
  void playFromLibrary(const Value* song, bool shuffle, bool onlyDownloads, const Value* tracking,
                       std::optional<int> sortStatus = std::nullopt);
  // Draws `count` songs after `source` and adds them to the queue, then runs the completion.
  void addNextLibrarySongs(std::size_t count, const Value& source, bool resetUnplayed,
                           std::function<void()> completion, std::optional<int> sortStatus = std::nullopt);
  // The library's ids (downloads only: the completed downloads, as songs); the handler runs on
  // the main thread.
  void fetchLibrarySongs(bool downloadsOnly, const Value* source, IdsHandler handler);
  // Mode 1's refill: as many songs as were used.
  void extendRollingQueue(std::size_t count);
  // After a shuffle switch or an offline/online change: 49 songs drawn again from the playing one.
  void restartFromNowPlaying(std::function<void()> completion = {});

  bool isFirst() const { return isFirst_; }
  int currentSort() const { return currentSort_; }
  const std::vector<std::string>& unplayedLibraryTracks() const { return unplayedLibraryTracks_; }

 private:
  void drawSongs(const std::vector<std::string>& ids, int mediaType, std::size_t count, const Value& source,
                 bool resetUnplayed, std::optional<int> sortStatus, const std::function<void()>& completion);
  std::vector<std::string> pickShuffled(const std::vector<std::string>& ids, std::size_t count);
  std::vector<std::string> pickInOrder(const std::vector<std::string>& order, std::size_t position,
                                       std::size_t count) const;
  std::vector<std::string> sortedIds(const std::vector<std::string>& ids, int mediaType, int sortStatus) const;

  platform::World& world_;
  std::vector<std::string> unplayedLibraryTracks_;
  int currentSort_ = 0;
  bool isFirst_ = false;
};

}  // namespace melvo
