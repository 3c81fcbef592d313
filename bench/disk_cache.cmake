melvo_bench(disk_cache DEPS melvo_foundation)
