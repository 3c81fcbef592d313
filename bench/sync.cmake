melvo_bench(sync DEPS melvo_sdk melvo_localservice)
