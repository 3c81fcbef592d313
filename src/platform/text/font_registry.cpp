#include "platform/text/font_registry.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/text/font_face.h"

namespace melvo::platform {

namespace {

constexpr std::string_view kFontRegistryLogDomain = "text.font_registry";

// One FreeType library for the process; creating and destroying faces goes through its lock.
struct FreeTypeLibrary {
  FT_Library lib = nullptr;
  std::mutex mutex;
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  }
  ~FreeTypeLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};

FreeTypeLibrary& freeType() {
  // Never destroyed: faces held by static caches may outlive any other static.
  static auto* ft = new FreeTypeLibrary();
  return *ft;
}

FontWeight weightFromClass(int w) {
  if (w <= 350) return FontWeight::Light;
  if (w <= 550) return FontWeight::Regular;
  if (w <= 650) return FontWeight::Semibold;
  if (w <= 750) return FontWeight::Bold;
  return FontWeight::Heavy;
}

std::shared_ptr<const std::vector<uint8_t>> readFile(const std::filesystem::path& path, bool& tooLarge) {
  tooLarge = false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return nullptr;
  if (size > FontRegistry::kMaxFontBytes) {
    tooLarge = true;
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size))) return nullptr;
  return bytes;
}

// The system faces are the same files for every World: loaded once per process.
std::mutex& systemCacheMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, FontFacePtr>& systemCache() {
  static auto* cache = new std::map<std::string, FontFacePtr>();
  return *cache;
}

const char* systemFileFor(FontWeight weight, bool italic) {
  switch (weight) {
    case FontWeight::Light: return italic ? FontRegistry::kSystemItalicFile : FontRegistry::kSystemLightFile;
    case FontWeight::Regular: return italic ? FontRegistry::kSystemItalicFile : FontRegistry::kSystemRegularFile;
    case FontWeight::Semibold:
    case FontWeight::Bold:
    case FontWeight::Heavy: return italic ? FontRegistry::kSystemBoldItalicFile : FontRegistry::kSystemBoldFile;
  }
  return FontRegistry::kSystemRegularFile;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// FontFace

FontFace::~FontFace() {
  if (hbFont_) hb_font_destroy(hbFont_);
  if (ftFace_) {
    auto& ft = freeType();
    std::lock_guard<std::mutex> lock(ft.mutex);
    FT_Done_Face(ftFace_);
  }
}

bool FontFace::hasGlyph(char32_t cp) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ftFace_ && FT_Get_Char_Index(ftFace_, cp) != 0;
}

FontFacePtr FontRegistry::loadFace(const std::filesystem::path& path) {
  bool tooLarge = false;
  auto bytes = readFile(path, tooLarge);
  if (!bytes) return nullptr;
  return faceOf(std::move(bytes), path.string());
}

FontFacePtr FontRegistry::loadFace(std::span<const uint8_t> data, std::string pathForInfo) {
  if (data.empty() || data.size() > kMaxFontBytes) return nullptr;
  return faceOf(std::make_shared<const std::vector<uint8_t>>(data.begin(), data.end()), std::move(pathForInfo));
}

// The face over bytes it keeps (a file's bytes are read once and never copied).
FontFacePtr FontRegistry::faceOf(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string pathForInfo) {
  if (!bytes || bytes->empty() || bytes->size() > kMaxFontBytes) return nullptr;
  auto face = std::shared_ptr<FontFace>(new FontFace());
  face->bytes_ = bytes;
  {
    auto& ft = freeType();
    std::lock_guard<std::mutex> lock(ft.mutex);
    if (!ft.lib) return nullptr;
    FT_Face f = nullptr;
    if (FT_New_Memory_Face(ft.lib, bytes->data(), static_cast<FT_Long>(bytes->size()), 0, &f) != 0 || !f)
      return nullptr;
    face->ftFace_ = f;
  }
  FT_Face f = face->ftFace_;
  if (!FT_IS_SCALABLE(f) || f->units_per_EM == 0) return nullptr;
  FontFaceInfo& info = face->info_;
  const char* ps = FT_Get_Postscript_Name(f);
  info.familyName = f->family_name ? f->family_name : "";
  info.styleName = f->style_name ? f->style_name : "";
  if (ps && *ps) {
    info.faceName = ps;
  } else if (!info.familyName.empty()) {
    info.faceName = info.familyName + (info.styleName.empty() ? "" : "-" + info.styleName);
  } else {
    return nullptr;
  }
  info.path = std::move(pathForInfo);
  info.unitsPerEm = f->units_per_EM;
  info.ascender = f->ascender;
  info.descender = f->descender;
  info.lineGap = std::max(0, static_cast<int>(f->height) - (f->ascender - f->descender));
  info.italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  info.weight = (f->style_flags & FT_STYLE_FLAG_BOLD) ? FontWeight::Bold : FontWeight::Regular;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
    info.weight = weightFromClass(os2->usWeightClass);
    if (os2->version >= 2) {
      info.capHeight = os2->sCapHeight;
      info.xHeight = os2->sxHeight;
    }
  }
  if (info.capHeight == 0) {
    // Old tables: measure the capital H.
    FT_UInt g = FT_Get_Char_Index(f, 'H');
    if (g && FT_Load_Glyph(f, g, FT_LOAD_NO_SCALE) == 0) info.capHeight = static_cast<int>(f->glyph->metrics.height);
  }
  if (info.xHeight == 0) {
    FT_UInt g = FT_Get_Char_Index(f, 'x');
    if (g && FT_Load_Glyph(f, g, FT_LOAD_NO_SCALE) == 0) info.xHeight = static_cast<int>(f->glyph->metrics.height);
  }
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes->data()), static_cast<unsigned>(bytes->size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* hbFace = hb_face_create(blob, 0);
  face->hbFont_ = hb_font_create(hbFace);
  hb_ot_font_set_funcs(face->hbFont_);
  hb_font_set_scale(face->hbFont_, info.unitsPerEm, info.unitsPerEm);
  hb_font_make_immutable(face->hbFont_);
  hb_face_destroy(hbFace);
  hb_blob_destroy(blob);
  return face;
}

