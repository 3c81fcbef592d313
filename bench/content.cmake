melvo_bench(content DEPS melvo_content)
