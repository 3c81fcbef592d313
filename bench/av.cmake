melvo_bench(av DEPS melvo_platform_av melvo_localservice PkgConfig::MELVO_FFMPEG)
