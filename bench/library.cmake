melvo_bench(library DEPS melvo_library)
