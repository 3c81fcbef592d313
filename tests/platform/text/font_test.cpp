/*
 * Loads real font files and checks what the registry, the faces and the fonts built from them
 * report. A file or a byte buffer becomes a face, and a font is that face at a point size, so
 * expected metrics are table values times the size over the units per em. Where exact advances are
 * not known, two faces with the same content are measured and must agree. Tests that register
 * faces make a registry of their own, apart from the world test at the end, which goes through the
 * shared one. Files that get written, cut or linked sit in the temporary folder under the process
 * id.
 */
#include "platform/text/font.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/runtime/log.h"
#include "platform/text/font_face.h"
#include "platform/text/attributed_string_drawing.h"
#include "platform/text/font_registry.h"
#include "platform/text/text_measurer.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo::platform {
namespace {

// A path rather than a string, so that tests can append a file name with `/`.
const std::filesystem::path kLato = FontRegistry::kAppFontDir;

// `face` is used twice: as the name registration must report and as the key of the later lookup.
struct MetricCase {
  const char* file;
  const char* face;
  FontWeight weight;
  bool italic;
};

// Figures read from the font files' own tables (Lato: 2000 units per em, ascender 1610,
// descender -390, line gap 400), at 20 points.
TEST(FontTest, LatoFacesHaveTheirOwnMetrics) {
  // The four files share their vertical metrics, so one set of expected numbers serves every row;
  // only name, weight and slant differ.
  const MetricCase cases[] = {
      {"Lato-Regular.ttf", "Lato-Regular", FontWeight::Regular, false},
      {"Lato-Italic.ttf", "Lato-Italic", FontWeight::Regular, true},
      {"Lato-Bold.ttf", "Lato-Bold", FontWeight::Bold, false},
      {"Lato-BoldItalic.ttf", "Lato-BoldItalic", FontWeight::Bold, true},
  };
  // One registry takes all four, so each face must be found by its own name beside its relatives.
  FontRegistry reg;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = reg.registerFontFile(kLato / c.file);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.faceName, c.face);
    auto f = reg.font(c.face, 20);
    // A null font ends the test here, before the checks below dereference it.
    ASSERT_TRUE(f);
    EXPECT_EQ(f->familyName(), "Lato");
    EXPECT_EQ(f->weight(), c.weight);
    EXPECT_EQ(f->italic(), c.italic);
    EXPECT_FALSE(f->isSystemFont());
    // 20 * 1610 / 2000 = 16.1. The descender keeps the sign it has in the file: 20 * -390 / 2000 =
    // -3.9.
    EXPECT_FLOAT_EQ(f->ascender(), 16.1f);
    EXPECT_FLOAT_EQ(f->descender(), -3.9f);
    EXPECT_FLOAT_EQ(f->leading(), 4.0f);
    // The line height includes the gap: 16.1 + 3.9 + 4.0 = 24.0. Without the leading it would be
    // 20.
    EXPECT_FLOAT_EQ(f->lineHeight(), 24.0f);
    // Only the order is checked for these two: 0 < x-height < cap height < ascender.
    EXPECT_GT(f->capHeight(), 13.0f);
    EXPECT_LT(f->capHeight(), f->ascender());
    EXPECT_GT(f->xHeight(), 0.0f);
    EXPECT_LT(f->xHeight(), f->capHeight());
  }
}

