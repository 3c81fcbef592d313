# Drawing the home screen (390 x 844 at scale 3) against a Cairo floor of the same primitives.
melvo_bench(ui_render DEPS melvo_sdk melvo_localservice)
