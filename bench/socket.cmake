# Autocomplete round trip over loopback: the search socket client against a bare Beast echo, and the
# search screen from a keystroke to its rows.
melvo_bench(socket DEPS melvo_sdk melvo_service melvo_localservice)
