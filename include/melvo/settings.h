#pragma once
// The settings a host gives the SDK. Each has a default; a JSON settings file, then an
// environment variable (MELVO_ and the name in upper snake case: MELVO_API_SERVER_HOST for
// apiServerHost), then a value set in code override it:
//
//   melvo::platform::Configuration::current().set(melvo::platform::settings::apiServerHost,
//                                                 "https://api.example.com");
//
// Set them after the World is made and before initializeSDK() (see the README). The host's own:
//
//   apiServerHost        https://www.melvo.com    scheme and host of the content service
//   socketServerHost     ws.melvo.com             its search websocket: host[:port] (wss) or ws://127.0.0.1:port
//   staticFileHost       https://static.melvo.com scheme and host of the static files (fonts)
//   carrierIdentityHost  https://identity.vek.example  scheme and host of the carrier identity service
//   audioOutput          auto                     where sound goes: auto (PulseAudio when a sound server
//                                                 answers, else nowhere), pulseaudio, null (nowhere, at
//                                                 real time) or wav (a file, at real time)
//   audioOutputFile      (none)                   the WAV file of audioOutput wav, written afresh by each item
//   mpris                1                        the desktop's media controls on the session bus; 0: off
//   mprisBusName         (per process)            their bus name
//
// Every setting, with its default and what it is for, is in the list MELVO_SETTINGS below:
// cipher keys, the CA bundle, the reply size cap, the lyrics signature salt, the service's pages
// and hosts, ...
//
// Settings: values that differ per deployment or must not be built into the code (cipher keys,
// CA bundle). Each setting has a compiled default; a JSON settings file overrides the
// defaults, environment variables override the file, and values set in code (tests) override
// everything.
//
// Read once, kept: the file is read when the Configuration is made (at the World's start), a
// setting's environment variable at the first read of that setting, and what a read finds
// below the code's overrides is kept for the World's life, so a read costs a lookup (screens
// read settings per cell). A run changes a setting through set()/reset(), seen by the next read
// on any thread; the process environment is not read again (changing it while other threads
// run is not safe anyway): a new World reads it afresh.
//
//   file:  $MELVO_SETTINGS_FILE, else <sandboxRoot>/Library/melvo-settings.json when present;
//          a JSON object {"streamUrlDesKey": "...", ...}
//   env:   MELVO_<KEY IN UPPER SNAKE CASE>, e.g. MELVO_STREAM_URL_DES_KEY
//
// Some settings default to a random value made once per install and kept in the secure store
// (so it survives a reinstall). Setting values are secrets: nothing here logs or prints them.
//
// Reported (log domain "storage.configuration"): a settings file that exists but cannot be
// read (warning; the defaults apply), an unknown key in it (warning; still readable), and a
// value of the file or the environment that the setting cannot use (error; the value is refused
// at start-up): a disk-cache key must be 1 to 16 bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json_fwd.hpp>

#include "melvo/export.h"

namespace melvo {
using Value = nlohmann::json;
}  // namespace melvo

