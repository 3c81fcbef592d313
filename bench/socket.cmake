# Autocomplete round trip over loopback: the search socket client against a bare Beast echo.
melvo_bench(socket DEPS melvo_service melvo_localservice)
