#!/usr/bin/env bash
# The check before a release: the Debian package, installed into a fresh
# minimal Debian 12 root that holds nothing but the package manager, must
# start there, as an ordinary user, to its main menu.
#
#   scripts/release-check.sh [--deb FILE] [--display N] [--shot FILE] [--keep DIR]
#
#   --deb FILE     check this package instead of building one with make deb
#   --display N    the virtual display's number (default: the first free from 90)
#   --shot FILE    where the screenshot of the main menu goes
#                  (default: dist/release-check-menu.png)
#   --keep DIR     build the root in DIR and leave it there (default: a
#                  temporary folder, removed at the end)
#
# Steps: make deb; mmdebstrap --variant=apt bookworm (Essential packages and
# apt, from the mirrors this machine's apt uses); apt-get install of the
# package inside, as a player would (recommends included); a user "player"
# (uid 1000, written into /etc/passwd: the base has no useradd);
# then the game is started there from PATH as that user under an Xvfb of this
# machine. Only the display's socket is shared with the root, so the root
# has no library the package did not bring. The check waits for the game's
# first frame (its log says so), takes a screenshot, asks the game to close
# with SIGTERM and wants status 0.
#
# Needs root (mmdebstrap's root mode, chroot, mounts in a namespace of its
# own) and the network to reach the Debian mirrors. Ends with 0 when every
# step passed, 1 when one failed, 2 when it cannot run here.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
deb=""
display=""
shot="$here/dist/release-check-menu.png"
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --deb) deb=$(realpath "$2"); shift 2 ;;
    --display) display=$2; shift 2 ;;
    --shot) shot=$(realpath -m "$2"); shift 2 ;;
    --keep) keep=$(realpath -m "$2"); shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "release-check: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

step() { printf '\n== %s\n' "$*"; }
fail() { printf '\nFAILED: %s\n' "$*"; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  echo "release-check: run it as root (sudo scripts/release-check.sh): it builds a root file system and chroots into it" >&2
  exit 2
fi
bash "$here/scripts/install-deps.sh" release || exit 2

# ---- the package
if [ -z "$deb" ]; then
  step "Building the package (make deb)"
  make -C "$here" deb JOBS="${JOBS:-6}" >/tmp/release-check-build.$$.log 2>&1 ||
    { tail -30 /tmp/release-check-build.$$.log; fail "make deb"; }
  rm -f /tmp/release-check-build.$$.log
  version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
  deb="$here/dist/quorvale_${version}_$(dpkg --print-architecture).deb"
fi
[ -f "$deb" ] || fail "no package at $deb"
echo "package: $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Depends Recommends | sed 's/^/  /'

# ---- the root
work=$(mktemp -d /tmp/release-check.XXXXXX)
root=${keep:-$work/root}
xvfb_pid=""
game_pid_file=$work/game.pid
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  if [ -z "$keep" ]; then rm -rf "$work"; else rm -f "$game_pid_file"; fi
}
trap cleanup EXIT

sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  [ -s "$f" ] && grep -q '^[^#]' "$f" && sources+=("$f")
done
step "A fresh Debian 12 root with only the package manager (mmdebstrap --variant=apt)"
[ -z "$keep" ] || rm -rf "$root"
cp "$deb" "$work/package.deb"
t0=$(date +%s)
mmdebstrap --variant=apt --mode=root --quiet \
  --customize-hook="copy-in $work/package.deb /tmp" \
  --customize-hook="chroot \"\$1\" dpkg-query -W -f '\${binary:Package}\n' > $work/before.txt" \
  --customize-hook="DEBIAN_FRONTEND=noninteractive chroot \"\$1\" apt-get install -y /tmp/package.deb > $work/apt.log 2>&1 || { cat $work/apt.log; exit 1; }" \
  --customize-hook="chroot \"\$1\" dpkg-query -W -f '\${binary:Package}\n' > $work/after.txt" \
  --customize-hook='echo "player:x:1000:1000:Player:/home/player:/bin/sh" >> "$1/etc/passwd"; echo "player:x:1000:" >> "$1/etc/group"; install -d -o 1000 -g 1000 -m 755 "$1/home/player"' \
  bookworm "$root" "${sources[@]}" || fail "mmdebstrap or the package's installation"
