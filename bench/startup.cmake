# Start-up of the whole SDK against a running local service, to the home screen laid out.
melvo_bench(startup DEPS melvo_sdk melvo_localservice)
