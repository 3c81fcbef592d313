#pragma once
// The settings a host gives the SDK: where the service is (apiServerHost, socketServerHost,
// staticFileHost, carrierIdentityHost), keys and the other per-deployment values. Each has a
// default; a JSON settings file, then an environment variable (MELVO_API_SERVER_HOST for
// apiServerHost), then a value set in code override it:
//
//   melvo::platform::Configuration::current().set(melvo::platform::settings::apiServerHost,
//                                                 "https://api.example.com");
//
// Set them after the World is made and before initializeSDK() (see the README).
#include "platform/storage/configuration.h"
