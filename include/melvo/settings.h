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
// Every setting, with its default and what it is for, is in the list MELVO_SETTINGS of
// platform/storage/configuration.h (installed under include/melvo/internal/): cipher keys, the CA
// bundle, the reply size cap, the lyrics signature salt, the service's pages and hosts, ...
#include "platform/storage/configuration.h"
