melvo_bench(ui_measure DEPS melvo_platform_ui)
