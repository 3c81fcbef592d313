#pragma once
// The settings: declared in the public header, which a host includes to set them.
#include "melvo/settings.h"
#include "platform/runtime/value.h"
