#pragma once
// The content model sits above the foundation, yet foundation, service and analytics code
// needs a handful of its record readers (ids, titles, media types, playability) and two of its
// refresh triggers. ContentPort is that narrow interface: the content library implements it
// and registers it in the World at start-up (installContent); lower layers call the
// forwarding functions in namespace content_port, which answer neutrally ("" / 0 / false /
// empty object / no-op) when no content model is registered.
//
// Every method takes any value: a record of the wrong kind gives the neutral answer and
// nothing throws.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace melvo {

class ContentPort {
 public:
  virtual ~ContentPort() = default;

  // Channels.
  virtual std::string getIdForChannel(const Value& channel) = 0;
  virtual int channelType(const Value& channel) = 0;
  virtual bool isChannelFeatured(const Value& channel) = 0;

  // Users.
  virtual std::string getUserFirstnameFromMediaObject(const Value& user) = 0;
  virtual std::string getUserLastnameFromMediaObject(const Value& user) = 0;
  virtual std::string getUsernameFromMediaObject(const Value& user) = 0;

  // Media types (integer codes: 10 song, 11 album, 20 playlist, ... 0 unknown).
  virtual std::string getMediaTypeDisplayString(int mediaType) = 0;
  virtual int getMediaTypeFromTypeStr(std::string_view typeText) = 0;
  virtual std::string getMediaTypeString(int mediaType) = 0;
  virtual int mediaType(const Value& mediaObject) = 0;
  virtual bool hasVideo(const Value& mediaObject) = 0;

  // Generic records.
  virtual std::string headerTitleFor(const Value& section) = 0;
  virtual std::string idFor(const Value& mediaObject) = 0;
  virtual std::string titleFor(const Value& mediaObject) = 0;

  // Playlists and shows.
  virtual int getPlaylistType(const Value& playlist) = 0;
  virtual Value getDetailsForShow(const Value& showOrEpisode) = 0;

  // Songs.
  virtual std::string getIdForSong(const Value& song) = 0;
  virtual std::string getImageStringForSong(const Value& song) = 0;
  virtual std::string getSongType(const Value& item) = 0;
  virtual bool isSongAvailableForPlay(const Value& song) = 0;
  virtual bool localPathExistsForSong(const Value& song) = 0;

  // Refresh triggers: start a background refresh when the server stamp is newer than the
  // one stored last; return at once.
  virtual void checkIfShortieUpdated(std::uint64_t serverStamp) = 0;
  virtual void checkIfVideoMappingUpdated(std::uint64_t serverStamp) = 0;
};

// Forwarders to the ContentPort registered in the current World. Each has a pointer form
// (nullptr = nothing) and a reference form. With no World or no registered port they give the
// neutral answer.
namespace content_port {

ContentPort* current();

std::string getIdForChannel(const Value* channel);
std::string getIdForChannel(const Value& channel);
int channelType(const Value* channel);
int channelType(const Value& channel);
bool isChannelFeatured(const Value* channel);
bool isChannelFeatured(const Value& channel);

std::string getUserFirstnameFromMediaObject(const Value* user);
std::string getUserFirstnameFromMediaObject(const Value& user);
std::string getUserLastnameFromMediaObject(const Value* user);
std::string getUserLastnameFromMediaObject(const Value& user);
std::string getUsernameFromMediaObject(const Value* user);
std::string getUsernameFromMediaObject(const Value& user);

std::string getMediaTypeDisplayString(int mediaType);
int getMediaTypeFromTypeStr(std::string_view typeText);
std::string getMediaTypeString(int mediaType);
int mediaType(const Value* mediaObject);
int mediaType(const Value& mediaObject);
bool hasVideo(const Value* mediaObject);
bool hasVideo(const Value& mediaObject);

std::string headerTitleFor(const Value* section);
std::string headerTitleFor(const Value& section);
std::string idFor(const Value* mediaObject);
std::string idFor(const Value& mediaObject);
std::string titleFor(const Value* mediaObject);
std::string titleFor(const Value& mediaObject);

int getPlaylistType(const Value* playlist);
int getPlaylistType(const Value& playlist);
Value getDetailsForShow(const Value* showOrEpisode);  // an empty object when none
Value getDetailsForShow(const Value& showOrEpisode);

std::string getIdForSong(const Value* song);
std::string getIdForSong(const Value& song);
std::string getImageStringForSong(const Value* song);
std::string getImageStringForSong(const Value& song);
std::string getSongType(const Value* item);
std::string getSongType(const Value& item);
bool isSongAvailableForPlay(const Value* song);
bool isSongAvailableForPlay(const Value& song);
bool localPathExistsForSong(const Value* song);
bool localPathExistsForSong(const Value& song);

void checkIfShortieUpdated(std::uint64_t serverStamp);
void checkIfVideoMappingUpdated(std::uint64_t serverStamp);

}  // namespace content_port
}  // namespace melvo
