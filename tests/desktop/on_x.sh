#!/bin/sh
# on_x.sh HOST SCALE SCRIPT [ARGS...]: the host on an X server of its own (Xvfb) replaying the
# script at the scale, where `expect frame` reads the window's pixels back from the server: what
# a frame sent of its rectangles is what the person sees. Skipped (77) without Xvfb.
host="$1"
scale="$2"
script="$3"
shift 3
command -v Xvfb > /dev/null || { echo "skipped: no Xvfb"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null' EXIT
# A screen that holds the whole window at scale 2 (the server answers a read of a part off the
# screen with an error).
. "$(dirname "$0")/xvfb.sh"
start_xvfb "$dir" 1920x2000x24 || exit 1
# SDL's session-bus connection on X11 keeps a buffer to the end (not the host's leak).
printf 'leak:libdbus-1.so\n' > "$dir/lsan.supp"
LSAN_OPTIONS="suppressions=$dir/lsan.supp" DISPLAY="$display" SDL_VIDEODRIVER=x11 \
  "$host" "$@" --scale "$scale" --script "$script"