echo "root: $root ($(du -sm "$root" | cut -f1) MB, $(($(date +%s) - t0)) s)"
echo "before the package: $(wc -l <"$work/before.txt") packages (the base with apt)"
grep -E '^(Get|Need to get|[0-9]+ upgraded)' "$work/apt.log" | grep -v '^Get:' | sed 's/^/  apt: /' || true
added=$(comm -13 <(sort "$work/before.txt") <(sort "$work/after.txt"))
echo "the package brought $(echo "$added" | wc -l) packages; the graphics among them:"
echo "$added" | grep -E '^(libgl|libegl|libglx|libglvnd|libgbm|libdrm|libllvm|mesa)' | tr '\n' ' ' | fold -s -w 76 | sed 's/^/  /' || true
echo
for f in /usr/games/quorvale /usr/share/games/quorvale/menu-main.xml; do
  [ -e "$root$f" ] || fail "$f is not installed"
done

# ---- the game, as the player, under a virtual display
if [ -z "$display" ]; then
  display=90
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
fi
step "Starting Xvfb :$display (on this machine; only its socket goes into the root)"
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
[ -S "/tmp/.X11-unix/X$display" ] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }

step "quorvale as user 'player', from PATH, in the root"
home=/home/player
folder="$root$home/.local/share/quorvale"
mkdir -p "$root/tmp/.X11-unix"
# a mount namespace of its own: /dev, /proc and the display's socket are
# mounted for the game and go when it ends
unshare --mount --propagation private --fork -- sh -c '
  root=$1; display=$2; pidfile=$3
  mount --rbind /dev "$root/dev"
  mount -t proc proc "$root/proc"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  echo $$ > "$pidfile"
  exec chroot "$root" /usr/bin/setpriv --reuid=1000 --regid=1000 --clear-groups \
    /usr/bin/env -i HOME=/home/player USER=player LOGNAME=player \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games DISPLAY=":$display" LANG=C.UTF-8 \
    /bin/sh -c "cd /home/player && exec quorvale"
' sh "$root" "$display" "$game_pid_file" >"$work/game.out" 2>&1 &
runner=$!

started=""
for _ in $(seq 120); do
  if ! kill -0 "$runner" 2>/dev/null; then break; fi
  if grep -qs "Loading finished: first frame" "$folder/applog.htm"; then started=yes; break; fi
  sleep 0.5
done
if [ -z "$started" ]; then
  status=$(kill -0 "$runner" 2>/dev/null && echo "still running" || { wait "$runner"; echo "ended with $?"; } || true)
  echo "the game $status; what it said:"
  sed 's/^/  | /' "$work/game.out"
  [ -f "$folder/applog.htm" ] && { echo "its log:"; sed -e 's/<BR>/\n/g; s/<[^>]*>//g' "$folder/applog.htm" | grep -v '^\s*$' | tail -15 | sed 's/^/  | /'; }
  mkdir -p "$(dirname "$shot")"
  import -display ":$display" -window root "$shot" && echo "the display then: $shot"
  [ -f "$game_pid_file" ] && kill -KILL "$(cat "$game_pid_file")" 2>/dev/null || true
  fail "the installed game did not reach its main menu"
fi
sleep 2  # the menu's first frames
mkdir -p "$(dirname "$shot")"
import -display ":$display" -window root "$shot"
window=$(xwininfo -display ":$display" -root -tree | grep -c '"Quorvale 3.0"' || true)
spread=$(convert "$shot" -colorspace Gray -format '%[fx:standard_deviation]' info:)
echo "window \"Quorvale 3.0\" on the display: $window; screenshot: $shot (grey spread $spread)"
game_pid=$(cat "$game_pid_file")
echo "running as uid $(ps -o uid= -p "$game_pid" | tr -d ' ') (player of the root): $(ps -o args= -p "$game_pid")"
sed -e 's/<BR>/\n/g; s/<[^>]*>//g' "$folder/applog.htm" | grep -E 'Quorvale|Loading finished' | head -3 | sed 's/^ *//; s/^/  log: /'
kill -TERM "$game_pid"
code=0
wait "$runner" || code=$?
echo "SIGTERM: the game ended with status $code"
# a root without a sound card: ALSA's complaints, counted; the rest shown
alsa=$(grep -c '^ALSA lib' "$work/game.out" || true)
[ "$alsa" -gt 0 ] && echo "its output: $alsa lines of ALSA's about no sound card (the game plays silently)"
grep -v '^ALSA lib' "$work/game.out" | sed 's/^/  | /' || true
echo "files it wrote: $(cd "$root$home" && find . -type f -not -path './.cache/mesa_shader_cache/*' | sort | tr '\n' ' ')"
echo "  and $(find "$root$home/.cache/mesa_shader_cache" -type f 2>/dev/null | wc -l) files of Mesa's shader cache"

[ "$window" -ge 1 ] || fail "no game window on the display"
awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' || fail "the screenshot is blank"
[ "$code" -eq 0 ] || fail "the game did not end with status 0"
printf '\nPASSED: the package installs into a fresh Debian 12 root and its game starts there to the main menu.\n'
