#pragma once
// The library layer's part of the start-up composition.
namespace melvo {

namespace platform {
class World;
}

// Registers every port of a lower layer that the library answers: the downloaded songs
// (LibrarySongsPort), the sync and the user's playlists (LibrarySessionPort, LibraryPort,
// UserPlaylistPort), the queued playlist requests (PlaylistActionsPort) and fetch-then-act
// (RemoteFetchPort). The library's
// objects are World services made on first use, so nothing has to be created here.
void installLibrary(platform::World& world);

}  // namespace melvo
