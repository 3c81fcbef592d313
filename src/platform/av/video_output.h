#pragma once
// Where a player's pictures go: the frame on show, shared between the player's layers (main
// thread) and the decoding thread of its item. A layer that is in a layer tree registers as
// showing the player and tells the size it draws at; while no layer shows the player, its
// pictures are neither decoded nor converted. Thread-safe.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

namespace melvo::platform {

enum class VideoGravity { ResizeAspect, ResizeAspectFill, Resize };

// The rectangle a picture of `aspect` (width / height) takes in `box` under the gravity:
// fitted whole and centred, filling the box and centred (reaching past it), or the box itself.
Rect videoRectIn(const Rect& box, double aspect, VideoGravity gravity);

// The whole of a video, as the part of it a picture holds (fractions of its width and height).
inline constexpr Rect kWholeVideo{0, 0, 1, 1};

struct VideoFrame {
  ImagePtr image;          // RGBA, already at the size it is drawn at
  double time = 0;         // media time of the frame, seconds
  double aspect = 1;       // display width / height of the video
  std::uint64_t serial = 0;  // counts the frames shown by this output
  // The part of the video the picture holds: only what the layer shows of it is converted
  // (the middle of a video filling a narrower layer).
  Rect shows = kWholeVideo;
  std::uint64_t boxSerial = 0;  // the box it was made for (`Box::serial`)
};

class VideoOutput {
 public:
  // --- the layers (main thread) ---
  void setShown(const void* layer, bool shown);
  // Called (on the thread that presents) after each new picture, while the layer shows the
  // output: the layer's window needs a frame. Forgotten when the layer stops showing it.
  void setPictureListener(const void* layer, std::function<void()> listener);
  // The box a layer draws the pictures in, in pixels, and its gravity; no picture is made
  // larger than the screen's pixels (`mostWidth` x `mostHeight` either way up, 0: no limit).
  void setBox(int pixelWidth, int pixelHeight, VideoGravity gravity, int mostWidth = 0, int mostHeight = 0);
  // Told (on the layer's thread, outside the output's locks) when the box changes or a layer
  // starts showing the output: a picture thread holding a picture for paused sound sleeps until
  // then instead of looking at the box now and then. One listener, named by its owner; an empty
  // function removes that owner's (once a call in progress has returned).
  void setBoxListener(const void* owner, std::function<void()> listener);

  // --- any thread ---
  bool isShown() const;
  struct Box {
    int width = 0;
    int height = 0;
    VideoGravity gravity = VideoGravity::ResizeAspect;
    int mostWidth = 0;
    int mostHeight = 0;
    std::uint64_t serial = 0;  // counts the changes of the box
  };
  Box box() const;
  // The frame on show (nothing before the first one, after clear or a failure).
  std::optional<VideoFrame> current() const;
  // `boxSerial`: the serial of the box the picture was made for.
  void present(ImagePtr image, double time, double aspect, const Rect& shows = kWholeVideo,
               std::uint64_t boxSerial = 0);

  // The next picture made in the pixels of the one on show, so that playing holds one
  // screen-sized picture, not two. The picture on show is handed back (its image let go, so its
  // maker may write its pixels again) only while nothing but the output holds it: a drawer
  // holding it keeps it, and the next picture gets pixels of its own. Until the rewrite
  // presents or ends, current() waits (one conversion's time) rather than see the pixels
  // half made; a rewrite that ends without presenting leaves no picture on show.
  class Rewrite {
   public:
    Rewrite(Rewrite&&) = default;
    void present(ImagePtr image, double time, double aspect, const Rect& shows, std::uint64_t boxSerial);
    // Ends the wait of current() (the same happens when the rewrite goes).
    void end();

   private:
    friend class VideoOutput;
    Rewrite(VideoOutput& output, std::unique_lock<std::mutex> lock) : output_(&output), lock_(std::move(lock)) {}
    VideoOutput* output_;
    std::unique_lock<std::mutex> lock_;
  };
  Rewrite beginRewrite();
  // A new item: its pictures start afresh.
  void clear();
  // The pictures of the item cannot be shown (the sound plays on): no frame stays on show.
  void fail();
  bool failed() const;

  // The picture thread waits with its next picture for paused sound: what shows stays.
  void setHeld(bool held);
  bool held() const;

  // Counts for tests and measurements: frames decoded, dropped as late, and converted.
  struct Counts {
    std::uint64_t decoded = 0;
    std::uint64_t late = 0;
    std::uint64_t converted = 0;
  };
  Counts counts() const;
  void countDecoded();
  void countLate();

  // Each picture's way through the picture thread, kept only while asked (measurements): which
  // one it was, when it was due and where the sound's clock stood when the decoder gave it and
  // when it was shown or dropped as late (with the steady clock's seconds at both), and the
  // longest the picture thread, waiting for the clock, woke after the time it asked for (a
  // thread the machine did not run).
  struct PictureRecord {
    std::uint64_t index = 0;  // pictures decoded for the item before it
    double due = 0;           // its media time
    double clockAtReady = 0;
    double clockAtDone = 0;
    double readySeconds = 0;
    double doneSeconds = 0;
    double oversleep = 0;
    bool late = false;
  };
  void recordPictures(bool on);
  bool recordingPictures() const;
  void addPictureRecord(const PictureRecord& record);
  std::vector<PictureRecord> pictureRecords() const;

 private:
  // Called with mutex_ held: the picture on show changed.
  void tellPictureListeners();
  // Called with pictureMutex_ held.
  void presentLocked(ImagePtr image, double time, double aspect, const Rect& shows, std::uint64_t boxSerial);

  // The picture on show has a lock of its own, taken before mutex_ when both are: a rewrite
  // holds it while the picture is made, and the layers' state stays free meanwhile.
  mutable std::mutex pictureMutex_;
  std::optional<VideoFrame> frame_;
  std::uint64_t serial_ = 0;
  mutable std::mutex mutex_;
  // Taken before a listener is called and while it is replaced, never under mutex_.
  std::mutex boxListenerMutex_;
  const void* boxListenerOwner_ = nullptr;
  std::function<void()> boxListener_;
  void tellBoxListener();
  std::set<const void*> shownBy_;
  std::map<const void*, std::function<void()>> pictureListeners_;
  Box box_;
  bool failed_ = false;
  bool held_ = false;
  Counts counts_;
  bool recording_ = false;
  std::vector<PictureRecord> records_;
};

}  // namespace melvo::platform
