# Long lists in a host's window: home with a module of 20,000 songs and an album of as many, opened,
# scrolled to the end and back and left, frames drawn as a host draws them, against a control of 100.
melvo_bench(window_scale DEPS melvo_sdk melvo_localservice)
