#!/bin/sh
# bad_times.sh HOST [ARGS...]: a script with a time that is no time, or longer than a day (its
# milliseconds would wrap the pointer's event stamps), is refused before anything runs: the host
# names the line and why, and exits 2.
host="$1"
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
while IFS='|' read -r line why; do
  printf '%s\n' "$line" > "$dir/bad.script"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$host" "$@" --script "$dir/bad.script" 2>&1)
  status=$?
  if [ "$status" -eq 2 ] && printf '%s\n' "$out" | grep -qF "bad.script:1: $why: $line"; then
    echo "$line: refused ($why)"
  else
    echo "$line: FAILED (exit status $status): $out"
    failed=1
  fi
done <<'CASES'
wait 1e12|a wait longer than a day
wait 86401|a wait longer than a day
wait inf|a bad time
wait nan|a bad time
wait -1|a bad time
until playing within 1e12|a bad time (more than 0, at most a day)
until playing within 0|a bad time (more than 0, at most a day)
CASES
exit $failed
