/*
 * Passes calls from lower layers to whichever ContentPort is registered at that moment, and
 * answers a missing port, a null record or a std::exception with a fixed neutral value. The record
 * readers are generated by a macro that gives each a pointer and a reference form, both ending in
 * forward(). Functions that take a number or text instead of a record repeat the same lookup and
 * catch by hand.
 */
#include "foundation/content_port.h"

#include <exception>

#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"

namespace melvo::content_port {

// The forwarders call this anew each time and keep no pointer, so they follow a change of World or
// port. The result can be nullptr and must be tested before use.
ContentPort* current() {
  return platform::findPort<ContentPort>("foundation");
}

namespace {

// Calls the port when one is registered and the argument is something; otherwise, or when
// the implementation throws, gives the neutral answer.
template <class R, class F>
R forward(const Value* v, R neutral, F&& call) {
  if (v == nullptr) return neutral;
  ContentPort* port = current();
  if (port == nullptr) return neutral;
  // Absorbs std::exception and its subclasses only; anything else thrown passes on to the caller.
  try {
    return call(*port, *v);
  } catch (const std::exception&) {
    return neutral;
  }
}

}  // namespace

// The reference form passes an address, so it never meets the null case. A further reader needs
// the virtual method in ContentPort, both declarations in the header and one line below with its
// neutral value.
#define MELVO_FORWARD(R, name, neutral)                                                   \
  R name(const Value* v) {                                                                \
    return forward<R>(v, neutral, [](ContentPort& p, const Value& x) { return p.name(x); }); \
  }                                                                                       \
  R name(const Value& v) { return name(&v); }

MELVO_FORWARD(std::string, getIdForChannel, std::string())
MELVO_FORWARD(int, channelType, 0)
MELVO_FORWARD(bool, isChannelFeatured, false)
MELVO_FORWARD(std::string, getUserFirstnameFromMediaObject, std::string())
MELVO_FORWARD(std::string, getUserLastnameFromMediaObject, std::string())
MELVO_FORWARD(std::string, getUsernameFromMediaObject, std::string())
MELVO_FORWARD(int, mediaType, 0)
MELVO_FORWARD(bool, hasVideo, false)
MELVO_FORWARD(std::string, headerTitleFor, std::string())
MELVO_FORWARD(std::string, idFor, std::string())
MELVO_FORWARD(std::string, titleFor, std::string())
MELVO_FORWARD(int, getPlaylistType, 0)
MELVO_FORWARD(Value, getDetailsForShow, Value::object())
MELVO_FORWARD(std::string, getIdForSong, std::string())
MELVO_FORWARD(std::string, getImageStringForSong, std::string())
MELVO_FORWARD(std::string, getSongType, std::string())
MELVO_FORWARD(bool, isSongAvailableForPlay, false)
MELVO_FORWARD(bool, localPathExistsForSong, false)

#undef MELVO_FORWARD

std::string getMediaTypeDisplayString(int mediaType) {
  // The argument is a plain number, so there is no record to test for null and forward() does not
  // fit.
  ContentPort* port = current();
  if (port == nullptr) return {};
  try {
    return port->getMediaTypeDisplayString(mediaType);
  } catch (const std::exception&) {
    return {};
  }
}

int getMediaTypeFromTypeStr(std::string_view typeText) {
  ContentPort* port = current();
  if (port == nullptr) return 0;
  try {
    return port->getMediaTypeFromTypeStr(typeText);
  } catch (const std::exception&) {
    return 0;
  }
}

std::string getMediaTypeString(int mediaType) {
  ContentPort* port = current();
  if (port == nullptr) return {};
  try {
    return port->getMediaTypeString(mediaType);
  } catch (const std::exception&) {
    return {};
  }
}

void checkIfShortieUpdated(std::uint64_t serverStamp) {
  // A missing port and a std::exception both end silently, so the caller cannot tell whether a
  // refresh began.
  if (ContentPort* port = current()) {
    try {
      port->checkIfShortieUpdated(serverStamp);
    } catch (const std::exception&) {
    }
  }
}

void checkIfVideoMappingUpdated(std::uint64_t serverStamp) {
  if (ContentPort* port = current()) {
    try {
      port->checkIfVideoMappingUpdated(serverStamp);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace melvo::content_port