// Semibold, Bold and Heavy all come from one bold file, so the weight asked for has to be kept on
// the font itself, apart from its face.
TEST(FontTest, SystemFontIsDejaVuByWeight) {
  FontRegistry reg;
  struct Case {
    FontWeight weight;
    const char* face;
  };
  const Case cases[] = {{FontWeight::Light, "DejaVuSans-ExtraLight"}, {FontWeight::Regular, "DejaVuSans"},
                        {FontWeight::Semibold, "DejaVuSans-Bold"},    {FontWeight::Bold, "DejaVuSans-Bold"},
                        {FontWeight::Heavy, "DejaVuSans-Bold"}};
  for (const auto& c : cases) {
    auto f = reg.systemFont(14, c.weight);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->faceName(), c.face);
    EXPECT_EQ(f->weight(), c.weight) << "the system font keeps the weight asked for";
    EXPECT_TRUE(f->isSystemFont());
    // DejaVu Sans: 2048 units per em, ascender 1901, descender -483, no line gap.
    EXPECT_NEAR(f->ascender(), 14 * 1901 / 2048.0, 1e-4);
    // About -3.30 at 14 points. The tolerance allows for the expected value being worked out in
    // double precision.
    EXPECT_NEAR(f->descender(), -14 * 483 / 2048.0, 1e-4);
    EXPECT_FLOAT_EQ(f->leading(), 0);
  }
  auto italic = reg.systemFont(12, FontWeight::Regular, true);
  EXPECT_EQ(italic->faceName(), "DejaVuSans-Oblique");
  EXPECT_TRUE(italic->italic());
  // Metrics scale linearly with the size.
  EXPECT_NEAR(reg.systemFont(30)->lineHeight(), 2 * reg.systemFont(15)->lineHeight(), 1e-4);
  // A negative size cannot be used, so the font gets the default size instead.
  EXPECT_EQ(reg.systemFont(-3)->pointSize(), Font::kDefaultPointSize);
}

// The one success comes before the failures, so the final count shows both that the face stayed
// and that nothing was added.
TEST(FontTest, RegistryLookupAndFailures) {
  FontRegistry reg;
  EXPECT_EQ(reg.face("Lato-Regular"), nullptr) << "installed on the machine is not registered";
  EXPECT_EQ(reg.font("Lato-Regular", 12), nullptr);

  EXPECT_EQ(reg.registerFontFile(kLato / "Lato-Regular.ttf").status, FontRegisterStatus::Registered);
  // A repeat still reports the face name, so a caller can go on to look the face up without
  // knowing who registered it first.
  auto again = reg.registerFontFile(kLato / "Lato-Regular.ttf");
  EXPECT_EQ(again.status, FontRegisterStatus::AlreadyRegistered);
  EXPECT_EQ(again.faceName, "Lato-Regular");
  EXPECT_EQ(reg.faceNames(), std::vector<std::string>{"Lato-Regular"});

  // A file that cannot be opened and one that holds no font are told apart by status.
  EXPECT_EQ(reg.registerFontFile("/nonexistent/Lato-Heavy.ttf").status, FontRegisterStatus::Unreadable);
  auto junk = std::filesystem::temp_directory_path() / ("h5-junk-" + std::to_string(::getpid()) + ".ttf");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the registry reads it.
  std::ofstream(junk) << "this is not a font";
  EXPECT_EQ(reg.registerFontFile(junk).status, FontRegisterStatus::NotAFont);
  std::filesystem::remove(junk);
  const uint8_t garbage[] = {0, 1, 0, 0, 0, 9, 9, 9};
  // Bytes in memory get the same answer as a bad file, and an empty span is refused like any other
  // non-font.
  EXPECT_EQ(reg.registerFontData(garbage).status, FontRegisterStatus::NotAFont);
  EXPECT_EQ(reg.registerFontData({}).status, FontRegisterStatus::NotAFont);
  EXPECT_EQ(reg.faceNames().size(), 1u) << "failures registered nothing";
}

