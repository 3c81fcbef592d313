# Sourced: start_xvfb DIR SCREEN starts an X server of its own (Xvfb, a screen of SCREEN, e.g.
# 1280x1024x24) and sets $xvfb (its pid) and $display (":N") once it takes connections; the
# server picks a display free on this machine and writes its number then (no fixed wait that a
# busy machine outruns). The caller kills $xvfb on its way out.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$2" 3> "$1/display" > /dev/null 2>&1 &
  xvfb=$!
  i=0
  while ! grep -q '[0-9]' "$1/display" 2>/dev/null; do
    i=$((i + 1))
    if [ $i -gt 600 ] || ! kill -0 "$xvfb" 2>/dev/null; then echo "Xvfb did not start"; return 1; fi
    sleep 0.1
  done
  display=":$(head -n 1 "$1/display")"
}
