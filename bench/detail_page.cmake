# An album page built from its reply and laid out, against a bare kit table of the same rows.
melvo_bench(detail_page DEPS melvo_sdk melvo_localservice)
