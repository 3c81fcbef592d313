# The client in a host's window: from a click or a wheel step to the frame drawn at scale 2, a
# whole-window frame, and an idle second of a host's loop.
melvo_bench(window_host DEPS melvo_sdk melvo_localservice)
