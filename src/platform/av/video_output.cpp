/*
 * Keeps the latest picture and the layers' wishes about it, and passes word between the two sides.
 * Layers set the box and whether they show the output, which wakes the box listener; the picture
 * side presents a frame, which calls the picture listeners. The frame is written under
 * pictureMutex_ and then mutex_, in that order, while current() needs only the first. A rewrite
 * keeps pictureMutex_ for its whole life unless ended sooner, so readers of the frame wait but box
 * and shown state stay reachable.
 */
#include "platform/av/video_output.h"

#include <algorithm>
#include <cmath>

namespace melvo::platform {

Rect videoRectIn(const Rect& box, double aspect, VideoGravity gravity) {
  // Written as a negated comparison so that a NaN aspect also lands here and gives the box itself.
  if (gravity == VideoGravity::Resize || !(aspect > 0) || !std::isfinite(aspect) || box.width() <= 0 ||
      box.height() <= 0) {
    return box;
  }
  const double boxAspect = double(box.width()) / double(box.height());
  // Decides which side of the box the picture matches; the other follows from the aspect. For
  // aspect 2 in a 100 x 200 box, fitting matches the width and gives 100 x 50 at y 75, while
  // filling matches the height and gives 400 x 200 at x -150.
  const bool widthBound = gravity == VideoGravity::ResizeAspect ? aspect >= boxAspect : aspect < boxAspect;
  const double w = widthBound ? box.width() : box.height() * aspect;
  const double h = widthBound ? box.width() / aspect : box.height();
  return Rect{static_cast<CGFloat>(box.origin.x + (box.width() - w) / 2),
              static_cast<CGFloat>(box.origin.y + (box.height() - h) / 2), static_cast<CGFloat>(w),
              static_cast<CGFloat>(h)};
}

void VideoOutput::setShown(const void* layer, bool shown) {
  {
    std::lock_guard lock(mutex_);
    if (shown) {
      shownBy_.insert(layer);
    } else {
      shownBy_.erase(layer);
      pictureListeners_.erase(layer);
    }
  }
  // Called after mutex_ is released, so the listener can ask for box() or isShown() without
  // blocking on itself.
  if (shown) tellBoxListener();
}

void VideoOutput::setBoxListener(const void* owner, std::function<void()> listener) {
  std::lock_guard lock(boxListenerMutex_);
  if (listener) {
    boxListenerOwner_ = owner;
    boxListener_ = std::move(listener);
  } else if (boxListenerOwner_ == owner) {
    boxListenerOwner_ = nullptr;
    boxListener_ = nullptr;
  }
}

void VideoOutput::tellBoxListener() {
  std::lock_guard lock(boxListenerMutex_);
  // The listener runs with boxListenerMutex_ held, so it must not call setBoxListener, or anything
  // that tells the box listener again: the mutex is not recursive.
  if (boxListener_) boxListener_();
}

void VideoOutput::setPictureListener(const void* layer, std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  if (listener) {
    pictureListeners_[layer] = std::move(listener);
  } else {
    pictureListeners_.erase(layer);
  }
}

void VideoOutput::setBox(int pixelWidth, int pixelHeight, VideoGravity gravity, int mostWidth, int mostHeight) {
  {
    std::lock_guard lock(mutex_);
    // The old serial is carried over and then raised only on a real change, so setting the same
    // box again leaves pictures made for it current.
    const Box next{std::max(0, pixelWidth), std::max(0, pixelHeight), gravity, std::max(0, mostWidth),
                   std::max(0, mostHeight), box_.serial};
    if (next.width == box_.width && next.height == box_.height && next.gravity == box_.gravity &&
        next.mostWidth == box_.mostWidth && next.mostHeight == box_.mostHeight) {
      return;
    }
    box_ = next;
    ++box_.serial;
  }
  tellBoxListener();
}

bool VideoOutput::isShown() const {
  std::lock_guard lock(mutex_);
  return !shownBy_.empty();
}

VideoOutput::Box VideoOutput::box() const {
  std::lock_guard lock(mutex_);
  return box_;
}

std::optional<VideoFrame> VideoOutput::current() const {
  std::lock_guard picture(pictureMutex_);
  return frame_;
}

void VideoOutput::present(ImagePtr image, double time, double aspect, const Rect& shows, std::uint64_t boxSerial) {
  std::lock_guard picture(pictureMutex_);
  presentLocked(std::move(image), time, aspect, shows, boxSerial);
}

void VideoOutput::presentLocked(ImagePtr image, double time, double aspect, const Rect& shows,
                                std::uint64_t boxSerial) {
  std::lock_guard lock(mutex_);
  // After fail(), pictures still arriving are dropped until clear(). A dropped picture raises
  // neither the count nor the serial.
  if (failed_ || !image) return;
  ++counts_.converted;
  frame_ = VideoFrame{std::move(image), time, aspect, ++serial_, shows, boxSerial};
  tellPictureListeners();
}

void VideoOutput::tellPictureListeners() {
  // Listeners run with both pictureMutex_ and mutex_ held. They must not call back into this
  // output, not even current(), or the thread would wait for itself.
  for (auto& [layer, listener] : pictureListeners_) listener();
}

VideoOutput::Rewrite VideoOutput::beginRewrite() {
  std::unique_lock picture(pictureMutex_);
  // No copy can be made while the lock is held, so a count of one stays one.
  if (frame_ && frame_->image && frame_->image.use_count() == 1) frame_->image.reset();
  // The lock moves into the Rewrite. Until it is released, the same thread must present through
  // the Rewrite, since calling present(), clear() or fail() on the output would deadlock.
  return Rewrite(*this, std::move(picture));
}

void VideoOutput::Rewrite::present(ImagePtr image, double time, double aspect, const Rect& shows,
                                   std::uint64_t boxSerial) {
  // Presenting does not release the lock; end() or destruction does. After end() the ordinary path
  // takes the lock afresh.
  if (lock_.owns_lock()) {
    output_->presentLocked(std::move(image), time, aspect, shows, boxSerial);
  } else {
    output_->present(std::move(image), time, aspect, shows, boxSerial);
  }
}

void VideoOutput::Rewrite::end() {
  if (lock_.owns_lock()) lock_.unlock();
}

void VideoOutput::clear() {
  std::lock_guard picture(pictureMutex_);
  std::lock_guard lock(mutex_);
  const bool had = frame_.has_value();
  frame_.reset();
  failed_ = false;
  // Listeners hear of it only if a frame was taken away. The serial and the counts run on across
  // items.
  if (had) tellPictureListeners();
}

void VideoOutput::fail() {
  std::lock_guard picture(pictureMutex_);
  std::lock_guard lock(mutex_);
  const bool had = frame_.has_value();
  frame_.reset();
  failed_ = true;
  if (had) tellPictureListeners();
}

bool VideoOutput::failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

void VideoOutput::setHeld(bool held) {
  std::lock_guard lock(mutex_);
  held_ = held;
}

bool VideoOutput::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

VideoOutput::Counts VideoOutput::counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

void VideoOutput::countDecoded() {
  std::lock_guard lock(mutex_);
  ++counts_.decoded;
}

void VideoOutput::countLate() {
  std::lock_guard lock(mutex_);
  ++counts_.late;
}

void VideoOutput::recordPictures(bool on) {
  std::lock_guard lock(mutex_);
  recording_ = on;
}

bool VideoOutput::recordingPictures() const {
  std::lock_guard lock(mutex_);
  return recording_;
}

void VideoOutput::addPictureRecord(const PictureRecord& record) {
  std::lock_guard lock(mutex_);
  // Checked again under the lock, because recording may have been switched off since the caller
  // asked. Records already made are kept when it is.
  if (recording_) records_.push_back(record);
}

std::vector<VideoOutput::PictureRecord> VideoOutput::pictureRecords() const {
  std::lock_guard lock(mutex_);
  return records_;
}

}  // namespace melvo::platform
