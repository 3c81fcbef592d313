melvo_bench(text_roles DEPS melvo_foundation)
