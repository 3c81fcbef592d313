#pragma once
// `installDialogs`: registers the ports of lower layers that the dialogs answer: the service
// layer's AlertPort (toasts, action alerts, the cellular-data notice), playback's
// AlertTimerPort (the toast's lifetime and dismissal, for every layer below) and
// QueueDialogsPort (the queue's dialogs; its playlist and save-queue calls go to the library's
// sign-in gates), and the library's PlaylistDialogsPort (its name, rename and delete dialogs).
namespace melvo::platform {
class World;
}

namespace melvo {

void installDialogs(platform::World& world);

}  // namespace melvo
