# The general grid paged through 50 pages, against the same 50 pages fetched on the same request road.
melvo_bench(general_grid DEPS melvo_sdk melvo_localservice)
