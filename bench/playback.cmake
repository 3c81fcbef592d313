melvo_bench(playback DEPS melvo_playback)