// Faces registered in the background are there for every later use, in the order asked: of two
// files with one face name the first asked wins, and a later registration of that name finds it.
TEST(FontTest, BackgroundRegistrationIsSeenByEveryLaterUseInTheOrderAsked) {
  const auto dir = std::filesystem::temp_directory_path() / ("font-bg-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(kLato / "Lato-Regular.ttf", dir / "copy.ttf", std::filesystem::copy_options::overwrite_existing);
  std::ofstream(dir / "junk.ttf") << "this is not a font";
  // Declared outside the block below so that it still listens while the registry is being
  // destroyed.
  LogCapture logs(LogLevel::Debug);
  {
    FontRegistry reg;
    // The copy and the installed file carry the same face name, so only the path on the face found
    // can tell which of them won.
    reg.registerFontFileInBackground(dir / "copy.ttf");
    reg.registerFontFileInBackground(dir / "junk.ttf");
    reg.registerFontFileInBackground(kLato / "Lato-Regular.ttf");
    reg.registerFontFileInBackground(kLato / "Lato-Bold.ttf");
    // Nothing waits explicitly between the requests and this lookup: the lookup itself has to
    // account for the loads still pending.
    auto face = reg.face("Lato-Regular");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->info().path, (dir / "copy.ttf").string()) << "the first asked wins";
    // The names come back sorted, not in the order asked: Bold was requested last but is listed
    // first. The junk file adds no name.
    EXPECT_EQ(reg.faceNames(), (std::vector<std::string>{"Lato-Bold", "Lato-Regular"}));
    EXPECT_EQ(reg.registerFontFile(kLato / "Lato-Bold.ttf").status, FontRegisterStatus::AlreadyRegistered);

    // A registry that goes while loads are under way waits for them.
    reg.registerFontFileInBackground(kLato / "Lato-Italic.ttf");
  }
  // The background request for the junk file is made without any result to inspect, so the log is
  // where its failure shows.
  EXPECT_TRUE(logs.contains("text.font_registry", "junk.ttf"));
  // The registry is gone by now, so no load can still be reading from the folder.
  std::filesystem::remove_all(dir);
}

