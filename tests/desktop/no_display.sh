#!/bin/sh
# no_display.sh HOST [ARGS...]: runs the desktop host with no display and no video driver asked
# for; passes when it says that no display could be opened and exits non-zero.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" 2>&1)
status=$?
printf '%s\n' "$out"
echo "exit status: $status"
[ "$status" -ne 0 ] && printf '%s\n' "$out" | grep -q "no display could be opened"
