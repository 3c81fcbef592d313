# The caller-tune tab with one long module, scrolled a screen at a time: the step against the items.
melvo_bench(callertunes DEPS melvo_sdk melvo_localservice)
