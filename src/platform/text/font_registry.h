#pragma once
// The process-wide (World-wide) font registry: the faces the app may use by name. Faces are
// registered from a font file or from font data (the app registers downloaded Lato files at
// start-up). Nothing is registered at first: the Lato faces installed on the machine are
// only findable once someone registers them. The system font is separate: DejaVu Sans, read
// from the system font folder when first needed.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/text/font.h"

namespace melvo::platform {

class World;
struct FontSource;

enum class FontRegisterStatus {
  Registered,         // a new face, findable by name from now on
  AlreadyRegistered,  // a face of that name exists; nothing changed
  Unreadable,         // the file is missing or cannot be read
  NotAFont,           // the data is not a font FreeType can read
};

struct FontRegisterResult {
  FontRegisterStatus status = FontRegisterStatus::NotAFont;
  std::string faceName;  // the face's name when the data was a font
  bool ok() const { return status == FontRegisterStatus::Registered; }
};

class FontRegistry {
 public:
  // Where the system font stand-in and the app fonts live on this machine.
  static constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu";
  static constexpr const char* kAppFontDir = "/usr/share/fonts/truetype/lato";
  static constexpr const char* kSystemRegularFile = "DejaVuSans.ttf";
  static constexpr const char* kSystemBoldFile = "DejaVuSans-Bold.ttf";
  static constexpr const char* kSystemLightFile = "DejaVuSans-ExtraLight.ttf";
  static constexpr const char* kSystemItalicFile = "DejaVuSans-Oblique.ttf";
  static constexpr const char* kSystemBoldItalicFile = "DejaVuSans-BoldOblique.ttf";
  // The system's font folders: files below it are changed only by the system's packages.
  static constexpr const char* kSystemFontRoot = "/usr/share/fonts";
  // Largest font file we read.
  static constexpr size_t kMaxFontBytes = 64u << 20;

  FontRegistry();
  explicit FontRegistry(World& world);
  ~FontRegistry();

  // The World's registry.
  static FontRegistry& shared();

  FontRegisterResult registerFontFile(const std::filesystem::path& path);
  FontRegisterResult registerFontData(std::span<const uint8_t> data);
  // Registers the file's face as registerFontFile() does, but reads and parses it on a thread
  // of its own, so the caller goes on at once. Every use of the registry after this call
  // (lookups, registrations) first waits for it, and registrations take effect in the order
  // they were asked for, so callers see the same faces as if it had been registered at once.
  // A file that cannot be registered is logged at debug level.
  void registerFontFileInBackground(const std::filesystem::path& path);

  // The face of that name, or nullptr when not registered.
  FontFacePtr face(const std::string& faceName) const;
  FontPtr font(const std::string& faceName, float pointSize) const;
  std::vector<std::string> faceNames() const;
  // Changes (to a value no registry in the process had before) whenever a face may have become
  // findable: on each new face and on each registration asked for in the background. Lookups
  // made while it stays the same give the same faces, so what is built from them can be kept
  // until it changes. Any thread; takes no lock and waits for nothing.
  std::uint64_t facesVersion() const noexcept { return facesVersion_.load(std::memory_order_acquire); }

  // The system font stand-in of the weight and slant. Never nullptr as long as DejaVu Sans is
  // installed; if even that is missing, the first registered face, else nullptr.
  FontFacePtr systemFace(FontWeight weight, bool italic) const;
  FontPtr systemFont(float pointSize, FontWeight weight = FontWeight::Regular, bool italic = false) const;

  // True for a file that lies (links followed) inside kSystemFontRoot; its faces map it.
  static bool isSystemFontFile(const std::filesystem::path& path);

  // Loads a face without registering it (used for the system font and by tests).
  static FontFacePtr loadFace(const std::filesystem::path& path);
  static FontFacePtr loadFace(std::span<const uint8_t> data, std::string pathForInfo = {});

 private:
  static FontFacePtr faceOf(std::shared_ptr<FontSource> source, std::string pathForInfo);
  static FontFacePtr readFace(const std::filesystem::path& path, FontRegisterStatus& failure);
  FontRegisterResult add(FontFacePtr face) const;
  // Registers the faces loading in the background, in the order they were asked for.
  void awaitPending() const;

  static std::uint64_t newFacesVersion() noexcept;
  void facesChanged() const noexcept { facesVersion_.store(newFacesVersion(), std::memory_order_release); }

  mutable std::atomic<std::uint64_t> facesVersion_{newFacesVersion()};
  mutable std::mutex mutex_;
  // Also filled by lookups, which register the faces loaded in the background first.
  mutable std::map<std::string, FontFacePtr> faces_;
  mutable std::map<std::string, FontFacePtr> systemFaces_;  // by file name
  // Faces loading in the background, in the order asked; registered by awaitPending(), which
  // holds the lock while it waits. Declared last: the loads finish before anything else goes.
  struct PendingFace {
    std::filesystem::path path;
    std::future<FontFacePtr> face;
    FontRegisterStatus failure = FontRegisterStatus::NotAFont;
  };
  mutable std::mutex pendingMutex_;
  mutable std::vector<std::shared_ptr<PendingFace>> pending_;
};

}  // namespace melvo::platform
