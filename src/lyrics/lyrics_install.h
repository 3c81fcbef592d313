#pragma once
// The lyrics part of the composition. Called once per World by the SDK's start-up, after the
// search tab. Answers analytics' LyricsPort (`LyricsManager::hasLyrics`) and the player's
// LyricsViewsPort (the lyrics sheet `LyricsView` and the snippet strip `LyricsPreview`).
namespace melvo {

namespace platform {
class World;
}

void installLyrics(platform::World& world);

}  // namespace melvo