// What is built from lookups may be kept while the faces version stands: it moves on every new
// face and on every background request, never on a lookup, a repeat or a failure, and no two
// registries share one.
TEST(FontTest, FacesVersionMovesExactlyWhenAFaceMayHaveBecomeFindable) {
  std::ifstream in(kLato / "Lato-Italic.ttf", std::ios::binary);
  // The extra parentheses round the first argument keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint8_t junk[] = {1, 2, 3, 4};
  FontRegistry reg;
  // Never touched after this, so a version shared between registries would show up in the
  // comparison after every step.
  FontRegistry other;
  EXPECT_NE(reg.facesVersion(), other.facesVersion());
  struct Step {
    const char* what;
    std::function<void()> run;
    bool moves;
  };
  // Order matters, as each step builds on what earlier ones registered. A new face asked for in
  // the background moves the version twice, on the request and again when a later use lets it
  // land. A face already known moves it on the request alone.
  const Step steps[] = {
      {"lookup of a missing face", [&] { (void)reg.font("Lato-Regular", 12); }, false},
      {"system font", [&] { (void)reg.systemFont(12); }, false},
      {"new face", [&] { reg.registerFontFile(kLato / "Lato-Regular.ttf"); }, true},
      {"lookup", [&] { (void)reg.font("Lato-Regular", 12); }, false},
      {"same face again", [&] { reg.registerFontFile(kLato / "Lato-Regular.ttf"); }, false},
      {"missing file", [&] { reg.registerFontFile("/nonexistent/Lato-Heavy.ttf"); }, false},
      {"not a font", [&] { reg.registerFontData(junk); }, false},
      {"new face from data", [&] { reg.registerFontData(bytes); }, true},
      {"asked in the background", [&] { reg.registerFontFileInBackground(kLato / "Lato-Bold.ttf"); }, true},
      {"the background face lands", [&] { (void)reg.faceNames(); }, true},
      {"face names", [&] { (void)reg.faceNames(); }, false},
      {"known face in the background", [&] { reg.registerFontFileInBackground(kLato / "Lato-Bold.ttf"); }, true},
      {"which lands as a repeat", [&] { (void)reg.face("Lato-Bold"); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Reading the version must not make a pending face land, or the landing step would see no
    // move. Versions are compared only for being different, since neither the direction nor the
    // size of a move is promised.
    const std::uint64_t before = reg.facesVersion();
    step.run();
    EXPECT_EQ(reg.facesVersion() != before, step.moves);
    EXPECT_NE(reg.facesVersion(), other.facesVersion());
  }
  EXPECT_NE(reg.face("Lato-Bold"), nullptr);
}

TEST(FontTest, RegisterFromDataAndFontEquality) {
  std::ifstream in(kLato / "Lato-Bold.ttf", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FontRegistry reg;
  auto r = reg.registerFontData(bytes);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.faceName, "Lato-Bold");
  auto a = reg.font("Lato-Bold", 14);
  auto b = reg.font("Lato-Bold", 14);
  // Two separate lookups count as the same font. A font never equals null, while two nulls are
  // equal.
  EXPECT_TRUE(sameFont(a, b));
  EXPECT_FALSE(sameFont(a, a->withSize(15)));
  EXPECT_FALSE(sameFont(a, nullptr));
  EXPECT_TRUE(sameFont(nullptr, nullptr));
  EXPECT_FALSE(sameFont(reg.systemFont(14, FontWeight::Semibold), reg.systemFont(14, FontWeight::Bold)))
      << "same file, different system weights";
}

// A face loaded from its file reads the file where it needs it: it shapes exactly as the same
// bytes given in memory, and a file cut short while in use makes its later reads fail without
// taking the process down (a new load of the cut file is refused).
TEST(FontTest, AFaceReadFromItsFileMatchesItsBytesAndSurvivesTheFileCutShort) {
  const auto dir = std::filesystem::temp_directory_path() / ("font-cut-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "cut.ttf";
  // A private copy, because the test cuts this file short further down.
  std::filesystem::copy_file(kLato / "Lato-Regular.ttf", path, std::filesystem::copy_options::overwrite_existing);
  std::ifstream in(path, std::ios::binary);
  // Read before the cut, so the face in memory keeps the whole font.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  auto fromFile = FontRegistry::loadFace(path);
  auto fromMemory = FontRegistry::loadFace(bytes);
  ASSERT_NE(fromFile, nullptr);
  ASSERT_NE(fromMemory, nullptr);
  EXPECT_EQ(fromFile->info().unitsPerEm, fromMemory->info().unitsPerEm);
  // One measurer serves both fonts, leaving the source of the bytes as the only difference.
  RealTextMeasurer m;
  const auto fileFont = Font::make(fromFile, 20), memoryFont = Font::make(fromMemory, 20);
  // The texts include letters that fonts often join or kern, and an accented one, so more than
  // plain advances is compared.
  for (const char* text : {"Hello, world", "office ffi AVATAR", "Tw\u00e9ak 0123"}) {
    SCOPED_TRACE(text);
    // Checked first because two faces that both measured nothing would also compare equal.
    EXPECT_GT(m.advance(text, *fileFont), 0.f);
    EXPECT_FLOAT_EQ(m.advance(text, *fileFont), m.advance(text, *memoryFont));
  }

  // The face is still held and in use here; from now on only the first 1000 bytes can be read.
  std::filesystem::resize_file(path, 1000);
  EXPECT_TRUE(fromFile->hasGlyph(U'Q'));
  // This text has letters not measured above, such as Q, x and z, so the face may need data it has
  // not read yet. Zero is accepted because those reads may fail.
  EXPECT_GE(m.advance("Quixotic zephyrs jumbled", *fileFont), 0.f);
  installGlyphRenderer();
  TextAttributes attributes;
  attributes.font = fileFont;
  DrawingContext ctx({200, 40}, false, 2);
  // The picture is not examined; returning from the drawing call is what counts.
  drawAttributedString(ctx, AttributedString("Quixotic", attributes), {0, 0, 200, 40},
                       kStringDrawingUsesLineFragmentOrigin, &m);
  EXPECT_EQ(FontRegistry::loadFace(path), nullptr);
  std::filesystem::remove_all(dir);
}

// Only files that really lie inside the system's font folders are mapped (links and ".."
// followed); any other file, which the app may cut short while it is in use, is read.
TEST(FontTest, OnlyFilesInsideTheSystemFontFoldersAreMapped) {
  namespace fs = std::filesystem;
  const auto dir = fs::temp_directory_path() / ("font-where-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path system = kLato / "Lato-Regular.ttf";
  fs::copy_file(system, dir / "copy.ttf", fs::copy_options::overwrite_existing);
  // This link lies outside the font folders but leads into them, and the next one stays outside.
  // The answer must follow the target, not the place of the link.
  fs::create_symlink(system, dir / "link.ttf");
  fs::create_symlink(dir / "copy.ttf", dir / "link-to-copy.ttf");
  // From the system folder up to the root and down into the temporary folder.
  fs::path escape = FontRegistry::kSystemFontRoot;
  // The iteration yields the leading "/" as a part of its own, which needs no step up. A root of
  // /a/b would become /a/b/../.. here.
  for (const auto& part : fs::path(FontRegistry::kSystemFontRoot)) {
    if (part != "/") escape /= "..";
  }
  // Made relative first, because appending an absolute path with `/=` would replace everything
  // built so far.
  escape /= fs::relative(dir / "copy.ttf", "/");
  // The root folder itself is refused since it is not a font file, and so is a path that does not
  // exist.
  const struct {
    fs::path path;
    bool system;
  } cases[] = {
      {system, true},
      {FontRegistry::kSystemFontRoot, false},
      {dir / "copy.ttf", false},
      {dir / "link.ttf", true},
      {dir / "link-to-copy.ttf", false},
      {escape, false},
      {dir / "missing.ttf", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(FontRegistry::isSystemFontFile(c.path), c.system);
  }
  // A mapped face shapes exactly as the same bytes given in memory.
  std::ifstream in(system, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Loaded through the link, so the link is resolved on the way to the mapped file.
  auto mapped = FontRegistry::loadFace(dir / "link.ttf");
  auto fromMemory = FontRegistry::loadFace(bytes);
  ASSERT_NE(mapped, nullptr);
  ASSERT_NE(fromMemory, nullptr);
  RealTextMeasurer m;
  const auto mappedFont = Font::make(mapped, 20), memoryFont = Font::make(fromMemory, 20);
  EXPECT_GT(m.advance("office ffi AVATAR", *mappedFont), 0.f);
  EXPECT_FLOAT_EQ(m.advance("office ffi AVATAR", *mappedFont), m.advance("office ffi AVATAR", *memoryFont));
  fs::remove_all(dir);
}

TEST(FontTest, WeightCodes) {
  EXPECT_EQ(fontWeightFromCode(0), FontWeight::Light);
  EXPECT_EQ(fontWeightFromCode(4), FontWeight::Heavy);
  // Codes beyond either end give Regular, not the nearest weight.
  EXPECT_EQ(fontWeightFromCode(7), FontWeight::Regular);
  EXPECT_EQ(fontWeightFromCode(-1), FontWeight::Regular);
  EXPECT_EQ(fontWeightName(FontWeight::Semibold), "Semibold");
}

// With no face there are no tables to read: the ascender is 0.9 and the descender -0.3 of the
// size, and 9 + 3 = 12 leaves no line gap.
TEST(FontTest, SyntheticFontsUseFixedRatios) {
  auto f = Font::synthetic("Test", 10);
  EXPECT_FALSE(f->hasFace());
  EXPECT_EQ(f->faceName(), "Test");
  EXPECT_FLOAT_EQ(f->ascender(), 9);
  EXPECT_FLOAT_EQ(f->descender(), -3);
  EXPECT_FLOAT_EQ(f->lineHeight(), 12);
}

class FontWorldTest : public test::WorldTest {};

// `Font::named` finds faces in the shared registry, which starts empty with each world: null
// before the registration, found after it, null again after the restart.
TEST_F(FontWorldTest, RegistrationLastsAsLongAsTheWorld) {
  EXPECT_EQ(Font::named("Lato-Italic", 12), nullptr);
  EXPECT_TRUE(FontRegistry::shared().registerFontFile(kLato / "Lato-Italic.ttf").ok());
  auto f = Font::named("Lato-Italic", 12);
  ASSERT_TRUE(f);
  EXPECT_FLOAT_EQ(f->pointSize(), 12);
  EXPECT_EQ(Font::systemFont(12, FontWeight::Bold)->faceName(), "DejaVuSans-Bold");
  tw.restart();
  EXPECT_EQ(Font::named("Lato-Italic", 12), nullptr);
  // The font was made before the restart and still has its metrics: 12 * (1610 + 390 + 400) / 2000
  // = 14.4.
  EXPECT_NEAR(f->lineHeight(), 14.4, 1e-4) << "a font outlives its registry";
}

}  // namespace
}  // namespace melvo::platform
