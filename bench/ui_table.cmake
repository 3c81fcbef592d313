melvo_bench(ui_table DEPS melvo_platform_ui)
