# The SDK at rest (wake-ups per second) and the demo host's peak memory, the service apart.
melvo_bench(idle DEPS melvo_sdk melvo_localservice)
