#pragma once
// The lyrics views: `LyricsCell` (one lyric line of the panel, its playing marker, the marker of
// an annotated range and, under the range's last line, the annotation card; its class methods
// give the fonts and row heights the panel uses), `LyricsHeaderView` (the 90-point title strip
// of the open panel) and `LyricsPreview` (the snippet strip in the player's header that opens
// the panel). Main thread only.
#include <memory>
#include <string>

#include "foundation_ui/mode_aware.h"
#include "content/lyrics_parser.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_view.h"
#include "player_ui/lyrics_views_port.h"

namespace melvo {

class PlayerCardView;
class VideoPlayerVC;

// The player screen of the application object, or nullptr.
std::shared_ptr<VideoPlayerVC> lyricsPlayerScreen();

class LyricsCell : public platform::TableViewCell, public DarkModeProtocol {
 public:
  static constexpr const char* kReuseId = "LyricsCell";
  static constexpr double kInset = 40;
  static constexpr double kMargin = 15;
  static constexpr double kLineWidth = 2;

  LyricsCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
  static std::shared_ptr<LyricsCell> create();
  const char* className() const override { return "LyricsCell"; }
  void didCreate() override { initCell(); }

  static const char* reuseId() { return kReuseId; }
  static platform::FontPtr lyricsFont();
  static platform::ParagraphStylePtr lyricsStyle();
  static platform::FontPtr annotationFont();
  static platform::ParagraphStylePtr annotationStyle();
  static double inset() { return kInset; }
  static double margin() { return kMargin; }
  static double lyricsHeight(const std::string& text, double width);
  static double annotationHeight(const std::string& text, double width);

  void initCell();
  void setData(const LyricsItemPtr& item);
  void setNowPlaying(bool flag);
  bool getNowPlaying() const { return isNowPlaying; }
  void setCardColor(const platform::Color& color);
  void hideOrShowNowPlayingLine(bool show);
  void updateUIMode() override;
  void layoutSubviews() override;
  void prepareForReuse() override;
  void setSelected(bool selected, bool animated) override;

  platform::ViewPtr nowPlayingLine;
  bool isNowPlaying = false;
  LyricsItemPtr cellData;
  platform::TextAttributes lyricsDisplayDict;
  std::shared_ptr<PlayerCardView> annotationCard;
  std::shared_ptr<platform::TextView> lyricsTextLabel;
  platform::ViewPtr annotationViewLine;
  long rowIndex = 0;

 private:
  void applyNowPlayingLook();
};

class LyricsHeaderView : public platform::View, public DarkModeProtocol {
 public:
  static constexpr double kHeight = 90;
  static constexpr const char* kHideText = "Hide Lyrics";

  explicit LyricsHeaderView(const platform::Rect& frame) : View(frame) {}
  static std::shared_ptr<LyricsHeaderView> create(const platform::Rect& frame);
  const char* className() const override { return "LyricsHeaderView"; }
  static double height() { return kHeight; }
  void setTitle(const std::string& title);
  void setMargins(double margin);
  void updateUIMode() override;

  std::shared_ptr<platform::Label> snippet;
  std::shared_ptr<platform::Label> more;
  platform::ViewPtr dragHandle;
  platform::ViewPtr bevel;

 private:
  void build();
};

class LyricsPreview : public PlayerLyricsStrip, public DarkModeProtocol {
 public:
  static constexpr const char* kMoreText = "Full Lyrics";
  static constexpr double kFade = 0.26;
  static constexpr double kDrop = 12;

  explicit LyricsPreview(const platform::Rect& frame) : PlayerLyricsStrip(frame) {}
  static std::shared_ptr<LyricsPreview> create(const platform::Rect& frame);
  const char* className() const override { return "LyricsPreview"; }
  static double height();

  void update() override;
  void setMargins(double margin) override;
  void updateUIMode() override;
  void lyricsTapped();

  std::shared_ptr<platform::Label> snippet;
  std::shared_ptr<platform::Label> more;
  platform::ViewPtr marker;
  std::shared_ptr<platform::Button> tap;

 private:
  void build();
};

// The "Lyrics Arrow" hint image inside a hint label of the width, rotated or not.
std::shared_ptr<platform::ImageView> lyricsArrow(platform::Label& hint, double textWidth, double textHeight,
                                                 bool pointsBack);

}  // namespace melvo
