melvo_bench(video DEPS melvo_platform_av melvo_localservice PkgConfig::MELVO_FFMPEG)
