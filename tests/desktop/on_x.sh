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
# screen with an error). The server picks a display free on this machine and writes its number
# once it takes connections.
Xvfb -displayfd 3 -screen 0 1920x2000x24 3> "$dir/display" > /dev/null 2>&1 &
xvfb=$!
i=0
while ! grep -q '[0-9]' "$dir/display" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -gt 600 ] || ! kill -0 "$xvfb" 2>/dev/null; then echo "Xvfb did not start"; exit 1; fi
  sleep 0.1
done
# SDL's session-bus connection on X11 keeps a buffer to the end (not the host's leak).
printf 'leak:libdbus-1.so\n' > "$dir/lsan.supp"
LSAN_OPTIONS="suppressions=$dir/lsan.supp" DISPLAY=":$(head -n 1 "$dir/display")" SDL_VIDEODRIVER=x11 \
  "$host" "$@" --scale "$scale" --script "$script"
