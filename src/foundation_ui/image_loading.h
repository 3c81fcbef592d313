#pragma once
// Loading artwork into image views: the URL is rewritten to the size bucket the view needs
// (sizes in points; the size asked for is in pixels, twice the points on our screens), the
// view's current picture stays as the placeholder, and a newly fetched picture fades in with a
// cross dissolve. A picture from the loader's cache that the view already shows is set again
// without a transition, so reused cells do not flicker.
//
// All loaders do nothing for a URL that is not a non-empty string, except the one with a
// failure block, which calls it at once. Errors reach nobody else: on failure the placeholder
// simply stays.
//
// Threads: the background-hop loaders may be called from any thread: they build the URL on a
// global queue, then ask the image loader on the main loop. The "without threading" loaders ask
// the loader at once and must be called on the main loop. Completions run on the main loop.
// Views are held weakly across the hop: a view gone by then is not loaded.
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/runtime/value.h"
#include "platform/ui/image_view.h"

namespace melvo {

namespace ImageLoading {
// The cross-dissolve of a newly fetched picture.
inline constexpr double kFadeInDuration = 0.26;
}  // namespace ImageLoading

namespace Util_n {
using ImageViewPtr = std::shared_ptr<platform::ImageView>;
using LoadCompletion = std::function<void()>;

// Twice the view's height, artwork rule.
void loadImage(const Value* url, const ImageViewPtr& view);
// The view's height when withResolution is true, twice it when false (loadImage:in:withResolution:;
// named apart so a completion lambda never reads as the flag).
void loadImageWithResolution(const Value* url, const ImageViewPtr& view, bool withResolution);
// Twice the view's height, with a completion.
void loadImage(const Value* url, const ImageViewPtr& view, LoadCompletion completion);
// The given size in pixels (0: the URL as it is); completion may be empty.
void loadImage(const Value* url, const ImageViewPtr& view, double atSize, LoadCompletion completion);
// As above; `failure` runs when the load fails and, at once on the caller's thread, when the URL
// is not a non-empty string.
void loadImage(const Value* url, const ImageViewPtr& view, double atSize, LoadCompletion completion,
               LoadCompletion failure);
// Not video: twice the width, artwork rule. Video: twice the width and height, video rule.
void loadImage(const Value* url, const ImageViewPtr& view, const platform::Size& withSize, bool forVideo,
               LoadCompletion completion);
// Twice the width and height, video rule (loadImage:withSize:in:).
void loadImage(const Value* url, const platform::Size& withSize, const ImageViewPtr& view);
// The given size, video rule (loadImage:in:fromSize:withCompletion:).
void loadImageFromSize(const Value* url, const ImageViewPtr& view, const platform::Size& fromSize,
                       LoadCompletion completion);
// Drops the view's load still under way, an ask not yet handed to the image loader or the
// loader's request: a view given something without artwork (a reused cell) never gets the
// earlier picture. Main loop.
void cancelImageLoad(const ImageViewPtr& view);
// On the caller's thread (the main loop): twice the view's width, artwork rule.
void loadImageWithoutThreading(const Value* url, const ImageViewPtr& view, LoadCompletion completion);
// On the caller's thread: the given size, artwork rule.
void loadImageWithoutThreading(const Value* url, const ImageViewPtr& view, double atSize,
                               LoadCompletion completion);

// Text forms of the same (for URLs already read out of a record).
inline void loadImage(const std::string& url, const ImageViewPtr& view) {
  const Value v(url);
  loadImage(&v, view);
}
inline void loadImage(const std::string& url, const ImageViewPtr& view, LoadCompletion completion) {
  const Value v(url);
  loadImage(&v, view, std::move(completion));
}
inline void loadImage(const std::string& url, const ImageViewPtr& view, double atSize, LoadCompletion completion) {
  const Value v(url);
  loadImage(&v, view, atSize, std::move(completion));
}
}  // namespace Util_n

namespace Util {
// Launch images by the main screen's height in points (nullptr when the resource is absent).
inline constexpr const char* kLaunchImage2436h = "LaunchImage-1100-Portrait-2436h@3x.png";
inline constexpr const char* kLaunchImage736h = "LaunchImage-800-Portrait-736h@3x";
inline constexpr const char* kLaunchImage667h = "LaunchImage-800-667h@2x.png";
inline constexpr const char* kLaunchImage568h = "LaunchImage-700-568h@2x.png";
inline constexpr const char* kLaunchImageDefault = "LaunchImage-700@2x.png";

// The launch image's name for a screen height in points.
const char* launchImageNameForHeight(double height);
// defaultImageForOrientation with the status bar's orientation (portrait: the only one here).
platform::ImagePtr defaultImage();
// The orientation is not read on phones (and there is no tablet layout).
platform::ImagePtr defaultImageForOrientation(int orientation);
// True on the phone idiom when the main screen is exactly 667, 736, 812 or 896 points high.
bool needsHiRes();
}  // namespace Util

}  // namespace melvo
