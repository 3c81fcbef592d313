/*
 * Declares the object through which code that knows only ContentPort can question the content
 * model. Callers hold the base interface and pass records as Value references, type codes as int
 * and stamps as 64-bit numbers; the overrides answer by value. No fields are added here, so the
 * answers depend on the arguments and on whatever the called helpers consult.
 */
#pragma once
// The content model's side of the ports that lower layers own.
#include "foundation/content_port.h"

namespace melvo::content {

// ContentPort answered by the content model's own readers.
class ContentModelPort : public ContentPort {
 public:
  // The override keyword makes a signature that drifts from ContentPort a compile error instead of
  // a silent new overload.
  std::string getIdForChannel(const Value& channel) override;
  int channelType(const Value& channel) override;
  bool isChannelFeatured(const Value& channel) override;
  std::string getUserFirstnameFromMediaObject(const Value& user) override;
  std::string getUserLastnameFromMediaObject(const Value& user) override;
  std::string getUsernameFromMediaObject(const Value& user) override;
  std::string getMediaTypeDisplayString(int mediaType) override;
  // The view is only borrowed for the call; the text behind it must outlive it.
  int getMediaTypeFromTypeStr(std::string_view typeText) override;
  std::string getMediaTypeString(int mediaType) override;
  int mediaType(const Value& mediaObject) override;
  bool hasVideo(const Value& mediaObject) override;
  std::string headerTitleFor(const Value& section) override;
  std::string idFor(const Value& mediaObject) override;
  std::string titleFor(const Value& mediaObject) override;
  int getPlaylistType(const Value& playlist) override;
  Value getDetailsForShow(const Value& showOrEpisode) override;
  std::string getIdForSong(const Value& song) override;
  std::string getImageStringForSong(const Value& song) override;
  std::string getSongType(const Value& item) override;
  bool isSongAvailableForPlay(const Value& song) override;
  bool localPathExistsForSong(const Value& song) override;
  void checkIfShortieUpdated(std::uint64_t serverStamp) override;
  void checkIfVideoMappingUpdated(std::uint64_t serverStamp) override;
};

}  // namespace melvo::content
