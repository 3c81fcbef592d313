#include "platform/text/font_registry.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <system_error>
#include <utility>

#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/text/font_face.h"

namespace melvo::platform {

// A face's bytes: in memory (`data`: bytes given, or a system font file mapped), or the open
// font file (fd), read piece by piece.
struct FontSource {
  FontSource() = default;
  FontSource(const FontSource&) = delete;
  FontSource& operator=(const FontSource&) = delete;
  ~FontSource();
  // All `count` bytes at `offset`, or false.
  bool read(std::size_t offset, std::uint8_t* into, std::size_t count) const;
  bool inMemory() const { return data != nullptr; }

  int fd = -1;
  std::vector<std::uint8_t> bytes;
  void* mapping = nullptr;  // the file's mapping, of `size` bytes
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  FT_StreamRec stream{};  // FreeType's reader of the file
  std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>> tables;  // tag: offset, length
};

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

// A font file of the system's font folders is mapped and read in place: a first screen's
// tables and glyphs cost no read and no copy, and only the pages in use are brought in. Those
// files are changed only by the system's packages, which replace a file rather than cut it
// short. Any other file (fonts the app keeps in its own folders) is opened once and read piece
// by piece where FreeType and HarfBuzz ask: a face holds the tables and glyphs in use rather
// than the whole file, and a file cut short while in use makes those reads fail, never the
// process (as a mapping of it would).
std::shared_ptr<FontSource> openFontFile(const std::filesystem::path& path, bool& tooLarge) {
  tooLarge = false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto source = std::make_shared<FontSource>();
  source->fd = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  if (static_cast<std::uint64_t>(st.st_size) > FontRegistry::kMaxFontBytes) {
    tooLarge = true;
    return nullptr;
  }
  source->size = static_cast<std::size_t>(st.st_size);
  if (source->size > 0 && FontRegistry::isSystemFontFile(path)) {
    void* mapping = ::mmap(nullptr, source->size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping != MAP_FAILED) {
      source->mapping = mapping;
      source->data = static_cast<const std::uint8_t*>(mapping);
      ::close(source->fd);
      source->fd = -1;
    }
  }
  return source;
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The table directory of the first face of the file (a collection's first face), kept so
// HarfBuzz can ask for one table at a time. Entries outside the file are left out.
void readTableDirectory(FontSource& source) {
  std::uint8_t head[12];
  if (!source.read(0, head, sizeof head)) return;
  std::size_t base = 0;
  if (bigEndian32(head) == 0x74746366u) {  // 'ttcf'
    std::uint8_t first[4];
    if (!source.read(12, first, sizeof first)) return;
    base = bigEndian32(first);
    if (!source.read(base, head, sizeof head)) return;
  }
  const std::size_t count = (std::size_t{head[4]} << 8) | head[5];
  std::vector<std::uint8_t> records(count * 16);
  if (count == 0 || !source.read(base + 12, records.data(), records.size())) return;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* r = records.data() + i * 16;
    const std::uint64_t offset = bigEndian32(r + 8), length = bigEndian32(r + 12);
    if (offset + length <= source.size) source.tables[bigEndian32(r)] = {offset, length};
  }
}

unsigned long readForFreeType(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  const auto* source = static_cast<const FontSource*>(stream->descriptor.pointer);
  if (count == 0) return offset <= source->size ? 0 : 1;  // a seek: 0 when it lands inside
  if (offset >= source->size) return 0;
  const std::size_t n = std::min<std::size_t>(count, source->size - offset);
  return source->read(offset, buffer, n) ? n : 0;
}

hb_blob_t* tableForHarfBuzz(hb_face_t*, hb_tag_t tag, void* userData) {
  const auto& source = **static_cast<std::shared_ptr<const FontSource>*>(userData);
  const auto it = source.tables.find(tag);
  if (it == source.tables.end() || it->second.second == 0) return nullptr;
  const std::size_t length = it->second.second;
  char* bytes = static_cast<char*>(std::malloc(length));
  if (!bytes) return nullptr;
  if (!source.read(it->second.first, reinterpret_cast<std::uint8_t*>(bytes), length)) {
    std::free(bytes);
    return nullptr;
  }
  return hb_blob_create(bytes, static_cast<unsigned>(length), HB_MEMORY_MODE_WRITABLE, bytes, std::free);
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
  auto source = openFontFile(path, tooLarge);
  if (!source) return nullptr;
  return faceOf(std::move(source), path.string());
}

FontFacePtr FontRegistry::loadFace(std::span<const uint8_t> data, std::string pathForInfo) {
  if (data.empty() || data.size() > kMaxFontBytes) return nullptr;
  auto source = std::make_shared<FontSource>();
  source->bytes.assign(data.begin(), data.end());
  source->size = source->bytes.size();
  source->data = source->bytes.data();
  return faceOf(std::move(source), std::move(pathForInfo));
}

bool FontSource::read(std::size_t offset, std::uint8_t* into, std::size_t count) const {
  if (offset > size || count > size - offset) return false;
  if (inMemory()) {
    std::memcpy(into, data + offset, count);
    return true;
  }
  while (count > 0) {
    const ssize_t n = ::pread(fd, into, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // cut short since it was opened
    into += n;
    offset += static_cast<std::size_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

FontSource::~FontSource() {
  if (mapping != nullptr) ::munmap(mapping, size);
  if (fd >= 0) ::close(fd);
}

// The face over its source, which it keeps (bytes in memory are used in place; a file left
// open is read where the face needs it).
FontFacePtr FontRegistry::faceOf(std::shared_ptr<FontSource> source, std::string pathForInfo) {
  if (!source || source->size == 0 || source->size > kMaxFontBytes) return nullptr;
  const bool inMemory = source->inMemory();
  if (!inMemory) {
    readTableDirectory(*source);
    source->stream.size = static_cast<unsigned long>(source->size);
    source->stream.descriptor.pointer = source.get();
    source->stream.read = readForFreeType;
  }
  auto face = std::shared_ptr<FontFace>(new FontFace());
  face->source_ = source;
  {
    auto& ft = freeType();
    std::lock_guard<std::mutex> lock(ft.mutex);
    if (!ft.lib) return nullptr;
    FT_Face f = nullptr;
    FT_Error error = 0;
    if (inMemory) {
      error = FT_New_Memory_Face(ft.lib, source->data, static_cast<FT_Long>(source->size), 0, &f);
    } else {
      FT_Open_Args args{};
      args.flags = FT_OPEN_STREAM;
      args.stream = &source->stream;
      error = FT_Open_Face(ft.lib, &args, 0, &f);
    }
    if (error != 0 || !f) return nullptr;
    face->ftFace_ = f;
  }
  FT_Face f = face->ftFace_;
  // Outline faces, and bitmap faces of fixed sizes (colour emoji), whose bitmaps are scaled to
  // the size drawn; FreeType gives a bitmap face no font units, its tables do.
  int unitsPerEm = f->units_per_EM;
  int ascender = f->ascender, descender = f->descender, height = f->height;
  if (!FT_IS_SCALABLE(f)) {
    if (f->num_fixed_sizes == 0) return nullptr;
    if (auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(f, FT_SFNT_HEAD))) unitsPerEm = head->Units_Per_EM;
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA))) {
      ascender = hhea->Ascender;
      descender = hhea->Descender;
      height = hhea->Ascender - hhea->Descender + hhea->Line_Gap;
    }
  }
  if (unitsPerEm == 0) return nullptr;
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
  info.unitsPerEm = unitsPerEm;
  info.ascender = ascender;
  info.descender = descender;
  info.lineGap = std::max(0, height - (ascender - descender));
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
  hb_face_t* hbFace = nullptr;
  if (inMemory) {
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(source->data),
                                     static_cast<unsigned>(source->size), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hbFace = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
  } else {
    hbFace = hb_face_create_for_tables(tableForHarfBuzz, new std::shared_ptr<const FontSource>(source), [](void* p) {
      delete static_cast<std::shared_ptr<const FontSource>*>(p);
    });
    hb_face_set_upem(hbFace, info.unitsPerEm);
  }
  face->hbFont_ = hb_font_create(hbFace);
  hb_ot_font_set_funcs(face->hbFont_);
  hb_font_set_scale(face->hbFont_, info.unitsPerEm, info.unitsPerEm);
  hb_font_make_immutable(face->hbFont_);
  hb_face_destroy(hbFace);
  return face;
}

// ---------------------------------------------------------------------------------------------
// FontRegistry

bool FontRegistry::isSystemFontFile(const std::filesystem::path& path) {
  // Where the file really lies: a link, or a ".." in the path, may lead anywhere.
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(path, ec);
  if (ec) return false;
  const std::filesystem::path root(kSystemFontRoot);
  auto [rootEnd, at] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  return rootEnd == root.end() && at != real.end();
}

FontRegistry::FontRegistry() = default;
FontRegistry::FontRegistry(World&) {}
FontRegistry::~FontRegistry() { awaitPending(); }

FontRegistry& FontRegistry::shared() { return World::current().service<FontRegistry>(); }

FontFacePtr FontRegistry::readFace(const std::filesystem::path& path, FontRegisterStatus& failure) {
  bool tooLarge = false;
  auto source = openFontFile(path, tooLarge);
  if (!source) {
    failure = tooLarge ? FontRegisterStatus::NotAFont : FontRegisterStatus::Unreadable;
    return nullptr;
  }
  failure = FontRegisterStatus::NotAFont;
  return faceOf(std::move(source), path.string());
}

std::uint64_t FontRegistry::newFacesVersion() noexcept {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

FontRegisterResult FontRegistry::add(FontFacePtr face) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string& name = face->info().faceName;
  if (faces_.count(name)) return {FontRegisterStatus::AlreadyRegistered, name};
  faces_[name] = face;
  facesChanged();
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
  // From here lookups wait for this face, so whatever was built from earlier lookups is stale.
  facesChanged();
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
