#!/bin/sh
# exit_roads.sh HOST [ARGS...]: every way out of the desktop host ends it with status 0 and
# removes its temporary sandbox (/tmp/melvo-desktop-PID): SIGTERM and SIGINT (offscreen), and,
# where Xvfb and xdotool are installed, the window destroyed by the window system
# (xdotool windowclose) with no X error.
host="$1"
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null' EXIT
printf 'wait 600\n' > "$dir/long.script"
failed=0

# Starts the host in the background (its pid in $pid) and waits until its window shows.
start() {
  rm -f "$dir/out"
  "$host" "$@" --scale 1 --script "$dir/long.script" > "$dir/out" 2>&1 &
  pid=$!
  i=0
  while ! grep -q "^window:" "$dir/out" 2>/dev/null; do
    i=$((i + 1))
    if [ $i -gt 600 ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "the host did not show its window"; cat "$dir/out"; return 1
    fi
    sleep 0.1
  done
  sandbox="${TMPDIR:-/tmp}/melvo-desktop-$pid"
  [ -d "$sandbox" ] || { echo "no temporary sandbox at $sandbox"; return 1; }
}

# Waits for the host to end; passes when it ended with 0, said no X error and left no sandbox.
# A host that sleeps on (a signal or the window's end that did not wake it: its script waits
# 600 s) fails here by name after 60 s, not by the test's time running out.
ended() {
  what="$1"
  i=0
  while kill -0 "$pid" 2>/dev/null; do
    i=$((i + 1))
    if [ $i -gt 600 ]; then
      echo "$what: the host still runs 60 s after it"
      kill -s KILL "$pid"
      break
    fi
    sleep 0.1
  done
  wait "$pid"
  status=$?
  if [ "$status" -ne 0 ] || grep -q "X Error\|BadWindow" "$dir/out" || [ -e "$sandbox" ]; then
    echo "$what: FAILED (exit status $status, sandbox $( [ -e "$sandbox" ] && echo left || echo removed ))"
    cat "$dir/out"
    failed=1
  else
    echo "$what: exit 0, sandbox removed"
  fi
}

SDL_VIDEODRIVER=offscreen start "$@" || exit 1
kill -s TERM "$pid"
ended "SIGTERM"
# A program started in the background of a script ignores SIGINT (as a terminal's Ctrl+C would
# not): it is given back its default first.
if command -v perl > /dev/null; then
  host_given="$host"
  host="$dir/default-int"
  printf '#!/bin/sh\nexec perl -e '"'"'$SIG{INT} = "DEFAULT"; exec @ARGV or die'"'"' "%s" "$@"\n' "$host_given" > "$host"
  chmod +x "$host"
  SDL_VIDEODRIVER=offscreen start "$@" || exit 1
  kill -s INT "$pid"
  ended "SIGINT"
  host="$host_given"
else
  echo "SIGINT: skipped (no perl to undo the ignored SIGINT of a background job)"
fi

if command -v Xvfb > /dev/null && command -v xdotool > /dev/null; then
  . "$(dirname "$0")/xvfb.sh"
  start_xvfb "$dir" 1280x1024x24 || exit 1
  # SDL's session-bus connection on X11 keeps a buffer to the end (not the host's leak).
  printf 'leak:libdbus-1.so\n' > "$dir/lsan.supp"
  LSAN_OPTIONS="suppressions=$dir/lsan.supp" DISPLAY="$display" start "$@" || exit 1
  # The host's window once it is mapped (a host that ended meanwhile is not waited for).
  window=
  i=0
  while [ -z "$window" ] && [ $i -lt 600 ] && kill -0 "$pid" 2>/dev/null; do
    window=$(DISPLAY="$display" xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    [ -z "$window" ] && window=$(DISPLAY="$display" xdotool search --onlyvisible --name '^Melvo$' 2>/dev/null | head -n 1)
    i=$((i + 1))
    [ -z "$window" ] && sleep 0.1
  done
  DISPLAY="$display" xdotool windowclose "$window"
  ended "windowclose"
else
  echo "windowclose: skipped (no Xvfb or xdotool)"
fi
exit $failed
