#pragma once
// The views of the listening recap's pages (listening_recap.h): the summary entry, a top song, a
// top playlist, a top artist and a mood. Plain views (not table or collection cells, whatever
// their names), each from its nib of the same name, each holding the recap entity it stands for
// and reaching its labels and image views through outlets. Their code only shapes the image
// views; nothing copies an entity into the outlets or loads an image (whoever builds a recap
// screen binds them). Made from a frame they start with every field empty and never wake.
// No screen shows them yet. Main thread only.
#include <memory>

#include "modules/listening_recap.h"
#include "platform/graphics/image.h"
#include "platform/ui/view.h"

namespace melvo::platform {
class ImageView;
class Label;
class NibRegistry;
}  // namespace melvo::platform

namespace melvo::recap {

class SummaryDetailsCell : public platform::View {
 public:
  static constexpr const char* kNibName = "SummaryDetailsCell";
  using View::View;
  const char* className() const override { return "SummaryDetailsCell"; }

  std::shared_ptr<const BaseEntity> detail;
  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::Label> subTitleLabel;
};

class TopSongsCell : public platform::View {
 public:
  static constexpr const char* kNibName = "TopSongsCell";
  static constexpr float kImageCornerRadius = 8;
  using View::View;
  const char* className() const override { return "TopSongsCell"; }
  // Rounds the song's artwork once.
  void awakeFromNib() override;

  std::shared_ptr<const Song> song;
  std::shared_ptr<platform::Label> nameLabel;
  std::shared_ptr<platform::Label> detailLabel;
  std::shared_ptr<platform::ImageView> songImageView;
};

class TopPlaylistCell : public platform::View {
 public:
  static constexpr const char* kNibName = "TopPlaylistCell";
  static constexpr float kImageCornerRadius = 7;
  using View::View;
  const char* className() const override { return "TopPlaylistCell"; }
  // The artwork's background takes the subtle colour of the mode at wake (kept after a switch).
  void awakeFromNib() override;
  // The layer layout pass: the artwork's corners rounded by 7 every time.
  void layoutSubviews() override;

  std::shared_ptr<const Playlist> playlist;
  std::shared_ptr<platform::ImageView> playlistImageView;
  std::shared_ptr<platform::Label> playlistNameLabel;
  std::shared_ptr<platform::Label> playlistDetailLabel;
};

class TopArtistCell : public platform::View {
 public:
  static constexpr const char* kNibName = "TopArtistCell";
  using View::View;
  const char* className() const override { return "TopArtistCell"; }
  // The layer layout pass: the artwork's corner radius is half its current width (a circle
  // when square), so it follows a resize at the next pass.
  void layoutSubviews() override;

  std::shared_ptr<const Artist> artist;
  std::shared_ptr<platform::ImageView> artistImageView;
  std::shared_ptr<platform::Label> artistNameLabel;
  std::shared_ptr<platform::Label> artistDetailLabel;
};

class MoodDetailsCell : public platform::View {
 public:
  static constexpr const char* kNibName = "MoodDetailsCell";
  using View::View;
  const char* className() const override { return "MoodDetailsCell"; }

  std::shared_ptr<const Mood> mood;
  platform::ImagePtr image;
  std::shared_ptr<platform::Label> moodNameLabel;
  std::shared_ptr<platform::Label> moodDetailsLabel;
  std::shared_ptr<platform::ImageView> backGroundImageView;
};

// The five nibs, their outlets connected.
void registerRecapCellNibs(platform::NibRegistry& registry);

}  // namespace melvo::recap
