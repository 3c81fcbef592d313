find_package(CURL REQUIRED)
melvo_bench(images DEPS melvo_foundation_ui melvo_localservice CURL::libcurl)
