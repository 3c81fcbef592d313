#pragma once
// The named-image registry (the asset catalogue of the app and of the SDK's own bundle).
// Images are registered by name in code or found as files in the registered folders
// ("<name>.png", "<name>@2x.png", "<name>@3x.png", "<name>.jpg"). Looking up a name that is
// nowhere to be found answers a placeholder image that carries the name, so screens never
// crash on a missing asset and tests can still tell which picture was asked for.
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/image.h"

namespace melvo::platform {

class World;

class ImageRegistry {
 public:
  ImageRegistry() = default;
  explicit ImageRegistry(World& world);  // adds <resources>/images when it exists

  // The World's registry.
  static ImageRegistry& shared();

  // Replaces any image of that name. An empty name or a null image is ignored.
  void registerImage(const std::string& name, ImagePtr image);
  // A picture made only when the name is first asked for (and kept from then on), so that
  // pictures nobody shows cost neither the time to make them nor their memory. An image
  // registered under the name, or found in a folder, wins; a maker answering nullptr leaves the
  // name unknown. Called with the registry's lock held: it must not use the registry.
  using Maker = std::function<ImagePtr()>;
  void registerMaker(const std::string& name, Maker maker);
  void addDirectory(const std::filesystem::path& dir);

  // The image, or nullptr when unknown (UIImage imageNamed: answering nil). A name is looked up
  // as it is given: a screen asks for its pictures each time it is made, and a kept one costs
  // no copy of its name.
  ImagePtr find(std::string_view name);
  // The image, or a placeholder carrying the name when unknown. Never nullptr.
  ImagePtr image(std::string_view name);
  bool contains(std::string_view name);

  // The placeholder's pixel size (points at scale 1): a transparent square.
  static constexpr int kPlaceholderSide = 1;

 private:
  ImagePtr loadFromDirectories(const std::string& name);

  std::mutex mutex_;
  std::map<std::string, ImagePtr, std::less<>> images_;
  std::map<std::string, Maker, std::less<>> makers_;
  std::vector<std::filesystem::path> directories_;
};

}  // namespace melvo::platform