namespace melvo::platform {

class World;
class SecureStore;

// The salt of signed lyrics requests: the service recomputes the signature with the same value
// (the local service's default is this one).
inline constexpr const char* kDefaultLyricsSignatureSalt = "b7e4c2a9-5d1f-4e83-9a6c-0f2d8b3e7c15";

// The known settings: X(name, compiled default, length of a per-install random default or 0).
// Adding a setting is one line here.
#define MELVO_SETTINGS(X)                                                          \
  X(streamUrlDesKey, "70218453", 0) /* DES key of enciphered stream URLs */       \
  X(phoneDesKey, "60872315", 0)     /* DES key of enciphered phone numbers */     \
  X(diskCacheKey, "", 16)           /* key string of the disk cache, <= 16 chars */ \
  X(caBundle, "", 0)                /* extra CA certificates (PEM file path) */   \
  X(httpMaxBodyBytes, "", 0)        /* reply size cap in bytes; empty: 64 MiB */  \
  X(serviceCookieDomain, ".melvo.com", 0) /* domain of the service's own cookies; left at */ \
  /* this default while apiServerHost's host lies outside it, that host */ \
  X(apiServerHost, "https://www.melvo.com", 0) /* scheme and host of the content service */ \
  X(socketServerHost, "ws.melvo.com", 0) /* host of its search websocket ("wss://" or "ws://" may lead) */ \
  X(carrierGatewayKey, "", 36)      /* "X-API-Key" of the carrier identity service */ \
  X(carrierAppName, "MelvoSDK", 0)  /* "app-name" registered at that service */ \
  X(carrierIdentityHost, "https://identity.vek.example", 0) /* its scheme and host */ \
  X(socialPictureDomain, "graph.social.example", 0) /* social pictures sized by query; empty: off */ \
  X(appLogoUrl, "", 0)              /* the app logo drawn into collages */        \
  X(adNetworkConversionHost, "", 0) /* install-conversion ping host; empty: no ping */ \
  X(storeAppId, "", 0)              /* the app's store id sent with that ping */  \
  X(vekAnalyticsAppKey, "000000000", 0) /* "app_key" of carrier analytics records */ \
  X(staticFileHost, "https://static.melvo.com", 0) /* scheme and host of the static files (fonts) */ \
  X(audioCdnHost, "aac.melvo.com", 0) /* the primary audio CDN host of stream URLs */ \
  X(alternateAudioCdnHost, "aac.vekcdn.example", 0) /* put in its place when the alternate CDN is on */ \
  X(makerName, "Melvo Media", 0)    /* the maker named in the settings footer */  \
  X(feedbackAddress, "feedback@melvo.com", 0) /* recipient of feedback mails */  \
  X(helpPageUrl, "https://www.melvo.com/help", 0) /* the service's help page */ \
  X(termsPageUrl, "https://www.melvo.com/terms", 0) /* its terms and privacy page */ \
  X(lyricsSignatureSalt, kDefaultLyricsSignatureSalt, 0) /* salt of the lyrics request signature */ \
  X(mpris, "1", 0)                  /* desktop media controls on the session bus; 0: off */ \
  X(mprisBusName, "", 0)            /* their bus name; empty: org.mpris.MediaPlayer2.melvo.instance<pid> */ \
  X(audioOutput, "auto", 0)         /* where sound goes: auto, pulseaudio, null or wav */ \
  X(audioOutputFile, "", 0)         /* the WAV file of audioOutput "wav" */

namespace settings {
#define MELVO_SETTING_NAME(name, def, generated) inline constexpr std::string_view name = #name;
MELVO_SETTINGS(MELVO_SETTING_NAME)
#undef MELVO_SETTING_NAME
}  // namespace settings

class MELVO_API Configuration {
 public:
  static constexpr std::string_view kSettingsFileEnv = "MELVO_SETTINGS_FILE";
  static constexpr std::string_view kDefaultSettingsFile = "Library/melvo-settings.json";
  static constexpr std::string_view kEnvPrefix = "MELVO_";
  // Secure-store key of a per-install generated value: this prefix and the setting's name.
  static constexpr std::string_view kGeneratedKeyPrefix = "melvo.settings.";

  explicit Configuration(World& world);
  ~Configuration();
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;
  // The World's settings; throws NoWorld (melvo/world.h) when no World is in place.
  static Configuration& current();

  // The effective value; nullopt for a key with no value anywhere (unknown and unset). The
  // answer is a JSON value (nlohmann/json.hpp completes it).
  std::optional<Value> value(std::string_view key) const;
  // Typed reads: a string value as is, a number or boolean spelled out, else "".
  std::string string(std::string_view key) const;
  // true for a true boolean, a non-zero number, or "1"/"true"/"yes" (any case).
  bool boolean(std::string_view key) const;
  // A number, or a text read as a decimal integer; else `fallback`.
  std::int64_t integer(std::string_view key, std::int64_t fallback = 0) const;

  // Overrides (a host's settings in code, tests). A text needs no more than this header; any
  // other JSON value needs the JSON library's own header. reset() drops the override of one key.
  // An integer of any type is stored as that number (a literal 0 too, which would otherwise
  // pick the text overload as a null pointer and store null).
  void set(std::string_view key, const char* text);
  void set(std::string_view key, const std::string& text);
  void set(std::string_view key, Value value);
  template <class Integer>
    requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool> && !std::is_same_v<Integer, char>)
  void set(std::string_view key, Integer number) {
    if constexpr (std::is_signed_v<Integer>) setInteger(key, static_cast<std::int64_t>(number));
    else setUnsigned(key, static_cast<std::uint64_t>(number));
  }
  void reset(std::string_view key);

  // The environment variable of a key: "streamUrlDesKey" -> "MELVO_STREAM_URL_DES_KEY".
  static std::string environmentName(std::string_view key);

 private:
  void setInteger(std::string_view key, std::int64_t number);
  void setUnsigned(std::string_view key, std::uint64_t number);
  std::optional<Value> generatedLocked(std::string_view key, std::size_t length) const;
  // The effective value (null for none), valid while the returned lock is held; the layers
  // below the overrides are resolved at the key's first read and kept.
  std::unique_lock<std::mutex> lockedValue(std::string_view key, const Value*& out) const;

  SecureStore& secureStore_;
  // The file's values, the overrides and what each key read so far resolved to (configuration.cpp).
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace melvo::platform
