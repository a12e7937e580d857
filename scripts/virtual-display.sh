# Sourced by the scripts that need a display for OpenGL (tests, benchmarks):
# when none is set, starts Xvfb on a free display number (its screen QV_SCREEN,
# 1280x1024x24 unless set), exports DISPLAY, and
# stops the server when the calling script exits. Sets a dummy audio driver
# unless one is chosen.
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    # -noreset: without it the server resets when its last client leaves, and
    # a program that closes and reopens the display at once loses the connection
    Xvfb :$n -screen 0 "${QV_SCREEN:-1280x1024x24}" -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
    break
  done
fi
trap '[ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null' EXIT
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# Without a session bus address, libdbus (which SDL calls when it starts its
# audio) starts a bus itself, forking the program for it on every start. The
# child of a threaded program may then wait for ever on a lock another thread
# held at the fork (seen under the address sanitizer). An address that leads
# nowhere makes that call fail at once; a bus that is really there is kept.
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/no-session-bus}
