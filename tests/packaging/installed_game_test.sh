#!/usr/bin/env bash
# The installed game, started from an unrelated folder with a fresh HOME under
# the test display: it reaches the main menu with the game's icon, writes its
# files into ~/.local/share/quorvale and nowhere else, a file dropped there
# overrides the installed one, --fullscreen holds for one run only, and the
# first run speaks the desktop's language.
#   installed_game_test.sh <build folder> <source folder>
# Exit 77 (skipped) without a display or the X tools.
set -eu
build=$1 src=$2
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null || ! command -v xprop >/dev/null; then
  echo "skipped: needs DISPLAY, xdotool and xprop"
  exit 77
fi
work=$(mktemp -d)
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$user/applog.htm" ] && sed 's/<BR>/\n/g' "$user/applog.htm" | tail -15 >&2
  exit 1
}

dest=$work/dest home=$work/home cwd=$work/somewhere
mkdir -p "$home" "$cwd"
DESTDIR=$dest cmake --install "$build" --prefix /usr --component quorvale >/dev/null || fail "install failed"
bin=$dest/usr/games/quorvale
data=$dest/usr/share/games/quorvale
user=$home/.local/share/quorvale
version=$(sed -n 's/^project(quorvale VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
snapshot() { find "$dest" -printf '%p %s %T@ %m\n' | sort; }
installed=$(snapshot)

# runs the installed game as a player would: from $cwd, with only HOME set
run() { (cd "$cwd" && exec env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" "$bin" "$@"); }

# the command line
out=$(run --version) || fail "--version failed"
[ "$out" = "quorvale $version" ] || fail "--version says '$out'"
out=$(run --help) || fail "--help failed"
printf '%s' "$out" | grep -q '^Usage: quorvale' || fail "--help shows no usage"
set +e
out=$(run --no-such-option 2>"$work/err"); status=$?
set -e
[ $status -eq 2 ] || fail "an unknown option ends with $status, not 2"
[ -z "$out" ] || fail "an unknown option printed to standard output"
grep -q "unknown option '--no-such-option'" "$work/err" && grep -q '^Usage: quorvale' "$work/err" ||
  fail "an unknown option does not show the usage on standard error"
set +e
run --data "$work/nothing" 2>"$work/err"; status=$?
set -e
[ $status -eq 1 ] && grep -q 'not a folder' "$work/err" || fail "--data on a missing folder: $status $(cat "$work/err")"
[ ! -e "$home/.local" ] || fail "a refused start wrote into HOME"

# starts the game in the background and waits until the main menu is drawn
# (its panel image loaded); the panel's name is $1
start() {
  local panel=$1
  shift
  rm -f "$user/applog.htm"
  # the background subshell becomes the game itself, so $! is the game's pid
  # a French desktop: the first run takes its language
  (cd "$cwd" && exec env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u LC_ALL -u LC_MESSAGES LANG=fr_FR.UTF-8 \
    HOME="$home" "$bin" "$@") >"$work/out" 2>&1 &
  game_pid=$!
  for _ in $(seq 600); do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended early: $(cat "$work/out")"
    grep -qs "Loading image: 'Graphics.menu.$panel' ... OK" "$user/applog.htm" && return 0
    sleep 0.1
  done
  fail "the main menu did not come up within 60 s"
}
stop() {
  kill -TERM "$game_pid"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=""
  [ $status -eq 0 ] || fail "the game ended with $status after SIGTERM: $(cat "$work/out")"
}
# The window of this game with that name (--all: xdotool's default is either
# of the two). A search can fail on a window of another program closing
# under it (other tests' games come and go on the display), so it is asked
# again for a while.
window() {
  local w=""
  for _ in $(seq 100); do
    w=$(xdotool search --all --pid "$game_pid" --name 'Quorvale' 2>/dev/null | head -1)
    [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}

# 1. first run: the player's folder is made and holds every written file
start panel_main.tga --window
wid=$(window)
[ -n "$wid" ] || fail "no window"
icon=$(xprop -id "$wid" -notype _NET_WM_ICON | head -2)
printf '%s' "$icon" | grep -q 'Icon (128 x 128)' || fail "the window has no 128x128 icon: $icon"
xprop -id "$wid" WM_CLASS | grep -q '"quorvale", "quorvale"' || fail "WM_CLASS is not quorvale"
stop
log=$(sed 's/<BR>/\n/g' "$user/applog.htm")
line=$(printf '%s\n' "$log" | sed -n 4p)
want="Quorvale $version; data in $(realpath "$data"); files in $user"
[ "${line#* : }" = "$want" ] || fail "the log's first line is '$line', not '$want'"
if printf '%s' "$log" | grep -q FAILED; then fail "something failed to load"; fi
written=$(cd "$home" && find . -mindepth 1 | sort | tr '\n' ' ')
expected="./.local ./.local/share ./.local/share/quorvale ./.local/share/quorvale/applog.htm ./.local/share/quorvale/config.ini ./.local/share/quorvale/scores.ini "
[ "$written" = "$expected" ] || fail "HOME holds: $written"
[ "$(stat -c %a "$user")" = 700 ] || fail "the player's folder is not private"
# the defaults, and after them the language the system speaks
head -c "$(stat -c %s "$data/config.ini")" "$user/config.ini" | cmp -s - "$data/config.ini" ||
  fail "the first run's config.ini does not start with the defaults: $(cat "$user/config.ini")"
grep -q '^Name=FRANCAIS' "$user/config.ini" || fail "the first run did not speak French: $(cat "$user/config.ini")"
[ -z "$(ls -A "$cwd")" ] || fail "the game wrote into its current folder: $(ls -A "$cwd")"
[ "$(snapshot)" = "$installed" ] || fail "the installed files changed"

# 2. a menu dropped into the player's folder (other letter case) is read
#    instead of the installed one; the images it names still come from the data
sed 's/panel_main\.tga/panel_wide.tga/' "$data/menu-main.xml" >"$user/Menu-Main.XML"
start panel_wide.tga
stop
if grep -q "panel_main.tga" "$user/applog.htm"; then fail "the installed main menu was read"; fi
[ "$(snapshot)" = "$installed" ] || fail "the installed files changed"

# 3. --fullscreen starts, and is not saved (app_installed_test checks the mode
#    itself: without a window manager, Xvfb keeps the window's size)
rm -f "$user/Menu-Main.XML"
start panel_main.tga --fullscreen
stop
grep -q '^btnFullScreen=0' "$user/config.ini" || fail "--fullscreen was saved: $(cat "$user/config.ini")"
[ -z "$(ls -A "$cwd")" ] || fail "the game wrote into its current folder"
echo "the installed game ran three times from $cwd; its files are in $user only"
