#pragma once
// `ChannelVC`, the page of a channel (a mood, genre or brand destination): "channel.getDetails"
// fetched and its modules laid out by the template, the editor's note as a client module, the
// screen code by channel kind, the header play (channel radio, or the first playable item), and
// the full lists behind the view-more rows (the songs in a single-source list, other kinds in a
// playlist grid). The bar is tinted white over the header's art, as on an artist page. Its
// language prompt offers to add the channel's languages to the content languages through the
// settings screens' chooser; after a change the next appearance refreshes the launch data once.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "detail/detail_vc.h"

namespace melvo {

class LanguageSelection;

class ChannelVC : public DetailVC {
 public:
  static constexpr const char* kDetailsMethod = "channel.getDetails";
  static constexpr const char* kTopSongsTitle = "Top Songs";
  static constexpr const char* kHeaderPlayId = "header_play";
  static constexpr const char* kAddLanguagesTitle = "Add Languages";
  static constexpr const char* kAddLanguagesMessage = "This channel has content in %@. Would you like to add them?";
  static constexpr const char* kEditLanguagesLabel = "Yes, Edit Languages";
  static constexpr const char* kNoThanksLabel = "No, Thanks";
  static constexpr const char* kMusicLanguagesTitle = "Music Languages";
  // Screen codes before the reply and of the show lists, whatever the kind.
  static constexpr int kLoadingViewType = 12;
  static constexpr int kShowListViewType = 12030;

  ChannelVC();
  static std::shared_ptr<ChannelVC> create();
  const char* className() const override { return "ChannelVC"; }
  ScreenKind screenKind() const override { return ScreenKind::Channel; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void fetchChannelData();
  void parseChannelData(const Value& reply);
  void initModules() override;
  void initData();
  void initHeaderActions();
  Value getClientModule(const std::string& key, const Value& module) override;
  void playTapped();
  // The like action of this page does nothing.
  void likeTapped() {}
  void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
  void followUpdate(const platform::Notification&) override {}

  // ---- the play context
  Value getAllSongs() const override;
  Value getChannelData() const override { return mediaDetails_; }
  int getChannelType() const { return kind_; }
  std::string pageEntityId() const override { return channelId; }

  // ---- screen codes of the page and its lists by channel kind
  static int pageViewTypeFor(int kind);
  static int songListViewTypeFor(int kind);
  static int otherListViewTypeFor(int kind);

  // ---- the language prompt (no screen opens it)
  void showUnavailableLangugageInChnanelModal(const Value& channel);
  // "Hindi" alone; "Hindi, and English"; "Hindi, Tamil, and English".
  static std::string languageList(const std::string& languages);
  Value getLanguageOptions() const;
  void updateLanguageSelections(LanguageSelection& chooser);
  bool languagesChanged() const { return languagesChanged_; }

  // ---- properties
  std::string channelId;
  std::string channelName;

 protected:
  bool isArtistOrChannelPage() const override { return true; }
  std::string emptyStateWord() const override { return "channel"; }

 private:
  int kind_ = 0;
  bool languagesChanged_ = false;
};

using ChannelVCPtr = std::shared_ptr<ChannelVC>;

}  // namespace melvo
