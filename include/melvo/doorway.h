#pragma once
// The host's entry: melvo::MelvoSDKDoorway::doorway().initializeSDK(), then the screens.
#include "sdk/melvo_sdk_doorway.h"
