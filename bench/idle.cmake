# The SDK and the desktop host at rest (wake-ups per second) and the demo host's memory (its peak, and its unique set
# with a song playing at home), the service apart.
melvo_bench(idle DEPS melvo_sdk melvo_localservice)
