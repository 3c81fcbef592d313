/*
 * Resolves image names under one mutex, trying stored images first, then files in the added
 * folders, then a maker. Whatever is found is stored under its name, so later lookups stop at the
 * first step. Names that resolve to nothing are not remembered, and the folders are searched again
 * next time.
 */
#include "platform/graphics/image_registry.h"

#include <system_error>

#include "platform/graphics/image_codec.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

namespace {
// A registry name is looked up as a file only when it is one plain path component.
bool plainComponent(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    // The cast matters where char is signed: bytes of 0x80 and above would be negative and be
    // refused as control characters.
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}
}  // namespace

ImageRegistry::ImageRegistry(World& world) {
  const auto& dir = world.options().resourcesDir;
  if (!dir.empty()) addDirectory(dir / "images");
}

ImageRegistry& ImageRegistry::shared() { return World::current().service<ImageRegistry>(); }

void ImageRegistry::registerImage(const std::string& name, ImagePtr image) {
  if (name.empty() || !image) return;
  std::lock_guard<std::mutex> lock(mutex_);
  images_[name] = image->withName(name);
}

void ImageRegistry::registerMaker(const std::string& name, Maker maker) {
  if (name.empty() || !maker) return;
  std::lock_guard<std::mutex> lock(mutex_);
  makers_[name] = std::move(maker);
}

void ImageRegistry::addDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  // The error_code overload makes a missing or unreadable folder a quiet no-op instead of an
  // exception.
  if (!std::filesystem::is_directory(dir, ec)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  directories_.push_back(dir);
}

// Must be called with mutex_ held, since it reads directories_ without locking. Folder order comes
// before scale: an earlier folder's ".png" beats a later one's "@3x.png". A file that fails to
// decode is passed over for the next candidate.
ImagePtr ImageRegistry::loadFromDirectories(const std::string& name) {
  if (!plainComponent(name)) return nullptr;
  struct Candidate {
    const char* suffix;
    float scale;
  };
  static constexpr Candidate kCandidates[] = {
      {"@3x.png", 3}, {"@2x.png", 2}, {".png", 1}, {"@3x.jpg", 3}, {"@2x.jpg", 2}, {".jpg", 1}, {".jpeg", 1}};
  for (const auto& dir : directories_) {
    for (const auto& c : kCandidates) {
      auto path = dir / (name + c.suffix);
      std::error_code ec;
      if (!std::filesystem::is_regular_file(path, ec)) continue;
      auto decoded = ImageCodec::decodeFile(path.string(), c.scale);
      if (decoded) return decoded.image->withName(name);
    }
  }
  return nullptr;
}

ImagePtr ImageRegistry::find(std::string_view name) {
  if (name.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = images_.find(name);
  if (it != images_.end()) return it->second;
  const std::string named(name);
  ImagePtr loaded = loadFromDirectories(named);
  auto maker = makers_.find(name);
  if (!loaded) {
    if (maker == makers_.end()) return nullptr;
    if (ImagePtr made = maker->second()) loaded = made->withName(named);
  }
  // The maker is dropped once a file has won or it has run, even if it answered nullptr, so it is
  // not tried twice.
  if (maker != makers_.end()) makers_.erase(maker);
  if (loaded) images_[named] = loaded;
  return loaded;
}

ImagePtr ImageRegistry::image(std::string_view name) {
  if (ImagePtr found = find(name)) return found;
  // The placeholder is not stored, so an image registered later under this name is still found.
  return Image::blank(kPlaceholderSide, kPlaceholderSide, 1.0f)->withName(std::string(name), /*placeholder=*/true);
}

// Not a cheap test: it may decode a file or run the maker, and keeps the result.
bool ImageRegistry::contains(std::string_view name) { return find(name) != nullptr; }

}  // namespace melvo::platform