// ---------------------------------------------------------------------------------------------
// FontRegistry

FontRegistry::FontRegistry() = default;
FontRegistry::FontRegistry(World&) {}
FontRegistry::~FontRegistry() { awaitPending(); }

FontRegistry& FontRegistry::shared() { return World::current().service<FontRegistry>(); }

FontFacePtr FontRegistry::readFace(const std::filesystem::path& path, FontRegisterStatus& failure) {
  bool tooLarge = false;
  auto bytes = readFile(path, tooLarge);
  if (!bytes) {
    failure = tooLarge ? FontRegisterStatus::NotAFont : FontRegisterStatus::Unreadable;
    return nullptr;
  }
  failure = FontRegisterStatus::NotAFont;
  return faceOf(std::move(bytes), path.string());
}

FontRegisterResult FontRegistry::add(FontFacePtr face) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string& name = face->info().faceName;
  if (faces_.count(name)) return {FontRegisterStatus::AlreadyRegistered, name};
  faces_[name] = face;
  return {FontRegisterStatus::Registered, name};
}

FontRegisterResult FontRegistry::registerFontFile(const std::filesystem::path& path) {
  awaitPending();
  FontRegisterStatus failure = FontRegisterStatus::NotAFont;
  auto face = readFace(path, failure);
  if (!face) return {failure, ""};
  return add(std::move(face));
}

void FontRegistry::registerFontFileInBackground(const std::filesystem::path& path) {
  auto pending = std::make_shared<PendingFace>();
  pending->path = path;
  pending->face = std::async(std::launch::async, [pending = pending.get(), path] { return readFace(path, pending->failure); });
  std::lock_guard<std::mutex> lock(pendingMutex_);
  pending_.push_back(std::move(pending));
}

void FontRegistry::awaitPending() const {
  std::lock_guard<std::mutex> lock(pendingMutex_);
  for (const auto& pending : pending_) {
    FontFacePtr face = pending->face.get();
    const FontRegisterResult result =
        face ? add(std::move(face)) : FontRegisterResult{pending->failure, ""};
    if (result.status == FontRegisterStatus::Unreadable || result.status == FontRegisterStatus::NotAFont) {
      logDebug(kFontRegistryLogDomain, "font file " + pending->path.filename().string() + " not registered");
    }
  }
  pending_.clear();
}

FontRegisterResult FontRegistry::registerFontData(std::span<const uint8_t> data) {
  awaitPending();
  if (data.empty()) return {FontRegisterStatus::NotAFont, ""};
  auto face = loadFace(data);
  if (!face) return {FontRegisterStatus::NotAFont, ""};
  return add(std::move(face));
}

FontFacePtr FontRegistry::face(const std::string& faceName) const {
  awaitPending();
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = faces_.find(faceName);
  return it == faces_.end() ? nullptr : it->second;
}

FontPtr FontRegistry::font(const std::string& faceName, float pointSize) const {
  FontFacePtr f = face(faceName);
  return f ? Font::make(f, pointSize) : nullptr;
}

std::vector<std::string> FontRegistry::faceNames() const {
  awaitPending();
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [name, f] : faces_) out.push_back(name);
  return out;
}

FontFacePtr FontRegistry::systemFace(FontWeight weight, bool italic) const {
  const char* file = systemFileFor(weight, italic);
  {
    std::lock_guard<std::mutex> lock(systemCacheMutex());
    auto& cache = systemCache();
    auto it = cache.find(file);
    if (it == cache.end()) {
      auto face = loadFace(std::filesystem::path(kSystemFontDir) / file);
      // A missing weight falls back to the regular face.
      if (!face && std::string(file) != kSystemRegularFile) {
        auto reg = cache.find(kSystemRegularFile);
        face = reg != cache.end() && reg->second ? reg->second
                                                 : loadFace(std::filesystem::path(kSystemFontDir) / kSystemRegularFile);
      }
      it = cache.emplace(file, face).first;
    }
    if (it->second) return it->second;
  }
  awaitPending();
  std::lock_guard<std::mutex> lock(mutex_);
  return faces_.empty() ? nullptr : faces_.begin()->second;
}

FontPtr FontRegistry::systemFont(float pointSize, FontWeight weight, bool italic) const {
  weight = fontWeightFromCode(static_cast<int>(weight));
  FontFacePtr face = systemFace(weight, italic);
  if (!face) return Font::synthetic("System", pointSize, weight, italic, /*isSystemFont=*/true);
  return Font::make(face, pointSize, /*isSystemFont=*/true, weight, italic);
}

}  // namespace melvo::platform
